// The tips window over a fresh program folder whose Language.ini holds three
// tips: which tip opens, what is stored and when, and how it closes, driven
// by real clicks and keys.
#include "TipsDialog.h"

#include "ConsoleMessages.h"
#include "OptionsResources.h"

#include "DialogDriver.h"
#include "Dib.h"
#include "GuiPump.h"
#include "HostDialog.h"
#include "LockedDatabase.h"
#include "ProgramFolderFixture.h"
#include "RealInput.h"
#include "TestScreens.h"

#include <DataBase.h>
#include <MessageMap.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The main window's part: it keeps the pointer of the open tips window and
// forgets it on WM_TIPS_CLOSED.
class CTipsOwner : public CWnd
{
public:
    // Set by Open() and cleared only by OnTipsClosed, so a test can check whether the owner still
    // believes the window is open; TearDown destroys whatever window is still held here.
    CTipsDialog *m_tips = nullptr;
    // Counts WM_TIPS_CLOSED messages that reach the host window; each closing test expects exactly
    // one per closing, so a second message would show up as a count of 2.
    int m_closedCount = 0;

protected:
    // Only counts and forgets the pointer and never destroys the window; the closing tests check
    // with IsWindow that the window has gone away by itself.
    afx_msg LRESULT OnTipsClosed(WPARAM, LPARAM)
    {
        ++m_closedCount;
        m_tips = nullptr;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTipsOwner, CWnd)
    ON_MESSAGE(WM_TIPS_CLOSED, OnTipsClosed)
END_MESSAGE_MAP()

std::string Text(HWND window)
{
    // A text longer than the buffer is cut at 1023 characters, and a window with no text gives an
    // empty string.
    char text[1024] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

class TipsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings live in Config.dat of the fresh folder, and three tips are written before any
        // test opens the window.
        m_settings.Open(m_folder.File("Config.dat"));
        SetTipCount("3");
        m_host.Show();
        // Subclassing the shown host makes m_owner's message map receive the WM_TIPS_CLOSED that
        // the dialog sends to its owner; the host needs a handle first, hence after Show.
        ASSERT_TRUE(m_owner.SubclassWindow(m_host.Handle()));
    }

    void TearDown() override
    {
        // A window left open, as after Enter only hides it or after a failed test, is destroyed
        // while the owner still has the host subclassed.
        if (m_owner.m_tips)
            m_owner.m_tips->DestroyWindow();
        m_owner.UnsubclassWindow();
    }

    void SetTipCount(const char *count)
    {
        const CString file = m_folder.LanguageFile();
        WritePrivateProfileStringA("DLG_TIPS", "Tips_Count", count, file);
        // The three texts Tips_0 to Tips_2 are always written whatever the count says, so a count
        // of "0" leaves texts in the file that must not be shown.
        for (int i = 0; i < 3; ++i) {
            const std::string key = "Tips_" + std::to_string(i);
            WritePrivateProfileStringA("DLG_TIPS", key.c_str(), ("Tip number " + std::to_string(i)).c_str(), file);
        }
    }

    // The index is stored as a raw string, so cases can store values like "abc" or "-1" that no
    // numeric setter would write.
    void StoreTipIndex(const char *value) { ASSERT_TRUE(m_settings.SetString("TipIndex", value, "Options")); }
    // Read back as text, so the expected values are strings such as "1".
    std::string Stored(const char *key) { return static_cast<LPCTSTR>(m_settings.GetString(key, "Options")); }

    // Opens the window as the main window does and waits for its layout.
    CTipsDialog *Open()
    {
        CTipsDialog *tips = new CTipsDialog(&m_owner, m_settings, m_folder.LanguageFile(), m_folder.SkinFile(""));
        EXPECT_TRUE(tips->CreateAndShow());
        // Kept as the main window keeps it, so clearing it in OnTipsClosed can be observed.
        m_owner.m_tips = tips;
        m_window = tips->GetSafeHwnd();
        // 200 ms of message pumping lets the window finish its layout before controls are read or
        // captured.
        PumpFor(200);
        return tips;
    }

    // A second click on the same control, late enough not to make a
    // double click of the two.
    static void ClickAgain(HWND control)
    {
        // Waiting 100 ms past the system double-click time keeps the two clicks separate.
        PumpFor(GetDoubleClickTime() + 100);
        ClickControl(control);
    }

    HWND Control(int id) const { return GetDlgItem(m_window, id); }
    std::string IniText(const char *section, const char *key) const
    {
        char text[512] = "";
        GetPrivateProfileStringA(section, key, "", text, sizeof text, m_folder.LanguageFile());
        return text;
    }
    std::string ShownTip() const { return Text(Control(IDC_TIPS_TEXT)); }

    CProgramFolderFixture m_folder;
    CDataBase m_settings;
    CHostDialog m_host;
    CTipsOwner m_owner;
    HWND m_window = nullptr;
};

// stored is the TipIndex written before opening, shown is the tip number expected on screen, and
// storedAtClose is the TipIndex expected after Close.
struct IndexCase {
    const char *name;
    const char *stored;
    int shown;
    const char *storedAtClose;
};

