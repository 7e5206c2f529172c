/*
 * Runs the firewall console page, which has a General view holding two three-position level
 * sliders with their texts, and Trusted and Blocked views that each hold a grid of zone entries.
 * OnInitDialog reads the levels from the publisher's zone store, and OnShowWindow reads them again
 * until both sliders hold a read value. Releasing a slider writes its level back through
 * StoreLevel. The view buttons go through ShowView and SelectView, which post WM_DEFERRED_LAYOUT
 * so that OnDeferredLayout places the shown controls later and refill the shown grid from the
 * store. The zone commands work on the grid that m_view picks, at the row that the last
 * right-click or double-click stored in m_selectedRow.
 */
#include "FirewallFrame.h"

#include "ConsoleApp.h"
#include "ConsoleMessages.h"
#include "ConsoleSettings.h"
#include "EditRefusal.h"
#include "Formatting.h"
#include "LoggedOnRefusal.h"
#include "MemoryDC.h"
#include "ZoneDialog.h"

#include <CMenu.h>
#include <CPaintDC.h>
#include <DataExchange.h>

#include <cstdlib>
#include <vector>

namespace {

// The rectangles of the sliders in the page's painting, saved for them as
// their background.
const RECT INTERNET_SLIDER_RECT = {30, 55, 70, 115};
// Both rectangles equal the places OnDeferredLayout gives the sliders. For example, MoveWindow(30,
// 150, 40, 60) covers 30..70 across and 150..210 down, so moving a slider there means changing its
// rectangle here too.
const RECT TRUSTED_SLIDER_RECT = {30, 150, 70, 210};

// The marks from the top: high, middle, low; Internet first, then trusted.
const int MARK_IDS[6] = {IDC_FW_INTERNET_HIGH, IDC_FW_INTERNET_MIDDLE, IDC_FW_INTERNET_LOW,
                         IDC_FW_TRUSTED_HIGH,  IDC_FW_TRUSTED_MIDDLE,  IDC_FW_TRUSTED_LOW};
// Indexed by i % 3 in LoadTexts, so the Internet and trusted marks at the same height share one
// text.
const LPCTSTR MARK_KEYS[3] = {"L_LevHigh", "L_LevMiddle", "L_LevLower"};

// What the General view shows.
const int GENERAL_IDS[] = {IDC_FW_INTERNET_GROUP, IDC_FW_TRUSTED_GROUP, IDC_FW_BLOCKED_GROUP,
                           IDC_FW_INTERNET_SLIDER, IDC_FW_TRUSTED_SLIDER, IDC_FW_INTERNET_HIGH,
                           IDC_FW_INTERNET_MIDDLE, IDC_FW_INTERNET_LOW, IDC_FW_TRUSTED_HIGH,
                           IDC_FW_TRUSTED_MIDDLE, IDC_FW_TRUSTED_LOW, IDC_FW_INTERNET_TEXT,
                           IDC_FW_TRUSTED_TEXT, IDC_FW_BLOCKED_TEXT};

// The edges are inclusive, so a paint rectangle equal to the slider's still counts. For example,
// {0, 0, 600, 300} contains {30, 55, 70, 115}, but {50, 0, 600, 300} does not.
bool Contains(const RECT &outer, const RECT &inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

} // namespace

// Both grids share the right-click and double-click handlers; the handlers take only the row from
// the notification, and the grid is picked later from m_view.
BEGIN_MESSAGE_MAP(CFirewallFrame, CConsolePage)
    ON_WM_SHOWWINDOW()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_FW_INTERNET_SLIDER, OnInternetLevelReleased)
    ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_FW_TRUSTED_SLIDER, OnTrustedLevelReleased)
    ON_BN_CLICKED(IDC_FW_GENERAL_VIEW, OnGeneralView)
    ON_BN_CLICKED(IDC_FW_TRUSTED_VIEW, OnTrustedView)
    ON_BN_CLICKED(IDC_FW_BLOCKED_VIEW, OnBlockedView)
    ON_COMMAND(ID_ZONE_ADD_HOST, OnAddHost)
    ON_COMMAND(ID_ZONE_ADD_ADDRESS, OnAddAddress)
    ON_COMMAND(ID_ZONE_ADD_RANGE, OnAddRange)
    ON_COMMAND(ID_ZONE_ADD_SUBNET, OnAddSubnet)
    ON_COMMAND(ID_ZONE_MODIFY, ModifyZone)
    ON_COMMAND(ID_MENU_DELETE, DeleteZone)
    ON_NOTIFY(NM_RCLICK, IDC_FW_TRUSTED_GRID, OnGridRightClick)
    ON_NOTIFY(NM_RCLICK, IDC_FW_BLOCKED_GRID, OnGridRightClick)
    ON_NOTIFY(NM_DBLCLK, IDC_FW_TRUSTED_GRID, OnGridDoubleClick)
    ON_NOTIFY(NM_DBLCLK, IDC_FW_BLOCKED_GRID, OnGridDoubleClick)
    ON_MESSAGE(WM_DEFERRED_LAYOUT, OnDeferredLayout)
