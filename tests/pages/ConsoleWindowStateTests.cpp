// The real console, QFW.exe, as a user handles its window: maximised by the
// caption's button, restored, sized by its frame and maximised again, every
// side-bar button and every tab of every page clicked in each state; and
// the caption's hide button while the notification area refuses the icon.
// All of it through the mouse, with the console in a program folder of its
// own after its own install: through SendInput, and through the X display's
// own mouse, which reaches Wine's X11 driver as a person's does.
#include <ConsoleMessages.h>
#include <ConsoleResources.h>
#include <FirewallTypes.h>
#include <LogsPageIds.h>
#include <MonitorPageIds.h>
#include <NetvaneControl.h>
#include <ProgramFolderFixture.h>
#include <ProgramPageIds.h>
#include <ProgramsRuleLib.h>

#include "ConsoleProcess.h"
#include "StandInNotificationArea.h"

#include <DisplayInput.h>
#include <RealInput.h>
#include <TestScreens.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

// A click is answered within a second on an idle machine; this machine may
// be busy.
const DWORD kAnswerMs = 8000;
const DWORD kStartMs = 30000;

bool WaitFor(const std::function<bool()> &done, DWORD ms)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(20);
    }
    return true;
}

// A side-bar button, the page it opens and the page's tabs. A checked
// button, the side bar's or a tab, is disabled: that is the mark a click
// leaves.
struct PageCase {
    const char *name;
    UINT sideButton;
    std::vector<UINT> tabs;
};

const PageCase kPages[] = {
    {"monitor", IDC_SIDE_MONITOR, {IDC_MONITOR_ONLINE_TAB, IDC_MONITOR_FLUX_TAB}},
    {"firewall", IDC_SIDE_FIREWALL, {IDC_FW_TRUSTED_VIEW, IDC_FW_BLOCKED_VIEW, IDC_FW_GENERAL_VIEW}},
    {"program", IDC_SIDE_PROGRAM, {IDC_VIEW_TIME, IDC_VIEW_PROGRAM}},
    {"logs", IDC_SIDE_LOGS, {IDC_LOGS_PROGRAMS_TAB, IDC_LOGS_FIREWALL_TAB}},
    {"options", IDC_SIDE_OPTIONS, {}},
    {"about", IDC_SIDE_INFO, {}},
};

BOOL CALLBACK CollectShownPage(HWND child, LPARAM data)
{
    char name[16] = "";
    GetClassNameA(child, name, sizeof name);
    if (strcmp(name, "#32770") == 0 && (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE))
        reinterpret_cast<std::vector<HWND> *>(data)->push_back(child);
    return TRUE;
}

// The pages the main window shows: its child dialogs that are visible.
std::vector<HWND> ShownPages(HWND main)
{
    std::vector<HWND> pages;
    EnumChildWindows(main, CollectShownPage, reinterpret_cast<LPARAM>(&pages));
    std::vector<HWND> direct;
    for (HWND page : pages)
        if (GetParent(page) == main)
            direct.push_back(page);
    return direct;
}

BOOL CALLBACK CollectAwaitingPaint(HWND window, LPARAM data)
{
    if (IsWindowVisible(window) && GetUpdateRect(window, nullptr, FALSE))
        reinterpret_cast<std::vector<HWND> *>(data)->push_back(window);
    return TRUE;
}

// The console's shown windows that wait for a paint: the main window and
// every window inside it.
std::vector<HWND> AwaitingPaint(HWND main)
{
    std::vector<HWND> windows;
    CollectAwaitingPaint(main, reinterpret_cast<LPARAM>(&windows));
    EnumChildWindows(main, CollectAwaitingPaint, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// A window's controls stand where its present size puts them only once
// its deferred layout has run; a click aimed earlier would go to the old
// place. (The user sees the window painted after the layout.) The main
// window's hide button stands 8 pixels from its client's right edge, and a
// page's tabs end 5 pixels from the page's.
int RightGap(HWND window, const std::vector<HWND> &controls)
{
    RECT client;
    GetClientRect(window, &client);
    LONG right = LONG_MIN;
    for (HWND control : controls) {
        RECT place;
        GetWindowRect(control, &place);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&place), 2);
        right = std::max(right, place.right);
    }
    return static_cast<int>(client.right - right);
}