class TipsIndexTable : public TipsDialogTest, public ::testing::WithParamInterface<IndexCase>
{
};

TEST_P(TipsIndexTable, OpensOnTheStoredTipAndStoresTheNextAtClose)
{
    const IndexCase &c = GetParam();
    StoreTipIndex(c.stored);
    Open();
    EXPECT_EQ(ShownTip(), "Tip number " + std::to_string(c.shown));
    ClickControl(Control(IDCANCEL));
    EXPECT_EQ(Stored("TipIndex"), c.storedAtClose);
    EXPECT_EQ(m_owner.m_closedCount, 1);
}

// With three tips, "2" shows tip 2 and stores "3" unwrapped at close, while "3", "abc" and "-1"
// all fall back to tip 0 and store "1".
INSTANTIATE_TEST_SUITE_P(Cases, TipsIndexTable,
                         ::testing::Values(IndexCase{"First", "0", 0, "1"}, IndexCase{"Last", "2", 2, "3"},
                                           IndexCase{"PastTheEnd", "3", 0, "1"},
                                           IndexCase{"NotANumber", "abc", 0, "1"},
                                           IndexCase{"Negative", "-1", 0, "1"}),
                         [](const ::testing::TestParamInfo<IndexCase> &info) { return std::string(info.param.name); });

TEST_F(TipsDialogTest, ShowsItsTextsAndNextWrapsToTheFirstTip)
{
    StoreTipIndex("2");
    Open();
    EXPECT_EQ(Text(Control(IDC_TIPS_TITLE)), "Tips");
    EXPECT_EQ(Text(Control(IDC_TIPS_HEADING)), "Did you know...");
    EXPECT_EQ(Text(Control(IDC_TIPS_SHOW_AT_START)), "Show tips at startup");
    SaveTestScreen(m_window, "opened");
    // The stored index 2 is the last tip, so Next wraps to tip 0 and a second Next shows tip 1;
    // closing by the cross then stores "2", the tip after the one shown.
    ClickControl(Control(IDC_TIPS_NEXT));
    EXPECT_EQ(ShownTip(), "Tip number 0");
    ClickAgain(Control(IDC_TIPS_NEXT));
    EXPECT_EQ(ShownTip(), "Tip number 1");
    SaveTestScreen(m_window, "after-next");
    ClickControl(Control(IDC_TIPS_CROSS));
    EXPECT_EQ(Stored("TipIndex"), "2");
}

TEST_F(TipsDialogTest, TheBoxStoresItsMarkAtOnce)
{
    // Tips start enabled, so the first click clears the box and the second sets it again.
    ASSERT_TRUE(m_settings.SetEnableShowTips(1));
    CTipsDialog *tips = Open();
    ClickControl(Control(IDC_TIPS_SHOW_AT_START));
    EXPECT_EQ(Stored("EnableShowTips"), "0");
    // The box's click must leave the window open and the owner's pointer unchanged.
    EXPECT_EQ(m_owner.m_tips, tips) << "the window closed";
    SaveTestScreen(m_window, "box-cleared");
    ClickAgain(Control(IDC_TIPS_SHOW_AT_START));
    EXPECT_EQ(Stored("EnableShowTips"), "1");
    ClickControl(Control(IDCANCEL));
}

// Whether the box's 12-by-12 square shows the check mark on screen.
bool MarkShown(HWND box)
{
    // Counts non-white pixels in the 8-by-8 area x 3..10, y 5..12 of the captured box; more than 6
    // such pixels count as the mark shown.
    const CDib shot = CaptureWindow(box);
    int inked = 0;
    for (int y = 5; y < 13; ++y)
        for (int x = 3; x < 11; ++x)
            inked += shot.Pixel(x, y) != RGB(255, 255, 255);
    return inked > 6;
}