END_MESSAGE_MAP()

CFirewallFrame::CFirewallFrame(CWnd *pParent)
    : CConsolePage(IDD_FIREWALL_PAGE, pParent, "SubTitle_Left_Firewall.bmp")
{
}

// MARK_IDS and m_marks share their order, so m_marks[0..2] are the Internet marks and
// m_marks[3..5] the trusted ones, high first.
void CFirewallFrame::DoDataExchange(CDataExchange *pDX)
{
    CConsolePage::DoDataExchange(pDX);
    for (int i = 0; i < 6; ++i)
        DDX_Control(pDX, MARK_IDS[i], m_marks[i]);
    DDX_Control(pDX, IDC_FW_TRUSTED_TEXT, m_trustedText);
    DDX_Control(pDX, IDC_FW_INTERNET_TEXT, m_internetText);
    DDX_Control(pDX, IDC_FW_BLOCKED_TEXT, m_blockedText);
    DDX_Control(pDX, IDC_FW_BLOCKED_VIEW, m_blockedButton);
    DDX_Control(pDX, IDC_FW_TRUSTED_VIEW, m_trustedButton);
    DDX_Control(pDX, IDC_FW_GENERAL_VIEW, m_generalButton);
    DDX_Control(pDX, IDC_FW_TRUSTED_GRID, m_trustedGrid);
    DDX_Control(pDX, IDC_FW_BLOCKED_GRID, m_blockedGrid);
    DDX_Control(pDX, IDC_FW_INTERNET_SLIDER, m_internetSlider);
    DDX_Control(pDX, IDC_FW_TRUSTED_SLIDER, m_trustedSlider);
}

