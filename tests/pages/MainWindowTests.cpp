// The main window on the screen, driven by real clicks and keys and by the
// messages other programs send it; what it stores is read back from the
// settings and firewall stores, what it sends to the provider from a
// recording control entry.
#include "ConsoleUnderTest.h"

#include <ConsoleInstance.h>
#include <ConsoleMessages.h>
#include <ConsoleResources.h>
#include <ConsoleSettings.h>
#include <LoggedOn.h>
#include <LogsPageIds.h>
#include <ProgramsRuleLib.h>
#include <VersionLine.h>

#include <DialogDriver.h>
#include <Dib.h>
#include <GuiPump.h>
#include <RealInput.h>
#include <TestScreens.h>

#include <algorithm>
#include <thread>

namespace {

// kSideBar and kTabOf are parallel: the side-bar button at index i shows the page kTabOf[i]. Both
// hold six entries in the same order, and the loops over 0..5 below depend on that.
const UINT kSideBar[] = {IDC_SIDE_MONITOR, IDC_SIDE_FIREWALL, IDC_SIDE_PROGRAM,
                         IDC_SIDE_LOGS,    IDC_SIDE_OPTIONS,  IDC_SIDE_INFO};
const UINT kTabOf[] = {IDD_MONITOR_PAGE, IDD_FIREWALL_PAGE, IDD_PROGRAM_PAGE,
                       IDD_LOGS_PAGE,    IDD_SYSTEM_PAGE,   IDD_INFO_PAGE};

// Gives screen coordinates of the whole window, frame included, so results can be compared across
// windows and against the work area.
CRect WindowRect(HWND window)
{
    CRect rect;
    ::GetWindowRect(window, &rect);
    return rect;
}

// Gives the desktop's work area in screen coordinates, which is the space outside the taskbar. A
// window with no stored place must be centred on it.
CRect WorkArea()
{
    CRect area;
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// Reads at most 255 characters. The buffer starts empty, so a failed read yields an empty string.
std::string TextOf(HWND window)
{
    char text[256] = "";
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

// The page window of a tab id.
HWND PageOf(UINT tabId)
{
    // The page lists here are in a different order from kTabOf. Matching is by id value, so order
    // doesn't matter. An id that matches no page gives NULL.
    CMainFrame &frame = TheConsole().MainFrame();
    CWnd *pages[] = {&frame.SystemPage(), &frame.MonitorPage(), &frame.FirewallPage(),
                     &frame.ProgramPage(), &frame.LogsPage(), &frame.InfoPage()};
    const UINT ids[] = {IDD_SYSTEM_PAGE, IDD_MONITOR_PAGE, IDD_FIREWALL_PAGE,
                        IDD_PROGRAM_PAGE, IDD_LOGS_PAGE, IDD_INFO_PAGE};
    // Walks the six id/page pairs and returns the window of the first id equal to tabId.
    for (int i = 0; i < 6; ++i)
        if (ids[i] == tabId)
            return pages[i]->GetSafeHwnd();
    return NULL;
}

// The pages that are shown, by tab id.
std::vector<UINT> VisiblePages()
{
    // Reads the WS_VISIBLE style bit of each page, not IsWindowVisible. A page therefore counts as
    // shown even while the main window is hidden. An unknown id gives a NULL window, whose style
    // reads as 0, so it counts as hidden.
    std::vector<UINT> shown;
    for (UINT tabId : kTabOf)
        if (::GetWindowLongA(PageOf(tabId), GWL_STYLE) & WS_VISIBLE)
            shown.push_back(tabId);
    return shown;
}

// Adds nothing to ConsoleWindowTest. Each test builds its own main window through MakeMainWindow
// or ShowMainWindow.
class MainWindow : public ConsoleWindowTest
{
};

// Creating the window leaves it hidden. Creation adds one to StartCount, marks the window so
// another start can find it, and titles it with the application name.
TEST_F(MainWindow, MadeHiddenCountedAndMarked)
{
    // StartCount is stored as text before creation, and creation is expected to turn "2" into "3".
    ConsoleSettings().SetString("StartCount", "2", "Options");
    ASSERT_TRUE(MakeMainWindow());
    EXPECT_FALSE(::IsWindowVisible(Main()));
    EXPECT_EQ(Setting("StartCount", "Options"), CString("3"));
    // The marker property's value is the marker string's own address, reinterpreted as a handle.
    // FindMarkedConsoleWindow relies on that.
    EXPECT_EQ(::GetPropA(Main(), CONSOLE_INSTANCE_MARKER),
              reinterpret_cast<HANDLE>(const_cast<char *>(CONSOLE_INSTANCE_MARKER)));
    EXPECT_EQ(FindMarkedConsoleWindow(), Main());
    EXPECT_EQ(TextOf(Main()), std::string(TheConsole().Texts().GetAppName()));

    // The version comes from the MAIN_INFOR section of QfwUpdate.ini in the program folder. The
    // version line is the word, three spaces, and that value.
    char version[64] = "";
    ::GetPrivateProfileStringA("MAIN_INFOR", "Version", "", version, sizeof version,
                               m_folder.File("QfwUpdate.ini"));
    ASSERT_STRNE(version, "");
    EXPECT_EQ(std::string(VersionLine()), std::string("Version   ") + version);

    // Visibility, clipping and the disabled bit vary with the window's state, so they are masked
    // off before comparing.
    const LONG style = ::GetWindowLongA(Main(), GWL_STYLE);
    // The caption style stays, though the skin draws the whole window: a
    // maximised window without it would be a full-screen one.
    EXPECT_EQ(style & ~(WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_DISABLED),
              WS_POPUP | WS_CAPTION | WS_MINIMIZEBOX | WS_SYSMENU);
    // A client area as large as the window rect means no system frame at all. Any border is drawn
    // by the skin inside the client area.
    RECT window, client;
    ::GetWindowRect(Main(), &window);
    ::GetClientRect(Main(), &client);
    EXPECT_EQ(client.right, window.right - window.left) << "no frame of the system's";
    EXPECT_EQ(client.bottom, window.bottom - window.top);
    EXPECT_TRUE(::GetWindowLongA(Main(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
    // Before any click, only the monitor page is shown.
    EXPECT_EQ(VisiblePages(), std::vector<UINT>{IDD_MONITOR_PAGE});

    // A second start's message shows it.
    ::PostMessageA(Main(), WM_SHOW_CONSOLE, 0, 0);
    // The message is posted, not sent, so it only takes effect once the loop here pumps it.
    PumpUntil([&] { return ::IsWindowVisible(Main()) != FALSE; });
    EXPECT_TRUE(::IsWindowVisible(Main()));
    // Gives the skin time to paint before the screenshot is taken.
    PumpFor(200);
    SaveTestScreen(Main(), "shown");
}

TEST_F(MainWindow, WithoutQfwUpdateTheVersionLineIsTheWordAlone)
{
    // Deleting the ini makes the version read miss. ExpectMiss declares that report in advance,
    // and the line keeps the word and its spaces with nothing after.
    ASSERT_TRUE(::DeleteFileA(m_folder.File("QfwUpdate.ini")));
    m_folder.ExpectMiss(KIT_MISSING_TEXT, "Version");
    ASSERT_TRUE(MakeMainWindow());
    EXPECT_EQ(std::string(VersionLine()), "Version   ");
}

TEST_F(MainWindow, SideBarShowsEachPageAndStoresIt)
{
    ASSERT_TRUE(ShowMainWindow());
    // Each click must leave exactly one page shown, store that page's id as MainFramTabID, and
    // disable only the clicked button. Being disabled is how the current button appears checked.
    for (int i = 0; i < 6; ++i) {
        ClickControl(Control(kSideBar[i]));
        PumpFor(150);
        EXPECT_EQ(VisiblePages(), std::vector<UINT>{kTabOf[i]}) << "button " << kSideBar[i];
        EXPECT_EQ(ConsoleSettings().GetMainFramTabID(), static_cast<int>(kTabOf[i]));
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(::IsWindowEnabled(Control(kSideBar[k])) == FALSE, k == i)
                << "the current page's button alone is checked";
        // Screenshot names such as "page-" followed by the tab id; 32 bytes is enough for that.
        char state[32];
        sprintf(state, "page-%u", kTabOf[i]);
        SaveTestScreen(Main(), state);
    }
}

// The log page comes back with the window from the notification area: its
// program filter offers the programs that got rules while it was away.
TEST_F(MainWindow, TheLogPagesProgramFilterIsReadAgainWhenTheWindowComesBack)
{
    ASSERT_TRUE(ShowMainWindow());
    ClickControl(Control(IDC_SIDE_LOGS));
    PumpFor(150);
    // The program filter combo box sits on the logs page's programs tab, so that tab is clicked
    // first.
    HWND logs = PageOf(IDD_LOGS_PAGE);
    ClickControl(::GetDlgItem(logs, IDC_LOGS_PROGRAMS_TAB));
    PumpFor(150);
    HWND programs = ::GetDlgItem(logs, IDC_LOGS_PROGRAM);
    // The filter's entry count before any rule is added. At least one entry must exist.
    const LRESULT before = ::SendMessage(programs, CB_GETCOUNT, 0, 0);
    ASSERT_GE(before, 1);

    // The window is hidden by its caption button, then a rule is written straight to the rule file
    // through a separate CProgramsRuleLib, while the page is away.
    ClickControl(Control(IDC_CAPTION_HIDE));
    ASSERT_TRUE(PumpUntil([this] { return !::IsWindowVisible(Main()); }));
    CProgramsRuleLib rules;
    ASSERT_TRUE(rules.Open(m_folder.File("ProgramsRule.dat")));
    // AddRule returns the new rule's id, and 0 means it failed.
    const DWORD added = rules.AddRule("C:\\Apps\\arrived.exe", 1, 0, 2, 2);
    ASSERT_NE(0u, added);
    ::PostMessageA(Main(), WM_SHOW_CONSOLE, 0, 0);
    ASSERT_TRUE(PumpUntil([this] { return ::IsWindowVisible(Main()) != FALSE; }));
    PumpFor(150);
    // The new rule appears as one more entry at the end, at index before, and carries its rule id
    // as item data.
    ASSERT_EQ(before + 1, ::SendMessage(programs, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(added, static_cast<DWORD>(::SendMessage(programs, CB_GETITEMDATA, before, 0)));
    SaveTestScreen(Main(), "logs-page-back-with-the-window");
}

TEST_F(MainWindow, AStoredIdOfNoPageShowsNoneAndIsStoredAgain)
{
    // A stored id of 999 matches none of the six page ids.
    ConsoleSettings().SetString("MainFramTabID", "999", "UI_Config");
    ASSERT_TRUE(ShowMainWindow());
    // No page is shown, no button is disabled as current, and 999 is not replaced by a default.
    EXPECT_TRUE(VisiblePages().empty());
    for (UINT id : kSideBar)
        EXPECT_TRUE(::IsWindowEnabled(Control(id))) << id;
    EXPECT_EQ(Setting("MainFramTabID", "UI_Config"), CString("999"));
    SaveTestScreen(Main(), "no-page");
}

// One row of the lock-switch cases. The stored text is written to the firewall store before the
// window exists.
struct LockCase {
    const char *stored; // Firewall.dat Config WorkMode
    BYTE atStart;       // the mode set-up sends the provider and shows
    BYTE after;         // the mode after one use of the switch
};

// Adds checks that read the lock switch's label text and its picture back from the screen.
class LockSwitch : public ConsoleWindowTest, public ::testing::WithParamInterface<LockCase>
{
protected:
    // Whether the switch shows the picture row of the mode (0 normal, 1
    // locked) in any of its states, with the pointer away from it.
    bool ShowsLockRow(int row)
    {
        // Moves the pointer far from the switch so that no hover picture is showing when it is
        // captured.
        MovePointerTo(POINT{5, 5});
        PumpFor(150);
        // The switch strip is cut into 3 columns and 2 rows. The row is the mode and the column is
        // the button state. For a 150x60 strip the cells are 50x30, and row 1 column 2 is
        // {100,30,150,60}.
        const CDib strip = ReadPictureFile(m_folder.SkinFile("BUT_MAIN_LOCK.bmp"));
        // A missing skin file gives an empty picture, so the check fails instead of passing.
        if (strip.IsEmpty())
            return false;
        const CDib shown = CaptureWindow(Control(IDC_LOCK_SWITCH));
        const int w = strip.Width() / 3, h = strip.Height() / 2;
        for (int column = 0; column < 3; ++column) {
            // A match means the captured switch equals one whole cell pixel for pixel, with zero
            // differing pixels.
            if (shown.CountDifferences(strip.Part(RECT{column * w, row * h, (column + 1) * w, (row + 1) * h})) == 0)
                return true;
        }
        return false;
    }

    // The switch's picture and its label name the mode.
    void ExpectShown(BYTE mode)
    {
        // The label text comes from the language file: LB_Lock for the locked mode and LB_Unlock
        // for any other.
        CLanguageText texts;
        texts.SetSource(m_folder.LanguageFile(), "FRAME_MAIN", "APP", "APP_NAME");
        const bool locked = mode == WORK_MODE_LOCKED;
        EXPECT_EQ(TextOf(Control(IDC_LOCK_LABEL)), std::string(texts.GetText(locked ? "LB_Lock" : "LB_Unlock")));
        EXPECT_TRUE(ShowsLockRow(locked ? 1 : 0)) << "the switch's picture of mode " << int(mode);
    }
};

// Only a stored 2 starts locked; any other value, filtering off and text
// that is no number included, starts normal, and everything shows so.
TEST_P(LockSwitch, ShowsTheModeSentAndTurnsIt)
{
    const LockCase c = GetParam();
    // The mode is written as text, exactly as c.stored holds it, before the window is shown.
    ASSERT_TRUE(TheConsole().Publisher().ZoneStore().SetConfig("WorkMode", c.stored));
    ASSERT_TRUE(ShowMainWindow());
    // Showing the window makes exactly one provider call, SPI_SET_WORK_MODE, and the mode is in
    // its low byte.
    ASSERT_EQ(SpiCalls().size(), 1u);
    EXPECT_EQ(SpiCalls()[0].code, static_cast<DWORD>(SPI_SET_WORK_MODE));
    EXPECT_EQ(SpiCalls()[0].block.Value & 0xFF, c.atStart);
    ExpectShown(c.atStart);
    SaveTestScreen(Main(), c.atStart == WORK_MODE_LOCKED ? "locked" : "normal");

    // One click stores c.after as decimal text, makes a second call with it, and redraws the
    // switch and label.
    ClickControl(Control(IDC_LOCK_SWITCH));
    PumpFor(150);
    char stored[8];
    sprintf(stored, "%u", c.after);
    EXPECT_EQ(TheConsole().Publisher().ZoneStore().GetConfig("WorkMode"), CString(stored));
    ASSERT_EQ(SpiCalls().size(), 2u);
    EXPECT_EQ(SpiCalls()[1].block.Value & 0xFF, c.after);
    ExpectShown(c.after);
    SaveTestScreen(Main(), "switched");

    // A second click turns the mode back to c.atStart with a third call, so the switch alternates
    // between the two modes.
    ClickControl(Control(IDC_LOCK_SWITCH));
    PumpFor(150);
    ASSERT_EQ(SpiCalls().size(), 3u);
    EXPECT_EQ(SpiCalls()[2].block.Value & 0xFF, c.atStart) << "and back";
    ExpectShown(c.atStart);
}

// Only "2" starts at mode 2 and turns to 1. Every other text ("1", "0", "7", "locked") starts at 1
// and turns to 2.
INSTANTIATE_TEST_SUITE_P(StoredModes, LockSwitch,
                         ::testing::Values(LockCase{"1", 1, 2}, LockCase{"2", 2, 1}, LockCase{"0", 1, 2},
                                           LockCase{"7", 1, 2}, LockCase{"locked", 1, 2}));

TEST_F(MainWindow, TheLockSwitchStoresWithoutAProvider)
{
    // With no provider entry, the click must still store the new mode, and no call is recorded.
    TheConsole().SetSpiIoControl(NULL);
    ASSERT_TRUE(ShowMainWindow());
    ClickControl(Control(IDC_LOCK_SWITCH));
    PumpFor(150);
    // From the normal start, one click stores "2".
    EXPECT_EQ(TheConsole().Publisher().ZoneStore().GetConfig("WorkMode"), CString("2"));
    EXPECT_TRUE(SpiCalls().empty());
}

TEST_F(MainWindow, EnterEscAndAltF4LeaveItAsItIs)
{
    // Enter, Esc, Alt+F4 and the system menu's close command must neither close, hide nor move the
    // window.
    ASSERT_TRUE(ShowMainWindow());
    const CRect before = WindowRect(Main());
    for (WORD key : {WORD(VK_RETURN), WORD(VK_ESCAPE)}) {
        // Real key presses go to the foreground window, so the window is brought to the front
        // before each key.
        BringToFront(Main());
        PressKey(key);
        PumpFor(100);
    }
    BringToFront(Main());
    // F4 is pressed with VK_MENU, the Alt key, held down.
    PressKey(VK_F4, VK_MENU);
    PumpFor(200);
    ::SendMessageA(Main(), WM_SYSCOMMAND, SC_CLOSE, 0);
    PumpFor(100);
    ASSERT_TRUE(::IsWindow(Main()));
    EXPECT_TRUE(::IsWindowVisible(Main()));
    EXPECT_EQ(WindowRect(Main()), before);
}

TEST_F(MainWindow, CaptionButtonsHideMinimiseMaximiseAndRestore)
{
    ASSERT_TRUE(ShowMainWindow());
    // The hide button hides the window, and the tray's open command shows it again before the next
    // button is tried.
    ClickControl(Control(IDC_CAPTION_HIDE));
    PumpFor(100);
    EXPECT_FALSE(::IsWindowVisible(Main()));

    ::SendMessageA(Main(), WM_COMMAND, ID_TRAY_OPEN, 0);
    // Minimise leaves the window iconic. The tray's open command then restores it.
    ClickControl(Control(IDC_CAPTION_MINIMIZE));
    PumpFor(100);
    EXPECT_TRUE(::IsIconic(Main()));

    ::SendMessageA(Main(), WM_COMMAND, ID_TRAY_OPEN, 0);
    PumpFor(100);
    EXPECT_FALSE(::IsIconic(Main()));
    ClickControl(Control(IDC_CAPTION_MAXIMIZE));
    PumpFor(300);
    EXPECT_TRUE(::IsZoomed(Main()));
    SaveTestScreen(Main(), "maximised");

    // A second click on the maximise button restores the window, so the button toggles.
    ClickControl(Control(IDC_CAPTION_MAXIMIZE));
    PumpFor(300);
    EXPECT_FALSE(::IsZoomed(Main()));
    EXPECT_TRUE(::IsWindowVisible(Main()));
}

// The right edge of the page's rightmost shown control, in the page's
// client coordinates.
int RightmostControl(HWND page)
{
    // Maps each visible child's screen rect into the page's client coordinates, two points at
    // once, and keeps the largest right edge. If no child is visible the result is 0.
    int rightmost = 0;
    for (HWND child = ::GetWindow(page, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(child))
            continue;
        CRect rect = WindowRect(child);
        ::MapWindowPoints(NULL, page, reinterpret_cast<POINT *>(&rect), 2);
        rightmost = std::max<int>(rightmost, rect.right);
    }
    return rightmost;
}

// Maximised, the lock switch keeps its place from the right edge and every
// page's controls anchored to the right follow the page's width.
TEST_F(MainWindow, AMaximisedWindowFillsWithTheLockSwitchAndEveryPage)
{
    ASSERT_TRUE(ShowMainWindow());
    // The lock switch's distance from the window's right edge, measured before maximising, must be
    // the same afterwards.
    const int lockFromRight = WindowRect(Main()).right - WindowRect(Control(IDC_LOCK_SWITCH)).left;
    ClickControl(Control(IDC_CAPTION_MAXIMIZE));
    PumpFor(300);
    ASSERT_TRUE(::IsZoomed(Main()));
    EXPECT_EQ(WindowRect(Main()).right - WindowRect(Control(IDC_LOCK_SWITCH)).left, lockFromRight);
    for (int i = 0; i < 6; ++i) {
        // Labels any failure with the tab id of the page being checked.
        SCOPED_TRACE(kTabOf[i]);
        ClickControl(Control(kSideBar[i]));
        PumpFor(300);
        ASSERT_EQ(VisiblePages(), std::vector<UINT>{kTabOf[i]});
        const HWND page = PageOf(kTabOf[i]);
        CRect client;
        ::GetClientRect(page, &client);
        // The about page's controls all stand at the left; its pictures
        // are drawn at the corners.
        if (kTabOf[i] != IDD_INFO_PAGE) {
            // The rightmost visible control must reach within 40 pixels of the page's right client
            // edge, so anchored controls have moved with the width.
            EXPECT_GT(RightmostControl(page), client.right - 40) << "the page's controls keep their width";
        }
        SaveTestScreen(Main(), ("maximised-page-" + std::to_string(kTabOf[i])).c_str());
    }
    // Restores the window before the test ends.
    ClickControl(Control(IDC_CAPTION_MAXIMIZE));
    PumpFor(300);
}

TEST_F(MainWindow, TopMostTurnsOnAndOff)
{
    ASSERT_TRUE(ShowMainWindow());
    // SendMessage is handled before it returns, so the style can be read right after each command.
    // Each command flips WS_EX_TOPMOST.
    EXPECT_FALSE(::GetWindowLongA(Main(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    ::SendMessageA(Main(), WM_COMMAND, ID_TRAY_TOP_MOST, 0);
    EXPECT_TRUE(::GetWindowLongA(Main(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    ::SendMessageA(Main(), WM_COMMAND, ID_TRAY_TOP_MOST, 0);
    EXPECT_FALSE(::GetWindowLongA(Main(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// Every edge and corner dragged to a window too small both ways: the
// dragged sides give way to 600 x 440; the sides held stay.
TEST_F(MainWindow, SizingHoldsTheSmallestSizeAtEveryEdgeAndCorner)
{
    ASSERT_TRUE(MakeMainWindow());
    // Each case starts from a 100x100 rect at (1000,300). The smallest size is 600x440, so a
    // dragged left edge goes to 1100-600 = 500, a dragged top edge to 400-440 = -40, and a dragged
    // bottom edge to 300+440 = 740.
    struct SizingCase {
        UINT edge;
        RECT expected;
    } const cases[] = {
        {WMSZ_LEFT, {500, 300, 1100, 400}},   {WMSZ_RIGHT, {1000, 300, 1600, 400}},
        {WMSZ_TOP, {1000, -40, 1100, 400}},   {WMSZ_BOTTOM, {1000, 300, 1100, 740}},
        {WMSZ_TOPLEFT, {500, -40, 1100, 400}}, {WMSZ_TOPRIGHT, {1000, -40, 1600, 400}},
        {WMSZ_BOTTOMLEFT, {500, 300, 1100, 740}}, {WMSZ_BOTTOMRIGHT, {1000, 300, 1600, 740}},
    };
    // The rect is fresh for each edge, because WM_SIZING rewrites it in place. A side edge changes
    // only the width and a top or bottom edge only the height, so WMSZ_LEFT leaves the height at
    // 100.
    for (const SizingCase &c : cases) {
        RECT rect = {1000, 300, 1100, 400};
        ::SendMessageA(Main(), WM_SIZING, c.edge, reinterpret_cast<LPARAM>(&rect));
        EXPECT_TRUE(::EqualRect(&rect, &c.expected))
            << "edge " << c.edge << ": " << rect.left << "," << rect.top << "," << rect.right << ","
            << rect.bottom;
    }
    // A window wide enough keeps its width; the left and right edges alone
    // leave the height as dragged.
    RECT wide = {0, 300, 700, 400};
    ::SendMessageA(Main(), WM_SIZING, WMSZ_TOPLEFT, reinterpret_cast<LPARAM>(&wide));
    // The width of 700 is already at least 600 and is kept. Only the top moves, to 400-440 = -40.
    const RECT wideExpected = {0, -40, 700, 400};
    EXPECT_TRUE(::EqualRect(&wide, &wideExpected));
}

TEST_F(MainWindow, DraggingTheGripStopsAtTheSmallestSize)
{
    // The stored place gives a 700x550 window at (100,100).
    ConsoleSettings().SetString("MainFramPos", "100,100,800,650", "UI_Config");
    ASSERT_TRUE(ShowMainWindow());
    const CRect before = WindowRect(Main());
    // Drags the bottom-right grip from 2 pixels inside the corner to 100 pixels inside the
    // top-left corner. That asks for about 102x102, which is held at the smallest size while the
    // top-left stays put.
    DragFromTo(POINT{before.right - 2, before.bottom - 2}, POINT{before.left + 100, before.top + 100});
    PumpFor(200);
    const CRect after = WindowRect(Main());
    EXPECT_EQ(after.TopLeft(), before.TopLeft());
    EXPECT_EQ(after.Width(), CMainFrame::kMinWidth);
    EXPECT_EQ(after.Height(), CMainFrame::kMinHeight);
}

// stored is the MainFramPos text, left,top,right,bottom. When applied is true, rect is where the
// window must land; otherwise the window is centred at 600x440.
struct PositionCase {
    const char *stored;
    bool applied;
    RECT rect;
};

class StoredPosition : public ConsoleWindowTest, public ::testing::WithParamInterface<PositionCase>
{
};

// "10,20,550,600" is 540 wide, so its width is raised to 600 and right becomes 610.
// "30,40,330,240" is 300x200, raised to 600x440, so right and bottom become 630 and 480. Text with
// right at or left of left, fewer than four numbers, or words is rejected.
TEST_P(StoredPosition, IsAppliedNoSmallerThanTheSmallestSizeOrCentredAtIt)
{
    const PositionCase c = GetParam();
    ConsoleSettings().SetString("MainFramPos", c.stored, "UI_Config");
    ASSERT_TRUE(MakeMainWindow());
    const CRect placed = WindowRect(Main());
    if (c.applied) {
        EXPECT_EQ(placed, CRect(c.rect));
        return;
    }
    EXPECT_EQ(placed.Width(), 600);
    EXPECT_EQ(placed.Height(), 440);
    const CRect area = WorkArea();
    // Compares doubled centres, left+right against the work area's left+right. A difference of 2
    // allows the centre to be one pixel off.
    EXPECT_LE(abs((placed.left + placed.right) - (area.left + area.right)), 2);
    EXPECT_LE(abs((placed.top + placed.bottom) - (area.top + area.bottom)), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Stored, StoredPosition,
    ::testing::Values(PositionCase{"10,20,550,600", true, {10, 20, 610, 600}},
                      PositionCase{"30,40,330,240", true, {30, 40, 630, 480}},
                      PositionCase{"5,6,705,506", true, {5, 6, 705, 506}},
                      PositionCase{"10,20,5,5", false, {}}, PositionCase{"10,20,10,400", false, {}},
                      PositionCase{"10,20,400", false, {}}, PositionCase{"", false, {}},
                      PositionCase{"left,top", false, {}}));

// The updater's request, sent from another thread as the updater sends it
// from its process: the place is stored and the window goes, marker first.
TEST_F(MainWindow, TheUpdatersExitStoresThePlaceAndDestroysTheWindow)
{
    ASSERT_TRUE(ShowMainWindow());
    ::MoveWindow(Main(), 40, 50, 640, 480, TRUE);
    PumpFor(100);
    HWND main = Main();
    // SendMessage from another thread blocks that thread until this thread's pump handles the
    // message. PumpUntil serves it here, and the thread is joined only after that.
    std::thread updater([main] { ::SendMessageA(main, WM_CONSOLE_EXIT, 0, 0); });
    PumpUntil([&] { return !::IsWindow(main); });
    updater.join();
    EXPECT_FALSE(::IsWindow(main));
    // The marker is gone with the window, so no other start can find it.
    EXPECT_EQ(FindMarkedConsoleWindow(), static_cast<HWND>(NULL));
    EXPECT_TRUE(QuitPosted()) << "the message loop ends";
    EXPECT_EQ(Setting("MainFramPos", "UI_Config"), CString("40,50,680,530"));
}

TEST_F(MainWindow, ExitWhileMinimisedOrMaximisedKeepsThePlaceStoredBefore)
{
    // Each pass builds a new window from the same stored place. Exiting while minimised or
    // maximised must not store that state's rect over "1,2,603,443".
    for (int show : {SW_MINIMIZE, SW_MAXIMIZE}) {
        ConsoleSettings().SetString("MainFramPos", "1,2,603,443", "UI_Config");
        ASSERT_TRUE(ShowMainWindow());
        ::ShowWindow(Main(), show);
        PumpFor(100);
        ::SendMessageA(Main(), WM_COMMAND, ID_TRAY_EXIT, 0);
        PumpFor(100);
        EXPECT_FALSE(::IsWindow(Main()));
        EXPECT_EQ(Setting("MainFramPos", "UI_Config"), CString("1,2,603,443")) << show;
    }
}

// The status picture at the bottom left follows the logged-on flag.
TEST_F(MainWindow, TheStatusPictureFollowsLoggedOn)
{
    ASSERT_TRUE(ShowMainWindow());
    // A page that stands still: the traffic graphs move by themselves.
    TheConsole().MainFrame().SelectPage(IDD_INFO_PAGE);
    PumpFor(150);
    const CRect status = TheConsole().MainFrame().StatusPictureRect();
    const CDib on = SaveTestScreen(Main(), "logged-on");
    // Clears the logged-on flag and repaints only the status rect, without erasing, so nothing
    // else should be redrawn.
    LoggedOn = 0;
    ::InvalidateRect(Main(), &status, FALSE);
    PumpFor(150);
    const CDib off = SaveTestScreen(Main(), "logged-off");
    // Compares the two screenshots pixel by pixel. Each differing pixel counts as inside or
    // outside the status rect, which must hold more than 20 differences with none outside.
    int differing = 0, outside = 0;
    for (int y = 0; y < on.Height(); ++y)
        for (int x = 0; x < on.Width(); ++x)
            if (on.Pixel(x, y) != off.Pixel(x, y))
                ++(status.PtInRect(POINT{x, y}) ? differing : outside);
    EXPECT_GT(differing, 20);
    EXPECT_EQ(outside, 0);
}

// Every path handed to the help entry, in call order. Cleared at the start of the test.
std::vector<std::string> g_helpPaths;

// Matches the HtmlHelp signature: it records the path and returns the owner as its window.
HWND WINAPI RecordHelpPath(HWND owner, LPCSTR path, UINT, DWORD_PTR)
{
    g_helpPaths.push_back(path);
    return owner;
}

// The main window's help button asks the application, which opens the
// window's topic.
TEST_F(MainWindow, TheHelpButtonOpensTheWelcomeTopic)
{
    g_helpPaths.clear();
    TheConsole().SetHtmlHelpEntry(RecordHelpPath);
    ASSERT_TRUE(ShowMainWindow());
    ClickControl(Control(IDC_CAPTION_HELP));
    PumpFor(150);
    // Resets the entry before the assertions, so a failing ASSERT, which returns at once, doesn't
    // leave the recorder installed.
    TheConsole().SetHtmlHelpEntry(NULL);
    ASSERT_EQ(g_helpPaths.size(), 1u);
    // The path is the help file in the program folder, followed by "::/" and the topic page, the
    // form HtmlHelp uses for a topic inside a compiled help file.
    EXPECT_EQ(g_helpPaths[0], std::string(m_folder.File("Ferrowind.chm::/Welcome.htm")));
}

} // namespace
