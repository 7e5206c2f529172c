/*
 * Runs the alert's life on timers. The window is created hidden; the rise timer shows it and grows
 * it upward in ALERT_STEPS ticks, then the hold timer runs for kHoldMs, then the sink timer
 * shrinks it until DestroyWindow, after which PostNcDestroy deletes the object. The eight labels
 * are bound in kLabelIds order, moved to kLabelPlaces, and filled by SetTexts from the language
 * file and the connection copy. AddRefusal refills the texts with the new count. A click or the
 * end of the hold starts the sinking, and m_sinking keeps it one-way.
 */
#include "AlertPopup.h"

#include <algorithm>

#include <CClientDC.h>
#include <CPaintDC.h>
#include <DataExchange.h>

#include "ConnectionTree.h"
#include "FileInfo.h"
#include "Formatting.h"
#include "MemoryDC.h"
#include "ProgramFolder.h"
#include "SafeFormat.h"
#include "SkinPalette.h"
#include "TextRoom.h"

namespace {

const int kWidth = 235;
const int kHeight = 130;
// Twenty seconds of hold. The rise restarts it, and so does AddRefusal once the alert has risen.
const int kHoldMs = 20000;
// With ALERT_STEPS of 20, a rise takes about twenty 20 ms ticks.
const int kTickMs = 20;

// Index 0 is the bold title and index 1 is the message that FitsMessageLabel measures; the other
// six are the port and peer captions and values.
const UINT kLabelIds[8] = {IDC_ALERT_TITLE,       IDC_ALERT_MESSAGE, IDC_ALERT_LOCAL_PORT_LABEL,
                           IDC_ALERT_LOCAL_PORT,  IDC_ALERT_REMOTE_LABEL, IDC_ALERT_REMOTE,
                           IDC_ALERT_REMOTE_PORT_LABEL, IDC_ALERT_REMOTE_PORT};

// The program's name without its extension when its file gives none; the
// console's icon 301 stands in for the program's own.
const ProgramLookStyle kLook = {false, IDI_NO_PROGRAM_ICON, IDI_NO_PROGRAM_ICON, 0};

// Client places of the labels, in the order of kLabelIds.
const RECT kLabelPlaces[8] = {
    {30, 5, 230, 23},   {55, 35, 230, 80},  {10, 75, 110, 90},   {125, 75, 225, 90},
    {10, 90, 110, 105}, {125, 90, 225, 105}, {10, 105, 110, 120}, {125, 105, 225, 120},
};

} // namespace

BEGIN_MESSAGE_MAP(CAlertPopup, CSkinDialog)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CAlertPopup::CAlertPopup(CWnd *pParent, const SessionRecord &connection, const CString &skinFolder)
    : CSkinDialog(IDD_ALERT_POPUP, pParent, NULL), m_icon(NULL),
      m_connection(connection), m_skinFolder(skinFolder), m_rect(), m_riseSteps(0), m_sinkSteps(0),
      m_height(0), m_sinking(FALSE), m_refusals(1), m_watcher(NULL)
{
    // The copied texts are cut at their last byte so that later reads as C strings stop inside the
    // buffers.
    m_connection.Path[SESSION_PATH_SIZE - 1] = '\0';
    m_connection.Detail[SESSION_DETAIL_SIZE - 1] = '\0';
}

CAlertPopup::~CAlertPopup()
{
    // The watcher drops its pointer here, before the object's memory goes.
    if (m_watcher)
        m_watcher->AlertGone(this);
    if (m_icon)
        DestroyIcon(m_icon);
}

BOOL CAlertPopup::Show()
{
    // Without a window no PostNcDestroy will come, so the object deletes itself here; after FALSE
    // the caller must not touch the pointer.
    if (Create(IDD_ALERT_POPUP, m_pParentWnd))
        return TRUE;
    delete this;
    return FALSE;
}

// The window has gone with its last message: nothing of the object is
// used after this.
void CAlertPopup::PostNcDestroy()
{
    delete this;
}

void CAlertPopup::DoDataExchange(CDataExchange *pDX)
{
    CSkinDialog::DoDataExchange(pDX);
    for (int i = 0; i < 8; ++i)
        DDX_Control(pDX, kLabelIds[i], m_labels[i]);
}

BOOL CAlertPopup::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    LoadSkin();
    m_text.SetSource(GetProgramFolder() + "Language.ini", "DLG_AlertMsg", "APP", "APP_NAME");
    m_labels[0].SetLabelFont("Arial", -14, FW_BOLD, FALSE, FALSE, FALSE);
    m_labels[0].SetTextColor(SkinPalette::BandTitleText);
    // In their places first: the message is fitted to its label.
    PlaceLabels();
    SetTexts();

    // The window starts at the work area's height, below its visible part; the first rise tick
    // moves it to its real place.
    const RECT work = WorkArea();
    MoveWindow(work.right - work.left - kWidth, work.bottom - work.top, kWidth, kHeight, FALSE);
    m_bCaptionDrag = FALSE;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    CString name;
    // The icon belongs to this object and is destroyed in the destructor.
    m_icon = ReadProgramLook(m_connection.Path, name, kLook);
    SetWindowRegion();
    SetTimer(ALERT_TIMER_RISE, kTickMs, NULL);
    // The first rise tick shows it with SW_SHOWNOACTIVATE.
    ShowWindow(SW_HIDE);
    return FALSE; // the dialog manager's focus would activate the window

}

