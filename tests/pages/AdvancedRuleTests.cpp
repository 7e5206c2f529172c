// The advanced rule dialog opened from the program page's options column
// over a real ProgramsRule.dat and a publisher on the emulated driver: what
// it shows of each zone's stored settings, and what clicks and typing leave
// in the rule store and the rule image.
#include "ProgramPageFixture.h"

#include <AdvancedRuleDialog.h>
#include <CWinApp.h>
#include <SkinCheckBox.h>

#include <commctrl.h>

#include <LockedDatabase.h>

#include <functional>
#include <memory>
#include <initializer_list>
#include <sstream>

namespace {

// Records the help the application is asked for.
class CHelpRecordingApp : public CWinApp
{
public:
    // Records the data value of each help request, in call order, instead of showing help; the
    // command argument is ignored, so the tests compare only the data values.
    void WinHelp(DWORD_PTR dwData, UINT) override { m_help.push_back(dwData); }
    // Cleared by the help test before it opens the dialog, so the count it checks after closing
    // covers only that dialog.
    std::vector<DWORD_PTR> m_help;

protected:
    // The map routes ID_HELP to the base CWinApp::OnHelp handler; any WinHelp call that results
    // lands in the override above.
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHelpRecordingApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CHelpRecordingApp theApp;

// The grid column of a rule's options cell. InDialog and the read-refusal test click 12 by 8
// pixels into this cell to open the dialog.
const int COL_OPTION = 6;
// INET and TNET serve twice: StoredSettings picks the internet getter for INET and the trusted
// getter for anything else, and the image Describe uses the zone as the index into each per-zone
// array of ProgramRule.
const int INET = CAdvancedRuleDialog::ZONE_INTERNET;
const int TNET = CAdvancedRuleDialog::ZONE_TRUSTED;

// Settings as the dialog shows them; the fields in the dialog's order.
struct Shown {
    // A nonzero value means the switch is ticked, because ExpectShows compares each value with !=
    // 0.
    BYTE tcpAccess, tcpServer, udpAccess, udpServer;
    // One of PORT_RULE_NONE, PORT_RULE_RANGE or PORT_RULE_LIST. It decides which port edits show
    // and how many ports Describe compares.
    BYTE portType;
    // For a range, from and to in that order. For a list, each port in the order typed. For all
    // ports, it is empty.
    std::vector<WORD> ports;
    // The schedule combo is expected to select item timeId - 1. A value of 0 therefore expects -1,
    // the no-selection result of CB_GETCURSEL.
    BYTE timeId;
    // 1 expects the query box ticked and 2 the deny box. Any other value, such as the 0 of
    // LIST_SETTINGS, expects neither.
    BYTE advAction;
};

// Fields that Shown lacks (ID, Memo and unused port slots) are left as a default-constructed
// NetRuleSettings has them. Comparisons with stored or image settings therefore depend on those
// defaults for Memo.
NetRuleSettings SettingsOf(const Shown &shown)
{
    NetRuleSettings settings;
    settings.TcpAccess = shown.tcpAccess;
    settings.TcpServer = shown.tcpServer;
    settings.UdpAccess = shown.udpAccess;
    settings.UdpServer = shown.udpServer;
    settings.PortType = shown.portType;
    // The copy stops at whichever is shorter, the vector or NET_RULE_PORT_COUNT: {1000, 2000}
    // writes only Ports[0] and Ports[1], and a longer vector is cut.
    for (size_t i = 0; i < shown.ports.size() && i < NET_RULE_PORT_COUNT; ++i)
        settings.Ports[i] = shown.ports[i];
    settings.TimeID = shown.timeId;
    settings.AdvAction = shown.advAction;
    return settings;
}

// The fields a comparison of settings looks at, as one line.
std::string Describe(const NetRuleSettings &s)
{
    // Tests compare two of these lines with EXPECT_EQ, so a mismatch prints both whole settings
    // side by side.
    std::ostringstream line;
    line << "adv " << int(s.AdvAction) << " tcp " << int(s.TcpAccess) << int(s.TcpServer) << " udp "
         << int(s.UdpAccess) << int(s.UdpServer) << " time " << int(s.TimeID) << " type "
         << int(s.PortType) << " ports";
    // Only slots that count for the type are printed. A range prints 2 ("ports 1000 2000"), a list
    // prints all 20, and all ports prints none. So slots a range leaves unused never decide a
    // comparison, but for a list even the unused slots must agree.
    const int ports = s.PortType == PORT_RULE_RANGE ? 2 : s.PortType == PORT_RULE_LIST ? 20 : 0;
    for (int i = 0; i < ports; ++i)
        line << ' ' << s.Ports[i];
    // Memo is printed too. The image-side Describe never fills it, so both sides compare a default
    // memo there.
    line << " memo '" << static_cast<LPCTSTR>(s.Memo) << "'";
    return line.str();
}

// The same fields of one zone's half of an image entry.
std::string Describe(const ProgramRule &rule, int zone)
{
    // Copies one zone's column of each per-zone array into a NetRuleSettings, so image entries
    // print through the same Describe as stored settings. ID and Memo are not copied.
    NetRuleSettings s;
    s.AdvAction = rule.AdvAction[zone];
    s.TcpAccess = rule.TcpAccess[zone];
    s.TcpServer = rule.TcpServer[zone];
    s.UdpAccess = rule.UdpAccess[zone];
    s.UdpServer = rule.UdpServer[zone];
    s.TimeID = rule.TimeID[zone];
    s.PortType = rule.PortType[zone];
    // Every slot is copied; the Describe above then prints only the ones the port type counts.
    for (int i = 0; i < NET_RULE_PORT_COUNT; ++i)
        s.Ports[i] = rule.PortList[zone][i];
    return Describe(s);
}

// --- the dialog as a person sees it ---------------------------------------------

HWND Item(HWND dialog, UINT id)
{
    return ::GetDlgItem(dialog, id);
}

// The tick is read from the skin control's own m_bChecked, found through the permanent CWnd map. A
// control that is missing, has no permanent object or is not a CSkinCheckBox reads as unticked.
bool Ticked(HWND dialog, UINT id)
{
    auto *box = dynamic_cast<CSkinCheckBox *>(CWnd::FromHandlePermanent(Item(dialog, id)));
    return box && box->m_bChecked;
}

// IsWindowVisible is also false when the dialog itself is hidden, so this reports what a person
// could see.
bool Shows(HWND dialog, UINT id)
{
    return ::IsWindowVisible(Item(dialog, id)) != FALSE;
}

// Disabled controls read false. Checks for switched-off groups and for Apply use this.
bool Usable(HWND dialog, UINT id)
{
    return ::IsWindowEnabled(Item(dialog, id)) != FALSE;
}

// The buffer starts empty, so a failed read gives "". Text longer than 1023 characters is cut.
std::string TextOf(HWND dialog, UINT id)
{
    char text[1024] = "";
    ::GetWindowTextA(Item(dialog, id), text, sizeof text);
    return text;
}

// The zero-based selected item, or -1 (CB_ERR) when no item is selected. ExpectShows compares it
// with timeId - 1.
int ScheduleShown(HWND dialog)
{
    return static_cast<int>(::SendMessageA(Item(dialog, IDC_ADV_SCHEDULE), CB_GETCURSEL, 0, 0));
}

// A second click on the same control waits out the double-click time, so
// that it is a click again.
void Click(HWND dialog, UINT id)
{
    // The last clicked control and the time of that click are kept across calls, tests and
    // dialogs. They are compared by window handle only.
    static HWND last = NULL;
    static DWORD lastTime = 0;
    HWND control = Item(dialog, id);
    // The subtraction is unsigned, so it gives the right interval even when the tick count has
    // wrapped between the two clicks.
    const DWORD since = ::GetTickCount() - lastTime;
    // Waits out the rest of the double-click time plus 50 ms. With a 500 ms double-click time and
    // 200 ms since the last click, it pumps 350 ms first. This keeps the two clicks in the
    // double-click tests, such as the switch clicked twice, from being taken as one double click.
    if (control == last && since <= ::GetDoubleClickTime())
        PumpFor(static_cast<int>(::GetDoubleClickTime() - since) + 50);
    ClickControl(control);
    last = control;
    lastTime = ::GetTickCount();
    // Lets the dialog handle the click's messages before the caller reads the controls.
    PumpFor(60);
}

// Every character of the edit selected, then replaced by the text; a line
// feed is the Enter key.
void TypeInto(HWND dialog, UINT id, const std::string &text)
{
    // The click gives the edit the focus. Ctrl+End, then Shift held over Ctrl+Home, selects
    // everything, and Delete clears it, so the typed text replaces the old text whatever it was.
    Click(dialog, id);
    PressKey(VK_END, VK_CONTROL);
    KeyDown(VK_SHIFT);
    PressKey(VK_HOME, VK_CONTROL);
    KeyUp(VK_SHIFT);
    PressKey(VK_DELETE);
    std::istringstream lines(text);
    std::string line;
    bool first = true;
    // getline drops each line feed, so Enter is pressed between lines. "80\n\n 443 \n" types "80",
    // Enter, an empty line, Enter, then " 443 " with its blanks.
    while (std::getline(lines, line)) {
        // An empty text only clears the edit: the loop never runs, and the check after it needs a
        // last character.
        if (!first)
            PressKey(VK_RETURN);
        // A failed TypeText is a nonfatal failure naming the line, and typing goes on with the
        // next line.
        EXPECT_TRUE(TypeText(line.c_str())) << line;
        first = false;
    }
    // getline drops the final line feed, so a text ending in one gets its last Enter here.
    // "25\n110\n" ends with the caret on an empty last line.
    if (!text.empty() && text.back() == '\n')
        PressKey(VK_RETURN);
    PumpFor(60);
}

// Drops the schedule list and clicks its item.
void ChooseSchedule(HWND dialog, int index)
{
    // Clicking the combo drops its list. GetComboBoxInfo then gives the list window, whose item
    // rectangles LB_GETITEMRECT reports in the list's client coordinates.
    HWND combo = Item(dialog, IDC_ADV_SCHEDULE);
    Click(dialog, IDC_ADV_SCHEDULE);
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    ::GetComboBoxInfo(combo, &info);
    RECT item = {};
    ::SendMessageA(info.hwndList, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    // Clicks the centre of the item, turned into screen coordinates. The index is zero-based:
    // index 5 chooses the sixth schedule, stored as timeId 6.
    ClickAt(ScreenPointOf(info.hwndList, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}));
    // Lets the list close up and the selection change reach the dialog.
    PumpFor(100);
}

// What the controls show of the settings, field by field.
void ExpectShows(HWND dialog, const Shown &s)
{
    // Holds only right after a zone has been loaded or saved, because the last check expects Apply
    // to be off.
    EXPECT_EQ(s.tcpAccess != 0, Ticked(dialog, IDC_ADV_TCP_ACCESS));
    EXPECT_EQ(s.tcpServer != 0, Ticked(dialog, IDC_ADV_TCP_SERVER));
    EXPECT_EQ(s.udpAccess != 0, Ticked(dialog, IDC_ADV_UDP_ACCESS));
    EXPECT_EQ(s.udpServer != 0, Ticked(dialog, IDC_ADV_UDP_SERVER));
    EXPECT_EQ(s.portType == PORT_RULE_NONE, Ticked(dialog, IDC_ADV_PORT_ALL));
    EXPECT_EQ(s.portType == PORT_RULE_RANGE, Ticked(dialog, IDC_ADV_PORT_RANGE));
    EXPECT_EQ(s.portType == PORT_RULE_LIST, Ticked(dialog, IDC_ADV_PORT_LIST));
    // The range frame, its labels and both range edits show exactly for a range type.
    for (UINT id : {IDC_ADV_RANGE_FRAME, IDC_ADV_RANGE_FROM_LABEL, IDC_ADV_RANGE_TO_LABEL,
                    IDC_ADV_RANGE_FROM, IDC_ADV_RANGE_TO})
        EXPECT_EQ(s.portType == PORT_RULE_RANGE, Shows(dialog, id)) << id;
    // The list edit shows exactly for a list type.
    EXPECT_EQ(s.portType == PORT_RULE_LIST, Shows(dialog, IDC_ADV_PORT_LIST_EDIT));
    if (s.portType == PORT_RULE_RANGE) {
        EXPECT_EQ(std::to_string(s.ports[0]), TextOf(dialog, IDC_ADV_RANGE_FROM));
        EXPECT_EQ(std::to_string(s.ports[1]), TextOf(dialog, IDC_ADV_RANGE_TO));
    } else if (s.portType == PORT_RULE_LIST) {
        // Each port is followed by CRLF, including the last: {80, 443, 8080} expects
        // "80\r\n443\r\n8080\r\n".
        std::string list;
        for (WORD port : s.ports)
            list += std::to_string(port) + "\r\n";
        EXPECT_EQ(list, TextOf(dialog, IDC_ADV_PORT_LIST_EDIT));
    }
    // The port group and its boxes and edits are enabled exactly when TCP access is ticked. This
    // list leaves out the range frame and labels; the no-TCP test checks them.
    for (UINT id : {IDC_ADV_PORT_GROUP, IDC_ADV_PORT_ALL, IDC_ADV_PORT_RANGE, IDC_ADV_PORT_LIST,
                    IDC_ADV_RANGE_FROM, IDC_ADV_RANGE_TO, IDC_ADV_PORT_LIST_EDIT})
        EXPECT_EQ(s.tcpAccess != 0, Usable(dialog, id)) << id;
    // For example, RANGE_SETTINGS with timeId 3 expects item 2, and LIST_SETTINGS with 0 expects
    // no selection.
    EXPECT_EQ(static_cast<int>(s.timeId) - 1, ScheduleShown(dialog));
    EXPECT_EQ(s.advAction == 1, Ticked(dialog, IDC_ADV_ACTION_QUERY));
    EXPECT_EQ(s.advAction == 2, Ticked(dialog, IDC_ADV_ACTION_DENY));
    EXPECT_FALSE(Usable(dialog, IDC_ADV_APPLY)) << "nothing changed yet";
}

// Stores rules, opens the dialog from the page's grid, and checks the result in both the rule
// store and the publisher's rule image.
class AdvancedRule : public ProgramPage
{
protected:
    // A rule of a missing file (its grid name is the file name) with the
    // settings of both zones, stored before the page opens.
    DWORD StoreRuleWith(const char *path, const Shown &inet, const Shown &tnet)
    {
        // The rule is stored through the fixture, then both zones' settings are written into the
        // same file by its id. The comment above says this must happen before OpenPage. The store
        // object closes with this function.
        const DWORD id = StoreRule(path, 1, 1, 2, 0);
        CProgramsRuleLib store;
        EXPECT_TRUE(store.Open(RulesPath().c_str()));
        EXPECT_TRUE(store.SetInetSettings(id, SettingsOf(inet)));
        EXPECT_TRUE(store.SetTnetSettings(id, SettingsOf(tnet)));
        return id;
    }

