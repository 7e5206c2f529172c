// The console's windows made while another program holds Config.dat, so
// that every read of a setting is refused past its retries: what was not
// read shows as not read, is read again when its window is shown after the
// file is free, and is never stored over the user's values at the exit;
// log-on stays possible while a password may be stored, and a console
// found to have none is logged on.
#include "ConsoleUnderTest.h"

#include <ConsoleMessages.h>
#include <ConsoleResources.h>
#include <ConsoleSettings.h>
#include <LoggedOn.h>
#include <OptionsResources.h>
#include <RetryingDatabase.h>
#include <SystemPageIds.h>

#include <DialogDriver.h>
#include <GuiPump.h>
#include <LockedDatabase.h>
#include <RealInput.h>
#include <TestScreens.h>

#include <memory>
#include <string>

namespace {

const int kBoxes[4] = {IDC_SYS_AUTO_START, IDC_SYS_WINDOW_ALARM, IDC_SYS_SOUND_ALARM, IDC_SYS_AUTO_UPDATE};
const char *const kKeys[4] = {"EnableAutoStart", "EnableWndAlert", "EnableSoundAlert", "EnableAutoUpdate"};
// Not what the switches ship with: a page that shows these read them.
const bool kStored[4] = {false, true, false, true};

BOOL CALLBACK CollectTips(HWND window, LPARAM found)
{
    if (::GetDlgItem(window, IDC_TIPS_SHOW_AT_START) && ::GetDlgItem(window, IDC_TIPS_NEXT))
        *reinterpret_cast<HWND *>(found) = window;
    return TRUE;
}

class RefusedReads : public ConsoleWindowTest
{
protected:
    void SetUp() override
    {
        ConsoleWindowTest::SetUp();
        CDataBase &settings = ConsoleSettings();
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(settings.SetString(kKeys[i], kStored[i] ? "1" : "0", "Options"));
        ASSERT_TRUE(settings.SetString("EnableShowTips", "0", "Options"));
        ASSERT_TRUE(settings.SetString("MainFramPos", "30,40,670,500", "UI_Config"));
        ASSERT_TRUE(settings.SetString("StartCount", "57", "Options"));
        ASSERT_TRUE(settings.SetString("InMaxUint", "81920", "Options"));
        ASSERT_TRUE(settings.SetString("OutMaxUint", "1310720", "Options"));
        ASSERT_TRUE(settings.SetString("TipIndex", "2", "Options"));
        // Opened as at a start: nothing read yet. A held file is waited for
        // briefly, as each window reads it many times.
        settings.Open(m_folder.File("Config.dat"));
        settings.SetRetry(kShortDelay, kShortAttempts);
        m_driver.LookAtBoxes([this](HWND box) {
            SaveTestScreen(box, ("box" + std::to_string(m_driver.Boxes().size())).c_str());
        });
    }
    void TearDown() override
    {
        ConsoleWindowTest::TearDown();
        ConsoleSettings().SetRetry(CRetryingDatabase::kDefaultDelay, CRetryingDatabase::kDefaultAttempts);
        LoggedOn = 1;
    }
    static const DWORD kShortDelay = 50;
    static const int kShortAttempts = 2;

    HWND Page() const { return TheConsole().MainFrame().SystemPage().GetSafeHwnd(); }
    HWND Item(int id) const { return ::GetDlgItem(Page(), id); }

    // The options page shown by a click on its side-bar button, after
    // another page, so that it is shown anew.
    void ShowOptionsPage()
    {
        ClickControl(Control(IDC_SIDE_LOGS));
        ClickControl(Control(IDC_SIDE_OPTIONS));
        MovePointerTo(POINT{5, 5});
        PumpUntil([&] { return ::IsWindowVisible(Page()) != FALSE; });
        PumpFor(200);
    }

    // Whether the box shows its mark: the strokes inside the white box.
    bool MarkShown(HWND box)
    {
        const CDib shot = CaptureWindow(box);
        int inked = 0;
        for (int y = 5; y < 13; ++y)
            for (int x = 3; x < 11; ++x)
                inked += shot.Pixel(x, y) != RGB(255, 255, 255);
        return inked > 6;
    }

    // What the start left: the password's read was refused, so the console
    // runs logged off, whatever is stored.
    void StartLoggedOff(const char *password)
    {
        ASSERT_TRUE(ConsoleSettings().SetPassword(password));
        ConsoleSettings().Open(m_folder.File("Config.dat"));
        LoggedOn = 0;
    }

    CDialogDriver m_driver;
};

// A password is stored: the switches show greyed while not read, log-on
// stays possible all along, the switches are read once the page is shown
// with the file free, and the password logs on.
TEST_F(RefusedReads, TheOptionsPageShowsSwitchesNotReadAndReadsThemWhenShownAndLogOnStaysPossible)
{
    StartLoggedOff("Kite7");
    {
        CLockedDatabase held(m_folder.File("Config.dat"));
        ASSERT_TRUE(held.Locked());
        ASSERT_TRUE(ShowMainWindow());
        ClickControl(Control(IDC_SIDE_OPTIONS));
        MovePointerTo(POINT{5, 5});
        ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(Page()) != FALSE; }, 30000));
        PumpFor(200);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(Page(), kBoxes[i]))) << kKeys[i] << " shows as not read";
        EXPECT_TRUE(::IsWindowEnabled(Item(IDC_SYS_LOG_ON_OFF))) << "a password may be stored";
        SaveTestScreen(Main(), "not-read");
    }
    ShowOptionsPage();
    for (int i = 0; i < 4; ++i) {
        HWND box = Item(kBoxes[i]);
        EXPECT_TRUE(::IsWindowEnabled(box)) << kKeys[i];
        EXPECT_EQ(kStored[i], MarkShown(box)) << kKeys[i];
    }
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_SYS_LOG_ON_OFF)));
    EXPECT_EQ(0, LoggedOn);
    SaveTestScreen(Main(), "read-when-shown");

    m_driver.RunInNextDialog([&](HWND dialog) {
        ClickControl(::GetDlgItem(dialog, IDC_LOGON_PASSWORD));
        ASSERT_TRUE(TypeText("Kite7"));
        ClickControl(::GetDlgItem(dialog, IDOK));
    });
    ClickControl(Item(IDC_SYS_LOG_ON_OFF));
    EXPECT_TRUE(PumpUntil([&] { return LoggedOn == 1; }));
    EXPECT_TRUE(m_driver.Boxes().empty());
}