void CAlertPopup::LoadSkin()
{
    LoadPopupPieces(m_skinFolder);
}

CString CAlertPopup::TitleKey(const SessionRecord &connection)
{
    // A connection matched to a host gets the site title; any other gets the connection title.
    return connection.HostMatchDone ? "LG_Type_Site" : "LG_Type_Connect";
}

CString CAlertPopup::RemoteText(const SessionRecord &connection)
{
    // The site text is used only when a host matched and its detail is not empty; otherwise the
    // remote IP is shown as text.
    if (connection.HostMatchDone && connection.Detail[0])
        return connection.Detail;
    return IpToText(&connection.RemoteIp);
}

CString CAlertPopup::ProgramName(LPCTSTR path)
{
    CString name;
    ReadProgramLook(path, name, kLook, false);
    return name;
}

void CAlertPopup::SetTexts()
{
    const SessionRecord &c = m_connection;
    CString key;
    // The message key follows the direction, for example Direction 2 gives "LB_Block_2".
    key.Format("LB_Block_%d", c.Direction);
    CString localPort = "N/A";
    // A local port of 0 shows as "N/A".
    if (c.LocalPort)
        localPort.Format("%u", static_cast<UINT>(c.LocalPort));
    CString remotePort;
    remotePort.Format("%u", static_cast<UINT>(c.RemotePort));
    const CString texts[8] = {
        m_text.GetText(TitleKey(c)),
        MessageText(m_text.GetText(key), ProgramName(c.Path)),
        m_text.GetText("LB_LocalPort"),
        localPort,
        m_text.GetText(c.HostMatchDone ? "LB_RemoteSite" : "LB_RemoteIp"),
        RemoteText(c),
        m_text.GetText("LB_RemotePort"),
        remotePort,
    };
    for (int i = 0; i < 8; ++i)
        m_labels[i].SetWindowText(texts[i]);
}

// The count of refusals stands on a line of its own under the message. A
// program name too long for the label is cut short with "...", never the
// count nor the rest of the message.
CString CAlertPopup::MessageText(const CString &format, const CString &name)
{
    CString count;
    // The count line appears only from the second refusal on. For example, m_refusals of 3 adds a
    // newline and the formatted count.
    if (m_refusals > 1)
        count = "\n" + SafeFormat(m_text.GetText("LB_Block_Count"), {m_refusals});
    CString shown = name;
    // Each pass drops one character from the end of the name, using CharPrevA so double-byte
    // characters stay whole, and appends "...". For example, "Browser" becomes "Browse..." and
    // then "Brows...". At keep 0 the result is returned even if it does not fit.
    for (int keep = name.GetLength();; ) {
        const CString message = SafeFormat(format, {shown}) + count;
        if (keep == 0 || FitsMessageLabel(message))
            return message;
        keep = static_cast<int>(::CharPrevA(name, static_cast<LPCTSTR>(name) + keep) - static_cast<LPCTSTR>(name));
        shown = name.Left(keep) + "...";
    }
}

// Measured as the label draws it: its room, font and format.
bool CAlertPopup::FitsMessageLabel(const CString &text)
{
    CSkinLabel &label = m_labels[1];
    TextRoom room = {};
    // A label that does not report its room counts as fitting, so the full name is kept.
    if (label.SendMessage(TextRoomMessage(), 0, reinterpret_cast<LPARAM>(&room)) != TEXT_ROOM_FILLED)
        return true;
    CClientDC dc(&label);
    HGDIOBJ oldFont = room.font ? ::SelectObject(dc.GetSafeHdc(), room.font) : NULL;
    const int width = room.room.right - room.room.left;
    RECT need = {0, 0, width, 0};
    // The ellipsis flags are removed so that DT_CALCRECT measures the whole text.
    const UINT ellipses = DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS;
    ::DrawTextA(dc.GetSafeHdc(), text, -1, &need, (room.format & ~ellipses) | DT_CALCRECT);
    if (oldFont)
        ::SelectObject(dc.GetSafeHdc(), oldFont);
    // The text fits only when both its width and its height are within the label's room.
    return need.right - need.left <= width && need.bottom - need.top <= room.room.bottom - room.room.top;
}