BOOL CFirewallFrame::OnInitDialog()
{
    CConsolePage::OnInitDialog();
    LoadSkin();
    // The texts need their source before LoadTexts, the grid columns and any error box can ask for
    // a key.
    m_texts.SetSource(*GetConsoleApp()->GetLanguagePath(), "FRAME_FIREWALL", "APP", "APP_NAME");
    m_internetGroup.AttachDark(IDC_FW_INTERNET_GROUP, this);
    m_trustedGroup.AttachDark(IDC_FW_TRUSTED_GROUP, this);
    m_blockedGroup.AttachDark(IDC_FW_BLOCKED_GROUP, this);
    m_internetGroup.m_bFramed = m_trustedGroup.m_bFramed = m_blockedGroup.m_bFramed = TRUE;
    // Both sliders start unread and greyed at 0 before the store is asked, so a refused read
    // leaves them in that state.
    m_internetSlider.ShowUnread(0);
    m_trustedSlider.ShowUnread(0);
    // The trusted level is asked only once the Internet level was read; otherwise both stay unread
    // and OnShowWindow tries again.
    if (SetLevelFromStore(m_internetSlider, "InetLevel"))
        SetLevelFromStore(m_trustedSlider, "TnetLevel");
    // Both grids take the same column heads from one text.
    const CString head = m_texts.GetText("LIST_HEAD");
    for (CGridList *grid : {&m_trustedGrid, &m_blockedGrid}) {
        grid->m_textColor = RGB(0, 0, 0);
        grid->SetExtendedStyle(grid->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
        grid->SetColumns(head);
    }
    LoadTexts();
    // Starts on the General view, which also sets the help topic and posts the first layout.
    OnGeneralView();
    return TRUE;
}

void CFirewallFrame::LoadSkin()
{
    const CString folder = ConsoleSkinFolder();
    m_generalButton.SetBitmap(folder + "But_FW_General.bmp", 4, FALSE);
    m_trustedButton.SetBitmap(folder + "But_FW_Tnet.bmp", 4, FALSE);
    m_blockedButton.SetBitmap(folder + "But_FW_Bnet.bmp", 4, FALSE);
    // Both grids' headers take the same two background pictures from the skin folder.
    for (CGridList *grid : {&m_trustedGrid, &m_blockedGrid})
        grid->Header().LoadBackgrounds(folder + "ListHead_Bk_Normal.bmp", folder + "ListHead_Bk_Select.bmp");
}

void CFirewallFrame::LoadTexts()
{
    m_generalButton.SetWindowText(m_texts.GetText("BUT_Table_1"));
    m_trustedButton.SetWindowText(m_texts.GetText("BUT_Table_2"));
    m_blockedButton.SetWindowText(m_texts.GetText("BUT_Table_3"));
    m_internetGroup.SetWindowText(m_texts.GetText("GP_Internet"));
    m_trustedGroup.SetWindowText(m_texts.GetText("GP_Trusted"));
    m_blockedGroup.SetWindowText(m_texts.GetText("GP_Blocked"));
    // For example, i = 4 gives MARK_KEYS[1], the middle text for the trusted slider.
    for (int i = 0; i < 6; ++i)
        m_marks[i].SetWindowText(m_texts.GetText(MARK_KEYS[i % 3]));
    m_blockedText.SetWindowText(m_texts.GetText("LAB_BLOCKED"));
    // Last, because each level text depends on whether its slider has been read.
    ShowLevelTexts();
}

// --- security levels -------------------------------------------------------

// A level the store refused shows greyed at Low and takes no edit until
// a read gives it; it is read again when the page is shown.
BOOL CFirewallFrame::SetLevelFromStore(CLevelSlider &slider, LPCTSTR key)
{
    // A slider already read is not asked again, so ReadLevels fetches only the missing level and
    // keeps one the user has set.
    if (slider.IsRead())
        return TRUE;
    CString level;
    if (!GetConsoleApp()->Publisher().ZoneStore().GetConfig(key, level)) {
        slider.ShowUnread(0);
        return FALSE;
    }
    // atoi gives 0 for text with no leading digits, so such a value shows at 0, which LevelText
    // names Low.
    slider.ShowStored(static_cast<BYTE>(atoi(level)));
    return TRUE;
}

BOOL CFirewallFrame::ReadLevels()
{
    // The && stops early: when the Internet read fails, the trusted level is not asked on this
    // call.
    const BOOL read = SetLevelFromStore(m_internetSlider, "InetLevel") &&
                      SetLevelFromStore(m_trustedSlider, "TnetLevel");
    // Runs after either outcome, so a refused level shows the not-read text at once.
    ShowLevelTexts();
    Invalidate(FALSE);
    return read;
}

void CFirewallFrame::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CConsolePage::OnShowWindow(bShow, nStatus);
    // Reads only while one slider is still unread; once both are read, showing the page again asks
    // the store nothing.
    if (bShow && !(m_internetSlider.IsRead() && m_trustedSlider.IsRead()))
        ReadLevels();
}

CString CFirewallFrame::LevelText(LPCTSTR prefix, BYTE level) const
{
    // 0 maps to "L", 1 to "M" and any other value to "H". For example, prefix "LEV_TRUSTED_" with
    // level 2 gives the key "LEV_TRUSTED_H".
    const LPCTSTR suffix = level == 0 ? "L" : (level == 1 ? "M" : "H");
    return m_texts.GetText(CString(prefix) + suffix);
}

// A level not read says so in the shared words rather than name the
// level its greyed thumb stands at.
void CFirewallFrame::ShowLevelTexts()
{
    // Taken from the "APP" section rather than this page's own.
    const CString notRead = m_texts.GetText("ERR_NotRead", "APP");
    m_internetText.SetWindowText(m_internetSlider.IsRead() ? LevelText("LEV_INTERNET_", m_internetSlider.Level())
                                                           : notRead);
    m_trustedText.SetWindowText(m_trustedSlider.IsRead() ? LevelText("LEV_TRUSTED_", m_trustedSlider.Level())
                                                         : notRead);
}