    // Each read opens its own store object, so it sees what the dialog has written by the time of
    // the call.
    NetRuleSettings StoredSettings(DWORD id, int zone)
    {
        CProgramsRuleLib store;
        EXPECT_TRUE(store.Open(RulesPath().c_str()));
        NetRuleSettings settings;
        EXPECT_TRUE(zone == INET ? store.GetInetSettings(id, settings) : store.GetTnetSettings(id, settings));
        return settings;
    }

    // The zone's settings in the store and in the image.
    void ExpectSaved(DWORD id, int zone, const Shown &expected)
    {
        // Describe never prints ID, so the comparison rests on the printed fields alone.
        NetRuleSettings settings = SettingsOf(expected);
        settings.ID = id;
        EXPECT_EQ(Describe(settings), Describe(StoredSettings(id, zone))) << "store, zone " << zone;
        const ProgramRule *image = ImageRule(id);
        // A failed ASSERT here leaves only this helper; the calling test goes on to its next
        // check.
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(Describe(settings), Describe(*image, zone)) << "image, zone " << zone;
    }

    // Opens the dialog by a click in the rule's options cell and runs the
    // steps inside it; the steps close it. A fatal failure closes it too.
    void InDialog(DWORD id, std::function<void(HWND)> steps)
    {
        // The steps are registered before the click that opens the dialog, so they run once the
        // dialog is up, while its loop pumps.
        m_boxes.RunInNextDialog([steps](HWND dialog) {
            BringToFront(dialog);
            // Gives the dialog time to paint and settle its focus before the steps look at it.
            PumpFor(150);
            steps(dialog);
            // HasFatalFailure covers the whole test so far, not just these steps. Any fatal
            // failure, such as an ASSERT that ends the steps early, posts Cancel, so the dialog
            // ends and the test can go on.
            if (::testing::Test::HasFatalFailure() && ::IsWindow(dialog))
                ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        ClickCell(RowOf(id), COL_OPTION, POINT{12, 8});
        PumpFor(100);
        // Zero pending afterwards shows that the registered steps were taken by a dialog and not
        // left for a later one.
        EXPECT_EQ(0u, m_boxes.Pending());
    }

    std::string ZoneTitle(int zone, const char *name) const
    {
        std::string text = LanguageText("DLG_ADV_OPTION", zone == INET ? "TITLE_INET" : "TITLE_TNET");
        // Only the first "%s" of the zone's title text is replaced by the name.
        text.replace(text.find("%s"), 2, name);
        return text;
    }

    // Saves a picture of the dialog under the given state name.
    static CDib DialogShot(HWND dialog, const char *state) { return SaveTestScreen(dialog, state); }
};

// Fields in order: the four switches, port type, ports, schedule, action. The range rule has both
// access switches on and both server switches off, ports 1000 to 2000, schedule 3 (combo item 2)
// and query.
const Shown RANGE_SETTINGS = {1, 0, 1, 0, PORT_RULE_RANGE, {1000, 2000}, 3, 1};
// No access switches, both server switches, a three-port list, no schedule and action 0, which the
// tests call a stored pass.
const Shown LIST_SETTINGS = {0, 1, 0, 1, PORT_RULE_LIST, {80, 443, 8080}, 0, 0};
// Every switch on, all ports, the last of the seven schedules and deny.
const Shown ALL_SETTINGS = {1, 1, 1, 1, PORT_RULE_NONE, {}, 7, 2};

// --- what it shows -----------------------------------------------------------------

TEST_F(AdvancedRule, EachZoneShowsItsStoredSettingsAndOpeningAsksNothing)
{
    const DWORD id = StoreRuleWith("C:\\Apps\\mailer.exe", RANGE_SETTINGS, LIST_SETTINGS);
    // A second rule, so the tests also see the dialog open over another rule's settings.
    const DWORD other = StoreRuleWith("C:\\Apps\\viewer.exe", ALL_SETTINGS, ALL_SETTINGS);
    OpenPage();
    InDialog(id, [&](HWND dialog) {
        SCOPED_TRACE("internet zone, a range");
        EXPECT_EQ(ZoneTitle(INET, "mailer.exe"), TextOf(dialog, IDC_ADV_INFO));
        ExpectShows(dialog, RANGE_SETTINGS);
        // The tab of the zone shown is disabled, and the other tab is the way to switch.
        EXPECT_FALSE(Usable(dialog, IDC_ADV_INTERNET_TAB)) << "the zone shown";
        EXPECT_TRUE(Usable(dialog, IDC_ADV_TRUSTED_TAB));
        // With a range shown, the focus starts in the range's first edit.
        EXPECT_EQ(IDC_ADV_RANGE_FROM, ::GetDlgCtrlID(::GetFocus()));
        DialogShot(dialog, "internet-range");

        // Nothing has changed yet, so the switch asks no question. The empty box list at the end
        // proves this.
        Click(dialog, IDC_ADV_TRUSTED_TAB);
        SCOPED_TRACE("trusted zone, a list, no schedule, a stored pass");
        EXPECT_EQ(ZoneTitle(TNET, "mailer.exe"), TextOf(dialog, IDC_ADV_INFO));
        ExpectShows(dialog, LIST_SETTINGS);
        EXPECT_TRUE(Usable(dialog, IDC_ADV_INTERNET_TAB));
        EXPECT_FALSE(Usable(dialog, IDC_ADV_TRUSTED_TAB));
        // The list edit is off without TCP access: the focus goes to OK.
        EXPECT_EQ(Item(dialog, IDOK), ::GetFocus());
        DialogShot(dialog, "trusted-list");
        Click(dialog, IDCANCEL);
    });
    InDialog(other, [&](HWND dialog) {
        SCOPED_TRACE("all ports");
        ExpectShows(dialog, ALL_SETTINGS);
        DialogShot(dialog, "internet-all");
        Click(dialog, IDC_ADV_TRUSTED_TAB);
        ExpectShows(dialog, ALL_SETTINGS);
        DialogShot(dialog, "trusted-all");
        Click(dialog, IDCANCEL);
    });
    EXPECT_TRUE(m_boxes.Boxes().empty());
    // Opening, switching zones and cancelling leave both zones as stored.
    ExpectSaved(id, INET, RANGE_SETTINGS);
    ExpectSaved(id, TNET, LIST_SETTINGS);
}

TEST_F(AdvancedRule, TheControlsCarryTheirTextsAndStandAtTheirPlaces)
{
    const DWORD id = StoreRuleWith("C:\\Apps\\mailer.exe", RANGE_SETTINGS, LIST_SETTINGS);
    OpenPage();
    InDialog(id, [&](HWND dialog) {
        const struct { UINT id; const char *key; } texts[] = {
            {IDC_ADV_TITLE, "LB_Title"},           {IDC_ADV_PROTOCOL_GROUP, "GP_PROTOCOL"},
            {IDC_ADV_TCP_ACCESS, "LB_TCP_ACCESS"}, {IDC_ADV_TCP_SERVER, "LB_TCP_SERVER"},
            {IDC_ADV_UDP_ACCESS, "LB_UDP_ACCESS"}, {IDC_ADV_UDP_SERVER, "LB_UDP_SERVER"},
            {IDC_ADV_PORT_GROUP, "GP_PORT"},       {IDC_ADV_PORT_ALL, "LB_PORT_ALL"},
            {IDC_ADV_PORT_RANGE, "LB_PORT_RANGE"}, {IDC_ADV_PORT_LIST, "LB_PORT_LIST"},
            {IDC_ADV_TIME_GROUP, "GP_TIME"},       {IDC_ADV_ACTION_GROUP, "GP_DEFAULT"},
            {IDC_ADV_ACTION_QUERY, "LB_ACT_QUERY"}, {IDC_ADV_ACTION_DENY, "LB_ACT_DENY"},
        };
        // Each of these controls takes its text from the dialog's section of the language file
        // under the key given.
        for (const auto &text : texts)
            EXPECT_EQ(LanguageText("DLG_ADV_OPTION", text.key), TextOf(dialog, text.id)) << text.key;
        // The range labels are compared with fixed words, not with language keys.
        EXPECT_EQ("From", TextOf(dialog, IDC_ADV_RANGE_FROM_LABEL));
        EXPECT_EQ("To", TextOf(dialog, IDC_ADV_RANGE_TO_LABEL));
        // The highest port fits a range edit whole, with the caret after it.
        for (UINT edit : {IDC_ADV_RANGE_FROM, IDC_ADV_RANGE_TO}) {
            HWND control = Item(dialog, edit);
            HDC dc = ::GetDC(control);
            HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(control, WM_GETFONT, 0, 0)));
            SIZE digits = {};
            ::GetTextExtentPoint32A(dc, "65535", 5, &digits);
            ::SelectObject(dc, old);
            ::ReleaseDC(control, dc);
            RECT format = {};
            ::SendMessageA(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
            EXPECT_LT(digits.cx, format.right - format.left) << edit;
        }
        HWND schedules = Item(dialog, IDC_ADV_SCHEDULE);
        // A fatal failure here ends the steps, and InDialog then posts Cancel.
        ASSERT_EQ(7, ::SendMessageA(schedules, CB_GETCOUNT, 0, 0));
        for (int item = 0; item < 7; ++item) {
            char text[128] = "";
            ::SendMessageA(schedules, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text));
            // Item i shows the key CMB_Time_{i+1}, the same one-off shift as between timeId and
            // the selection.
            EXPECT_EQ(LanguageText("DLG_ADV_OPTION", ("CMB_Time_" + std::to_string(item + 1)).c_str()), text);
        }

        RECT window = {}, client = {};
        ::GetWindowRect(dialog, &window);
        ::GetClientRect(dialog, &client);
        // The outer window rectangle, frame included, must be exactly WIDTH by HEIGHT.
        EXPECT_EQ(CAdvancedRuleDialog::WIDTH, window.right - window.left);
        EXPECT_EQ(CAdvancedRuleDialog::HEIGHT, window.bottom - window.top);
        // Centred on the screen.
        EXPECT_NEAR((::GetSystemMetrics(SM_CXSCREEN) - CAdvancedRuleDialog::WIDTH) / 2, window.left, 1);
        // The client width. The caption buttons are measured from the right: with a 20 pixel cell,
        // close is at W-28, minimise at W-49 and help at W-70.
        const int W = client.right;
        // Returns left, top, width and height in the dialog's client coordinates, mapped from the
        // screen rectangle.
        auto place = [&](UINT control) {
            RECT r = {};
            ::GetWindowRect(Item(dialog, control), &r);
            ::MapWindowPoints(NULL, dialog, reinterpret_cast<POINT *>(&r), 2);
            return std::vector<LONG>{r.left, r.top, r.right - r.left, r.bottom - r.top};
        };
        // Button sizes come from their pictures through CellOf, so these expectations follow the
        // artwork.
        const SIZE close = CellOf("Close.bmp", 3), tab = CellOf("AdvOptDlg_ButTableInet.bmp");
        const SIZE ok = CellOf("But_Ok.bmp", 3), apply = CellOf("But_Apply.bmp");
        const SIZE cancel = CellOf("But_Cancel.bmp", 3);
        // OK, Apply and Cancel are centred at x 90, 201 and 312, all using OK's width and each
        // using its own picture's height. With ok.cx 70, OK's left edge is 55.
        const struct { UINT id; std::vector<LONG> rect; } places[] = {
            {IDC_ADV_TITLE, {30, 5, 200, 18}},
            {IDC_ADV_CLOSE, {W - close.cx - 8, 6, close.cx, close.cy}},
            {IDC_ADV_MINIMIZE, {W - 2 * close.cx - 9, 6, close.cx, close.cy}},
            {IDC_ADV_HELP, {W - 3 * close.cx - 10, 6, close.cx, close.cy}},
            {IDC_ADV_INTERNET_TAB, {30, 40, tab.cx, tab.cy}},
            {IDC_ADV_TRUSTED_TAB, {31 + tab.cx, 40, tab.cx, tab.cy}},
            {IDC_ADV_INFO, {25, 75, 350, 32}},
            {IDC_ADV_PROTOCOL_GROUP, {25, 113, 170, 105}},
            {IDC_ADV_TCP_ACCESS, {35, 135, 160, 16}},
            {IDC_ADV_TCP_SERVER, {35, 155, 160, 16}},
            {IDC_ADV_UDP_ACCESS, {35, 175, 160, 16}},
            {IDC_ADV_UDP_SERVER, {35, 195, 160, 16}},
            {IDC_ADV_PORT_GROUP, {205, 113, 170, 105}},
            {IDC_ADV_PORT_ALL, {215, 135, 75, 16}},
            {IDC_ADV_PORT_RANGE, {215, 165, 75, 16}},
            {IDC_ADV_PORT_LIST, {215, 195, 75, 16}},
            {IDC_ADV_RANGE_FRAME, {290, 145, 79, 65}},
            {IDC_ADV_RANGE_FROM_LABEL, {295, 157, 30, 16}},
            {IDC_ADV_RANGE_TO_LABEL, {295, 187, 30, 16}},
            {IDC_ADV_RANGE_FROM, {328, 152, 37, 20}},
            {IDC_ADV_RANGE_TO, {328, 182, 37, 20}},
            {IDC_ADV_PORT_LIST_EDIT, {290, 136, 80, 78}},
            {IDC_ADV_TIME_GROUP, {25, 230, 350, 55}},
            {IDC_ADV_ACTION_GROUP, {25, 295, 160, 65}},
            {IDC_ADV_ACTION_QUERY, {35, 315, 150, 16}},
            {IDC_ADV_ACTION_DENY, {35, 335, 150, 16}},
            {IDOK, {90 - ok.cx / 2, 385, ok.cx, ok.cy}},
            {IDC_ADV_APPLY, {201 - ok.cx / 2, 385, ok.cx, apply.cy}},
            {IDCANCEL, {312 - ok.cx / 2, 385, ok.cx, cancel.cy}},
        };
        for (const auto &p : places)
            EXPECT_EQ(p.rect, place(p.id)) << "control " << p.id;
        // The combo's own height is its selection field; the list drops below.
        std::vector<LONG> combo = place(IDC_ADV_SCHEDULE);
        // The height is dropped: a combo's rectangle includes its dropped list, as the comment
        // above says, so only left, top and width are compared.
        combo.pop_back();
        EXPECT_EQ((std::vector<LONG>{55, 250, 250}), combo);
        Click(dialog, IDCANCEL);
    });
}

// --- what typing and clicking store --------------------------------------------------

TEST_F(AdvancedRule, TypedPortsBecomeTheStoredPortsAndNoneWraps)
{
    struct Case {
        const char *name;
        UINT portBox;
        const char *from, *to, *list;
        Shown expected;
    };
    // Twenty-five lines, ports 1001 to 1025, each ending in a line feed.
    std::string many;
    for (int port = 1001; port <= 1025; ++port)
        many += std::to_string(port) + "\n";
    // Only the first twenty typed ports are expected to be kept.
    std::vector<WORD> first20;
    for (WORD port = 1001; port <= 1020; ++port)
        first20.push_back(port);
    // Blanks and empty lines are skipped, and lines that are not a port from 1 to 65535 are
    // dropped. Range ends are clamped: 0 or an empty start becomes 1, and 70000 or 99999 becomes
    // 65535, not 4464 as 70000 taken modulo 65536 would give.
    const Case cases[] = {
        {"blank lines and blanks", IDC_ADV_PORT_LIST, nullptr, nullptr, "80\n\n 443 \n",
         {1, 1, 1, 1, PORT_RULE_LIST, {80, 443}, 1, 2}},
        {"25 lines", IDC_ADV_PORT_LIST, nullptr, nullptr, many.c_str(),
         {1, 1, 1, 1, PORT_RULE_LIST, first20, 1, 2}},
        {"lines that are no port", IDC_ADV_PORT_LIST, nullptr, nullptr, "21\n0\n22\nabc\n23\n70000\n24",
         {1, 1, 1, 1, PORT_RULE_LIST, {21, 22, 23, 24}, 1, 2}},
        {"a range", IDC_ADV_PORT_RANGE, "1000", "2000", nullptr,
         {1, 1, 1, 1, PORT_RULE_RANGE, {1000, 2000}, 1, 2}},
        {"a range from 0 past the last port", IDC_ADV_PORT_RANGE, "0", "70000", nullptr,
         {1, 1, 1, 1, PORT_RULE_RANGE, {1, 65535}, 1, 2}},
        {"an empty start", IDC_ADV_PORT_RANGE, "", "99999", nullptr,
         {1, 1, 1, 1, PORT_RULE_RANGE, {1, 65535}, 1, 2}},
        {"all ports", IDC_ADV_PORT_ALL, nullptr, nullptr, nullptr,
         {1, 1, 1, 1, PORT_RULE_NONE, {}, 1, 2}},
    };
    // A one-port list, so every case must change the port type or the typed ports to make Apply
    // usable.
    const Shown start = {1, 1, 1, 1, PORT_RULE_LIST, {7}, 1, 2};
    const DWORD id = StoreRuleWith("C:\\Apps\\mailer.exe", start, start);
    OpenPage();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the internet zone back to start through the publisher before each case, so no case
        // begins from the previous case's save.
        m_publisher->SetInternetSettings(id, SettingsOf(start));
        InDialog(id, [&](HWND dialog) {
            // Picks the case's port type first, so the edits typed next are shown and usable.
            Click(dialog, c.portBox);
            if (c.from)
                TypeInto(dialog, IDC_ADV_RANGE_FROM, c.from);
            if (c.to)
                TypeInto(dialog, IDC_ADV_RANGE_TO, c.to);
            if (c.list)
                TypeInto(dialog, IDC_ADV_PORT_LIST_EDIT, c.list);
            EXPECT_TRUE(Usable(dialog, IDC_ADV_APPLY));
            // Pictures are numbered by the case's position from 1, taken from its distance into
            // the array.
            DialogShot(dialog, ("typed-" + std::to_string(&c - cases + 1)).c_str());
            Click(dialog, IDOK);
        });
        ExpectSaved(id, INET, c.expected);
        // Only the zone shown is saved; the trusted half keeps start.
        ExpectSaved(id, TNET, start);
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(AdvancedRule, ApplyIsOnExactlyWhileTheSettingsDiffer)
{
    const DWORD id = StoreRuleWith("C:\\Apps\\mailer.exe", RANGE_SETTINGS, LIST_SETTINGS);
    OpenPage();
    InDialog(id, [&](HWND dialog) {
        // Each change is undone by hand, not by Cancel. Apply must go off after the undo, so Apply
        // follows a comparison with the stored values, not a record that something was touched.
        // Schedule 5 stores timeId 6, and 2 puts back the stored 3.
        const struct { const char *name; std::function<void()> change, undo; } edits[] = {
            {"a switch", [&] { Click(dialog, IDC_ADV_TCP_SERVER); }, [&] { Click(dialog, IDC_ADV_TCP_SERVER); }},
            {"the action", [&] { Click(dialog, IDC_ADV_ACTION_DENY); }, [&] { Click(dialog, IDC_ADV_ACTION_QUERY); }},
            {"the schedule", [&] { ChooseSchedule(dialog, 5); }, [&] { ChooseSchedule(dialog, 2); }},
            {"the range", [&] { TypeInto(dialog, IDC_ADV_RANGE_TO, "2001"); },
             [&] { TypeInto(dialog, IDC_ADV_RANGE_TO, "2000"); }},
            {"the port type", [&] { Click(dialog, IDC_ADV_PORT_ALL); }, [&] { Click(dialog, IDC_ADV_PORT_RANGE); }},
        };
        for (const auto &edit : edits) {
            SCOPED_TRACE(edit.name);
            edit.change();
            EXPECT_TRUE(Usable(dialog, IDC_ADV_APPLY));
            edit.undo();
            EXPECT_FALSE(Usable(dialog, IDC_ADV_APPLY));
        }
        // A setting box stays ticked when clicked again.
        Click(dialog, IDC_ADV_ACTION_QUERY);
        EXPECT_TRUE(Ticked(dialog, IDC_ADV_ACTION_QUERY));
        EXPECT_FALSE(Ticked(dialog, IDC_ADV_ACTION_DENY));
        EXPECT_FALSE(Usable(dialog, IDC_ADV_APPLY));

        Click(dialog, IDC_ADV_UDP_SERVER);
        // Item 6, the last, stores timeId 7, as the expectation below shows.
        ChooseSchedule(dialog, 6);
        DialogShot(dialog, "changed");
        Click(dialog, IDC_ADV_APPLY);
        // Apply saves and goes off. The Cancel that follows keeps what Apply stored.
        EXPECT_FALSE(Usable(dialog, IDC_ADV_APPLY));
        Click(dialog, IDCANCEL);
    });
    EXPECT_TRUE(m_boxes.Boxes().empty());
    ExpectSaved(id, INET, {1, 0, 1, 1, PORT_RULE_RANGE, {1000, 2000}, 7, 1});
}

TEST_F(AdvancedRule, AStoredPassBecomesDenyAtTheFirstChangeAndNoScheduleStaysNone)
{
    const DWORD id = StoreRuleWith("C:\\Apps\\mailer.exe", LIST_SETTINGS, LIST_SETTINGS);
    OpenPage();
    InDialog(id, [&](HWND dialog) {
        // Clicked twice the switch is as stored; the action no longer is.
        Click(dialog, IDC_ADV_UDP_ACCESS);
        // The second click restores the UDP switch. Apply stays on because the stored action 0 has
        // already become deny (2), as the expectation below shows.
        Click(dialog, IDC_ADV_UDP_ACCESS);
        EXPECT_TRUE(Usable(dialog, IDC_ADV_APPLY));
        Click(dialog, IDOK);
    });
    Shown expected = LIST_SETTINGS;
    expected.advAction = 2;
    ExpectSaved(id, INET, expected);
    // The trusted half keeps its action 0, because only the zone shown was changed.
    ExpectSaved(id, TNET, LIST_SETTINGS);
}

TEST_F(AdvancedRule, WithoutTcpAccessThePortGroupIsOffButKeepsItsValues)
{
    const DWORD id = StoreRuleWith("C:\\Apps\\mailer.exe", RANGE_SETTINGS, LIST_SETTINGS);
    OpenPage();
    InDialog(id, [&](HWND dialog) {
        // Unticking TCP access switches off the whole port group, including the frame and labels
        // that ExpectShows leaves out.
        Click(dialog, IDC_ADV_TCP_ACCESS);
        for (UINT control : {IDC_ADV_PORT_GROUP, IDC_ADV_PORT_ALL, IDC_ADV_PORT_RANGE, IDC_ADV_PORT_LIST,
                             IDC_ADV_RANGE_FRAME, IDC_ADV_RANGE_FROM_LABEL, IDC_ADV_RANGE_TO_LABEL,
                             IDC_ADV_RANGE_FROM, IDC_ADV_RANGE_TO, IDC_ADV_PORT_LIST_EDIT})
            EXPECT_FALSE(Usable(dialog, control)) << control;
        // The UDP switches stay usable.
        EXPECT_TRUE(Usable(dialog, IDC_ADV_UDP_ACCESS));
        EXPECT_EQ("1000", TextOf(dialog, IDC_ADV_RANGE_FROM));
        EXPECT_EQ("2000", TextOf(dialog, IDC_ADV_RANGE_TO));
        EXPECT_TRUE(Ticked(dialog, IDC_ADV_PORT_RANGE));
        // A click on a switched-off box changes nothing.
        Click(dialog, IDC_ADV_PORT_LIST);
        EXPECT_TRUE(Ticked(dialog, IDC_ADV_PORT_RANGE));
        DialogShot(dialog, "without-tcp");
        // Saves TCP access off with the range kept. Ticking it back and cancelling afterwards
        // stores nothing more.
        Click(dialog, IDC_ADV_APPLY);
        Click(dialog, IDC_ADV_TCP_ACCESS);
        EXPECT_TRUE(Usable(dialog, IDC_ADV_RANGE_FROM));
        EXPECT_TRUE(Usable(dialog, IDC_ADV_PORT_LIST));
        Click(dialog, IDCANCEL);
    });
    Shown expected = RANGE_SETTINGS;
    expected.tcpAccess = 0;
    ExpectSaved(id, INET, expected);
}

TEST_F(AdvancedRule, APortTypeShowsItsEditsAndTakesTheFocus)
{
    const DWORD id = StoreRuleWith("C:\\Apps\\mailer.exe", ALL_SETTINGS, ALL_SETTINGS);
    OpenPage();
    InDialog(id, [&](HWND dialog) {
        // A focus of 0 means the all-ports type has no edit to focus, so the focus is not checked
        // for it.
        const struct { UINT box; bool range, list; UINT focus; } types[] = {
            {IDC_ADV_PORT_RANGE, true, false, IDC_ADV_RANGE_FROM},
            {IDC_ADV_PORT_LIST, false, true, IDC_ADV_PORT_LIST_EDIT},
            {IDC_ADV_PORT_ALL, false, false, 0},
        };
        for (const auto &type : types) {
            SCOPED_TRACE(type.box);
            Click(dialog, type.box);
            for (UINT box : {IDC_ADV_PORT_ALL, IDC_ADV_PORT_RANGE, IDC_ADV_PORT_LIST})
                EXPECT_EQ(box == type.box, Ticked(dialog, box)) << box;
            EXPECT_EQ(type.range, Shows(dialog, IDC_ADV_RANGE_FROM));
            EXPECT_EQ(type.range, Shows(dialog, IDC_ADV_RANGE_FRAME));
            EXPECT_EQ(type.list, Shows(dialog, IDC_ADV_PORT_LIST_EDIT));
            // Range focuses its from edit and list its list edit.
            if (type.focus) {
                EXPECT_EQ(Item(dialog, type.focus), ::GetFocus());
            }
        }
        Click(dialog, IDCANCEL);
    });
    // Cancel after only port-type clicks leaves the stored settings.
    ExpectSaved(id, INET, ALL_SETTINGS);
}

// --- zones -------------------------------------------------------------------------

TEST_F(AdvancedRule, LeavingAChangedZoneAsksAndYesSavesItFirst)
{
    const DWORD id = StoreRuleWith("C:\\Apps\\mailer.exe", RANGE_SETTINGS, LIST_SETTINGS);
    OpenPage();
    InDialog(id, [&](HWND dialog) {
        // Without changes nothing is asked.
        Click(dialog, IDC_ADV_TRUSTED_TAB);
        Click(dialog, IDC_ADV_INTERNET_TAB);
        EXPECT_TRUE(m_boxes.Boxes().empty());

        // No: the change is lost.
        Click(dialog, IDC_ADV_TCP_SERVER);
        // The screenshot is taken while the question box is up.
        m_boxes.LookAtBoxes([](HWND box) { SaveTestScreen(box, "zone-question"); });
        // Answers are queued before the click that raises the box.
        m_boxes.AnswerNextBox(IDNO);
        Click(dialog, IDC_ADV_TRUSTED_TAB);
        // A fatal failure here ends the steps, and InDialog cancels the dialog.
        ASSERT_EQ(1u, m_boxes.Boxes().size());
        const BoxRecord &box = m_boxes.Boxes()[0];
        EXPECT_EQ(LanguageText("DLG_ADV_OPTION", "AdvOption_Changed"), box.text);
        EXPECT_EQ(LanguageText("APP", "APP_NAME"), box.caption);
        EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), box.icon);
        EXPECT_EQ((std::vector<int>{IDYES, IDNO}), box.buttons);
        // After No, the trusted zone shows its stored list, and coming back shows the stored
        // range, so the change was dropped.
        ExpectShows(dialog, LIST_SETTINGS);
        Click(dialog, IDC_ADV_INTERNET_TAB);
        ExpectShows(dialog, RANGE_SETTINGS);

        // Yes: the internet zone is saved before the trusted one shows.
        Click(dialog, IDC_ADV_TCP_SERVER);
        m_boxes.AnswerNextBox(IDYES);
        Click(dialog, IDC_ADV_TRUSTED_TAB);
        // The second box is the second question. Coming back to the unchanged internet zone asks
        // nothing.
        EXPECT_EQ(2u, m_boxes.Boxes().size());
        ExpectShows(dialog, LIST_SETTINGS);
        Click(dialog, IDC_ADV_INTERNET_TAB);
        Shown saved = RANGE_SETTINGS;
        saved.tcpServer = 1;
        ExpectShows(dialog, saved);
        Click(dialog, IDCANCEL);
    });
    Shown saved = RANGE_SETTINGS;
    saved.tcpServer = 1;
    ExpectSaved(id, INET, saved);
    ExpectSaved(id, TNET, LIST_SETTINGS);
    // No further box was raised by Cancel.
    EXPECT_EQ(2u, m_boxes.Boxes().size());
}

TEST_F(AdvancedRule, TheTrustedZoneSavesIntoItsOwnHalf)
{
    const DWORD id = StoreRuleWith("C:\\Apps\\mailer.exe", RANGE_SETTINGS, ALL_SETTINGS);
    OpenPage();
    InDialog(id, [&](HWND dialog) {
        Click(dialog, IDC_ADV_TRUSTED_TAB);
        Click(dialog, IDC_ADV_PORT_LIST);
        // Typed as "25", Enter, "110", Enter, stored as the two-port list {25, 110}.
        TypeInto(dialog, IDC_ADV_PORT_LIST_EDIT, "25\n110\n");
        Click(dialog, IDC_ADV_ACTION_QUERY);
        Click(dialog, IDOK);
    });
    Shown trusted = ALL_SETTINGS;
    trusted.portType = PORT_RULE_LIST;
    trusted.ports = {25, 110};
    trusted.advAction = 1;
    ExpectSaved(id, TNET, trusted);
    // The internet half stays as stored.
    ExpectSaved(id, INET, RANGE_SETTINGS);
}

// --- closing -------------------------------------------------------------------------

TEST_F(AdvancedRule, LoggedOffApplyAndOkRefuseAndOkStillCloses)
{
    const DWORD id = StoreRuleWith("C:\\Apps\\mailer.exe", RANGE_SETTINGS, LIST_SETTINGS);
    OpenPage();
    // With LoggedOn at 0, Apply and OK each raise the LOG_DONT box. Apply stays on, OK still
    // closes the dialog, and nothing is saved.
    LoggedOn = 0;
    HWND shown = NULL;
    InDialog(id, [&](HWND dialog) {
        shown = dialog;
        Click(dialog, IDC_ADV_UDP_SERVER);
        m_boxes.AnswerNextBox(IDOK);
        Click(dialog, IDC_ADV_APPLY);
        ASSERT_EQ(1u, m_boxes.Boxes().size());
        EXPECT_EQ(LanguageText("APP", "LOG_DONT"), m_boxes.Boxes()[0].text);
        EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), m_boxes.Boxes()[0].icon);
        EXPECT_TRUE(Usable(dialog, IDC_ADV_APPLY));
        m_boxes.AnswerNextBox(IDOK);
        Click(dialog, IDOK);
    });
    ASSERT_EQ(2u, m_boxes.Boxes().size());
    EXPECT_EQ(LanguageText("APP", "LOG_DONT"), m_boxes.Boxes()[1].text);
    EXPECT_FALSE(::IsWindow(shown)) << "OK closes";
    ExpectSaved(id, INET, RANGE_SETTINGS);
}

