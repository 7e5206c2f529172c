// The page as a whole: controls, pictures and texts, the tabs, the layout
// and the painting, the clear timer and the live packet lines.
#include "LogsFrame.h"

#include "ConsoleMessages.h"
#include "PacketLogEntry.h"

#include <CPaintDC.h>
#include <DataExchange.h>
#include <Formatting.h>
#include <MemoryDC.h>
#include <SkinPalette.h>
#include <TextRoom.h>
#include <ProgramsRuleLib.h>
#include <FileInfo.h>

#include <commctrl.h>
#include <cstring>

namespace {

// Shown and hidden together by SelectTab; the firewall grid is switched on its own.
const UINT PROGRAM_TAB_CONTROLS[] = {IDC_PROGRAM_LOG_GRID, IDC_WINDOW_START, IDC_WINDOW_END,
                                     IDC_LOGS_PROGRAM, IDC_LOGS_ACTION, IDC_LOGS_QUERY};

// The program's path: the last of the cells AddLogRow fills.
const int kProgramLogPathColumn = 9;

// The note under the program-log grid, in the page's font and in the room
// the grid gives up while the note shows: two lines, for the page of the
// console's smallest window.
const int kNoteRoom = 32;
// Shared by OnPaint and the TextRoom reply, so the room that is reported and the text that is
// drawn use one format. A note longer than the two lines ends in an ellipsis.
const UINT kNoteFormat = DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;

// The dates whose day window the log's unsigned 32-bit times can hold in
// every time zone.
const SYSTEMTIME FIRST_DAY = {1970, 1, 5, 2, 0, 0, 0, 0};
// The fields follow SYSTEMTIME order (year, month, day of week, day, then time), so the window
// runs from 2 January 1970 to the end of 17 January 2038.
const SYSTEMTIME LAST_DAY = {2038, 1, 0, 17, 23, 59, 59, 0};

} // namespace

// RefreshProgramFilter runs on CBN_DROPDOWN, so the program list is read again each time the user
// opens it.
BEGIN_MESSAGE_MAP(CLogsFrame, CSkinDialog)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_SHOWWINDOW()
    ON_BN_CLICKED(IDC_LOGS_FIREWALL_TAB, OnFirewallTab)
    ON_BN_CLICKED(IDC_LOGS_PROGRAMS_TAB, OnProgramsTab)
    ON_BN_CLICKED(IDC_LOGS_QUERY, OnQuery)
    ON_CBN_DROPDOWN(IDC_LOGS_PROGRAM, RefreshProgramFilter)
    ON_COMMAND(ID_LOGS_DELETE, OnDeleteSelected)
    ON_COMMAND(ID_LOGS_DELETE_PAGE, OnDeletePage)
    ON_COMMAND(ID_LOGS_DELETE_ALL, OnCleanAll)
    ON_COMMAND(ID_LOGS_CLEAN_LIST, OnCleanList)
    ON_NOTIFY(NM_CLICK, IDC_PROGRAM_LOG_GRID, OnListClick)
    ON_NOTIFY(NM_RCLICK, IDC_PROGRAM_LOG_GRID, OnListRClick)
    ON_MESSAGE(WM_PACKET_LOGGED, OnPacketLogged)
    ON_MESSAGE(WM_DEFERRED_LAYOUT, OnDeferredLayout)
END_MESSAGE_MAP()

CLogsFrame::CLogsFrame(CWnd *pParent)
    : CSkinDialog(IDD_LOGS_PAGE, pParent, NULL),
      m_windowEnd(CTime::GetCurrentTime()),
      m_windowStart(CTime::GetCurrentTime())
{
}

// Must come before the dialog is created, because OnInitDialog reads the language path and the
// skin folder. A null rules pointer leaves the program filter with only its All entry.
void CLogsFrame::Bind(CProgramLogs *logs, CProgramsRuleLib *rules, const CString &languagePath,
                      const CString &skinFolder)
{
    m_logs = logs;
    m_rules = rules;
    m_languagePath = languagePath;
    m_skinFolder = skinFolder;
}

void CLogsFrame::DoDataExchange(CDataExchange *pDX)
{
    CSkinDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LOGS_PROGRAM, m_programCombo);
    DDX_Control(pDX, IDC_LOGS_ACTION, m_actionCombo);
    DDX_Control(pDX, IDC_PROGRAM_LOG_GRID, m_programLogGrid);
    DDX_Control(pDX, IDC_FIREWALL_GRID, m_firewallGrid);
    DDX_Control(pDX, IDC_LOGS_PROGRAMS_TAB, m_programsButton);
    DDX_Control(pDX, IDC_LOGS_FIREWALL_TAB, m_firewallButton);
    DDX_Control(pDX, IDC_LOGS_QUERY, m_queryButton);
    DDX_DateTimeCtrl(pDX, IDC_WINDOW_END, m_windowEnd);
    DDX_DateTimeCtrl(pDX, IDC_WINDOW_START, m_windowStart);
}