// No password is stored: log-on is possible while the store does not say
// so, and the console is logged on as soon as the page reads it.
TEST_F(RefusedReads, AConsoleWithoutAPasswordIsNotLeftLoggedOff)
{
    StartLoggedOff("");
    {
        CLockedDatabase held(m_folder.File("Config.dat"));
        ASSERT_TRUE(held.Locked());
        ASSERT_TRUE(MakeMainWindow());
        EXPECT_TRUE(::IsWindowEnabled(Item(IDC_SYS_LOG_ON_OFF))) << "a password may be stored";
    }
    ::SendMessageA(Main(), WM_SHOW_CONSOLE, 0, 0);
    BringToFront(Main());
    ShowOptionsPage();
    EXPECT_EQ(1, LoggedOn);
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_SYS_LOG_ON_OFF))) << "no password: nothing to log on with";
    SaveTestScreen(Main(), "logged-on");
}

// No password is stored and the user never opens the options page: once
// the file is free the console finds that out by itself and is logged on,
// rather than stay logged off for the whole session.
TEST_F(RefusedReads, AConsoleWithoutAPasswordIsLoggedOnOnceTheFileIsFreeWhateverPageIsShown)
{
    StartLoggedOff("");
    {
        CLockedDatabase held(m_folder.File("Config.dat"));
        ASSERT_TRUE(held.Locked());
        ASSERT_TRUE(ShowMainWindow());
        ClickControl(Control(IDC_SIDE_LOGS));
        PumpFor(300);
        EXPECT_EQ(0, LoggedOn) << "a password may be set while the file does not say";
    }
    EXPECT_TRUE(PumpUntil([&] { return LoggedOn == 1; }, 15000)) << "logged on without the options page";
    EXPECT_FALSE(::IsWindowVisible(Page()));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_SYS_LOG_ON_OFF))) << "no password: nothing to log on with";
    PumpFor(200);
    SaveTestScreen(Main(), "logged-on-by-itself");
}

// The tips box made while the file is held shows its mark greyed and the
// first tip; shown again once the file is free it takes the stored mark
// and tip, and its close stores the index after the tip shown.
TEST_F(RefusedReads, TheTipsBoxReadsWhatWasRefusedWhenShownAgain)
{
    ASSERT_TRUE(ShowMainWindow());
    HWND tips = NULL;
    {
        CLockedDatabase held(m_folder.File("Config.dat"));
        ASSERT_TRUE(held.Locked());
        ::SendMessageA(Main(), WM_COMMAND, ID_TRAY_SHOW_TIPS, 0);
        ASSERT_TRUE(PumpUntil([&] {
            ::EnumThreadWindows(::GetCurrentThreadId(), CollectTips, reinterpret_cast<LPARAM>(&tips));
            return tips && ::IsWindowVisible(tips);
        }, 30000));
        PumpFor(200);
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(tips, IDC_TIPS_SHOW_AT_START))) << "shows as not read";
        SaveTestScreen(tips, "tips-not-read");
    }
    ::ShowWindow(tips, SW_HIDE);
    ::SendMessageA(Main(), WM_COMMAND, ID_TRAY_SHOW_TIPS, 0);
    PumpFor(200);
    HWND box = ::GetDlgItem(tips, IDC_TIPS_SHOW_AT_START);
    EXPECT_TRUE(::IsWindowEnabled(box));
    EXPECT_FALSE(MarkShown(box)) << "EnableShowTips 0 is stored";
    const CString third = TheConsole().Texts().GetText("Tips_2", "DLG_TIPS");
    char shown[512] = "";
    ::GetWindowTextA(::GetDlgItem(tips, IDC_TIPS_TEXT), shown, sizeof shown);
    EXPECT_EQ(std::string(third), std::string(shown));
    SaveTestScreen(tips, "tips-read-when-shown");
    ClickControl(::GetDlgItem(tips, IDC_TIPS_CROSS));
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(tips); }));
    EXPECT_EQ(CString("3"), Setting("TipIndex", "Options"));
}

// The main window made while the file is held: its exit, with the file
// free, stores nothing over the place, the start count and the graph
// scales that it could not read.
TEST_F(RefusedReads, AnExitStoresNothingOverWhatWasNotRead)
{
    {
        CLockedDatabase held(m_folder.File("Config.dat"));
        ASSERT_TRUE(held.Locked());
        ASSERT_TRUE(ShowMainWindow());
        SaveTestScreen(Main(), "made-while-held");
    }
    HWND main = Main();
    ::SendMessageA(main, WM_CONSOLE_EXIT, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(main); }));
    EXPECT_EQ(CString("30,40,670,500"), Setting("MainFramPos", "UI_Config"));
    EXPECT_EQ(CString("57"), Setting("StartCount", "Options"));
    EXPECT_EQ(CString("81920"), Setting("InMaxUint", "Options"));
    EXPECT_EQ(CString("1310720"), Setting("OutMaxUint", "Options"));
}

} // namespace