// Settings the store refuses stay on screen, changed: Apply stays on, OK
// and a change of zone keep the dialog where it is, and once the store is
// free OK saves them.
TEST_F(AdvancedRule, SettingsRefusedByALockedStoreSayThatAndStayChanged)
{
    const DWORD id = StoreRuleWith("C:\\Apps\\mailer.exe", RANGE_SETTINGS, LIST_SETTINGS);
    OpenPage();
    Shown changed = RANGE_SETTINGS;
    changed.udpServer = 1;
    HWND shown = NULL;
    InDialog(id, [&](HWND dialog) {
        shown = dialog;
        Click(dialog, IDC_ADV_UDP_SERVER);
        // The locked store refuses the save: Apply raises a refusal and stays on, and the change
        // stays ticked.
        WhileRulesLocked([&] {
            m_boxes.AnswerNextBox(IDOK);
            Click(dialog, IDC_ADV_APPLY);
            ASSERT_EQ(1u, m_boxes.Boxes().size());
            ExpectRefusal(m_boxes.Boxes()[0], "DLG_ADV_OPTION", "ERR_SettingsNotSaved");
            EXPECT_TRUE(Usable(dialog, IDC_ADV_APPLY));
            EXPECT_TRUE(Ticked(dialog, IDC_ADV_UDP_SERVER));

            // Leaving the zone raises two boxes in a row: box 2 is the change question, answered
            // Yes, and box 3 is the refusal of the save that Yes asks for. The dialog stays on the
            // internet zone.
            m_boxes.AnswerNextBox(IDYES);
            m_boxes.AnswerNextBox(IDOK);
            Click(dialog, IDC_ADV_TRUSTED_TAB);
            ASSERT_EQ(3u, m_boxes.Boxes().size());
            ExpectRefusal(m_boxes.Boxes()[2], "DLG_ADV_OPTION", "ERR_SettingsNotSaved");
            EXPECT_EQ(ZoneTitle(INET, "mailer.exe"), TextOf(dialog, IDC_ADV_INFO));
            EXPECT_TRUE(Ticked(dialog, IDC_ADV_UDP_SERVER));
            EXPECT_TRUE(Usable(dialog, IDC_ADV_APPLY));

            // The OK that is refused is box 4. The dialog stays open with the change.
            m_boxes.AnswerNextBox(IDOK);
            Click(dialog, IDOK);
            ASSERT_EQ(4u, m_boxes.Boxes().size());
            EXPECT_TRUE(::IsWindow(dialog)) << "OK keeps a refused change open";
            DialogShot(dialog, "settings-refused");
        });
        // With the lock gone, this OK saves without raising any further box, as the count of 4
        // below shows.
        Click(dialog, IDOK);
    });
    EXPECT_FALSE(::IsWindow(shown));
    EXPECT_EQ(4u, m_boxes.Boxes().size());
    ExpectSaved(id, INET, changed);
    ExpectSaved(id, TNET, LIST_SETTINGS);
}

