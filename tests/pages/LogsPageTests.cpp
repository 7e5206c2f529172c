// The log page under Xvfb, hosted in the kit's dialog over a fresh program
// folder: a real ProgramLogs.dat seeded through AddLog and a real rule store,
// driven by real clicks; the time zone is UTC.
#include <LoggedOn.h>
#include <LogsFrame.h>
#include <PacketLogEntry.h>
#include <ProgramLogs.h>
#include <ProgramsRuleLib.h>
#include <ConsoleMessages.h>
#include <SafeFormat.h>
#include <SkinPalette.h>
#include <TextRoom.h>

#include <DialogDriver.h>
#include <FileOpenWatch.h>
#include <GuiPump.h>
#include <HostDialog.h>
#include <LockedDatabase.h>
#include <MenuKeys.h>
#include <ProgramFolderFixture.h>
#include <RealInput.h>
#include <TestScreens.h>

#include <gtest/gtest.h>

#include <commctrl.h>
#include <windowsx.h>
#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Client size the host dialog is given in OpenPage. The layout expectations are measured from it,
// so the grids end 10 pixels short of its right and bottom edges, at 710 and 350.
const SIZE PAGE_SIZE = {720, 360};
// 2026-03-10 00:00:00 UTC.
const DWORD DAY = 1773100800;
// DAY is a whole multiple of 86400, so it falls on a midnight and DAY + n * HOUR shows as n:00:00
// in the grid's UTC times. For example, DAY + 2 * HOUR reads 02:00:00.
const DWORD HOUR = 3600;
// The file at this path does not exist, so the page can only name it from the path itself. The
// rows and the program filter both show it as gone.exe.
const char MISSING_PROGRAM[] = "C:\\nowhere\\gone.exe";
// A local path whose file the page opens when it describes a program, unlike the paths it must
// name from the string alone.
const char NOTEPAD[] = "C:\\windows\\system32\\notepad.exe";

// Fixture for every test here. SetUp opens the two stores in the fixture's own folder, OpenPage
// builds the page only when a test calls it, and TearDown destroys the page. A test that never
// opens the page leaves m_page null.
class LogsPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // LoggedOn is shared by the whole process, and the page refuses deletions while it is 0.
        // It is forced to 1 here and restored in TearDown, so a test that sets it to 0 does not
        // carry that into the next test.
        m_savedLoggedOn = LoggedOn;
        LoggedOn = 1;
        // An ASSERT in SetUp ends the test before its body runs, so no test body runs without both
        // store files open.
        ASSERT_TRUE(m_logs.Open(m_assets.File("ProgramLogs.dat")));
        ASSERT_TRUE(m_rules.Open(m_assets.File("ProgramsRule.dat")));
    }

    void TearDown() override
    {
        // m_page is null when the test never opened the page. The window is destroyed before the
        // object wrapping it is freed.
        if (m_page) {
            m_page->DestroyWindow();
            delete m_page;
        }
        LoggedOn = m_savedLoggedOn;
    }

    // Bind hands the page the fixture's stores and files before Create, so the page reads them as
    // it is created. Tests therefore add any rules and logs that should be seen on opening before
    // they call this.
    void OpenPage()
    {
        m_page = new CLogsFrame;
        m_page->Bind(&m_logs, &m_rules, m_assets.LanguageFile(), m_assets.SkinFile(""));
        m_host.Show();
        // An ASSERT in a void helper returns only from OpenPage and does not stop the test. A
        // failed Create therefore shows up as later failures in the test body.
        ASSERT_TRUE(m_page->Create(IDD_LOGS_PAGE, CWnd::FromHandle(m_host.Handle())));
        m_page->ShowWindow(SW_SHOW);
        RECT outer = {0, 0, PAGE_SIZE.cx, PAGE_SIZE.cy};
        // Grows the client rectangle by the frame and caption that the host's actual styles give
        // it, with no menu. Sizing the host to the result leaves its client area exactly
        // PAGE_SIZE.
        AdjustWindowRectEx(&outer, GetWindowLongA(m_host.Handle(), GWL_STYLE), FALSE,
                           GetWindowLongA(m_host.Handle(), GWL_EXSTYLE));
        SetWindowPos(m_host.Handle(), nullptr, 0, 0, outer.right - outer.left,
                     outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER);
        // The page fills the host's client area, and moving it makes the page lay its controls out
        // for this size.
        m_page->MoveWindow(0, 0, PAGE_SIZE.cx, PAGE_SIZE.cy);
        // Lets the layout and first paint messages run before a test reads positions or pixels.
        PumpFor(150);
    }

    // Writes one row to ProgramLogs.dat with fixed connection fields that the cell checks read
    // back. Protocol 1 shows as TCP, 2048 bytes in as 2.000 K and 100 bytes out as 100 B. The rule
    // id goes into PID, which is what the program filter matches.
    DWORD AddLog(DWORD ruleId, const char *path, DWORD start, DWORD end, BYTE action = 0,
                 BYTE direction = 1, const char *webSite = "")
    {
        LogRecord log;
        log.PID = ruleId;
        log.Path = path;
        log.Direction = direction;
        log.LocalPort = 1025;
        log.RemoteIP = 0xC0A80001;
        log.WebSite = webSite;
        log.RemotePort = 80;
        log.Protocol = 1;
        log.InCount = 2048;
        log.OutCount = 100;
        log.StartTime = start;
        log.EndTime = end;
        log.Action = action;
        // The store gives each added row its id. Zero counts as a failure, and these ids are what
        // RowIds is compared against.
        const DWORD id = m_logs.AddLog(log);
        EXPECT_NE(0u, id);
        return id;
    }

    HWND Control(UINT id) const { return ::GetDlgItem(m_page->m_hWnd, id); }
    bool IsShown(UINT id) const { return ::IsWindowVisible(Control(id)) != FALSE; }
    // GetWindowRect gives screen coordinates. MapWindowPoints treats the RECT's two corners as two
    // POINTs and turns them into page client coordinates, the frame the layout tables use.
    RECT RectOf(UINT id) const
    {
        RECT rect = {};
        ::GetWindowRect(Control(id), &rect);
        MapWindowPoints(nullptr, m_page->m_hWnd, reinterpret_cast<POINT *>(&rect), 2);
        return rect;
    }

    // Converts seconds since 1970 UTC into a FILETIME, which counts 100 ns ticks since 1601. The
    // offset is 11644473600 seconds and there are 10^7 ticks a second. The result is then turned
    // into the SYSTEMTIME the date picker takes, and GDT_VALID marks the date as set.
    void SetDate(UINT picker, DWORD day)
    {
        SYSTEMTIME date = {};
        FILETIME file;
        const ULONGLONG ticks = (static_cast<ULONGLONG>(day) + 11644473600ULL) * 10000000ULL;
        // FILETIME holds the 64-bit tick count as two 32-bit halves, low and high.
        file.dwLowDateTime = static_cast<DWORD>(ticks);
        file.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        FileTimeToSystemTime(&file, &date);
        ::SendMessage(Control(picker), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
    }

    // programItem and actionItem are combo indexes, with item 0 meaning all in both combos. The
    // pickers take whole days, so Query(DAY, DAY) asks for one day.
    void Query(DWORD startDay, DWORD endDay, int programItem = 0, int actionItem = 0)
    {
        SetDate(IDC_WINDOW_START, startDay);
        SetDate(IDC_WINDOW_END, endDay);
        ::SendMessage(Control(IDC_LOGS_PROGRAM), CB_SETCURSEL, programItem, 0);
        ::SendMessage(Control(IDC_LOGS_ACTION), CB_SETCURSEL, actionItem, 0);
        // A stand-in row that the query's emptying takes away.
        CGridList &grid = m_page->ProgramLogGrid();
        // The row's data is a marker value. The query empties the grid before it fills it, so the
        // marker going away tells the wait below that the query has run.
        grid.SetRowData(grid.AddRow({"before the query"}), 0xFFFFFFFF);
        // Two clicks within the double-click time would make a double click.
        PumpFor(GetDoubleClickTime() + 50);
        // Clicks the query button with real mouse input rather than sending the command, so the
        // button's own handling is exercised.
        ClickControl(Control(IDC_LOGS_QUERY));
        // The wait ends once the grid is empty or its last row carries something other than the
        // marker. The result is checked, so a query that never runs fails here rather than in the
        // caller's counts.
        EXPECT_TRUE(PumpUntil([&grid] {
            const int count = grid.GetItemCount();
            return count == 0 || grid.GetRowData(count - 1) != 0xFFFFFFFF;
        }));
        // Lets the repaint after the grid is filled finish before the caller reads the grid or
        // takes a picture.
        PumpFor(50);
    }

    std::string Cell(CGridList &grid, int row, int column)
    {
        return static_cast<LPCTSTR>(grid.GetItemText(row, column));
    }
    std::vector<DWORD> RowIds()
    {
        std::vector<DWORD> ids;
        for (int row = 0; row < m_page->ProgramLogGrid().GetItemCount(); ++row)
            ids.push_back(m_page->ProgramLogGrid().GetRowData(row));
        return ids;
    }
    // Counts every stored row, using the widest time range and both "all" filters, whatever the
    // page lists.
    size_t StoredCount()
    {
        std::vector<LogRecord> logs;
        EXPECT_TRUE(m_logs.QueryLogs(0, 0x7FFFFFFF, CProgramLogs::kAllPrograms,
                                     CProgramLogs::kAllActions, logs));
        return logs.size();
    }
    // Reads the page's wording from the same language file the page was bound to, so the
    // expectations follow that file. A missing key reads as "".
    std::string Text(const char *key, const char *section = "FRAME_LOGS")
    {
        char text[512] = "";
        GetPrivateProfileStringA(section, key, "", text, sizeof text, m_assets.LanguageFile());
        return text;
    }
    // Right-clicks the row's first cell.
    void RightClickRow(int row)
    {
        // With LVIR_BOUNDS the rectangle covers the whole row in the grid's client coordinates. A
        // point 30 pixels in from its left edge, at its vertical middle, lands in the first
        // column.
        RECT cell = {};
        ListView_GetItemRect(Control(IDC_PROGRAM_LOG_GRID), row, &cell, LVIR_BOUNDS);
        ClickControlAt(Control(IDC_PROGRAM_LOG_GRID), POINT{cell.left + 30, (cell.top + cell.bottom) / 2},
                       MouseButton::Right);
    }

    // Fresh program folder that holds both store files and the language and skin files.
    CProgramFolderFixture m_assets;
    CProgramLogs m_logs;
    CProgramsRuleLib m_rules;
    CHostDialog m_host;
    // Answers message boxes with the replies queued by AnswerNextBox and records each box's text
    // and icon. A reply must be queued before the command that shows the box is sent.
    CDialogDriver m_boxes;
    CLogsFrame *m_page = nullptr;

private:
    int m_savedLoggedOn = 1;
};