void CFirewallFrame::StoreLevel(CLevelSlider &slider, BOOL internet)
{
    CAclPublisher &publisher = GetConsoleApp()->Publisher();
    // Read after the release, so it is the position the user left the thumb at.
    const BYTE level = slider.Level();
    const BOOL stored =
        internet ? publisher.ZoneStore().SetInetLevel(level) : publisher.ZoneStore().SetTnetLevel(level);
    slider.Settle(stored);
    // No provider reads the level bytes, so they go in without the
    // image's writer flag; only while there is an image.
    AclHeader *header = publisher.GetHeader();
    if (stored && header)
        (internet ? header->InetLevel : header->TnetLevel) = level;
    // After Settle, so the text names the level the slider settled on.
    ShowLevelTexts();
    Invalidate(FALSE);
    if (!stored)
        TellEditRefused(m_hWnd, m_texts, "ERR_LevelNotSaved");
}

void CFirewallFrame::OnInternetLevelReleased(NMHDR *, LRESULT *pResult)
{
    // The same path serves both sliders; only the flag picks which store setter and header byte is
    // used.
    StoreLevel(m_internetSlider, TRUE);
    *pResult = 0;
}

void CFirewallFrame::OnTrustedLevelReleased(NMHDR *, LRESULT *pResult)
{
    StoreLevel(m_trustedSlider, FALSE);
    *pResult = 0;
}

// --- views -----------------------------------------------------------------

void CFirewallFrame::OnGeneralView()
{
    // Each view stores its own help topic through ShowView.
    ShowView(VIEW_GENERAL, "::/firewall_general.htm");
}

void CFirewallFrame::OnTrustedView()
{
    ShowView(VIEW_TRUSTED, "::/firewall_trusted.htm");
}

void CFirewallFrame::OnBlockedView()
{
    ShowView(VIEW_BLOCKED, "::/firewall_blocked.htm");
}

void CFirewallFrame::ShowView(int view, LPCTSTR helpTopic)
{
    // Set first because CommandsOnBlockedList and the posted layout both read m_view.
    m_view = view;
    SelectView(view);
    m_helpTopic = helpTopic;
}

void CFirewallFrame::SelectView(int view)
{
    // Posted, not sent, so the layout runs after this handler, once the visibility changes below
    // are done.
    PostMessage(WM_DEFERRED_LAYOUT);
    m_generalButton.SetCheck(view == VIEW_GENERAL);
    m_trustedButton.SetCheck(view == VIEW_TRUSTED);
    m_blockedButton.SetCheck(view == VIEW_BLOCKED);
    // GENERAL_IDS holds the group frames, sliders, marks and texts, so all of them hide together
    // when a grid view is shown.
    for (int id : GENERAL_IDS)
        GetDlgItem(id)->ShowWindow(view == VIEW_GENERAL ? SW_SHOW : SW_HIDE);
    m_trustedGrid.ShowWindow(view == VIEW_TRUSTED ? SW_SHOW : SW_HIDE);
    m_blockedGrid.ShowWindow(view == VIEW_BLOCKED ? SW_SHOW : SW_HIDE);
    // A grid is read anew from the store on each switch to its view.
    if (view != VIEW_GENERAL)
        FillList(view == VIEW_BLOCKED);
}

// --- the lists -------------------------------------------------------------

void CFirewallFrame::FillList(BOOL blocked)
{
    std::vector<ZoneRecord> zones;
    // The rows are cleared only after the load succeeds, so a refused read keeps the old rows.
    if (!GetConsoleApp()->Publisher().ZoneStore().LoadZones(zones, blocked)) {
        TellEditRefused(m_hWnd, m_texts, "ERR_ZonesNotRead");
        return;
    }
    CGridList &grid = GridOf(blocked);
    grid.DeleteAllRows();
    for (const ZoneRecord &zone : zones)
        SetZoneRow(grid, grid.AddRow({CString(), CString(), CString()}), zone);
}