struct ProcessWindows {
    DWORD processId;
    bool splash;
};

BOOL CALLBACK FindSplash(HWND window, LPARAM data)
{
    ProcessWindows &search = *reinterpret_cast<ProcessWindows *>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    if (owner == search.processId && IsWindowVisible(window) && strncmp(name, "Afx:", 4) == 0)
        search.splash = true;
    return TRUE;
}

// Whether the console's splash window is still up: it takes the first
// click for itself, wherever it lands.
bool SplashShown(DWORD processId)
{
    ProcessWindows search = {processId, false};
    EnumWindows(FindSplash, reinterpret_cast<LPARAM>(&search));
    return search.splash;
}

class ConsoleWindowStates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NetvaneReset();
        ASSERT_TRUE(InstallConsole(m_folder.Path()));
        // Two programs with rules, as a user has them after the first days.
        CProgramsRuleLib rules;
        ASSERT_TRUE(rules.Open(m_folder.File("ProgramsRule.dat")));
        ASSERT_NE(rules.AddRule((BinFolder() + "console_window_state_tests.exe").c_str(), ACTION_PASS, ACTION_PASS,
                                ACTION_DENY, 0), 0);
        ASSERT_NE(rules.AddRule("C:\\Programs\\Absent\\mail.exe", ACTION_DENY, ACTION_QUERY, ACTION_DENY, 0), 0);
    }

    void TearDown() override
    {
        UninstallConsole();
        NetvaneReset();
    }

    // The console started and its main window on the screen, in front.
    HWND StartShown(CConsoleProcess &console)
    {
        EXPECT_TRUE(console.Started());
        HWND main = console.WaitForMarkedWindow(kStartMs);
        if (!main)
            return nullptr;
        PostMessageA(main, WM_SHOW_CONSOLE, 0, 0);
        EXPECT_TRUE(WaitFor([main] { return IsWindowVisible(main) != FALSE; }, kStartMs)) << "shown";
        EXPECT_TRUE(WaitFor([&] { return !SplashShown(console.Id()); }, kStartMs)) << "the splash window went";
        WaitForLayout(main, "shown");
        BringToFront(main);
        return main;
    }

    void WaitForLayout(HWND main, const char *state)
    {
        EXPECT_TRUE(WaitFor([main] { return RightGap(main, {GetDlgItem(main, IDC_CAPTION_HIDE)}) == 8; }, kAnswerMs))
            << state << ": the main window laid out";
    }

    // A click on every side-bar button, each followed by a click on every
    // tab of its page: each opens its page or view before the next click.
    // A screenshot of each page as the window stands.
    void ClickThroughEveryPage(HWND main, const char *state)
    {
        for (const PageCase &page : kPages) {
            const std::string where = std::string(state) + "-" + page.name;
            HWND side = GetDlgItem(main, page.sideButton);
            ASSERT_NE(side, static_cast<HWND>(NULL)) << where;
            ASSERT_TRUE(Click(side)) << where;
            HWND shown = nullptr;
            ASSERT_TRUE(WaitFor(
                [&] {
                    const std::vector<HWND> pages = ShownPages(main);
                    shown = pages.size() == 1 ? pages[0] : nullptr;
                    return !IsWindowEnabled(side) && shown;
                },
                kAnswerMs))
                << where << ": the side-bar click opens its page";
            EXPECT_NE(shown, m_lastPage) << where << ": another page";
            m_lastPage = shown;
            std::vector<HWND> tabs;
            for (UINT tab : page.tabs)
                tabs.push_back(GetDlgItem(shown, tab));
            if (!tabs.empty()) {
                EXPECT_TRUE(WaitFor([&] { return RightGap(shown, tabs) == 5; }, kAnswerMs))
                    << where << ": the page laid out";
            }
            for (UINT tab : page.tabs) {
                HWND button = GetDlgItem(shown, tab);
                ASSERT_NE(button, static_cast<HWND>(NULL)) << where << ": tab " << tab << " on the page opened";
                ASSERT_TRUE(Click(button)) << where << ": tab " << tab;
                EXPECT_TRUE(WaitFor([button] { return !IsWindowEnabled(button); }, kAnswerMs))
                    << where << ": tab " << tab << " answers its click";
            }
            SaveTestScreen(main, where.c_str());
        }
    }

    // A click on the caption's maximise or restore button, answered.
    void ClickMaximize(HWND main, bool zoomed)
    {
        ASSERT_TRUE(Click(GetDlgItem(main, IDC_CAPTION_MAXIMIZE)));
        ASSERT_TRUE(WaitFor([&] { return (IsZoomed(main) != FALSE) == zoomed; }, kAnswerMs))
            << (zoomed ? "maximised" : "restored") << " by the caption's button";
        WaitForLayout(main, zoomed ? "maximised" : "restored");
    }

    // The console at rest: its user-interface thread answers a message
    // sent to it, and no window of it keeps waiting for a paint. (The
    // traffic graphs ask for one every second; the moment between is
    // waited for.)
    void ExpectSettled(HWND main, const char *state)
    {
        DWORD_PTR answer = 0;
        EXPECT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerMs, &answer))
            << state << ": the window answers";
        std::vector<HWND> waiting;
        EXPECT_TRUE(WaitFor([&] { return (waiting = AwaitingPaint(main)).empty(); }, kAnswerMs))
            << state << ": " << waiting.size() << " windows keep waiting for their paint";
    }

    // A click on the control's centre by the mouse the test uses; false
    // when the control's window no longer answers a message, for then the
    // raise before the click, sent to it, would wait for ever.
    bool Click(HWND control)
    {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutA(GetAncestor(control, GA_ROOT), WM_NULL, 0, 0, SMTO_NORMAL, kAnswerMs, &answer)) {
            ADD_FAILURE() << "the window no longer answers";
            return false;
        }
        if (!m_byDisplay) {
            ClickControl(control);
            return true;
        }
        return DisplayClickControl(control);
    }

    void Drag(POINT from, POINT to)
    {
        if (m_byDisplay)
            EXPECT_TRUE(DisplayDragFromTo(from, to)) << "a drag through the display";
        else
            DragFromTo(from, to);
    }

    // Maximised by the caption's button, every page and tab clicked;
    // restored, sized by the frame's grip, every page again; maximised
    // again, every page again. The console answers every click and rests
    // after each state. Screenshots are named from `mouse`.
    void HandleEveryWindowState(const std::string &mouse)
    {
        CConsoleProcess console(m_folder.Path(), "");
        HWND main = StartShown(console);
        ASSERT_NE(main, static_cast<HWND>(NULL));

        // A window that stopped answering is left to the process's end.
        ClickMaximize(main, true);
        ClickThroughEveryPage(main, (mouse + "-maximised").c_str());
        ExpectSettled(main, "maximised");
        if (HasFatalFailure())
            return;

        ClickMaximize(main, false);
        ExpectSettled(main, "restored");
        if (HasFatalFailure())
            return;
        RECT before;
        GetWindowRect(main, &before);
        // The size grip at the bottom-right corner, dragged out.
        Drag(POINT{before.right - 4, before.bottom - 4}, POINT{before.right + 76, before.bottom + 56});
        RECT after;
        EXPECT_TRUE(WaitFor(
            [&] {
                GetWindowRect(main, &after);
                return after.right > before.right && after.bottom > before.bottom;
            },
            kAnswerMs))
            << "sized by its frame";
        WaitForLayout(main, "resized");
        ClickThroughEveryPage(main, (mouse + "-resized").c_str());
        ExpectSettled(main, "resized");
        if (HasFatalFailure())
            return;

        ClickMaximize(main, true);
        ClickThroughEveryPage(main, (mouse + "-maximised-again").c_str());
        ExpectSettled(main, "maximised-again");
        if (HasFatalFailure())
            return;
        Exit(console, main);
    }

    // The console asked to end, and ended.
    void Exit(CConsoleProcess &console, HWND main)
    {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(main, WM_CONSOLE_EXIT, 0, 0, SMTO_NORMAL, 10000, &result);
        EXPECT_EQ(console.WaitForExit(10000), 0u) << "it answers an exit";
        if (IsWindow(main))
            console.Kill();
    }

    CProgramFolderFixture m_folder;
    HWND m_lastPage = nullptr;
    bool m_byDisplay = false;
};