BOOL CLogsFrame::OnInitDialog()
{
    // GDTR_MIN | GDTR_MAX tells the pickers to use both entries of the array; the range is set on
    // the start and end pickers alike.
    const SYSTEMTIME range[2] = {FIRST_DAY, LAST_DAY};
    for (UINT id : {IDC_WINDOW_START, IDC_WINDOW_END})
        ::SendMessage(::GetDlgItem(m_hWnd, id), DTM_SETRANGE, GDTR_MIN | GDTR_MAX,
                      reinterpret_cast<LPARAM>(range));
    CSkinDialog::OnInitDialog();
    LoadSkin();
    m_texts.SetSource(m_languagePath, "FRAME_LOGS", "APP", "APP_NAME");
    InitLists();
    // Set before SelectTab, because the deferred layout it posts reads m_currentTab.
    m_currentTab = TAB_FIREWALL;
    SelectTab(TAB_FIREWALL);
    // 16 x 16 icons, starting empty and growing by 50 at a time.
    m_programIcons.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 50);
    m_programLogGrid.SendMessage(LVM_SETIMAGELIST, LVSIL_NORMAL,
                                 reinterpret_cast<LPARAM>(m_programIcons.GetSafeHandle()));
    return TRUE;
}

void CLogsFrame::LoadSkin()
{
    LoadPagePieces(m_skinFolder, "SubTitle_Left_Logs.bmp");
    m_arrow.Load(m_skinFolder + "arrow.bmp");
    m_firewallButton.SetBitmap(m_skinFolder + "But_LOG_Firewall.bmp", 4, FALSE);
    m_programsButton.SetBitmap(m_skinFolder + "But_LOG_Programs.bmp", 4, FALSE);
    m_queryButton.SetBitmap(m_skinFolder + "But_Go.bmp", 3, TRUE);
}

void CLogsFrame::InitLists()
{
    // Each grid takes its column heads from its own text key, but both take the same header
    // pictures.
    const struct { CGridList *grid; LPCTSTR key; } grids[] = {
        {&m_firewallGrid, "LIST_FIREWALL_HEAD"},
        {&m_programLogGrid, "LIST_PROGRAMS_HEAD"},
    };
    for (const auto &grid : grids) {
        grid.grid->SetExtendedStyle(grid.grid->GetExtendedStyle() | LVS_EX_FULLROWSELECT |
                                    LVS_EX_GRIDLINES);
        grid.grid->SetColumns(m_texts.GetText(grid.key));
        grid.grid->Header().LoadBackgrounds(m_skinFolder + "ListHead_Bk_Normal.bmp",
                                            m_skinFolder + "ListHead_Bk_Select.bmp");
    }
    m_programLogGrid.Header().ShowPathsIn(kProgramLogPathColumn);
    // The combo's item data is the action value: 255 for all, 0 for pass, 2 for deny. ActionText
    // treats only 0 as pass.
    const struct { LPCTSTR key; BYTE value; } actions[] = {
        {"T_Action_All", 255}, {"T_Action_Pass", 0}, {"T_Action_Deny", 2}};
    for (const auto &action : actions) {
        const int item = m_actionCombo.AddString(m_texts.GetText(action.key));
        m_actionCombo.SetItemData(item, action.value);
    }
    // Read once here, so OnPacketLogged does not look up texts for each packet.
    m_passText = m_texts.GetText("T_Pass");
    m_denyText = m_texts.GetText("T_Deny");
}

// --- tabs ----------------------------------------------------------------------

void CLogsFrame::OnFirewallTab()
{
    // Set before SelectTab for the same reason as in OnInitDialog.
    m_currentTab = TAB_FIREWALL;
    SelectTab(TAB_FIREWALL);
}

void CLogsFrame::OnProgramsTab()
{
    m_currentTab = TAB_PROGRAMS;
    SelectTab(TAB_PROGRAMS);
}

void CLogsFrame::SelectTab(int tab)
{
    // Posted, so the layout runs after the visibility changes below.
    PostMessage(WM_DEFERRED_LAYOUT);
    m_firewallButton.SetCheck(tab == TAB_FIREWALL);
    m_programsButton.SetCheck(tab == TAB_PROGRAMS);
    const int programs = tab == TAB_PROGRAMS ? SW_SHOW : SW_HIDE;
    m_firewallGrid.ShowWindow(tab == TAB_FIREWALL ? SW_SHOW : SW_HIDE);
    for (UINT id : PROGRAM_TAB_CONTROLS)
        GetDlgItem(id)->ShowWindow(programs);
    if (tab == TAB_PROGRAMS) {
        // Opening the programs tab resets both filters to their first item, the All entries.
        FillProgramCombo(ALL_PROGRAMS);
        m_actionCombo.SetCurSel(0);
    } else {
        // Emptied away from the programs tab, so the next visit reads the rules anew.
        EmptyProgramCombo();
    }
    Invalidate(FALSE);
}