// ProgramsRule.dat is held locked as the dialog opens: the settings it
// could not read are never shown as the rule's. The refusal is told once,
// the dialog ends as Cancel without showing itself, and a tick and OK
// after the lock has gone have nothing to store blanks from.
TEST_F(AdvancedRule, SettingsTheStoreDoesNotGiveOpenNoDialog)
{
    const DWORD id = StoreRuleWith("C:\\Apps\\mailer.exe", RANGE_SETTINGS, LIST_SETTINGS);
    OpenPage();
    // Held in a pointer so the lock can be dropped either inside the steps, if a dialog does open,
    // or after the wait.
    std::unique_ptr<CLockedDatabase> lock(new CLockedDatabase(RulesPath().c_str()));
    ASSERT_TRUE(lock->Locked());
    bool opened = false;
    // Takes a screenshot, given no window, while the refusal box is up.
    m_boxes.LookAtBoxes([](HWND) { SaveTestScreen(NULL, "read-refused"); });
    m_boxes.AnswerNextBox(IDOK);
    m_boxes.RunInNextDialog([&](HWND dialog) {
        opened = true;
        lock.reset();
        Click(dialog, IDC_ADV_UDP_SERVER);
        Click(dialog, IDOK);
    });
    ClickCell(RowOf(id), COL_OPTION, POINT{12, 8});
    // Waits up to 15 seconds for whichever comes first: the refusal box or the dialog.
    PumpUntil([&] { return m_boxes.Boxes().size() >= 1u || opened; }, 15000);
    // The lock is gone before the settings are read back below.
    lock.reset();
    PumpFor(100);
    EXPECT_FALSE(opened) << "no dialog over settings that were not read";
    // Exactly one box: the read refusal is told once.
    EXPECT_EQ(1u, m_boxes.Boxes().size());
    if (!m_boxes.Boxes().empty())
        ExpectRefusal(m_boxes.Boxes()[0], "APP", "ERR_NotRead");
    ExpectSaved(id, INET, RANGE_SETTINGS);
    ExpectSaved(id, TNET, LIST_SETTINGS);
}