// Config.dat held locked by another connection: the click is told, and the
// box shows the stored mark again, already while the box is up; free
// again, the same click is stored.
TEST_F(TipsDialogTest, ABoxTheLockedStoreRefusesShowsTheStoredMarkAndSaysSo)
{
    ASSERT_TRUE(m_settings.SetEnableShowTips(1));
    Open();
    const HWND box = Control(IDC_TIPS_SHOW_AT_START);
    ASSERT_TRUE(MarkShown(box));
    CDialogDriver driver;
    bool shownInBox = false;
    // Runs while the message box is up, so the mark is checked at that moment, not only after the
    // box is answered.
    driver.LookAtBoxes([&](HWND) {
        shownInBox = MarkShown(box);
        SaveTestScreen(NULL, "store-refused-box");
    });
    driver.AnswerNextBox(IDOK);
    {
        // The lock lives only inside this block: the click and the wait of up to 15000 ms for the
        // box to be answered happen while Config.dat is held, and the lock is released before the
        // later click.
        CLockedDatabase lock(m_folder.File("Config.dat"));
        ASSERT_TRUE(lock.Locked());
        ClickControl(box);
        PumpUntil([&] { return driver.Pending() == 0; }, 15000);
    }
    ASSERT_EQ(driver.Boxes().size(), 1u);
    const BoxRecord &told = driver.Boxes()[0];
    // The box text and caption come from the language file, under ERR_OptionNotSaved and APP_NAME.
    EXPECT_EQ(told.text, IniText("DLG_TIPS", "ERR_OptionNotSaved"));
    EXPECT_EQ(told.caption, IniText("APP", "APP_NAME"));
    EXPECT_EQ(told.icon, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_TRUE(shownInBox);
    EXPECT_TRUE(MarkShown(box));
    EXPECT_EQ(Stored("EnableShowTips"), "1");
    SaveTestScreen(m_window, "store-refused");

    // With the lock gone the same click is stored, and no second box appears.
    ClickAgain(box);
    EXPECT_FALSE(MarkShown(box));
    EXPECT_EQ(Stored("EnableShowTips"), "0");
    EXPECT_EQ(driver.Boxes().size(), 1u);
    ClickControl(Control(IDCANCEL));
}

// Close, the cross and Esc: the index stored, the owner told once, the
// window gone, and the next opening is a new window.
class TipsClosing : public TipsDialogTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(TipsClosing, StoresTellsTheOwnerAndGoes)
{
    StoreTipIndex("1");
    Open();
    const HWND first = m_window;
    // IDCANCEL and IDC_TIPS_CROSS are clicked; 0 stands for Escape, pressed after bringing the
    // window to the front so the key reaches it.
    switch (GetParam()) {
    case IDCANCEL:
    case IDC_TIPS_CROSS:
        ClickControl(Control(GetParam()));
        break;
    default:
        BringToFront(m_window);
        PressKey(VK_ESCAPE);
        break;
    }
    PumpFor(100);
    // TipIndex "1" shows tip 1, so "2" is stored at close.
    EXPECT_EQ(Stored("TipIndex"), "2");
    EXPECT_EQ(m_owner.m_closedCount, 1);
    EXPECT_EQ(m_owner.m_tips, nullptr);
    EXPECT_FALSE(IsWindow(first));
    // Opening again creates a new window, which starts on the stored tip 2.
    Open();
    EXPECT_TRUE(IsWindow(m_window));
    EXPECT_EQ(ShownTip(), "Tip number 2");
    ClickControl(Control(IDCANCEL));
    EXPECT_EQ(m_owner.m_closedCount, 2);
}

INSTANTIATE_TEST_SUITE_P(Ways, TipsClosing, ::testing::Values(IDCANCEL, IDC_TIPS_CROSS, 0),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // Maps IDCANCEL to "Close", any other nonzero value to "Cross" and 0
                             // to "Escape".
                             return std::string(info.param == IDCANCEL ? "Close"
                                                : info.param ? "Cross" : "Escape");
                         });

// Enter only hides the window: it still exists, the owner keeps its pointer, no close is reported
// and nothing is stored; TearDown destroys it.
TEST_F(TipsDialogTest, EnterOnlyHidesTheWindow)
{
    StoreTipIndex("0");
    CTipsDialog *tips = Open();
    BringToFront(m_window);
    PressKey(VK_RETURN);
    PumpFor(100);
    EXPECT_TRUE(IsWindow(m_window));
    EXPECT_FALSE(IsWindowVisible(m_window));
    EXPECT_EQ(m_owner.m_tips, tips);
    EXPECT_EQ(m_owner.m_closedCount, 0);
    EXPECT_EQ(Stored("TipIndex"), "0");
}

TEST_F(TipsDialogTest, WithoutTipsShowsAnEmptyTipAndStoresZero)
{
    // The count is 0 although three texts remain in the file; Next keeps the tip empty and "0" is
    // stored at close.
    SetTipCount("0");
    StoreTipIndex("2");
    Open();
    EXPECT_EQ(ShownTip(), "");
    ClickControl(Control(IDC_TIPS_NEXT));
    EXPECT_EQ(ShownTip(), "");
    SaveTestScreen(m_window, "empty");
    ClickControl(Control(IDCANCEL));
    EXPECT_EQ(Stored("TipIndex"), "0");
}

TEST_F(TipsDialogTest, AHugeCountReadsAThousandTips)
{
    // The count is INT_MAX and the missing Tips_ texts are expected: index 999 shows an empty tip
    // and NextIndex is 1000, so Next wraps to tip 0 and "1" is stored.
    SetTipCount("2147483647");
    m_folder.ExpectMiss(KIT_MISSING_TEXT, "DLG_TIPS/Tips_");
    StoreTipIndex("999");
    CTipsDialog *tips = Open();
    EXPECT_EQ(ShownTip(), "");
    EXPECT_EQ(tips->NextIndex(), 1000u);
    ClickControl(Control(IDC_TIPS_NEXT));
    EXPECT_EQ(ShownTip(), "Tip number 0");
    ClickControl(Control(IDCANCEL));
    EXPECT_EQ(Stored("TipIndex"), "1");
}

} // namespace