void CLogsFrame::EmptyProgramCombo()
{
    while (m_programCombo.GetCount() > 0)
        m_programCombo.DeleteString(0);
}

// Programs get rules while the page is hidden, and while it is on the
// screen as questions are answered: the list is read anew each time the
// page is shown and each time the user opens it, the user's choice kept
// while its rule is there.
void CLogsFrame::RefreshProgramFilter()
{
    // Does nothing off the programs tab or before the combo window exists.
    if (m_currentTab != TAB_PROGRAMS || !m_programCombo.GetSafeHwnd())
        return;
    const int chosen = m_programCombo.GetCurSel();
    // Index 0 is the All entry. Any other index passes its rule ID: a rule whose ID is 7 stays
    // selected if the new list still holds ID 7, and otherwise the selection falls back to All.
    FillProgramCombo(chosen > 0 ? static_cast<DWORD>(m_programCombo.GetItemData(chosen)) : ALL_PROGRAMS);
}

void CLogsFrame::FillProgramCombo(DWORD chosenRuleId)
{
    std::vector<RuleRecord> rules;
    // A store that another program holds gives no list: the one shown
    // stays, with the user's choice, until a read succeeds.
    if (m_rules && !m_rules->LoadRules(rules) && m_programCombo.GetCount() > 0)
        return;
    // Reached with an empty rules vector when there is no rules pointer, or when a refused read
    // finds the combo empty, so only the All entry is added.
    EmptyProgramCombo();
    m_programCombo.SetItemData(m_programCombo.AddString(m_texts.GetText("T_Program_All")), ALL_PROGRAMS);
    int chosen = 0;
    for (const RuleRecord &rule : rules) {
        CString name;
        // The entry shows a name read from the program's path, while the rule ID travels as item
        // data.
        ReadProgramLook(rule.Path, name, kProgramLook, false);
        const int item = m_programCombo.AddString(name);
        m_programCombo.SetItemData(item, rule.ID);
        if (rule.ID == chosenRuleId)
            chosen = item;
    }
    m_programCombo.SetCurSel(chosen);
}

// --- layout and painting -------------------------------------------------------

void CLogsFrame::OnSize(UINT nType, int cx, int cy)
{
    CSkinDialog::OnSize(nType, cx, cy);
    if (IsWindowVisible())
        PostMessage(WM_DEFERRED_LAYOUT);
}

LRESULT CLogsFrame::OnDeferredLayout(WPARAM, LPARAM)
{
    CRect client;
    GetClientRect(&client);
    const int W = client.Width(), H = client.Height();
    const int programsWidth = m_programsButton.m_nStateWidth;
    const int firewallWidth = m_firewallButton.m_nStateWidth;
    const int tabHeight = m_programsButton.m_nStateHeight;
    m_programsButton.MoveWindow(W - 5 - programsWidth, 1, programsWidth, tabHeight);
    m_firewallButton.MoveWindow(W - 5 - programsWidth - firewallWidth, 1, firewallWidth, tabHeight);
    if (m_currentTab == TAB_FIREWALL) {
        // The firewall grid fills the area below the tab buttons with 10 px margins.
        m_firewallGrid.MoveWindow(10, 35, W - 20, H - 45);
    } else {
        // The filter controls sit on one row at y = 35; the gap between the pickers (105..125)
        // holds the arrow that OnPaint draws at x = 107.
        GetDlgItem(IDC_WINDOW_START)->MoveWindow(10, 35, 95, 22);
        GetDlgItem(IDC_WINDOW_END)->MoveWindow(125, 35, 95, 22);
        m_programCombo.MoveWindow(225, 35, 160, 22);
        m_actionCombo.MoveWindow(390, 35, 95, 22);
        m_queryButton.MoveWindow(490, 35, m_queryButton.m_nStateWidth, m_queryButton.m_nStateHeight);
        // While a note is set, the grid gives up kNoteRoom pixels. For example, H = 400 gives 330
        // without a note and 298 with one.
        const int noteRoom = m_moreRowsNote.IsEmpty() ? 0 : kNoteRoom;
        m_programLogGrid.MoveWindow(10, 60, W - 20, H - 70 - noteRoom);
    }
    Invalidate(FALSE);
    return 0;
}