TEST_F(ConsoleWindowStates, AMaximisedRestoredAndResizedWindowAnswersEveryClick)
{
    HandleEveryWindowState("sendinput");
}

// The display's own mouse, as a person's reaches a console under Xvfb: a
// maximised window as wide and high as the screen is where Wine confines
// the pointer of a full-screen program, and the first move over it once
// ended the window's input and paints for good.
TEST_F(ConsoleWindowStates, AMaximisedWindowAnswersTheDisplaysOwnMouse)
{
    ASSERT_TRUE(DisplayInputAvailable()) << "the program runs under with-display-input.sh";
    m_byDisplay = true;
    HandleEveryWindowState("display");
}

// Without the icon a hidden window could not be brought back: the hide
// button sends it to the task bar instead. Once the icon is in, the button
// hides the window again.
TEST_F(ConsoleWindowStates, WithoutAnIconHideMinimisesAndWithOneItHides)
{
    CStandInNotificationArea shell(false);
    ASSERT_TRUE(shell.Made());
    CConsoleProcess console(m_folder.Path(), "");
    HWND main = StartShown(console);
    ASSERT_NE(main, static_cast<HWND>(NULL));
    ASSERT_GE(shell.Refused(), 1) << "the icon was refused";
    ASSERT_EQ(shell.Accepted(), 0);

    ClickControl(GetDlgItem(main, IDC_CAPTION_HIDE));
    EXPECT_TRUE(WaitFor([main] { return IsIconic(main) != FALSE; }, kAnswerMs)) << "minimised";
    EXPECT_TRUE(IsWindowVisible(main)) << "its task-bar button stays";
    SaveTestScreen(nullptr, "hidden-without-icon");
    // The task-bar button's restore brings it back.
    PostMessageA(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(WaitFor([main] { return !IsIconic(main) && IsWindowVisible(main); }, kAnswerMs)) << "restored";
    WaitForLayout(main, "restored");

    shell.Accept();
    PostMessageA(main, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    ASSERT_TRUE(WaitFor([&] { return shell.Accepted() >= 1; }, kAnswerMs)) << "the icon is in";
    BringToFront(main);
    ClickControl(GetDlgItem(main, IDC_CAPTION_HIDE));
    EXPECT_TRUE(WaitFor([main] { return !IsWindowVisible(main); }, kAnswerMs)) << "hidden: the icon opens it";
    EXPECT_FALSE(IsIconic(main));
    Exit(console, main);
}

// A hidden console whose icon is lost (a new task bar refuses it) goes to
// the task bar, where the user finds it.
TEST_F(ConsoleWindowStates, AHiddenWindowWhoseIconIsLostGoesToTheTaskBar)
{
    CStandInNotificationArea shell(true);
    ASSERT_TRUE(shell.Made());
    CConsoleProcess console(m_folder.Path(), "");
    ASSERT_TRUE(console.Started());
    HWND main = console.WaitForMarkedWindow(kStartMs);
    ASSERT_NE(main, static_cast<HWND>(NULL));
    ASSERT_TRUE(WaitFor([&] { return shell.Accepted() >= 1; }, kStartMs)) << "the icon is in";
    ASSERT_FALSE(IsWindowVisible(main)) << "the first starts stay in the notification area";
    // The window and its icon are made early in the start; the task bar's
    // announcement is read once the start is over and its splash window went.
    ASSERT_TRUE(WaitFor([&] { return !SplashShown(console.Id()); }, kStartMs)) << "the splash window went";

    shell.Refuse();
    PostMessageA(main, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_TRUE(WaitFor([main] { return IsWindowVisible(main) && IsIconic(main); }, kAnswerMs))
        << "on the task bar";
    EXPECT_GE(shell.Refused(), 1);
    PostMessageA(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(WaitFor([main] { return IsWindowVisible(main) && !IsIconic(main); }, kAnswerMs)) << "restored";
    WaitForLayout(main, "restored");
    SaveTestScreen(main, "restored-after-the-icon-was-lost");
    Exit(console, main);
}

} // namespace