// --- tabs and layout -------------------------------------------------------------

TEST_F(LogsPage, OpensOnTheFirewallTabAndSwitchesTabs)
{
    // One rule for a file the page can describe and one for an absent file, so both ways of naming
    // a program appear in the filter.
    const DWORD described = m_rules.AddRule(NOTEPAD, 0, 0, 0, 0);
    const DWORD missing = m_rules.AddRule(MISSING_PROGRAM, 0, 0, 0, 0);
    OpenPage();
    EXPECT_EQ(CLogsFrame::TAB_FIREWALL, m_page->CurrentTab());
    EXPECT_TRUE(IsShown(IDC_FIREWALL_GRID));
    for (UINT id : {IDC_PROGRAM_LOG_GRID, IDC_WINDOW_START, IDC_WINDOW_END, IDC_LOGS_PROGRAM,
                    IDC_LOGS_ACTION, IDC_LOGS_QUERY})
        EXPECT_FALSE(IsShown(id)) << id;
    // While the firewall tab is current, its own tab button is disabled.
    EXPECT_FALSE(::IsWindowEnabled(Control(IDC_LOGS_FIREWALL_TAB)));
    // The program filter stays empty on the firewall tab. It is filled on entering the programs
    // tab and emptied again on leaving it, as the last steps check.
    EXPECT_EQ(0, ::SendMessage(Control(IDC_LOGS_PROGRAM), CB_GETCOUNT, 0, 0));
    // Six columns on the firewall grid and ten on the program grid. The cell checks read the name
    // in column 0, the times in 7 and 8, and the path in 9.
    EXPECT_EQ(6, m_page->FirewallGrid().GetColumnCount());
    EXPECT_EQ(10, m_page->ProgramLogGrid().GetColumnCount());
    const RECT grid = RectOf(IDC_FIREWALL_GRID);
    // The firewall grid fills the page below the tab buttons: 35 from the top and a 10-pixel
    // margin elsewhere, so (10, 35, 710, 350) at PAGE_SIZE.
    const RECT expected = {10, 35, PAGE_SIZE.cx - 10, PAGE_SIZE.cy - 10};
    EXPECT_TRUE(EqualRect(&grid, &expected));
    SaveTestScreen(m_page->m_hWnd, "firewall-tab");

    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    PumpFor(100);
    EXPECT_EQ(CLogsFrame::TAB_PROGRAMS, m_page->CurrentTab());
    EXPECT_FALSE(IsShown(IDC_FIREWALL_GRID));
    for (UINT id : {IDC_PROGRAM_LOG_GRID, IDC_WINDOW_START, IDC_WINDOW_END, IDC_LOGS_PROGRAM,
                    IDC_LOGS_ACTION, IDC_LOGS_QUERY})
        EXPECT_TRUE(IsShown(id)) << id;
    HWND programs = Control(IDC_LOGS_PROGRAM);
    std::vector<RuleRecord> rules;
    m_rules.LoadRules(rules);
    // One item per stored rule, plus item 0, whose data 0xFFFFFFFF is the all-programs choice.
    // Items 1 to n follow LoadRules' order, each carrying its rule's ID as data.
    ASSERT_EQ(static_cast<LRESULT>(rules.size() + 1), ::SendMessage(programs, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(0xFFFFFFFF, static_cast<DWORD>(::SendMessage(programs, CB_GETITEMDATA, 0, 0)));
    for (size_t i = 0; i < rules.size(); ++i) {
        const DWORD id = static_cast<DWORD>(::SendMessage(programs, CB_GETITEMDATA, i + 1, 0));
        EXPECT_EQ(rules[i].ID, id);
        char name[260] = "";
        ::SendMessage(programs, CB_GETLBTEXT, i + 1, reinterpret_cast<LPARAM>(name));
        // The missing file is named by the last part of its path. The described file only has to
        // get some non-empty name.
        if (id == missing) {
            EXPECT_STREQ("gone.exe", name);
        } else if (id == described) {
            EXPECT_STRNE("", name);
        }
    }
    EXPECT_EQ(0, ::SendMessage(programs, CB_GETCURSEL, 0, 0));
    EXPECT_EQ(0, ::SendMessage(Control(IDC_LOGS_ACTION), CB_GETCURSEL, 0, 0));
    // On the programs tab the start picker, end picker and program filter sit at top 35, and the
    // grid moves down to 60 to leave room for them.
    const struct { UINT id; RECT rect; } places[] = {
        {IDC_WINDOW_START, {10, 35, 105, 57}},
        {IDC_WINDOW_END, {125, 35, 220, 57}},
        {IDC_LOGS_PROGRAM, {225, 35, 385, 0}},
        {IDC_PROGRAM_LOG_GRID, {10, 60, PAGE_SIZE.cx - 10, PAGE_SIZE.cy - 10}},
    };
    for (const auto &place : places) {
        RECT at = RectOf(place.id);
        // A bottom of 0 in the table marks a combo box. The measured bottom is zeroed too, so only
        // the other three edges are compared.
        if (place.rect.bottom == 0)
            at.bottom = 0; // a combo box keeps its own height
        EXPECT_TRUE(EqualRect(&at, &place.rect)) << place.id << ": " << at.left << "," << at.top
                                                  << "," << at.right << "," << at.bottom;
    }
    // Only the query button's left edge is fixed.
    EXPECT_EQ(490, RectOf(IDC_LOGS_QUERY).left);
    SaveTestScreen(m_page->m_hWnd, "programs-tab");

    // Going back to the firewall tab empties the filter and shows the firewall grid again.
    ClickControl(Control(IDC_LOGS_FIREWALL_TAB));
    PumpFor(100);
    EXPECT_EQ(0, ::SendMessage(programs, CB_GETCOUNT, 0, 0));
    EXPECT_TRUE(IsShown(IDC_FIREWALL_GRID));
}

// Programs get rules while the page is hidden, as answered questions give
// them: the filter lists them when the page is shown again and keeps the
// program the user chose while its rule is there.
TEST_F(LogsPage, TheProgramFilterIsReadAgainWhenThePageIsShown)
{
    const DWORD described = m_rules.AddRule(NOTEPAD, 0, 0, 0, 0);
    const DWORD missing = m_rules.AddRule(MISSING_PROGRAM, 0, 0, 0, 0);
    const char later[] = "C:\\Apps\\later.exe";
    AddLog(described, NOTEPAD, DAY + HOUR, DAY + 2 * HOUR);
    AddLog(missing, MISSING_PROGRAM, DAY + HOUR, DAY + 2 * HOUR);
    OpenPage();
    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    PumpFor(100);
    HWND programs = Control(IDC_LOGS_PROGRAM);
    // The all item plus the two rules.
    ASSERT_EQ(3, ::SendMessage(programs, CB_GETCOUNT, 0, 0));
    // The user chooses the second program from the dropped list.
    ClickControl(programs);
    ASSERT_TRUE(PumpUntil([programs] { return ::SendMessage(programs, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
    // In the dropped list, two Downs from item 0 reach item 2, the missing program's rule. Return
    // then closes the list on that item.
    PressKey(VK_DOWN);
    PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    ASSERT_TRUE(PumpUntil([programs] { return ::SendMessage(programs, CB_GETDROPPEDSTATE, 0, 0) == 0; }));
    // Returns the rule ID of the selected item, or 0 when nothing is selected, because
    // CB_GETCURSEL gives a negative CB_ERR then.
    const auto chosenRule = [programs] {
        const LRESULT item = ::SendMessage(programs, CB_GETCURSEL, 0, 0);
        return item < 0 ? 0u : static_cast<DWORD>(::SendMessage(programs, CB_GETITEMDATA, item, 0));
    };
    ASSERT_EQ(missing, chosenRule());

    // Hidden as the side bar hides it; meanwhile a program gets its rule.
    m_page->ShowWindow(SW_HIDE);
    PumpFor(50);
    // A second handle on the same rule file, so the page's own m_rules plays no part in the new
    // rule. The page sees the rule only by reading the file again.
    CProgramsRuleLib console;
    ASSERT_TRUE(console.Open(m_assets.File("ProgramsRule.dat")));
    const DWORD added = console.AddRule(later, 1, 0, 2, 2);
    ASSERT_NE(0u, added);
    AddLog(added, later, DAY + HOUR, DAY + 2 * HOUR);
    m_page->ShowWindow(SW_SHOW);
    PumpFor(100);
    // Showing the page read the rules again: there are four items now, with the new rule last at
    // item 3.
    ASSERT_EQ(4, ::SendMessage(programs, CB_GETCOUNT, 0, 0)) << "the new program is offered";
    EXPECT_EQ(added, static_cast<DWORD>(::SendMessage(programs, CB_GETITEMDATA, 3, 0)));
    char name[260] = "";
    ::SendMessage(programs, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ("later.exe", name);
    // The read keeps the selection by its rule, so the missing program is still chosen even though
    // the item list was rebuilt.
    EXPECT_EQ(missing, chosenRule()) << "the user's choice stays";
    // The list as the user opens it.
    PumpFor(GetDoubleClickTime() + 50);
    ClickControl(programs);
    EXPECT_TRUE(PumpUntil([programs] { return ::SendMessage(programs, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
    PumpFor(100);
    SaveTestScreen(nullptr, "program-filter-read-again");
    PressKey(VK_ESCAPE);
    PumpUntil([programs] { return ::SendMessage(programs, CB_GETDROPPEDSTATE, 0, 0) == 0; });
    // Item 3 is the new rule, so the query lists only its one row.
    Query(DAY, DAY, 3);
    ASSERT_EQ(1, m_page->ProgramLogGrid().GetItemCount());
    EXPECT_EQ("later.exe", Cell(m_page->ProgramLogGrid(), 0, 0));

    // A chosen program whose rule went meanwhile leaves all programs chosen.
    m_page->ShowWindow(SW_HIDE);
    PumpFor(50);
    // The rule is removed without the page knowing. On the next show its item goes, and the
    // selection falls back to item 0.
    ASSERT_TRUE(console.DeleteRule(added));
    m_page->ShowWindow(SW_SHOW);
    PumpFor(100);
    EXPECT_EQ(3, ::SendMessage(programs, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(0, ::SendMessage(programs, CB_GETCURSEL, 0, 0));
    SaveTestScreen(m_page->m_hWnd, "program-filter-choice-gone");
}

// A question answered while the page is on the screen gives its program a
// rule: the list the user opens offers it, the choice kept.
TEST_F(LogsPage, TheProgramFilterOpenedOffersProgramsThatGotRulesMeanwhile)
{
    const DWORD described = m_rules.AddRule(NOTEPAD, 0, 0, 0, 0);
    OpenPage();
    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    PumpFor(100);
    HWND programs = Control(IDC_LOGS_PROGRAM);
    // The all item plus notepad's rule.
    ASSERT_EQ(2, ::SendMessage(programs, CB_GETCOUNT, 0, 0));
    ClickControl(programs);
    ASSERT_TRUE(PumpUntil([programs] { return ::SendMessage(programs, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
    // One Down from item 0 picks notepad's rule at item 1.
    PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    ASSERT_TRUE(PumpUntil([programs] { return ::SendMessage(programs, CB_GETDROPPEDSTATE, 0, 0) == 0; }));
    ASSERT_EQ(1, ::SendMessage(programs, CB_GETCURSEL, 0, 0));

    // The rule is added through another handle while the page stays on the screen.
    CProgramsRuleLib console;
    ASSERT_TRUE(console.Open(m_assets.File("ProgramsRule.dat")));
    const DWORD added = console.AddRule("C:\\Apps\\meanwhile.exe", 1, 0, 2, 2);
    ASSERT_NE(0u, added);
    PumpFor(GetDoubleClickTime() + 50);
    // Opening the drop-down list reads the rules again, so the new rule shows up as item 2 even
    // though the page was never hidden.
    ClickControl(programs);
    ASSERT_TRUE(PumpUntil([programs] { return ::SendMessage(programs, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
    PumpFor(100);
    SaveTestScreen(nullptr, "program-filter-opened-after-a-new-rule");
    EXPECT_EQ(3, ::SendMessage(programs, CB_GETCOUNT, 0, 0)) << "the new program is offered";
    EXPECT_EQ(added, static_cast<DWORD>(::SendMessage(programs, CB_GETITEMDATA, 2, 0)));
    // A negative CB_GETCURSEL is mapped to 0, so a lost selection fails against described.
    const LRESULT chosen = ::SendMessage(programs, CB_GETCURSEL, 0, 0);
    EXPECT_EQ(described, chosen < 0 ? 0u : static_cast<DWORD>(::SendMessage(programs, CB_GETITEMDATA, chosen, 0)))
        << "the user's choice stays";
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([programs] { return ::SendMessage(programs, CB_GETDROPPEDSTATE, 0, 0) == 0; }));
}

// A rule store that another program holds when the page comes back gives
// no list: the filter keeps the programs it offered and the user's choice.
TEST_F(LogsPage, AFilterReadRefusedKeepsTheListAndTheChoice)
{
    m_rules.AddRule(NOTEPAD, 0, 0, 0, 0);
    const DWORD missing = m_rules.AddRule(MISSING_PROGRAM, 0, 0, 0, 0);
    OpenPage();
    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    PumpFor(100);
    HWND programs = Control(IDC_LOGS_PROGRAM);
    ASSERT_EQ(3, ::SendMessage(programs, CB_GETCOUNT, 0, 0));
    ClickControl(programs);
    ASSERT_TRUE(PumpUntil([programs] { return ::SendMessage(programs, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
    PressKey(VK_DOWN);
    PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    ASSERT_TRUE(PumpUntil([programs] { return ::SendMessage(programs, CB_GETDROPPEDSTATE, 0, 0) == 0; }));
    // Item 2 is the missing program's rule.
    ASSERT_EQ(2, ::SendMessage(programs, CB_GETCURSEL, 0, 0));

    m_page->ShowWindow(SW_HIDE);
    PumpFor(50);
    {
        // While this lock lives, another connection holds the rule file, so the read made on
        // showing the page is refused. The lock ends with this block.
        CLockedDatabase lock(m_assets.File("ProgramsRule.dat"));
        ASSERT_TRUE(lock.Locked());
        m_page->ShowWindow(SW_SHOW);
        PumpFor(100);
        SaveTestScreen(m_page->m_hWnd, "program-filter-read-refused");
    }
    // A refused read leaves the items and the selection exactly as they were.
    ASSERT_EQ(3, ::SendMessage(programs, CB_GETCOUNT, 0, 0)) << "the programs offered stay";
    EXPECT_EQ(2, ::SendMessage(programs, CB_GETCURSEL, 0, 0)) << "the user's choice stays";
    EXPECT_EQ(missing, static_cast<DWORD>(::SendMessage(programs, CB_GETITEMDATA, 2, 0)));

    // Free again, the next show reads the list.
    ASSERT_TRUE(m_rules.DeleteRule(missing));
    m_page->ShowWindow(SW_HIDE);
    PumpFor(50);
    m_page->ShowWindow(SW_SHOW);
    PumpFor(100);
    EXPECT_EQ(2, ::SendMessage(programs, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(0, ::SendMessage(programs, CB_GETCURSEL, 0, 0));
}

// --- the query -----------------------------------------------------------------------

TEST_F(LogsPage, AQueryListsTheWindowsRowsWithTheirCells)
{
    const DWORD notepadRule = m_rules.AddRule(NOTEPAD, 0, 0, 0, 0);
    const DWORD missingRule = m_rules.AddRule(MISSING_PROGRAM, 0, 0, 0, 0);
    const CString language = m_assets.LanguageFile();
    // Starts an hour before DAY and ends inside it. Like after, which starts inside DAY and ends
    // the next day, it is left out by Query(DAY, DAY), so a row is listed only when both its times
    // fall within the chosen days.
    const DWORD before = AddLog(notepadRule, NOTEPAD, DAY - HOUR, DAY + HOUR);
    // Direction 2 shows as T_Direction_InOut.
    const DWORD first = AddLog(notepadRule, NOTEPAD, DAY + HOUR, DAY + 2 * HOUR, 0, 2);
    // Action 2 and direction 255 show as T_Deny and T_Direction_Unknown, with the web site in
    // place of the address.
    const DWORD second = AddLog(notepadRule, NOTEPAD, DAY + 2 * HOUR, DAY + 3 * HOUR, 2, 255,
                                "www.example.com");
    // Action 1 also shows as T_Deny in the action column.
    const DWORD third = AddLog(missingRule, MISSING_PROGRAM, DAY + 3 * HOUR, DAY + 4 * HOUR, 1);
    const DWORD fourth = AddLog(notepadRule, NOTEPAD, DAY + 4 * HOUR, DAY + 5 * HOUR);
    // Rule id 7 names no stored rule. The language file serves as an existing file without an icon
    // of its own.
    const DWORD fifth = AddLog(7, language, DAY + 5 * HOUR, DAY + 6 * HOUR);
    const DWORD after = AddLog(notepadRule, NOTEPAD, DAY + 23 * HOUR, DAY + 25 * HOUR);
    (void)before;
    (void)after;
    OpenPage();
    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    PumpFor(100);

    Query(DAY, DAY);
    CGridList &grid = m_page->ProgramLogGrid();
    // Listed in start order, which here is also the order they were added.
    EXPECT_EQ((std::vector<DWORD>{first, second, third, fourth, fifth}), RowIds());
    // One a program: notepad, missing, a file without an icon.
    EXPECT_EQ(3, m_page->ProgramIcons().GetImageCount());
    EXPECT_EQ(Text("T_Direction_InOut"), Cell(grid, 0, 1));
    EXPECT_EQ("1025", Cell(grid, 0, 2));
    EXPECT_EQ("192.168.0.1 / 80", Cell(grid, 0, 3));
    EXPECT_EQ("TCP", Cell(grid, 0, 4));
    // 2048 bytes in shows as 2.000 K (2048 / 1024), and 100 bytes out as 100 B.
    EXPECT_EQ("2.000 K / 100 B", Cell(grid, 0, 5));
    EXPECT_EQ(Text("T_Pass"), Cell(grid, 0, 6));
    // DAY + HOUR and DAY + 2 * HOUR, shown in UTC.
    EXPECT_EQ("2026-03-10 01:00:00", Cell(grid, 0, 7));
    EXPECT_EQ("2026-03-10 02:00:00", Cell(grid, 0, 8));
    EXPECT_EQ(NOTEPAD, Cell(grid, 0, 9));
    EXPECT_EQ(Text("T_Direction_Unknown"), Cell(grid, 1, 1));
    EXPECT_EQ("www.example.com / 80", Cell(grid, 1, 3));
    EXPECT_EQ(Text("T_Deny"), Cell(grid, 1, 6));
    EXPECT_EQ(Text("T_Deny"), Cell(grid, 2, 6));
    EXPECT_EQ("gone.exe", Cell(grid, 2, 0));
    // Rows 0 and 1 are both notepad, so they carry the same name.
    EXPECT_EQ(Cell(grid, 0, 0), Cell(grid, 1, 0));
    EXPECT_NE("", Cell(grid, 0, 0));
    // Rows of one path share their icon, in a row or not.
    EXPECT_EQ(grid.GetCell(0, 0)->m_image, grid.GetCell(1, 0)->m_image);
    EXPECT_EQ(grid.GetCell(0, 0)->m_image, grid.GetCell(3, 0)->m_image);
    EXPECT_NE(grid.GetCell(0, 0)->m_image, grid.GetCell(2, 0)->m_image);
    SaveTestScreen(m_page->m_hWnd, "programs-rows");

    // A program: its rule's rows; an action: only its rows.
    int notepadItem = -1;
    // Finds notepad's rule in the filter by item data, not by position, since the item order
    // follows the rule store.
    for (int item = 1; item < ::SendMessage(Control(IDC_LOGS_PROGRAM), CB_GETCOUNT, 0, 0); ++item)
        if (static_cast<DWORD>(::SendMessage(Control(IDC_LOGS_PROGRAM), CB_GETITEMDATA, item, 0)) ==
            notepadRule)
            notepadItem = item;
    ASSERT_GT(notepadItem, 0);
    Query(DAY, DAY, notepadItem, 0);
    EXPECT_EQ((std::vector<DWORD>{first, second, fourth}), RowIds());
    // The rows listed are of one path in a row: one icon.
    EXPECT_EQ(1, m_page->ProgramIcons().GetImageCount());
    // Action item 2 lists only the row with action 2, and item 1 lists the rows with action 0
    // (first, fourth, fifth). The row with action 1 appears under neither.
    Query(DAY, DAY, 0, 2);
    EXPECT_EQ((std::vector<DWORD>{second}), RowIds());
    Query(DAY, DAY, 0, 1);
    EXPECT_EQ((std::vector<DWORD>{first, fourth, fifth}), RowIds());
    // A start after the end lists nothing.
    Query(DAY + 86400, DAY);
    EXPECT_TRUE(RowIds().empty());
    // The icons are cleared together with the rows.
    EXPECT_EQ(0, m_page->ProgramIcons().GetImageCount());
}

TEST_F(LogsPage, InterleavedRowsOfAFewProgramsHoldOneIconAProgram)
{
    const CString language = m_assets.LanguageFile();
    const char *paths[] = {NOTEPAD, MISSING_PROGRAM, language};
    const int kRows = 60;
    for (int row = 0; row < kRows; ++row)
        AddLog(row % 3 + 1, paths[row % 3], DAY + HOUR + row, DAY + HOUR + row + 1);
    OpenPage();
    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    PumpFor(100);
    // A second query describes the programs anew, in place of the first's.
    for (int query = 0; query < 2; ++query) {
        Query(DAY, DAY);
        CGridList &grid = m_page->ProgramLogGrid();
        ASSERT_EQ(kRows, grid.GetItemCount());
        // Sixty rows hold three icons. Seeing three again on the second pass shows the image list
        // is rebuilt for each query, not added to.
        EXPECT_EQ(3, m_page->ProgramIcons().GetImageCount()) << query;
        for (int row = 3; row < kRows; ++row) {
            // Row r shares its image index and name with row r % 3, the first row of the same
            // program.
            EXPECT_EQ(grid.GetCell(row % 3, 0)->m_image, grid.GetCell(row, 0)->m_image) << row;
            EXPECT_EQ(Cell(grid, row % 3, 0), Cell(grid, row, 0)) << row;
        }
        EXPECT_NE(grid.GetCell(0, 0)->m_image, grid.GetCell(1, 0)->m_image);
        EXPECT_NE(grid.GetCell(1, 0)->m_image, grid.GetCell(2, 0)->m_image);
        EXPECT_EQ("gone.exe", Cell(grid, 1, 0));
    }
    SaveTestScreen(m_page->m_hWnd, "programs-interleaved-rows");
}

// Log rows and rules whose paths are not full local paths - a bare name, a
// relative path, a share, a device and a file named as one - are named from
// the path alone: neither the query's rows nor the program list reach for
// their files. The local program beside them is read.
TEST_F(LogsPage, PathsThatAreNotFullLocalPathsAreNeverOpened)
{
    // Records the file opens made from here on, so each path can be checked for calls that name
    // it.
    CFileOpenWatch watch;
    DWORD start = DAY + HOUR;
    for (const NotLocalPath &c : kNotLocalPaths) {
        // Each path gets its own rule and a one-second row, two seconds after the previous one.
        AddLog(m_rules.AddRule(c.path, 0, 0, 0, 0), c.path, start, start + 1);
        start += 2;
    }
    // Notepad is added last, after all the non-local paths.
    AddLog(m_rules.AddRule(NOTEPAD, 0, 0, 0, 0), NOTEPAD, start, start + 1);
    OpenPage();
    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    PumpFor(100);
    Query(DAY, DAY);
    CGridList &grid = m_page->ProgramLogGrid();
    // One row per non-local path, plus notepad's row.
    ASSERT_EQ(int(std::size(kNotLocalPaths)) + 1, grid.GetItemCount());
    HWND combo = Control(IDC_LOGS_PROGRAM);
    // The all item, one item per non-local path, and notepad.
    ASSERT_EQ(int(std::size(kNotLocalPaths)) + 2, ComboBox_GetCount(combo));
    for (size_t i = 0; i < std::size(kNotLocalPaths); ++i) {
        const NotLocalPath &c = kNotLocalPaths[i];
        SCOPED_TRACE(c.path);
        bool listed = false;
        for (int row = 0; row < grid.GetItemCount(); ++row) {
            if (Cell(grid, row, 9) == c.path) {
                listed = true;
                EXPECT_EQ(c.name, Cell(grid, row, 0));
            }
        }
        EXPECT_TRUE(listed);
        char item[MAX_PATH] = "";
        // Combo item i + 1 holds path i's rule, because the rules were added in table order.
        ComboBox_GetLBText(combo, static_cast<int>(i) + 1, item);
        EXPECT_EQ(c.name, std::string(item));
        // None of the recorded opens may name this path; the failure message lists any that do.
        const std::vector<CFileOpenWatch::Call> calls = watch.CallsNaming(c.path);
        EXPECT_TRUE(calls.empty()) << DescribeCalls(calls);
    }
    EXPECT_FALSE(watch.CallsNaming(NOTEPAD).empty()) << "the local program is read";
    SaveTestScreen(m_page->m_hWnd, "paths-not-local");
}

// The widest times show whole, a long path keeps its drive and file name
// with an ellipsis in its middle, and the rows read in the list's normal
// text colour.
TEST_F(LogsPage, TimesShowWholePathsLoseTheirMiddleAndRowsReadInTheTextColour)
{
    const char longPath[] = "C:\\Tools\\Network utilities\\A folder with a long name\\Another level\\probe.exe";
    const DWORD rule = m_rules.AddRule(longPath, 0, 0, 0, 0);
    // The last two seconds of the day, 23:59:58 and 23:59:59, so both time columns hold their
    // widest times.
    AddLog(rule, longPath, DAY + 23 * HOUR + 59 * 60 + 58, DAY + 23 * HOUR + 59 * 60 + 59);
    OpenPage();
    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    PumpFor(100);
    Query(DAY, DAY);
    CGridList &grid = m_page->ProgramLogGrid();
    ASSERT_EQ(1, grid.GetItemCount());
    EXPECT_EQ("2026-03-10 23:59:58", Cell(grid, 0, 7));
    EXPECT_EQ("2026-03-10 23:59:59", Cell(grid, 0, 8));

    // TextRoomMessage asks the grid what it last drew in the column: the text, font, rectangle and
    // DrawText format. A zero result fails the check.
    auto roomOf = [&](int column) {
        TextRoom room = {};
        EXPECT_TRUE(grid.SendMessage(TextRoomMessage(), column, reinterpret_cast<LPARAM>(&room)));
        return room;
    };
    // Measures the text on one line with no width limit, in the font the grid used.
    auto widthOf = [&](const TextRoom &room) {
        HDC dc = ::GetDC(grid.m_hWnd);
        HGDIOBJ old = ::SelectObject(dc, room.font);
        RECT need = {0, 0, 0, 0};
        ::DrawTextA(dc, room.text, -1, &need, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        ::SelectObject(dc, old);
        ::ReleaseDC(grid.m_hWnd, dc);
        return need.right;
    };
    for (int column : {7, 8}) {
        const TextRoom room = roomOf(column);
        // The measured time must fit inside the room the column gave it.
        EXPECT_LE(widthOf(room), room.room.right - room.room.left) << "the time of column " << column << " is cut";
    }
    const TextRoom path = roomOf(9);
    EXPECT_STREQ(longPath, path.text);
    // The path must be wider than its room, so that the ellipsis flags below are actually put to
    // use.
    EXPECT_GT(widthOf(path), path.room.right - path.room.left) << "the path is not long enough to show the ellipsis";
    EXPECT_TRUE(path.format & DT_PATH_ELLIPSIS);
    EXPECT_FALSE(path.format & DT_END_ELLIPSIS);
    EXPECT_EQ(::GetSysColor(COLOR_WINDOWTEXT), grid.m_textColor);

    // The right part of the grid, where the times and the path are.
    grid.SendMessage(LVM_SCROLL, 2000, 0);
    PumpFor(100);
    const CDib shot = SaveTestScreen(m_page->m_hWnd, "programs-right");
    RECT row = {};
    ListView_GetItemRect(grid.m_hWnd, 0, &row, LVIR_BOUNDS);
    // Mapped into page coordinates because the picture is taken of the whole page.
    MapWindowPoints(grid.m_hWnd, m_page->m_hWnd, reinterpret_cast<POINT *>(&row), 2);
    // More than 50 pixels in the text colour inside row 0.
    EXPECT_GT(shot.CountColour(::GetSysColor(COLOR_WINDOWTEXT), row), 50) << "the row's text is not in the text colour";
}

// A window that holds more connections than the list keeps lists the
// newest of them, in the order they were logged, and says so under the
// list; the page holds as many rows and icons when the log holds twice as
// many. A window of just as many as the list keeps lists them all, without
// the note.
TEST_F(LogsPage, AWindowOfMoreConnectionsThanTheListKeepsListsTheNewestAndSaysSo)
{
    // The most rows the page lists for one query.
    const int kBound = CLogsFrame::MAX_PROGRAM_LOG_ROWS;
    const CString language = m_assets.LanguageFile();
    const char *paths[] = {NOTEPAD, MISSING_PROGRAM, language};
    // Each row of the day starts earlier than the one logged before it;
    // with `spill`, every 50th row belongs to the next day.
    auto logRows = [&](int count, DWORD day, bool spill) {
        std::vector<LogRecord> pass;
        for (int i = 0; i < count; ++i) {
            LogRecord log;
            log.PID = static_cast<DWORD>(i % 3 + 1);
            log.Path = paths[i % 3];
            log.Direction = static_cast<BYTE>(i % 2);
            log.LocalPort = static_cast<WORD>(49152 + i % 1000);
            log.RemoteIP = 0xC0A80001 + static_cast<DWORD>(i % 200);
            log.RemotePort = 443;
            log.Protocol = 1;
            log.InCount = 2048 + static_cast<DWORD>(i);
            log.OutCount = 100;
            log.Action = static_cast<BYTE>(i % 7 == 0 ? 2 : 0);
            // With spill on, i = 49, 99 and so on start at 20:00 of the next day less i seconds.
            // The others start at day + 20 h - i.
            log.StartTime = (spill && i % 50 == 49 ? day + 86400 : day) + 20 * HOUR - static_cast<DWORD>(i);
            log.EndTime = log.StartTime + 1;
            pass.push_back(log);
        }
        ASSERT_TRUE(m_logs.AddLogsOfPass(pass));
    };
    auto storedOfDay = [&](DWORD day) {
        std::vector<LogRecord> logs;
        // The day's window runs from day to day + 86399, its last second.
        EXPECT_TRUE(m_logs.QueryLogs(day, day + 86399, CProgramLogs::kAllPrograms, CProgramLogs::kAllActions, logs));
        std::vector<DWORD> ids;
        for (const LogRecord &log : logs)
            ids.push_back(log.ID);
        return ids;
    };
    // The last kBound ids of the day in the store's order, or all of them when there are fewer.
    auto newest = [&](const std::vector<DWORD> &ids) {
        return std::vector<DWORD>(ids.end() - std::min<size_t>(ids.size(), kBound), ids.end());
    };
    // kBound plus a tenth, less one row in fifty moved to the next day, still leaves more than
    // kBound rows on DAY, as the assert checks.
    logRows(kBound + kBound / 10, DAY, true);
    ASSERT_GT(storedOfDay(DAY).size(), static_cast<size_t>(kBound));
    OpenPage();
    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    PumpFor(100);
    CGridList &grid = m_page->ProgramLogGrid();
    const std::string note =
        static_cast<LPCTSTR>(SafeFormat(Text("T_MoreRows").c_str(), {kBound, kBound}));
    ASSERT_NE("", note);

    // The log twice as large: the same rows and icons in the page.
    for (int query = 0; query < 2; ++query) {
        SCOPED_TRACE(query);
        // The second pass adds another kBound rows to the same day. The page must still hold
        // kBound rows, the newest ones, with three icons.
        if (query == 1)
            logRows(kBound, DAY, true);
        Query(DAY, DAY);
        ASSERT_EQ(kBound, grid.GetItemCount());
        EXPECT_EQ(newest(storedOfDay(DAY)), RowIds());
        EXPECT_EQ(3, m_page->ProgramIcons().GetImageCount());
        EXPECT_EQ(note, static_cast<LPCTSTR>(m_page->MoreRowsNote()));
    }
    // The note, in its room under the grid, drawn whole; also on the page
    // of the console's smallest window (600 x 440, less its side bar and
    // bands).
    const SIZE smallest = {539, 303};
    for (const SIZE &size : {PAGE_SIZE, smallest}) {
        SCOPED_TRACE(size.cx);
        m_page->MoveWindow(0, 0, size.cx, size.cy);
        PumpFor(150);
        TextRoom room = {};
        // The page reports the note it drew. The check expects TEXT_ROOM_FILLED when a note is
        // shown.
        ASSERT_EQ(TEXT_ROOM_FILLED, m_page->SendMessage(TextRoomMessage(), 0, reinterpret_cast<LPARAM>(&room)));
        EXPECT_EQ(note, room.text);
        const RECT gridRect = RectOf(IDC_PROGRAM_LOG_GRID);
        // The grid keeps its top at 60. Its bottom stays above the note, and the note stays within
        // the page's height.
        EXPECT_EQ(60, gridRect.top);
        EXPECT_LE(gridRect.bottom, room.room.top);
        EXPECT_LE(room.room.bottom, size.cy);
        HDC dc = ::GetDC(m_page->m_hWnd);
        HGDIOBJ old = ::SelectObject(dc, room.font);
        // Measured at the room's width, with the end-ellipsis flag removed so DrawText reports the
        // whole text's extent. The result must fit the room in both width and height.
        RECT need = {0, 0, room.room.right - room.room.left, 0};
        ::DrawTextA(dc, room.text, -1, &need, (room.format & ~DT_END_ELLIPSIS) | DT_CALCRECT);
        ::SelectObject(dc, old);
        ::ReleaseDC(m_page->m_hWnd, dc);
        EXPECT_LE(need.right - need.left, room.room.right - room.room.left) << "the note is cut";
        EXPECT_LE(need.bottom - need.top, room.room.bottom - room.room.top) << "the note is cut";
        const CDib shot = SaveTestScreen(m_page->m_hWnd, size.cx == smallest.cx ? "more-rows-smallest-page"
                                                                                  : "more-rows-than-listed");
        // At least 50 pixels of the label accent colour inside the note's room.
        EXPECT_GT(shot.CountColour(SkinPalette::LabelAccentText, room.room), 50) << "the note is not drawn";
    }
    // Back to full size before the last row is scrolled into view for the picture.
    m_page->MoveWindow(0, 0, PAGE_SIZE.cx, PAGE_SIZE.cy);
    PumpFor(150);
    grid.SendMessage(LVM_ENSUREVISIBLE, kBound - 1, FALSE);
    PumpFor(100);
    SaveTestScreen(m_page->m_hWnd, "more-rows-than-listed-newest");

    // Just as many rows as the list keeps: all of them, and no note.
    logRows(kBound, DAY - 86400, false);
    ASSERT_EQ(static_cast<size_t>(kBound), storedOfDay(DAY - 86400).size());
    Query(DAY - 86400, DAY - 86400);
    EXPECT_EQ(storedOfDay(DAY - 86400), RowIds());
    EXPECT_EQ("", std::string(m_page->MoreRowsNote()));
    const RECT whole = RectOf(IDC_PROGRAM_LOG_GRID);
    EXPECT_EQ(PAGE_SIZE.cy - 10, whole.bottom);
    SaveTestScreen(m_page->m_hWnd, "as-many-rows-as-listed");
}

TEST_F(LogsPage, AnEmptyFirstPathShowsNoNameOrIcon)
{
    // Rule id 3 with an empty path, the only row of the day.
    const DWORD id = AddLog(3, "", DAY + HOUR, DAY + 2 * HOUR);
    OpenPage();
    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    Query(DAY, DAY);
    ASSERT_EQ((std::vector<DWORD>{id}), RowIds());
    EXPECT_EQ("", Cell(m_page->ProgramLogGrid(), 0, 0));
    // No icon is added for the empty path.
    EXPECT_EQ(0, m_page->ProgramIcons().GetImageCount());
}

// --- the row menu and deletions ------------------------------------------------------

struct MenuSeen {
    std::vector<std::string> items;
    // GetMenuDefaultItem returns -1, which is 0xFFFFFFFF as a UINT, when a menu has no default. So
    // "no default" and "not read" look the same here.
    UINT defaultItem = 0xFFFFFFFF;
    // Set only once a visible menu window was found.
    bool shown = false;
};

// "#32768" is the system class of popup menu windows. Only a visible one counts, because hidden
// menu windows can remain.
HWND ShownMenuWindow()
{
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, "#32768", nullptr)) != nullptr)
        if (IsWindowVisible(window))
            return window;
    return nullptr;
}

// Beside the menu's own loop: waits up to the time given for a shown
// menu, reads it, takes its picture and closes it with Esc.
std::thread WatchForMenu(MenuSeen &seen, std::string screen, DWORD timeoutMs)
{
    // seen is captured by reference, so each caller joins the thread before seen goes out of
    // scope. The watch runs on its own thread because the menu's modal loop runs on the test
    // thread during PumpFor.
    return std::thread([&seen, screen, timeoutMs] {
        const DWORD start = GetTickCount();
        HWND menuWindow = nullptr;
        // Polls every 50 ms until a menu is up or the time runs out. On timeout it returns without
        // touching seen, which is how below.shown stays false.
        while (!(menuWindow = ShownMenuWindow()) && GetTickCount() - start < timeoutMs)
            Sleep(50);
        if (!menuWindow)
            return;
        // Gives the menu time to paint before it is read and pictured.
        Sleep(200);
        seen.shown = true;
        HMENU menu = reinterpret_cast<HMENU>(SendMessage(menuWindow, MN_GETHMENU, 0, 0));
        for (int item = 0; item < GetMenuItemCount(menu); ++item) {
            char text[128] = "";
            GetMenuStringA(menu, item, text, sizeof text, MF_BYPOSITION);
            seen.items.push_back(text);
        }
        // With TRUE the default comes back as a position, not a command ID.
        seen.defaultItem = GetMenuDefaultItem(menu, TRUE, 0);
        SaveScreen(CaptureScreen(), screen);
        // Esc closes the menu and ends its loop, so the test thread's PumpFor returns.
        PressKey(VK_ESCAPE);
    });
}

TEST_F(LogsPage, RightClickShowsTheRelabelledMenuOnRowsOnly)
{
    AddLog(1, NOTEPAD, DAY + HOUR, DAY + 2 * HOUR);
    OpenPage();
    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    Query(DAY, DAY);
    ASSERT_EQ(1, m_page->ProgramLogGrid().GetItemCount());
    MenuSeen seen;
    // The watch starts before the click, since the menu loop then takes over the test thread.
    std::thread watcher = WatchForMenu(seen, TestScreenName("row-menu"), 4000);
    RightClickRow(0);
    PumpFor(300);
    watcher.join();
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(0, m_page->RememberedRow());
    // "Clean List" is fixed text and the separator reads as "". The three deletion items come from
    // the language file.
    EXPECT_EQ((std::vector<std::string>{"Clean List", "", Text("MENU_Del"), Text("MENU_DelPage"),
                                        Text("MENU_DelAll")}),
              seen.items);
    // The default is position 0, Clean List.
    EXPECT_EQ(0u, seen.defaultItem);

    // Below the rows: no menu, and no remembered row.
    PumpFor(GetDoubleClickTime() + 50);
    MenuSeen below;
    std::thread again = WatchForMenu(below, TestScreenName("no-menu"), 1000);
    // The point (60, 150) lies below the only row. The 1000 ms timeout keeps the join short.
    ClickControlAt(Control(IDC_PROGRAM_LOG_GRID), POINT{60, 150}, MouseButton::Right);
    PumpFor(300);
    again.join();
    EXPECT_FALSE(below.shown);
    EXPECT_EQ(-1, m_page->RememberedRow());
}

TEST_F(LogsPage, EachDeletionAsksItsKeyAndNoChangesNothing)
{
    // A row on the previous day, outside the window, so the stored count is 3 throughout.
    const DWORD kept = AddLog(1, NOTEPAD, DAY - 86400 + HOUR, DAY - 86400 + 2 * HOUR);
    const DWORD first = AddLog(1, NOTEPAD, DAY + HOUR, DAY + 2 * HOUR);
    const DWORD second = AddLog(2, MISSING_PROGRAM, DAY + 2 * HOUR, DAY + 3 * HOUR, 2);
    OpenPage();
    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    Query(DAY, DAY);
    ASSERT_EQ((std::vector<DWORD>{first, second}), RowIds());
    // A left click at this point selects row 0, which the page remembers as the row for its
    // commands.
    ClickControlAt(Control(IDC_PROGRAM_LOG_GRID), POINT{60, 30});
    PumpFor(100);
    ASSERT_EQ(0, m_page->RememberedRow());

    const struct { UINT command; const char *key; } commands[] = {
        {ID_LOGS_DELETE, "WARN_DelSelLog"},
        {ID_LOGS_DELETE_PAGE, "WARN_DelAllLog"},
        {ID_LOGS_DELETE_ALL, "WARN_DelPageLog"},
    };
    for (const auto &command : commands) {
        // Answers No to the question each command asks. Both the file and the grid must keep their
        // rows.
        m_boxes.AnswerNextBox(IDNO);
        m_page->SendMessage(WM_COMMAND, command.command);
        ASSERT_FALSE(m_boxes.Boxes().empty());
        EXPECT_EQ(Text(command.key), m_boxes.Boxes().back().text) << command.command;
        EXPECT_EQ(MB_ICONEXCLAMATION, m_boxes.Boxes().back().icon);
        EXPECT_EQ(3u, StoredCount());
        EXPECT_EQ(2, m_page->ProgramLogGrid().GetItemCount());
    }
    // Logged off: the refusal, and nothing changes.
    LoggedOn = 0;
    for (const auto &command : commands) {
        m_page->SendMessage(WM_COMMAND, command.command);
        EXPECT_EQ(Text("LOG_DONT", "APP"), m_boxes.Boxes().back().text) << command.command;
    }
    EXPECT_EQ(3u, StoredCount());
    EXPECT_EQ(2, m_page->ProgramLogGrid().GetItemCount());
    // Clean List works logged off and keeps the stored rows.
    const size_t boxes = m_boxes.Boxes().size();
    m_page->SendMessage(WM_COMMAND, ID_LOGS_CLEAN_LIST);
    EXPECT_EQ(0, m_page->ProgramLogGrid().GetItemCount());
    EXPECT_EQ(0, m_page->ProgramIcons().GetImageCount());
    EXPECT_EQ(boxes, m_boxes.Boxes().size());
    EXPECT_EQ(3u, StoredCount());
    (void)kept;
}

TEST_F(LogsPage, YesDeletesFromTheFileAndTheGrid)
{
    const DWORD earlier = AddLog(1, NOTEPAD, DAY - 86400 + HOUR, DAY - 86400 + 2 * HOUR);
    const DWORD first = AddLog(1, NOTEPAD, DAY + HOUR, DAY + 2 * HOUR);
    const DWORD second = AddLog(2, MISSING_PROGRAM, DAY + 2 * HOUR, DAY + 3 * HOUR, 2);
    const DWORD third = AddLog(2, MISSING_PROGRAM, DAY + 3 * HOUR, DAY + 4 * HOUR, 2);
    OpenPage();
    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    // Action item 2 lists only second and third.
    Query(DAY, DAY, 0, 2);
    ASSERT_EQ((std::vector<DWORD>{second, third}), RowIds());

    // Delete: the remembered row.
    ClickControlAt(Control(IDC_PROGRAM_LOG_GRID), POINT{60, 30});
    PumpFor(100);
    m_boxes.AnswerNextBox(IDYES);
    // Delete removes the remembered row, second, from the grid and the file: 4 stored rows become
    // 3, and the remembered row resets to -1.
    m_page->SendMessage(WM_COMMAND, ID_LOGS_DELETE);
    EXPECT_EQ((std::vector<DWORD>{third}), RowIds());
    EXPECT_EQ(3u, StoredCount());
    EXPECT_EQ(-1, m_page->RememberedRow());

    // Delete this page: the whole window, whatever the action filter.
    m_boxes.AnswerNextBox(IDYES);
    // Deleting the page removes the whole time window whatever the action filter. first goes too
    // although it was not listed, leaving only earlier.
    m_page->SendMessage(WM_COMMAND, ID_LOGS_DELETE_PAGE);
    EXPECT_TRUE(RowIds().empty());
    std::vector<LogRecord> left;
    ASSERT_TRUE(m_logs.QueryLogs(0, 0x7FFFFFFF, CProgramLogs::kAllPrograms,
                                 CProgramLogs::kAllActions, left));
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(earlier, left[0].ID);
    // On an empty grid it does nothing, without a box.
    const size_t boxes = m_boxes.Boxes().size();
    // On an empty grid no question is asked.
    m_page->SendMessage(WM_COMMAND, ID_LOGS_DELETE_PAGE);
    EXPECT_EQ(boxes, m_boxes.Boxes().size());

    // Clean all logs: the file is empty.
    m_boxes.AnswerNextBox(IDYES);
    m_page->SendMessage(WM_COMMAND, ID_LOGS_DELETE_ALL);
    EXPECT_EQ(0u, StoredCount());
    (void)first;
}

// The row menu's Delete, Delete the shown days and Clean all logs: the keys
// from the opened menu (Clean List, a separator, then the three).
std::vector<WORD> DeletionKeys(UINT command)
{
    // Downs needed from the opened menu: 2, 3 or 4 reach Delete, Delete page and Delete all,
    // because keyboard movement skips the separator.
    const int downs = command == ID_LOGS_DELETE ? 2 : command == ID_LOGS_DELETE_PAGE ? 3 : 4;
    std::vector<WORD> keys(downs, VK_DOWN);
    keys.push_back(VK_RETURN);
    return keys;
}

// The rows are sorted the other way round while the question is open, so
// that the row clicked no longer sits where it was: the entry clicked is the
// one deleted, in the file and in the list.
TEST_F(LogsPage, ADeletionFindsItsRowByTheEntrysIdAfterTheQuestion)
{
    const DWORD first = AddLog(1, NOTEPAD, DAY + HOUR, DAY + 2 * HOUR);
    const DWORD second = AddLog(2, MISSING_PROGRAM, DAY + 2 * HOUR, DAY + 3 * HOUR, 2);
    OpenPage();
    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    Query(DAY, DAY);
    ASSERT_EQ((std::vector<DWORD>{first, second}), RowIds());
    const int startedColumn = 7;
    // The callback runs while the question is on the screen and the deletion waits. Sorting the
    // start column descending moves second to row 0 and first to row 1.
    m_boxes.LookAtBoxes([&](HWND) { m_page->ProgramLogGrid().SortItems(startedColumn, FALSE); });
    m_boxes.AnswerNextBox(IDYES);
    // Sends the keys into the next menu that opens. Met reports once they have been sent.
    CMenuKeys menu(DeletionKeys(ID_LOGS_DELETE), "");
    RightClickRow(1);
    // Done once the keys are sent and no queued answer is waiting, with a 5 s limit.
    EXPECT_TRUE(PumpUntil([&] { return menu.Met() && m_boxes.Pending() == 0; }, 5000));
    PumpFor(200);
    ASSERT_EQ(1u, m_boxes.Boxes().size());
    EXPECT_EQ(Text("WARN_DelSelLog"), m_boxes.Boxes()[0].text);
    // first remains, although it now sits in the row that was clicked.
    EXPECT_EQ((std::vector<DWORD>{first}), RowIds());
    std::vector<LogRecord> left;
    ASSERT_TRUE(m_logs.QueryLogs(0, 0x7FFFFFFF, CProgramLogs::kAllPrograms,
                                 CProgramLogs::kAllActions, left));
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(first, left[0].ID);
    EXPECT_EQ(-1, m_page->RememberedRow());
}

// With ProgramLogs.dat held locked by another connection, each deletion
// answered Yes says once that the log was not changed, and the rows stay.
TEST_F(LogsPage, EachDeletionRefusedByALockedLogSaysSoAndKeepsTheRows)
{
    const DWORD first = AddLog(1, NOTEPAD, DAY + HOUR, DAY + 2 * HOUR);
    const DWORD second = AddLog(2, MISSING_PROGRAM, DAY + 2 * HOUR, DAY + 3 * HOUR, 2);
    OpenPage();
    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    Query(DAY, DAY);
    ASSERT_EQ((std::vector<DWORD>{first, second}), RowIds());
    const struct { UINT command; const char *question; const char *screen; } commands[] = {
        {ID_LOGS_DELETE, "WARN_DelSelLog", "log-not-deleted-box"},
        {ID_LOGS_DELETE_PAGE, "WARN_DelAllLog", "days-not-deleted-box"},
        {ID_LOGS_DELETE_ALL, "WARN_DelPageLog", "log-not-cleaned-box"},
    };
    for (const auto &command : commands) {
        SCOPED_TRACE(command.question);
        const size_t before = m_boxes.Boxes().size();
        std::vector<int> rowsInBoxes;
        // Records the grid's row count each time a box is up, and takes the picture at the second
        // box, the error.
        m_boxes.LookAtBoxes([&](HWND) {
            rowsInBoxes.push_back(m_page->ProgramLogGrid().GetItemCount());
            if (m_boxes.Boxes().size() == before + 2)
                SaveTestScreen(NULL, command.screen);
        });
        {
            CLockedDatabase lock(m_assets.File("ProgramLogs.dat"));
            ASSERT_TRUE(lock.Locked());
            // Yes to the question, then OK to the error, in that order.
            m_boxes.AnswerNextBox(IDYES);
            m_boxes.AnswerNextBox(IDOK);
            // Keeps this right-click from pairing with the previous pass's click.
            PumpFor(GetDoubleClickTime() + 50);
            CMenuKeys menu(DeletionKeys(command.command), "");
            RightClickRow(0);
            // A longer limit than in the unlocked test.
            EXPECT_TRUE(PumpUntil([&] { return menu.Met() && m_boxes.Pending() == 0; }, 20000));
            PumpFor(200);
        }
        ASSERT_EQ(before + 2, m_boxes.Boxes().size());
        EXPECT_EQ(Text(command.question), m_boxes.Boxes()[before].text);
        EXPECT_EQ(Text("ERR_LogNotDeleted"), m_boxes.Boxes()[before + 1].text);
        EXPECT_EQ(MB_ICONEXCLAMATION, m_boxes.Boxes()[before + 1].icon);
        // Both boxes saw the grid's two rows.
        EXPECT_EQ((std::vector<int>{2, 2}), rowsInBoxes);
        EXPECT_EQ((std::vector<DWORD>{first, second}), RowIds());
        EXPECT_EQ(2u, StoredCount());
    }
}

// --- live packet lines -----------------------------------------------------------------

void FillEntry(DWORD time, const char *flags)
{
    // The one shared entry the page accepts. Resetting it keeps fields from an earlier fill from
    // carrying over.
    PacketLogEntry &entry = *ThePacketLogEntry();
    entry = PacketLogEntry();
    // Protocol 2 shows as UDP.
    entry.Protocol = 2;
    entry.RemoteIp = 0x0A000005;
    entry.LocalPort = 53;
    entry.Time = time;
    strncpy(entry.FlagText, flags, PACKET_FLAG_TEXT_MAX);
}

TEST_F(LogsPage, TheMonitorsEntryAddsOneLineOfSixCells)
{
    OpenPage();
    // DAY + 13 h + 61 s reads 13:01:01.
    FillEntry(DAY + 13 * HOUR + 61, "ACK SYN ");
    // wParam carries the address of the shared entry.
    m_page->SendMessage(WM_PACKET_LOGGED, reinterpret_cast<WPARAM>(ThePacketLogEntry()), 0);
    CGridList &grid = m_page->FirewallGrid();
    ASSERT_EQ(1, grid.GetItemCount());
    // Time, remote address, port, protocol, action and the flags text exactly as given.
    const std::vector<std::string> cells = {"13:01:01", "10.0.0.5", "53", "UDP", Text("T_Pass"),
                                            "ACK SYN "};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(cells[column], Cell(grid, 0, column)) << column;
    SaveTestScreen(m_page->m_hWnd, "firewall-lines");

    // Any other wParam adds nothing.
    PacketLogEntry copy = *ThePacketLogEntry();
    // Neither a copy with the same contents at another address nor an arbitrary value adds a line,
    // so the page acts only on the shared entry's address.
    m_page->SendMessage(WM_PACKET_LOGGED, reinterpret_cast<WPARAM>(&copy), 0);
    m_page->SendMessage(WM_PACKET_LOGGED, 0x1234, 0);
    EXPECT_EQ(1, grid.GetItemCount());
}

TEST_F(LogsPage, TheFirewallGridKeepsItsLastFiveThousandLines)
{
    OpenPage();
    // Hidden lines are added too, and faster.
    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    // MAX_FIREWALL_LINES + 1 lines, one second apart.
    for (DWORD line = 0; line <= CLogsFrame::MAX_FIREWALL_LINES; ++line) {
        FillEntry(DAY + line, "");
        m_page->SendMessage(WM_PACKET_LOGGED, reinterpret_cast<WPARAM>(ThePacketLogEntry()), 0);
    }
    CGridList &grid = m_page->FirewallGrid();
    ASSERT_EQ(CLogsFrame::MAX_FIREWALL_LINES, grid.GetItemCount());
    // The oldest line, at 00:00:00, is dropped, so row 0 reads 00:00:01. The last row is DAY +
    // MAX_FIREWALL_LINES seconds, and 01:23:20 is 5000 seconds.
    EXPECT_EQ("00:00:01", Cell(grid, 0, 0));
    EXPECT_EQ("01:23:20", Cell(grid, CLogsFrame::MAX_FIREWALL_LINES - 1, 0));
}

// --- the clear timer --------------------------------------------------------------------

TEST_F(LogsPage, HiddenOverSixSecondsTheProgramGridEmpties)
{
    AddLog(1, NOTEPAD, DAY + HOUR, DAY + 2 * HOUR);
    OpenPage();
    // One firewall line, to show that the timer empties only the program grid.
    FillEntry(DAY, "");
    m_page->SendMessage(WM_PACKET_LOGGED, reinterpret_cast<WPARAM>(ThePacketLogEntry()), 0);
    ClickControl(Control(IDC_LOGS_PROGRAMS_TAB));
    Query(DAY, DAY);
    ASSERT_EQ(1, m_page->ProgramLogGrid().GetItemCount());

    // Shown again sooner: the timer stops.
    m_page->ShowWindow(SW_HIDE);
    // Hiding the page starts the timer.
    EXPECT_TRUE(m_page->IsClearTimerRunning());
    PumpFor(1000);
    m_page->ShowWindow(SW_SHOW);
    // Showing the page again stops the timer.
    EXPECT_FALSE(m_page->IsClearTimerRunning());
    // 6.5 s after the first hide the rows are still there, because the timer was stopped.
    PumpFor(5500);
    EXPECT_EQ(1, m_page->ProgramLogGrid().GetItemCount());

    m_page->ShowWindow(SW_HIDE);
    // Hidden longer than six seconds, the timer has fired and is no longer running.
    PumpFor(6500);
    EXPECT_FALSE(m_page->IsClearTimerRunning());
    EXPECT_EQ(0, m_page->ProgramLogGrid().GetItemCount());
    EXPECT_EQ(0, m_page->ProgramIcons().GetImageCount());
    // The firewall line is kept.
    EXPECT_EQ(1, m_page->FirewallGrid().GetItemCount());
}

} // namespace
