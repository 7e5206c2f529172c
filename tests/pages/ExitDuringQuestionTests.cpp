// The console's exit while a question is on screen, in each of the ways an
// exit comes: the updater's message, the tray's Exit command, and the tray
// menu opened over the question with Exit chosen in it. The question is
// never taken as answered: the rule it asks about stays, the window of the
// question outlives the code after it, and the console exits after.
// Every test runs under a quarantining delete, so that a handler that
// touched its object after the exit had freed it would crash here.
#include "ConsoleUnderTest.h"

#include <ConsoleMessages.h>
#include <ConsoleResources.h>
#include <ConsoleSettings.h>
#include <FirewallTypes.h>
#include <LanguageText.h>
#include <ProgramPageIds.h>
#include <ProgramQueryIds.h>
#include <ProgramsRuleLib.h>
#include <SessionRecord.h>

#include <DialogDriver.h>
#include <GuiPump.h>
#include <LockedDatabase.h>
#include <MenuKeys.h>
#include <QuarantiningDelete.h>
#include <RealInput.h>
#include <TestScreens.h>

#include <commctrl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

// Meets the next message box of this thread inside its own loop, reads
// it, saves its screenshot and runs the step there, answering nothing.
class CBoxStep
{
public:
    CBoxStep(std::string screen, std::function<void(HWND box)> step)
        : m_screen(std::move(screen)), m_step(std::move(step))
    {
        s_current = this;
        m_timer = ::SetTimer(NULL, 0, 50, OnTimer);
    }
    ~CBoxStep()
    {
        ::KillTimer(NULL, m_timer);
        s_current = nullptr;
    }
    CBoxStep(const CBoxStep &) = delete;
    CBoxStep &operator=(const CBoxStep &) = delete;

    bool Met() const { return m_met; }
    const BoxRecord &Box() const { return m_box; }

private:
    static BOOL CALLBACK FindBox(HWND window, LPARAM found)
    {
        if (::IsWindowVisible(window) && IsMessageBox(window)) {
            *reinterpret_cast<HWND *>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        CBoxStep *self = s_current;
        if (!self || self->m_met)
            return;
        HWND box = NULL;
        ::EnumThreadWindows(::GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
        if (!box)
            return;
        self->m_met = true;
        self->m_box = ReadMessageBox(box);
        SaveTestScreen(NULL, self->m_screen.c_str());
        self->m_step(box);
    }

    static CBoxStep *s_current;
    std::string m_screen;
    std::function<void(HWND)> m_step;
    UINT_PTR m_timer = 0;
    bool m_met = false;
    BoxRecord m_box = {};
};

CBoxStep *CBoxStep::s_current = nullptr;

enum class ExitWay { UpdaterMessage, TrayExitCommand, TrayMenu };

const char *NameOf(ExitWay way)
{
    switch (way) {
    case ExitWay::UpdaterMessage:
        return "updater-message";
    case ExitWay::TrayExitCommand:
        return "tray-exit-command";
    default:
        return "tray-menu";
    }
}

class ExitDuringQuestion : public ConsoleWindowTest
{
protected:
    void SetUp() override
    {
        ConsoleWindowTest::SetUp();
        // No tips window over the question.
        ConsoleSettings().SetString("EnableShowTips", "0", "Options");
        m_texts.SetSource(m_folder.LanguageFile(), "FRAME_PROGRAM", "APP", "APP_NAME");
    }
    void TearDown() override
    {
        if (m_updater.joinable())
            m_updater.join();
        m_trayMenu.reset();
        ConsoleWindowTest::TearDown();
    }

    HWND ProgramPage() const { return TheConsole().MainFrame().ProgramPage().GetSafeHwnd(); }
    HWND Grid() const { return ::GetDlgItem(ProgramPage(), IDC_RULE_GRID); }

    DWORD StoreRule(const char *path)
    {
        const DWORD id = TheConsole().Publisher().RuleStore().AddRule(path, 1, 1, 2, 0);
        EXPECT_NE(0u, id);
        return id;
    }
    bool RuleStored(DWORD id)
    {
        CProgramsRuleLib store;
        EXPECT_TRUE(store.Open(m_folder.File("ProgramsRule.dat")));
        RuleRecord rule;
        return store.GetRule(id, rule) && rule.ID == id;
    }

    // The main window on the program page, by a click on its side bar,
    // with that many rows shown.
    bool ShowProgramPage(int rows)
    {
        if (!ShowMainWindow())
            return false;
        ClickControl(Control(IDC_SIDE_PROGRAM));
        return PumpUntil([&] { return ::IsWindowVisible(Grid()) && ListView_GetItemCount(Grid()) == rows; });
    }

    // The exit, sent from inside the loop of the box on screen.
    void ExitFromBox(ExitWay way)
    {
        HWND main = Main();
        switch (way) {
        case ExitWay::UpdaterMessage:
            // As the updater sends it, from another thread of control.
            m_updater = std::thread([main] { ::SendMessageA(main, WM_CONSOLE_EXIT, 0, 0); });
            break;
        case ExitWay::TrayExitCommand:
            ::PostMessageA(main, WM_COMMAND, ID_TRAY_EXIT, 0);
            break;
        case ExitWay::TrayMenu:
            // The icon's right click while the box disables the window; the
            // last entry of the menu is Exit.
            m_trayMenu.reset(new CMenuKeys({VK_UP, VK_RETURN}, "exit-during-question-tray-menu"));
            ::PostMessageA(main, WM_TRAY_NOTIFY, IDR_TRAY_MENU, WM_RBUTTONUP);
            break;
        }
    }

    // The console has gone as from its Exit command.
    void ExpectExited(HWND main)
    {
        EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(main); }, 15000));
        EXPECT_TRUE(QuitPosted()) << "the message loop ends";
    }

    CLanguageText m_texts;
    CQuarantine m_quarantine;
    std::thread m_updater;
    std::unique_ptr<CMenuKeys> m_trayMenu;
};