// The same when the store is locked as the other zone is chosen: the zone
// shown so far was not changed, so nothing is asked; the refusal ends the
// dialog as Cancel and the trusted settings stay.
TEST_F(AdvancedRule, AZoneTheStoreDoesNotGiveEndsTheDialogAsCancel)
{
    // Both zones hold the same settings, so a trusted zone loaded as blanks would show up in the
    // final check.
    const DWORD id = StoreRuleWith("C:\\Apps\\mailer.exe", RANGE_SETTINGS, RANGE_SETTINGS);
    OpenPage();
    HWND shown = NULL;
    InDialog(id, [&](HWND dialog) {
        shown = dialog;
        {
            CLockedDatabase lock(RulesPath().c_str());
            ASSERT_TRUE(lock.Locked());
            m_boxes.LookAtBoxes([](HWND) { SaveTestScreen(NULL, "zone-read-refused"); });
            m_boxes.AnswerNextBox(IDOK);
            Click(dialog, IDC_ADV_TRUSTED_TAB);
            // Waits up to 15 seconds for the read refusal, which ends the dialog.
            PumpUntil([&] { return !m_boxes.Boxes().empty(); }, 15000);
        }
        // What a tick and OK send, for the dialog's loop to meet once these
        // steps return: blanks shown as the trusted settings would go back
        // by them. An ended dialog never reads them.
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_ADV_UDP_SERVER, STN_CLICKED),
                       reinterpret_cast<LPARAM>(Item(dialog, IDC_ADV_UDP_SERVER)));
        ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_FALSE(::IsWindow(shown));
    // Only the read refusal was raised. The unchanged internet zone raised no question.
    EXPECT_EQ(1u, m_boxes.Boxes().size());
    if (!m_boxes.Boxes().empty())
        ExpectRefusal(m_boxes.Boxes()[0], "APP", "ERR_NotRead");
    ExpectSaved(id, INET, RANGE_SETTINGS);
    ExpectSaved(id, TNET, RANGE_SETTINGS);
}