void CFirewallFrame::ZoneRowTexts(const ZoneRecord &zone, const CLanguageText &texts, CString out[3])
{
    out[0] = zone.Name;
    // Cleared because the caller's array may hold texts from an earlier entry.
    out[1] = out[2] = CString();
    switch (zone.Type) {
    case ZONE_ENTRY_ADDRESS:
        out[1] = IpToText(&zone.IP1);
        out[2] = texts.GetText("GRID_COL3_IpAddress");
        break;
    case ZONE_ENTRY_RANGE:
        // For example, a range shows as the first address, " - ", then the second; a subnet joins
        // its two addresses with "/".
        out[1] = IpToText(&zone.IP1) + " - " + IpToText(&zone.IP2);
        out[2] = texts.GetText("GRID_COL3_IpRange");
        break;
    case ZONE_ENTRY_SUBNET:
        out[1] = IpToText(&zone.IP1) + "/" + IpToText(&zone.IP2);
        out[2] = texts.GetText("GRID_COL3_Subnet");
        break;
    case ZONE_ENTRY_HOST:
        out[1] = zone.Site;
        out[2] = texts.GetText("GRID_COL3_Host");
        break;
    default:
        break;
    }
}

void CFirewallFrame::SetZoneRow(CGridList &grid, int row, const ZoneRecord &zone)
{
    CString texts[3];
    ZoneRowTexts(zone, m_texts, texts);
    grid.SetCellText(row, 0, texts[0]);
    // The zone ID is the row's only link to the store entry; FindRowByUserValue searches on it.
    grid.SetRowData(row, zone.ID);
    grid.SetCellText(row, 1, texts[1]);
    grid.SetCellText(row, 2, texts[2]);
}

// --- the zone commands -----------------------------------------------------

void CFirewallFrame::OnAddHost() { AddZone(ZONE_ENTRY_HOST); }
// Each Add menu command only picks the entry type that the editor opens with.
void CFirewallFrame::OnAddAddress() { AddZone(ZONE_ENTRY_ADDRESS); }
void CFirewallFrame::OnAddRange() { AddZone(ZONE_ENTRY_RANGE); }
void CFirewallFrame::OnAddSubnet() { AddZone(ZONE_ENTRY_SUBNET); }

// An entry the store or the image refuses (a name the list holds already,
// a locked store) is told in a box, and the editor opens again on the
// user's entry, to be mended or cancelled. The list is not read again: a
// refused edit changed nothing in it, and a locked store would hold the
// console for a second retry budget.
void CFirewallFrame::AddZone(BYTE type)
{
    // Any view but Trusted counts as the blocked list.
    const BOOL blocked = CommandsOnBlockedList();
    CZoneDialog editor(this);
    editor.m_record.Type = type;
    editor.m_listFlag = static_cast<BYTE>(blocked);
    DWORD id = 0;
    // Leaves only on Cancel (return) or a nonzero ID. A zero ID means the publisher refused, and
    // the same editor reopens with m_record still holding the user's entry.
    while (id == 0) {
        if (editor.DoModal() != IDOK)
            return;
        id = GetConsoleApp()->Publisher().AddZoneEntry(blocked, editor.m_record);
        if (id == 0) {
            TellEditRefused(m_hWnd, m_texts, "ERR_ZoneNotAdded");
        }
    }
    // The publisher's ID goes into the new row's data, so the row can later be modified or
    // deleted.
    editor.m_record.ID = id;
    CGridList &grid = GridOf(blocked);
    SetZoneRow(grid, grid.AddRow({CString(), CString(), CString()}), editor.m_record);
}