// The question "Delete the rule of this program?" is on screen when the
// exit comes: the rule stays, and the console exits.
TEST_F(ExitDuringQuestion, AnExitWhileTheDeleteQuestionIsOnScreenDeletesNothing)
{
    for (ExitWay way : {ExitWay::UpdaterMessage, ExitWay::TrayExitCommand, ExitWay::TrayMenu}) {
        SCOPED_TRACE(NameOf(way));
        const DWORD id = StoreRule((std::string("C:\\Apps\\") + NameOf(way) + ".exe").c_str());
        ASSERT_TRUE(ShowProgramPage(1));
        HWND main = Main();
        const std::string screen = std::string("delete-question-") + NameOf(way);
        CBoxStep question(screen, [&](HWND) { ExitFromBox(way); });
        {
            // Right click on the program's name, then "Delete" of its menu.
            CMenuKeys menu({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, "");
            RECT name = {};
            ListView_GetSubItemRect(Grid(), 0, 1, LVIR_BOUNDS, &name);
            ClickControlAt(Grid(), POINT{name.left + 30, name.top + 7}, MouseButton::Right);
            ASSERT_TRUE(PumpUntil([&] { return question.Met(); }, 10000));
        }
        ExpectExited(main);
        if (m_updater.joinable())
            m_updater.join();
        EXPECT_NE(std::string::npos, question.Box().text.find(NameOf(way))) << question.Box().text;
        EXPECT_EQ((std::vector<int>{IDYES, IDNO}), question.Box().buttons);
        if (way == ExitWay::TrayMenu) {
            ASSERT_TRUE(m_trayMenu && m_trayMenu->Met()) << "the tray menu opened over the question";
        }
        EXPECT_TRUE(RuleStored(id)) << "an exit is no Yes";
        m_trayMenu.reset();
        EndMainWindow();
        ASSERT_TRUE(TheConsole().Publisher().RuleStore().DeleteRule(id));
    }
}

// The person's hand on the mouse while a box is on screen: it takes the
// box by its caption and holds it in the system's move loop, and the
// updater asks the console to exit meanwhile. The hand lets go a while
// later and watches the console go.
class CHandOnTheBox
{
public:
    static const DWORD kHeldMs = 1500;
    static const DWORD kWaitMs = 5000;

    CHandOnTheBox(HWND main, HWND box) : m_main(main), m_box(box)
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~CHandOnTheBox() { Join(); }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    bool Moving() const { return m_moving; }
    bool AliveWhileHeld() const { return m_aliveWhileHeld; }
    // Milliseconds from the button's going up to the main window's end;
    // -1 when it did not end within the wait.
    long GoneAfterRelease() const { return m_goneAfter; }

private:
    bool InMoveLoop() const
    {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        return ::GetGUIThreadInfo(::GetWindowThreadProcessId(m_box, NULL), &info) &&
               (info.flags & GUI_INMOVESIZE) != 0;
    }

    void Run()
    {
        RECT box = {};
        ::GetWindowRect(m_box, &box);
        // The caption band that Wine draws over the box's client area.
        POINT at = {(box.left + box.right) / 2, box.top + ::GetSystemMetrics(SM_CYCAPTION) / 2 + 2};
        PressMouseAt(at);
        for (int step = 0; step < 40 && !InMoveLoop(); ++step) {
            at.x += 3;
            at.y += 2;
            MovePointerTo(at);
            ::Sleep(50);
        }
        m_moving = InMoveLoop();
        // The updater's request, sent as the updater sends it.
        ::SendMessageTimeoutA(m_main, WM_CONSOLE_EXIT, 0, 0, SMTO_NORMAL, kWaitMs, NULL);
        const DWORD held = ::GetTickCount();
        while (::GetTickCount() - held < kHeldMs) {
            at.x += 1;
            MovePointerTo(at);
            ::Sleep(50);
        }
        m_aliveWhileHeld = ::IsWindow(m_main) != FALSE;
        SaveScreen(CaptureScreen(), TestScreenName("box-held-in-a-move"));
        ReleaseMouseAt(at);
        const DWORD released = ::GetTickCount();
        while (::IsWindow(m_main) && ::GetTickCount() - released < kWaitMs)
            ::Sleep(10);
        if (!::IsWindow(m_main)) {
            m_goneAfter = static_cast<long>(::GetTickCount() - released);
            return;
        }
        // A move loop that never saw the button go up is let go, so that
        // the test ends.
        ::SendMessageTimeoutA(m_box, WM_CANCELMODE, 0, 0, SMTO_NORMAL, kWaitMs, NULL);
    }

    HWND m_main;
    HWND m_box;
    std::thread m_thread;
    std::atomic<bool> m_moving{false};
    std::atomic<bool> m_aliveWhileHeld{false};
    std::atomic<long> m_goneAfter{-1};
};

// The updater's exit comes while the mouse holds the delete question's box
// in a move: the exit waits for the move to end without taking its input,
// and once the button goes up the box ends as Cancel, the rule stays and
// the console ends soon after, through its exit steps (the place of
// the window is stored, the message loop ends).
TEST_F(ExitDuringQuestion, AnExitWhileTheMouseHoldsTheQuestionsBoxInAMoveEndsTheConsoleOnceTheButtonGoesUp)
{
    const DWORD id = StoreRule("C:\\Apps\\held.exe");
    ASSERT_TRUE(ShowProgramPage(1));
    HWND main = Main();
    RECT place = {};
    ::GetWindowRect(main, &place);
    ASSERT_TRUE(ConsoleSettings().SetString("MainFramPos", "1,2,3,4", "UI_Config"));
    std::unique_ptr<CHandOnTheBox> hand;
    CBoxStep question("delete-question", [&](HWND box) { hand.reset(new CHandOnTheBox(main, box)); });
    {
        CMenuKeys menu({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, "");
        RECT name = {};
        ListView_GetSubItemRect(Grid(), 0, 1, LVIR_BOUNDS, &name);
        ClickControlAt(Grid(), POINT{name.left + 30, name.top + 7}, MouseButton::Right);
        ASSERT_TRUE(PumpUntil([&] { return question.Met(); }, 10000));
    }
    ExpectExited(main);
    ASSERT_TRUE(hand);
    hand->Join();
    EXPECT_TRUE(hand->Moving()) << "the box was held in the system's move loop";
    EXPECT_TRUE(hand->AliveWhileHeld()) << "the exit waits for the loops to end";
    // The hand waits kWaitMs for the end: well inside the updater's 10 s,
    // and generous for a loaded machine; a console whose exit starves the
    // move loop never ends at all.
    EXPECT_GE(hand->GoneAfterRelease(), 0) << "the console did not end within " << unsigned(CHandOnTheBox::kWaitMs)
                                           << " ms of the button going up";
    CString stored = ConsoleSettings().GetString("MainFramPos", "UI_Config");
    CString expected;
    expected.Format("%d,%d,%d,%d", int(place.left), int(place.top), int(place.right), int(place.bottom));
    EXPECT_EQ(expected, stored) << "the exit steps stored the window's place";
    EXPECT_TRUE(RuleStored(id)) << "an exit is no Yes";
    EndMainWindow();
    ASSERT_TRUE(TheConsole().Publisher().RuleStore().DeleteRule(id));
}

// The connection-query pop-up of a program without a rule, on the main
// window's program page.
SessionRecord g_records[SESSION_RECORD_COUNT];

const QuestionSources kRecords = {
    [] { return g_records; },
    []() -> DWORD { return SESSION_RECORD_COUNT; },
    [](int) -> const DriverQueueRecord * { return nullptr; },
};

BOOL CALLBACK CollectPopup(HWND window, LPARAM found)
{
    if (::IsWindowVisible(window) && ::GetDlgItem(window, IDC_QUERY_ALLOW))
        *reinterpret_cast<HWND *>(found) = window;
    return TRUE;
}

// The answer's rule is refused by a locked store and the box that says so
// is on screen when the exit comes: the pop-up closes after the box, from
// its own code, and then the console exits.
TEST_F(ExitDuringQuestion, AnExitDuringThePopUpsRefusalBoxLetsThePopUpCloseFirst)
{
    for (ExitWay way : {ExitWay::UpdaterMessage, ExitWay::TrayExitCommand, ExitWay::TrayMenu}) {
        SCOPED_TRACE(NameOf(way));
        ASSERT_TRUE(ShowProgramPage(0));
        HWND main = Main();
        TheConsole().MainFrame().ProgramPage().SetQuestionSources(kRecords);
        SessionRecord &asking = g_records[7];
        memset(&asking, 0, sizeof asking);
        asking.Index = 7;
        asking.ProcessId = ::GetCurrentProcessId();
        asking.Socket = 0x207;
        asking.Zone = ZONE_INTERNET;
        asking.Direction = DIR_OUTBOUND;
        asking.Protocol = PROTO_TCP;
        asking.RemoteIp = 0x7F000001;
        asking.RemotePort = 8080;
        strcpy(asking.Path, "C:\\Apps\\asking.exe");
        asking.State = SESSION_ASKING;
        ::SendMessageA(ProgramPage(), WM_SESSION_QUERY, 0, 7);
        HWND popup = NULL;
        ASSERT_TRUE(PumpUntil([&] {
            ::EnumThreadWindows(::GetCurrentThreadId(), CollectPopup, reinterpret_cast<LPARAM>(&popup));
            return popup != NULL;
        }));
        const std::string screen = std::string("popup-refusal-") + NameOf(way);
        CBoxStep refusal(screen, [&](HWND) { ExitFromBox(way); });
        {
            CLockedDatabase lock(m_folder.File("ProgramsRule.dat"));
            ASSERT_TRUE(lock.Locked());
            BringToFront(popup);
            ClickControl(::GetDlgItem(popup, IDC_QUERY_REMEMBER));
            ClickControl(::GetDlgItem(popup, IDC_QUERY_ALLOW));
            ASSERT_TRUE(PumpUntil([&] { return refusal.Met(); }, 20000));
        }
        ExpectExited(main);
        if (m_updater.joinable())
            m_updater.join();
        EXPECT_EQ(m_texts.GetText("ERR_AnswerNotSaved", "DLG_PROGRAM_QUERY"), CString(refusal.Box().text.c_str()));
        EXPECT_FALSE(::IsWindow(popup));
        EXPECT_EQ(SESSION_OPEN, asking.State) << "the socket was let go";
        EXPECT_EQ(ACTION_PASS, asking.Verdict);
        EXPECT_GT(CQuarantine::Kept(), 0u) << "the pop-up's delete was quarantined";
        m_trayMenu.reset();
        EndMainWindow();
    }
}

} // namespace