void CLogsFrame::OnPaint()
{
    CPaintDC dc(this);
    CMemoryDC memory(&dc);
    DrawTop(&memory);
    DrawClient(&memory);
    if (m_currentTab == TAB_PROGRAMS) {
        // Drawn only on the programs tab, where the pickers it stands between are shown.
        m_arrow.DrawMasked(107, 36, &memory);
        if (!m_moreRowsNote.IsEmpty()) {
            CRect note = MoreRowsNoteRect();
            CFont *oldFont = memory.SelectObject(GetFont());
            memory.SetBkMode(TRANSPARENT);
            memory.SetTextColor(SkinPalette::LabelAccentText);
            memory.DrawText(m_moreRowsNote, &note, kNoteFormat);
            // The old font is put back before the memory context draws onto the window.
            memory.SelectObject(oldFont);
        }
    }
}

void CLogsFrame::SetMoreRowsNote(const CString &note)
{
    // The same note again changes nothing and causes no new layout.
    if (note == m_moreRowsNote)
        return;
    m_moreRowsNote = note;
    // The grid gives up its bottom to the note, or takes it back.
    if (m_currentTab == TAB_PROGRAMS)
        OnDeferredLayout(0, 0);
}

CRect CLogsFrame::MoreRowsNoteRect() const
{
    CRect client;
    GetClientRect(&client);
    // The bottom kNoteRoom pixels above an 8 px margin. For example, a 600 x 400 client gives (12,
    // 360, 590, 392), just below a grid ending at 60 + 298 = 358.
    return CRect(12, client.bottom - 8 - kNoteRoom, client.right - 10, client.bottom - 8);
}

LRESULT CLogsFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every other message goes through the usual dialog handling.
    if (message != TextRoomMessage())
        return CSkinDialog::WindowProc(message, wParam, lParam);
    // Only one text room is offered; any later index ends the list.
    if (wParam != 0)
        return TEXT_ROOM_END;
    TextRoom &room = *reinterpret_cast<TextRoom *>(lParam);
    room.room = MoreRowsNoteRect();
    room.format = kNoteFormat;
    room.font = static_cast<HFONT>(GetFont()->GetSafeHandle());
    // Drawn only on the programs tab.
    if (m_currentTab == TAB_PROGRAMS)
        lstrcpynA(room.text, m_moreRowsNote, sizeof room.text);
    return TEXT_ROOM_FILLED;
}

BOOL CLogsFrame::OnEraseBkgnd(CDC *)
{
    // Nothing is erased, because OnPaint draws the whole client area through the memory context.
    return TRUE;
}

// --- the clear timer -----------------------------------------------------------

void CLogsFrame::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CSkinDialog::OnShowWindow(bShow, nStatus);
    // Showing the page cancels a pending clear, and hiding it starts one, so the program list is
    // cleared only after the page stays hidden for CLEAR_DELAY_MS.
    if (bShow) {
        RefreshProgramFilter();
        if (m_clearTimer) {
            KillTimer(m_clearTimer);
            m_clearTimer = 0;
        }
    } else if (!m_clearTimer) {
        m_clearTimer = SetTimer(CLEAR_TIMER, CLEAR_DELAY_MS);
    }
}

void CLogsFrame::OnTimer(UINT nIDEvent)
{
    // Timers other than CLEAR_TIMER are ignored.
    if (nIDEvent != CLEAR_TIMER)
        return;
    ClearProgramList();
    // A one-shot: the timer is killed after its first tick, and the id is reset so the next hide
    // can start it again.
    KillTimer(m_clearTimer);
    m_clearTimer = 0;
}

// --- live packet lines ---------------------------------------------------------

LRESULT CLogsFrame::OnPacketLogged(WPARAM wParam, LPARAM)
{
    // Any process can send this message number: only the monitor's own
    // entry is read.
    const PacketLogEntry *entry = ThePacketLogEntry();
    // The pointer in wParam must equal the monitor's own entry; any other value is dropped unread.
    if (wParam != reinterpret_cast<WPARAM>(entry))
        return 0;
    // At MAX_FIREWALL_LINES rows, the oldest row (row 0) is dropped before the new one is added.
    if (m_firewallGrid.GetItemCount() >= MAX_FIREWALL_LINES)
        m_firewallGrid.DeleteRow(0);
    CString port;
    port.Format("%d", entry->LocalPort);
    // strnlen stops at PACKET_FLAG_TEXT_MAX, so a flag text with no terminator is not read past
    // its field.
    const CString flags(entry->FlagText,
                        static_cast<int>(strnlen(entry->FlagText, PACKET_FLAG_TEXT_MAX)));
    // The 32-bit time is widened to __time64_t and shown as local clock time.
    m_firewallGrid.AddRow({CTime(static_cast<__time64_t>(entry->Time)).Format("%H:%M:%S"),
                           IpToText(&entry->RemoteIp), port, ProtocolName(entry->Protocol),
                           ActionText(entry->Action), flags});
    return 0;
}

CString CLogsFrame::ActionText(BYTE action) const
{
    // Any action other than 0 shows as deny.
    return action == 0 ? m_passText : m_denyText;
}