// Before the first tick the rise has not begun; once risen, the hold runs.
BOOL CAlertPopup::AddRefusal()
{
    if (m_sinking || !m_hWnd)
        return FALSE;
    ++m_refusals;
    SetTexts();
    // m_height is set on the first rise tick and m_riseSteps reaches 0 at the end of the rise.
    // Before that, the end of the rise itself starts the hold, so setting the timer here would be
    // early.
    const bool risen = m_height > 0 && m_riseSteps < 1;
    // Setting a running timer's id again restarts its twenty seconds.
    if (risen)
        SetTimer(ALERT_TIMER_HOLD, kHoldMs, NULL);
    Invalidate(FALSE);
    return TRUE;
}

void CAlertPopup::PlaceLabels()
{
    for (int i = 0; i < 8; ++i) {
        const RECT &r = kLabelPlaces[i];
        m_labels[i].MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    }
}

RECT CAlertPopup::WorkArea() const
{
    // If the work area cannot be read, the whole screen is used.
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

BOOL CAlertPopup::OnEraseBkgnd(CDC *)
{
    // The background is left to OnPaint, which draws every part into a memory DC.
    return TRUE;
}

void CAlertPopup::OnPaint()
{
    CPaintDC paintDC(this);
    CMemoryDC dc(&paintDC);
    DrawClient(&dc);
    DrawLeft(&dc);
    DrawRight(&dc);
    DrawBottom(&dc);
    DrawTop(&dc);
    if (m_icon)
        ::DrawIcon(dc.GetSafeHdc(), 10, 35, m_icon);
}

void CAlertPopup::OnTimer(UINT nIDEvent)
{
    switch (nIDEvent) {
    case ALERT_TIMER_RISE:
        Rise();
        break;
    case ALERT_TIMER_HOLD:
        HoldEnds();
        break;
    case ALERT_TIMER_SINK:
        Sink();
        break;
    default:
        // Any other timer id only repaints.
        Invalidate(FALSE);
        break;
    }
}

void CAlertPopup::Rise()
{
    GetWindowRect(&m_rect);
    const RECT work = WorkArea();
    // First tick: with a height of 130, each step is 130/20 = 6 px. The window is placed 2 px
    // above the work area's bottom and 6 px high, and both step counts are reset.
    if (m_riseSteps == 0) {
        m_height = std::max<int>(0, m_rect.bottom - m_rect.top);
        const int width = m_rect.right - m_rect.left;
        m_riseSteps = ALERT_STEPS;
        m_sinkSteps = ALERT_STEPS;
        m_rect.left = work.right - width - work.left - 1;
        m_rect.top = work.bottom - work.top - 2;
        m_rect.bottom = m_rect.top + m_height / ALERT_STEPS;
        m_rect.right = m_rect.left + width;
        MoveWindow(&m_rect, TRUE);
        ShowWindow(SW_SHOWNOACTIVATE);
    }
    // The top climbs 6 px per tick while the bottom stays put, so the window grows upward.
    m_rect.top -= m_height / ALERT_STEPS;
    --m_riseSteps;
    if (m_riseSteps > 0) {
        MoveWindow(&m_rect, TRUE);
        Invalidate(FALSE);
        return;
    }
    // The last step snaps to the full height, since 20 × 6 = 120 leaves 10 px short of 130.
    m_rect.bottom = work.bottom - work.top - 2;
    m_rect.top = m_rect.bottom - m_height;
    MoveWindow(&m_rect, TRUE);
    KillTimer(ALERT_TIMER_RISE);
    SetTimer(ALERT_TIMER_HOLD, kHoldMs, NULL);
    Invalidate(FALSE);
}

void CAlertPopup::HoldEnds()
{
    KillTimer(ALERT_TIMER_HOLD);
    if (m_sinking)
        return;
    // The window drops 5 px when the hold ends, before it sinks.
    m_rect.top += 5;
    m_rect.bottom += 5;
    MoveWindow(&m_rect, TRUE);
    StartSinking();
}

void CAlertPopup::StartSinking()
{
    m_sinking = TRUE;
    // An elapse of 0 makes the sink tick as fast as the system timer allows.
    SetTimer(ALERT_TIMER_SINK, 0, NULL);
}

void CAlertPopup::Sink()
{
    GetWindowRect(&m_rect);
    // The top moves down 6 px per tick over the current rectangle, and after m_sinkSteps ticks the
    // window is destroyed.
    m_rect.top += m_height / ALERT_STEPS;
    --m_sinkSteps;
    if (m_sinkSteps > 0) {
        MoveWindow(&m_rect, TRUE);
        Invalidate(FALSE);
        return;
    }
    KillTimer(ALERT_TIMER_SINK);
    DestroyWindow(); // the object goes after the window's last message
}

void CAlertPopup::OnLButtonDown(UINT, CPoint)
{
    // During the rise the rise timer stops; after it, the hold timer stops. The sink then starts
    // from wherever the window stands.
    KillTimer(m_riseSteps < 1 ? ALERT_TIMER_HOLD : ALERT_TIMER_RISE);
    if (!m_sinking)
        StartSinking();
}