TEST_F(AdvancedRule, CancelCloseAndEscSaveNothing)
{
    const DWORD id = StoreRuleWith("C:\\Apps\\mailer.exe", RANGE_SETTINGS, LIST_SETTINGS);
    OpenPage();
    // Three ways to close: Cancel, the caption cross and Esc. Each follows a ticked switch and a
    // typed range start.
    const struct { const char *name; std::function<void(HWND)> close; } ways[] = {
        {"Cancel", [](HWND dialog) { Click(dialog, IDCANCEL); }},
        {"the cross", [](HWND dialog) { Click(dialog, IDC_ADV_CLOSE); }},
        {"Esc", [](HWND) { PressKey(VK_ESCAPE); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        HWND shown = NULL;
        InDialog(id, [&](HWND dialog) {
            shown = dialog;
            Click(dialog, IDC_ADV_TCP_SERVER);
            TypeInto(dialog, IDC_ADV_RANGE_FROM, "1500");
            way.close(dialog);
        });
        // Each way destroys the dialog, raises no question and saves nothing.
        EXPECT_FALSE(::IsWindow(shown));
        ExpectSaved(id, INET, RANGE_SETTINGS);
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(AdvancedRule, HelpAsksTheApplicationForTheDialogsTopicAndMinimiseDoesNothing)
{
    const DWORD id = StoreRuleWith("C:\\Apps\\mailer.exe", RANGE_SETTINGS, LIST_SETTINGS);
    OpenPage();
    theApp.m_help.clear();
    InDialog(id, [&](HWND dialog) {
        Click(dialog, IDC_ADV_HELP);
        // Exactly one help request, whose data value is 0x20000 plus the dialog's resource id.
        EXPECT_EQ(std::vector<DWORD_PTR>{0x20000 + IDD_ADVANCED_RULE}, theApp.m_help);
        Click(dialog, IDC_ADV_MINIMIZE);
        // After the minimise click, the dialog must still be visible and not iconic.
        EXPECT_TRUE(::IsWindowVisible(dialog));
        EXPECT_FALSE(::IsIconic(dialog));
        Click(dialog, IDCANCEL);
    });
    // Closing the dialog asked for no further help.
    EXPECT_EQ(1u, theApp.m_help.size());
}

TEST_F(AdvancedRule, WithoutTextsOrPicturesTheDialogShowsBlankAndCloses)
{
    // Both misses are declared as expected for the missing folder before the dialog loads from it.
    m_assets.ExpectMiss(KIT_MISSING_TEXT, "NoSuchFolder");
    m_assets.ExpectMiss(KIT_PICTURE_NOT_LOADED, "NoSuchFolder");
    const DWORD id = StoreRuleWith("C:\\Apps\\mailer.exe", RANGE_SETTINGS, LIST_SETTINGS);
    BuildPublisher();
    const CString folder = m_assets.File("NoSuchFolder\\");
    // The dialog is built by hand, with the language file and picture folder taken from a folder
    // that does not exist, and is run by DoModal below instead of through the grid.
    CAdvancedRuleDialog dialog(m_publisher, folder + "Language.ini", folder);
    dialog.SetRule(id, "mailer.exe");
    m_boxes.RunInNextDialog([&](HWND shown) {
        BringToFront(shown);
        PumpFor(150);
        // With no language file, the texts come out empty, but the settings still show as stored.
        EXPECT_EQ("", TextOf(shown, IDC_ADV_INFO));
        EXPECT_EQ("", TextOf(shown, IDC_ADV_TCP_ACCESS));
        ExpectShows(shown, RANGE_SETTINGS);
        DialogShot(shown, "bare");
        // Without their pictures the buttons have no size: Esc closes.
        PressKey(VK_ESCAPE);
    });
    // The Esc in the steps ends the dialog as Cancel, and nothing is saved.
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_EQ(0u, m_boxes.Pending());
    ExpectSaved(id, INET, RANGE_SETTINGS);
}

} // namespace