// The same for a changed entry.
void CFirewallFrame::ModifyZone()
{
    const BOOL blocked = CommandsOnBlockedList();
    CGridList &grid = GridOf(blocked);
    // Covers -1 from a click on empty space, as well as a row the grid no longer has.
    if (!grid.IsValidRow(m_selectedRow))
        return;
    CZoneDialog editor(this);
    editor.m_editFlag = 1;
    editor.m_listFlag = static_cast<BYTE>(blocked);
    // Taken before any dialog, because the row index may point elsewhere once the editor closes.
    const DWORD id = grid.GetRowData(m_selectedRow);
    CAclPublisher &publisher = GetConsoleApp()->Publisher();
    // An entry the store cannot give is told, not opened empty.
    if (!publisher.ReadZoneEntry(blocked, id, editor.m_record)) {
        TellEditRefused(m_hWnd, m_texts, "ERR_ZonesNotRead");
        return;
    }
    // Same loop as AddZone: only Cancel or an accepted change ends it.
    for (;;) {
        if (editor.DoModal() != IDOK)
            return;
        if (publisher.ModifyZoneEntry(blocked, id, editor.m_record))
            break;
        TellEditRefused(m_hWnd, m_texts, "ERR_ZoneNotSaved");
    }
    // The rows may have moved while the editor was open: the entry's row is
    // found again by its ID.
    SetZoneRow(grid, grid.FindRowByUserValue(id), editor.m_record);
}

// The entry is taken by its ID before any box: the row is found again after.
void CFirewallFrame::DeleteZone()
{
    const BOOL blocked = CommandsOnBlockedList();
    CGridList &grid = GridOf(blocked);
    if (!grid.IsValidRow(m_selectedRow))
        return;
    const DWORD id = grid.GetRowData(m_selectedRow);
    // Removing a blocked entry weakens the firewall like any other change.
    if (RefuseWhileLoggedOff(m_hWnd, m_texts))
        return;
    if (!GetConsoleApp()->Publisher().DeleteZoneEntry(blocked, id)) {
        TellEditRefused(m_hWnd, m_texts, "ERR_ZoneNotDeleted");
        return;
    }
    // Found again by ID rather than by m_selectedRow.
    grid.DeleteRow(grid.FindRowByUserValue(id));
    // Reset, so a later Modify or Delete needs a new click on a row.
    m_selectedRow = -1;
}

void CFirewallFrame::OnGridRightClick(NMHDR *pNotify, LRESULT *pResult)
{
    // iItem is -1 for a click outside any row, which greys Modify and Delete below.
    m_selectedRow = reinterpret_cast<NMITEMACTIVATE *>(pNotify)->iItem;
    CMenu menu;
    if (menu.LoadMenu(IDR_CONTEXT_MENUS)) {
        // Sub-menu 0 of the Zone menu is the Add sub-menu, whose four commands are relabelled by
        // command ID.
        CMenu *zone = menu.GetSubMenu(CONTEXT_MENU_ZONE);
        CMenu *add = zone->GetSubMenu(0);
        add->ModifyMenu(ID_ZONE_ADD_HOST, MF_BYCOMMAND | MF_STRING, ID_ZONE_ADD_HOST, m_texts.GetText("MU_AddHost"));
        add->ModifyMenu(ID_ZONE_ADD_ADDRESS, MF_BYCOMMAND | MF_STRING, ID_ZONE_ADD_ADDRESS, m_texts.GetText("MU_AddIP"));
        add->ModifyMenu(ID_ZONE_ADD_RANGE, MF_BYCOMMAND | MF_STRING, ID_ZONE_ADD_RANGE, m_texts.GetText("MU_AddIP2"));
        add->ModifyMenu(ID_ZONE_ADD_SUBNET, MF_BYCOMMAND | MF_STRING, ID_ZONE_ADD_SUBNET, m_texts.GetText("MU_AddSub"));
        // By position, keeping the Add entry's sub-menu.
        zone->ModifyMenu(0, MF_BYPOSITION | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(add->GetSafeHmenu()),
                         m_texts.GetText("MU_Add"));
        zone->ModifyMenu(ID_ZONE_MODIFY, MF_BYCOMMAND | MF_STRING, ID_ZONE_MODIFY, m_texts.GetText("MU_Modify"));
        zone->ModifyMenu(ID_MENU_DELETE, MF_BYCOMMAND | MF_STRING, ID_MENU_DELETE, m_texts.GetText("MU_Del"));
        // Add stays enabled without a row; only the row commands need one.
        const UINT rowCommands = m_selectedRow == -1 ? MF_GRAYED : MF_ENABLED;
        zone->EnableMenuItem(ID_ZONE_MODIFY, MF_BYCOMMAND | rowCommands);
        zone->EnableMenuItem(ID_MENU_DELETE, MF_BYCOMMAND | rowCommands);
        // TRUE means by position, so the Add entry is the default item.
        zone->SetDefaultItem(0, TRUE);
        POINT cursor;
        ::GetCursorPos(&cursor);
        // The page owns the menu, so the chosen command comes back as WM_COMMAND to the ON_COMMAND
        // entries above.
        zone->TrackPopupMenu(0, cursor.x, cursor.y, this);
    }
    *pResult = 0;
}

void CFirewallFrame::OnGridDoubleClick(NMHDR *pNotify, LRESULT *pResult)
{
    m_selectedRow = reinterpret_cast<NMITEMACTIVATE *>(pNotify)->iItem;
    // A double-click on empty space (-1) opens nothing.
    if (m_selectedRow >= 0)
        ModifyZone();
    *pResult = 0;
}

// --- layout and painting ---------------------------------------------------

void CFirewallFrame::OnSize(UINT nType, int cx, int cy)
{
    CConsolePage::OnSize(nType, cx, cy);
    // Lays out only while visible.
    if (IsWindowVisible())
        PostMessage(WM_DEFERRED_LAYOUT);
}

LRESULT CFirewallFrame::OnDeferredLayout(WPARAM, LPARAM)
{
    CRect client;
    GetClientRect(&client);
    const int W = client.Width(), H = client.Height();
    const int height = m_generalButton.m_nStateHeight;
    const int wBlocked = m_blockedButton.m_nStateWidth, wTrusted = m_trustedButton.m_nStateWidth;
    const int wGeneral = m_generalButton.m_nStateWidth;
    // The buttons go right to left from a 5 px margin. For example, W = 600 with each width 80
    // puts Blocked at 515, Trusted at 435 and General at 355.
    m_blockedButton.MoveWindow(W - 5 - wBlocked, 1, wBlocked, height);
    m_trustedButton.MoveWindow(W - 5 - wBlocked - wTrusted, 1, wTrusted, height);
    m_generalButton.MoveWindow(W - 5 - wBlocked - wTrusted - wGeneral, 1, wGeneral, height);
    // Only the shown view's controls are moved.
    if (m_view == VIEW_GENERAL) {
        m_internetGroup.MoveWindow(10, 40, W - 22, 80);
        m_internetSlider.MoveWindow(30, 55, 40, 60);
        m_internetText.MoveWindow(100, 60, 410, 51);
        m_trustedGroup.MoveWindow(10, 135, W - 22, 80);
        m_trustedSlider.MoveWindow(30, 150, 40, 60);
        m_trustedText.MoveWindow(100, 155, 410, 51);
        // The marks sit 6 px below each slider's top, 17 px apart: 61, 78 and 95 fall within
        // 55..115, and 156, 173 and 190 within 150..210.
        const int markTops[6] = {61, 78, 95, 156, 173, 190};
        for (int i = 0; i < 6; ++i)
            m_marks[i].MoveWindow(70, markTops[i], 16, 16);
        m_blockedGroup.MoveWindow(10, 226, W - 22, 50);
        m_blockedText.MoveWindow(40, 246, 350, 30);
    } else {
        // The shown grid fills the area below the buttons. For example, a 600 x 400 client gives a
        // grid of 580 x 355 at (10, 35).
        GridOf(m_view == VIEW_BLOCKED).MoveWindow(10, 35, W - 20, H - 45);
    }
    Invalidate(FALSE);
    return 0;
}

void CFirewallFrame::OnPaint()
{
    CPaintDC paintDC(this);
    // Kept before drawing, to test below which parts this paint covered.
    const RECT painted = paintDC.m_ps.rcPaint;
    CMemoryDC dc(&paintDC);
    DrawTop(&dc);
    DrawClient(&dc);
    // The memory context holds only the painted area: a slider's copy is
    // taken from a painting that covers all of it.
    if (Contains(painted, INTERNET_SLIDER_RECT))
        m_internetSlider.SaveBackground(&dc, 30, 55, 70, 115);
    if (Contains(painted, TRUSTED_SLIDER_RECT))
        m_trustedSlider.SaveBackground(&dc, 30, 150, 70, 210);
}
