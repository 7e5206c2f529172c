// The options page in the main window over a fresh program folder, driven
// by real clicks and key strokes: its marks from Config.dat, the switches
// stored or refused, the start with Windows in the machine's Run key, the
// console password set, the console logged off and on again with what the
// main window shows, the updater started from the program folder, and the
// updater's request to quit while one of the page's dialogs is open.
//
// Passwords never reach the test's output: comparisons that hold one report
// only that they differ.
#include "ConsoleUnderTest.h"

#include <ConsoleInstance.h>
#include <ConsoleMessages.h>
#include <ConsoleSettings.h>
#include <Installer.h>
#include <LoggedOn.h>
#include <OptionsResources.h>
#include <ProgramFolder.h>
#include <SystemPageIds.h>

#include <DialogDriver.h>
#include <LockedDatabase.h>
#include "PasswordLeaks.h"
#include <GuiPump.h>
#include <RealInput.h>
#include <TestScreens.h>

#include <tlhelp32.h>

#include <string>
#include <thread>

namespace {

// Reads at most 511 characters of the window's text into a zeroed buffer, so a longer text comes
// back cut short and a failed read comes back as an empty string.
std::string TextOf(HWND window)
{
    char text[512] = "";
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

bool FileExists(const CString &path)
{
    // Any attributes at all count, so a folder of that name is reported as existing too.
    return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// The console's Run value as stored, or "<absent>".
std::string RunValue()
{
    // Sized past MAX_PATH so that a full program path still fits once the auto-start switch has
    // stored it between two quotes.
    char value[MAX_PATH + 8] = "";
    // A false return from the read is reported as "<absent>", so a value that is missing and one
    // that could not be read look the same to the tests.
    if (!CInstaller::ReadRegValue(kRunValue, value, sizeof value, HKEY_LOCAL_MACHINE, kRunKey, REG_SZ))
        return "<absent>";
    return value;
}

std::string OwnPath()
{
    // The test program's own file, which is also the console's, since the console runs in this
    // process; the Run value is compared with it in quotes.
    char path[MAX_PATH] = "";
    ::GetModuleFileNameA(NULL, path, MAX_PATH);
    return path;
}

// How many processes run a program file of that name.
int ProcessesNamed(const char *exe)
{
    int count = 0;
    // A snapshot of every process on the machine; each entry is matched on its file name only, not
    // its folder.
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    // lstrcmpiA ignores case, so "update.exe" and "Update.exe" are both counted; the boolean
    // result adds 0 or 1.
    for (BOOL more = ::Process32First(snapshot, &entry); more; more = ::Process32Next(snapshot, &entry))
        count += lstrcmpiA(entry.szExeFile, exe) == 0;
    ::CloseHandle(snapshot);
    return count;
}

// The Run key, while it lives, lets every account read it and none write
// it; the access list it had comes back at the end.
class CReadOnlyRunKey
{
public:
    CReadOnlyRunKey()
    {
        // The key is opened with just the rights to read and replace its access list; any failure
        // from here on returns early and leaves m_locked false.
        if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, NULL, 0, READ_CONTROL | WRITE_DAC, NULL, &m_key,
                              NULL) != ERROR_SUCCESS)
            return;
        DWORD size = sizeof m_saved;
        // The current access list is kept as a self-relative descriptor in m_saved; one that needs
        // more than 4096 bytes fails the call, and nothing is changed.
        if (::RegGetKeySecurity(m_key, DACL_SECURITY_INFORMATION, m_saved, &size) != ERROR_SUCCESS)
            return;
        // The new list has a single entry, letting Everyone read, so no account is granted a
        // write, this process included.
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        PSID everyone = NULL;
        ::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
        ::InitializeAcl(reinterpret_cast<PACL>(m_acl), sizeof m_acl, ACL_REVISION);
        ::AddAccessAllowedAce(reinterpret_cast<PACL>(m_acl), ACL_REVISION, KEY_READ, everyone);
        ::FreeSid(everyone);
        SECURITY_DESCRIPTOR descriptor;
        ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
        ::SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(m_acl), FALSE);
        // m_locked is set only if the new list took. The destructor can still put the old one back
        // because m_key was opened with WRITE_DAC before the change.
        m_locked = ::RegSetKeySecurity(m_key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
    }
    ~CReadOnlyRunKey()
    {
        // Restores the saved list through the handle opened before the lock; an unlocked key is
        // left untouched.
        if (m_locked)
            ::RegSetKeySecurity(m_key, DACL_SECURITY_INFORMATION, m_saved);
        if (m_key)
            ::RegCloseKey(m_key);
    }
    // Whether the key now refuses a write.
    bool Locked() const
    {
        HKEY key;
        // A write open that succeeds means the key is not locked. One that fails counts only if
        // the constructor's change took, so a key that was never locked never reads as locked.
        if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
            return m_locked;
        ::RegCloseKey(key);
        return false;
    }

private:
    HKEY m_key = NULL;
    // Both buffers are aligned because the security calls read them as a descriptor and an ACL;
    // 256 bytes hold the one-entry list.
    alignas(8) BYTE m_saved[4096] = {};
    alignas(8) BYTE m_acl[256] = {};
    bool m_locked = false;
};

// Base fixture for every options-page test: each one runs over a fresh program folder with a
// dialog driver that answers and records message boxes.
class OptionsPage : public ConsoleWindowTest
{
protected:
    void SetUp() override
    {
        ConsoleWindowTest::SetUp();
        // The Run value is removed before each test, so every test starts with RunValue() giving
        // "<absent>".
        CInstaller().SetAutoStart(FALSE);
        // Each message box the driver meets is captured as "box" followed by the number of boxes
        // recorded so far.
        m_driver.LookAtBoxes([this](HWND box) {
            SaveTestScreen(box, ("box" + std::to_string(m_driver.Boxes().size())).c_str());
        });
    }

    void TearDown() override
    {
        // Clears the Run value again before the base tear-down, and puts LoggedOn back to 1, since
        // tests set this shared flag to 0 and the next test must not inherit it.
        CInstaller().SetAutoStart(FALSE);
        ConsoleWindowTest::TearDown();
        LoggedOn = 1;
    }

    // The main window shown with the options page, the pointer away from it.
    bool ShowPage()
    {
        if (!ShowMainWindow())
            return false;
        // The pointer is moved to (5, 5) afterwards, so no button is left in its hover picture
        // when the page is captured.
        ClickControl(Control(IDC_SIDE_OPTIONS));
        MovePointerTo(POINT{5, 5});
        PumpFor(200);
        return ::IsWindowVisible(Page()) != FALSE;
    }
    HWND Page() const { return TheConsole().MainFrame().SystemPage().GetSafeHwnd(); }
    HWND Item(int id) const { return ::GetDlgItem(Page(), id); }

    static std::string PageText(const char *key)
    {
        // The texts come from the FRAME_SYSTEM section of the console's texts, the section the
        // page's own labels are compared with.
        return std::string(TheConsole().Texts().GetText(key, "FRAME_SYSTEM"));
    }
    static std::string BoxText(const char *section, const char *key)
    {
        return std::string(TheConsole().Texts().GetText(key, section));
    }

    // The control's rectangle in the page's client area.
    CRect PlaceOf(int id) const
    {
        // MapWindowPoints with a count of two converts both corners of the screen rectangle into
        // the page's client coordinates.
        CRect rect;
        ::GetWindowRect(Item(id), &rect);
        ::MapWindowPoints(NULL, Page(), reinterpret_cast<POINT *>(&rect), 2);
        return rect;
    }

    // Whether the box shows its mark: the strokes inside the white box.
    bool MarkShown(int id)
    {
        // Counts the pixels that are not white in the 8 by 8 square x 3..10, y 5..12 of the box's
        // capture. More than 6 of the 64 means a mark: an empty white square counts 0 and is
        // false.
        const CDib shot = CaptureWindow(Item(id));
        int inked = 0;
        for (int y = 5; y < 13; ++y)
            for (int x = 3; x < 11; ++x)
                inked += shot.Pixel(x, y) != RGB(255, 255, 255);
        return inked > 6;
    }

    // Whether the button shows that cell of its strip.
    bool ShowsCell(int id, const char *picture, int columns, int rows, int column, int row)
    {
        // A missing or unreadable strip reads as not shown.
        const CDib strip = ReadPictureFile(m_folder.SkinFile(picture));
        if (strip.IsEmpty())
            return false;
        // Cells are equal parts of the strip. For the log-on strip, 4 by 2, a strip 4w wide and 2h
        // high gives cell (3, 1) as the rectangle {3w, h, 4w, 2h}.
        const int w = strip.Width() / columns, h = strip.Height() / rows;
        const CDib cell = strip.Part(RECT{column * w, row * h, (column + 1) * w, (row + 1) * h});
        // Only an exact match counts: a single differing pixel means the button shows another cell
        // or state.
        return CaptureWindow(Item(id)).CountDifferences(cell) == 0;
    }
    bool ShowsLogOnCell(int column, int row)
    {
        // In the log-on strip the column follows the button's state (0 usable, 3 switched off) and
        // the row follows the log-on state (1 logged on, 0 logged off), as the cases below expect.
        return ShowsCell(IDC_SYS_LOG_ON_OFF, "But_Log_on_off.bmp", 4, 2, column, row);
    }

    // The pointer comes onto the control from outside, as a person's does.
    void HoverOver(int id)
    {
        // Leaving first and then entering gives the control a fresh entry of the pointer, so it
        // shows its hover picture even when the pointer was already over it.
        MovePointerTo(POINT{5, 5});
        PumpFor(50);
        MovePointerTo(CentreOf(Item(id)));
        PumpFor(100);
    }

    void Click(int id)
    {
        ClickControl(Item(id));
        // The pause lets the click's handling and the redraw finish before the test looks at the
        // page.
        PumpFor(150);
    }

    static void TypeInto(HWND dialog, int id, const char *text)
    {
        // An empty text means the entry is left untouched and empty, which the password tests use
        // to submit empty entries.
        if (!*text)
            return;
        ClickControl(::GetDlgItem(dialog, id));
        ASSERT_TRUE(TypeText(text)) << "an entry's text has no key strokes";
    }

    // Writes the four switches to the Options section in the same order as kBoxes; the values are
    // kept as given, so any text can be stored.
    void StoreOptions(const char *autoStart, const char *windowAlert, const char *soundAlert,
                      const char *autoUpdate)
    {
        CDataBase &settings = ConsoleSettings();
        ASSERT_TRUE(settings.SetString("EnableAutoStart", autoStart, "Options"));
        ASSERT_TRUE(settings.SetString("EnableWndAlert", windowAlert, "Options"));
        ASSERT_TRUE(settings.SetString("EnableSoundAlert", soundAlert, "Options"));
        ASSERT_TRUE(settings.SetString("EnableAutoUpdate", autoUpdate, "Options"));
    }
    std::string Options()
    {
        // The four stored values as one line, such as "EnableAutoStart=0 EnableWndAlert=0
        // EnableSoundAlert=0 EnableAutoUpdate=0 ", so that a before and after can be compared in a
        // single check.
        std::string all;
        for (const char *key : {"EnableAutoStart", "EnableWndAlert", "EnableSoundAlert", "EnableAutoUpdate"})
            all += std::string(key) + "=" + std::string(Setting(key, "Options")) + " ";
        return all;
    }

    // The :: picks the free function of the same name rather than this member, passing it the
    // driver's records and the program folder to search.
    void ExpectPasswordNowhere(const std::string &password)
    {
        ::ExpectPasswordNowhere(m_driver, m_folder, password);
    }

    CDialogDriver m_driver;
};

// ------------------------------------------------------------------ set-up

struct MarksCase {
    const char *name;
    // The stored texts, and the marks expected from them, are in kBoxes order.
    const char *stored[4]; // EnableAutoStart, EnableWndAlert, EnableSoundAlert, EnableAutoUpdate
    bool shown[4];
};

class OptionsPageMarks : public OptionsPage, public ::testing::WithParamInterface<MarksCase>
{
};

const int kBoxes[4] = {IDC_SYS_AUTO_START, IDC_SYS_WINDOW_ALARM, IDC_SYS_SOUND_ALARM, IDC_SYS_AUTO_UPDATE};

TEST_P(OptionsPageMarks, ComeFromConfigDat)
{
    const MarksCase &c = GetParam();
    // The values are written before the page is shown, so the marks seen are the ones the page
    // read from Config.dat.
    StoreOptions(c.stored[0], c.stored[1], c.stored[2], c.stored[3]);
    ASSERT_TRUE(ShowPage());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(MarkShown(kBoxes[i]), c.shown[i]) << "box " << kBoxes[i] << ", stored " << c.stored[i];
    SaveTestScreen(Main(), "page");
}

// The third case shows that "7" and "-1" give a mark while "abc" and the empty text do not.
INSTANTIATE_TEST_SUITE_P(
    Stored, OptionsPageMarks,
    ::testing::Values(MarksCase{"AutoStartAndSound", {"1", "0", "1", "0"}, {true, false, true, false}},
                      MarksCase{"WindowAndUpdate", {"0", "1", "0", "1"}, {false, true, false, true}},
                      MarksCase{"AnyNumberButZero", {"7", "abc", "", "-1"}, {true, false, false, true}}),
    [](const ::testing::TestParamInfo<MarksCase> &info) { return std::string(info.param.name); });

TEST_F(OptionsPage, ShowsItsTextsAtTheirPlaces)
{
    ASSERT_TRUE(ShowPage());
    CRect client;
    ::GetClientRect(Page(), &client);
    // The group frames span the page with 10 pixels on each side: with a client width of 400, from
    // x 10 to 390.
    const int W = client.Width();
    const CDib setPassword = ReadPictureFile(m_folder.SkinFile("But_SetPw.bmp"));
    const CDib logOn = ReadPictureFile(m_folder.SkinFile("But_Log_on_off.bmp"));
    const CDib checkUpdate = ReadPictureFile(m_folder.SkinFile("But_CheckUpdate.bmp"));
    // Each button strip holds four pictures side by side, so a button is a quarter of its strip
    // wide.
    const int wSet = setPassword.Width() / 4;
    const struct {
        int id;
        const char *key;
        CRect place;
    } controls[] = {
        {IDC_SYS_PASSWORD_GROUP, "GP_Pw", CRect(10, 35, W - 10, 90)},
        {IDC_SYS_SET_PASSWORD, nullptr, CRect(40, 58, 40 + wSet, 58 + setPassword.Height())},
        {IDC_SYS_LOG_ON_OFF, nullptr,
         CRect(50 + wSet, 58, 50 + wSet + logOn.Width() / 4, 58 + logOn.Height() / 2)},
        {IDC_SYS_UPDATE_GROUP, "GP_Update", CRect(10, 100, W - 10, 155)},
        {IDC_SYS_AUTO_UPDATE, "LB_AutoUpdate", CRect(40, 125, 240, 145)},
        {IDC_SYS_CHECK_UPDATE, nullptr,
         CRect(250, 122, 250 + checkUpdate.Width() / 4, 122 + checkUpdate.Height())},
        {IDC_SYS_ALARM_GROUP, "GP_Alarm", CRect(10, 165, W - 10, 230)},
        {IDC_SYS_SOUND_ALARM, "LB_SoudAlarm", CRect(40, 185, 390, 205)},
        {IDC_SYS_WINDOW_ALARM, "LB_WndAlarm", CRect(40, 207, 390, 227)},
        {IDC_SYS_GENERAL_GROUP, "GP_General", CRect(10, 240, W - 10, 295)},
        {IDC_SYS_AUTO_START, "LB_AutoStart", CRect(40, 265, 390, 285)},
    };
    for (const auto &control : controls) {
        EXPECT_EQ(PlaceOf(control.id), control.place) << "control " << control.id;
        // Picture buttons carry no key and only their place is checked; for the others, the
        // non-empty check keeps a missing text from passing as two empty strings that match.
        if (control.key) {
            EXPECT_NE(PageText(control.key), "") << control.key;
            EXPECT_EQ(TextOf(Item(control.id)), PageText(control.key)) << control.key;
        }
    }
    // Cell (0, 0), the first picture, is what each of these one-row buttons shows with the pointer
    // away.
    EXPECT_TRUE(ShowsCell(IDC_SYS_SET_PASSWORD, "But_SetPw.bmp", 4, 1, 0, 0));
    EXPECT_TRUE(ShowsCell(IDC_SYS_CHECK_UPDATE, "But_CheckUpdate.bmp", 4, 1, 0, 0));
}

struct LogOnButtonCase {
    const char *name;
    const char *stored;
    // The value LoggedOn is set to before the page is shown; enabled and row are what the button
    // must show for it.
    int loggedOn;
    bool enabled;
    int row;
};

class OptionsPageLogOnButton : public OptionsPage, public ::testing::WithParamInterface<LogOnButtonCase>
{
};

// Without a password the button is switched off: its checked column.
TEST_P(OptionsPageLogOnButton, FollowsThePasswordAndTheState)
{
    const LogOnButtonCase &c = GetParam();
    ASSERT_TRUE(ConsoleSettings().SetPassword(c.stored));
    LoggedOn = c.loggedOn;
    ASSERT_TRUE(ShowPage());
    // NoPassword, for example, expects a switched-off button showing cell (3, 1) of the strip.
    EXPECT_EQ(::IsWindowEnabled(Item(IDC_SYS_LOG_ON_OFF)) != FALSE, c.enabled);
    EXPECT_TRUE(ShowsLogOnCell(c.enabled ? 0 : 3, c.row));
    SaveTestScreen(Main(), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    States, OptionsPageLogOnButton,
    ::testing::Values(LogOnButtonCase{"NoPassword", "", 1, false, 1},
                      LogOnButtonCase{"LoggedOn", "Kite7", 1, true, 1},
                      LogOnButtonCase{"LoggedOff", "Kite7", 0, true, 0}),
    [](const ::testing::TestParamInfo<LogOnButtonCase> &info) { return std::string(info.param.name); });

// ------------------------------------------------------------- the switches

struct SwitchCase {
    const char *name;
    int id;
    const char *key;
};

const SwitchCase kSwitches[] = {{"AutoStart", IDC_SYS_AUTO_START, "EnableAutoStart"},
                                {"AutoUpdate", IDC_SYS_AUTO_UPDATE, "EnableAutoUpdate"},
                                {"SoundAlert", IDC_SYS_SOUND_ALARM, "EnableSoundAlert"},
                                {"WindowAlert", IDC_SYS_WINDOW_ALARM, "EnableWndAlert"}};

class OptionsPageSwitch : public OptionsPage, public ::testing::WithParamInterface<SwitchCase>
{
};

TEST_P(OptionsPageSwitch, RefusedWhileLoggedOffShowsTheStoredMarkAgain)
{
    const SwitchCase &c = GetParam();
    // All switches start off, so the click refused here would otherwise have turned one on.
    StoreOptions("0", "0", "0", "0");
    ASSERT_TRUE(ConsoleSettings().SetPassword("Kite7"));
    LoggedOn = 0;
    ASSERT_TRUE(ShowPage());
    const std::string before = Options();
    // The box is modal and would block the click, so its answer is queued before the click that
    // raises it.
    m_driver.AnswerNextBox(IDOK);
    Click(c.id);
    ASSERT_EQ(m_driver.Boxes().size(), 1u);
    const BoxRecord &box = m_driver.Boxes()[0];
    EXPECT_EQ(box.text, BoxText("APP", "LOG_DONT"));
    EXPECT_EQ(box.caption, std::string(TheConsole().Texts().GetAppName()));
    EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONEXCLAMATION));
    // The box's mark must still match the stored "0" after the refusal.
    EXPECT_FALSE(MarkShown(c.id)) << "the box shows what is stored";
    EXPECT_EQ(Options(), before);
    EXPECT_EQ(RunValue(), "<absent>");
    EXPECT_EQ(LoggedOn, 0);
    SaveTestScreen(Main(), "refused");
}

// Config.dat held locked by another connection: the click is told, the
// mark goes back to the stored one, and the Run value follows the stored
// option.
TEST_P(OptionsPageSwitch, RefusedByALockedStoreShowsTheStoredMarkAgain)
{
    const SwitchCase &c = GetParam();
    StoreOptions("0", "0", "0", "0");
    ASSERT_TRUE(ShowPage());
    const std::string before = Options();
    // Starts true, so the check below also fails if no box is ever shown.
    bool shownInBox = true;
    // Replaces the fixture's box watcher: while the box is up, it notes whether the mark had
    // already gone back before the user was told.
    m_driver.LookAtBoxes([&](HWND) {
        shownInBox = MarkShown(c.id);
        SaveTestScreen(NULL, "store-refused-box");
    });
    m_driver.AnswerNextBox(IDOK);
    {
        CLockedDatabase lock(m_folder.File("Config.dat"));
        ASSERT_TRUE(lock.Locked());
        Click(c.id);
        // The box appears only once the write has been refused, so the test waits up to 15 s for
        // the queued answer to be used while the file is still held.
        PumpUntil([&] { return m_driver.Pending() == 0; }, 15000);
    }
    ASSERT_EQ(m_driver.Boxes().size(), 1u);
    const BoxRecord &box = m_driver.Boxes()[0];
    EXPECT_EQ(box.text, BoxText("FRAME_SYSTEM", "ERR_OptionNotSaved"));
    EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_FALSE(shownInBox);
    EXPECT_FALSE(MarkShown(c.id));
    EXPECT_EQ(Options(), before);
    EXPECT_EQ(RunValue(), "<absent>");

    // Free again, the same click is stored.
    PumpFor(::GetDoubleClickTime());
    Click(c.id);
    EXPECT_TRUE(MarkShown(c.id));
    EXPECT_EQ(Setting(c.key, "Options"), CString("1"));
    // Still only the box from the locked attempt: the stored click raised none.
    EXPECT_EQ(m_driver.Boxes().size(), 1u);
}

TEST_P(OptionsPageSwitch, StoredWhileLoggedOn)
{
    const SwitchCase &c = GetParam();
    StoreOptions("0", "0", "0", "0");
    ASSERT_TRUE(ShowPage());
    const bool autoStart = c.id == IDC_SYS_AUTO_START;

    Click(c.id);
    EXPECT_TRUE(MarkShown(c.id));
    EXPECT_EQ(Setting(c.key, "Options"), CString("1"));
    // Only the auto-start switch touches the Run key, which then holds the program's path in
    // quotes.
    EXPECT_EQ(RunValue(), autoStart ? "\"" + OwnPath() + "\"" : "<absent>");
    SaveTestScreen(Main(), "on");

    // A second click within the double-click time would be a double click.
    PumpFor(::GetDoubleClickTime());
    Click(c.id);
    EXPECT_FALSE(MarkShown(c.id));
    EXPECT_EQ(Setting(c.key, "Options"), CString("0"));
    EXPECT_EQ(RunValue(), "<absent>");
    EXPECT_TRUE(m_driver.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Boxes, OptionsPageSwitch, ::testing::ValuesIn(kSwitches),
                         [](const ::testing::TestParamInfo<SwitchCase> &info) {
                             return std::string(info.param.name);
                         });

struct LockedRunKeyCase {
    const char *name;
    const char *stored; // EnableAutoStart
    // Write: option off and no value, so the click must create one. Delete: option on with the
    // value, so the click must remove it.
    bool value;         // whether the Run value is there
};

class OptionsPageLockedRunKey : public OptionsPage, public ::testing::WithParamInterface<LockedRunKeyCase>
{
};

// The option mirrors the Run value: a Run key that refuses the write or the
// delete leaves the mark and the stored option as they were.
TEST_P(OptionsPageLockedRunKey, LeavesMarkAndStoreAsTheyWere)
{
    const LockedRunKeyCase &c = GetParam();
    StoreOptions(c.stored, "0", "0", "0");
    if (c.value) {
        ASSERT_EQ(CInstaller().SetAutoStart(TRUE), 1);
    }
    const std::string valueBefore = RunValue();
    ASSERT_TRUE(ShowPage());
    {
        // Scoped so the old access list is back before TearDown clears the Run value, which needs
        // to write to the key.
        CReadOnlyRunKey readOnly;
        ASSERT_TRUE(readOnly.Locked()) << "the Run key still takes writes";
        Click(IDC_SYS_AUTO_START);
        // The mark stays as it was: off in the Write case, on in the Delete case.
        EXPECT_EQ(MarkShown(IDC_SYS_AUTO_START), c.value);
        EXPECT_EQ(Setting("EnableAutoStart", "Options"), CString(c.stored));
        EXPECT_EQ(RunValue(), valueBefore);
        SaveTestScreen(Main(), "kept");
    }
    EXPECT_TRUE(m_driver.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Writes, OptionsPageLockedRunKey,
    ::testing::Values(LockedRunKeyCase{"Write", "0", false}, LockedRunKeyCase{"Delete", "1", true}),
    [](const ::testing::TestParamInfo<LockedRunKeyCase> &info) { return std::string(info.param.name); });

// A Run value already gone is a delete done: the option is stored.
TEST_F(OptionsPage, ClearingStartWithWindowsWithoutARunValueIsStored)
{
    StoreOptions("1", "0", "0", "0");
    // The option says on while no Run value exists, so the mark shown comes from Config.dat alone.
    ASSERT_EQ(RunValue(), "<absent>");
    ASSERT_TRUE(ShowPage());
    ASSERT_TRUE(MarkShown(IDC_SYS_AUTO_START));
    Click(IDC_SYS_AUTO_START);
    EXPECT_FALSE(MarkShown(IDC_SYS_AUTO_START));
    EXPECT_EQ(Setting("EnableAutoStart", "Options"), CString("0"));
}

// ------------------------------------------------------------ the password

TEST_F(OptionsPage, APasswordSetWhileLoggedOnStaysLoggedOnAndSwitchesTheButtonOn)
{
    const char *secret = "Heron9";
    ASSERT_TRUE(ShowPage());
    // A switched-off log-on button confirms that the fresh folder starts with no password.
    ASSERT_FALSE(::IsWindowEnabled(Item(IDC_SYS_LOG_ON_OFF)));
    // The dialog is modal, so its steps are given to the driver before the click that opens it.
    m_driver.RunInNextDialog([&](HWND dialog) {
        TypeInto(dialog, IDC_PW_NEW, secret);
        TypeInto(dialog, IDC_PW_CONFIRM, secret);
        SaveTestScreen(dialog, "password");
        ClickControl(::GetDlgItem(dialog, IDOK));
    });
    Click(IDC_SYS_SET_PASSWORD);
    PumpFor(100);
    EXPECT_EQ(m_driver.Pending(), 0u);
    EXPECT_TRUE(ConsoleSettings().GetPassword() == secret) << "the new password is not stored";
    EXPECT_EQ(LoggedOn, 1);
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_SYS_LOG_ON_OFF)));
    // Cell (0, 1): the usable column and the logged-on row.
    EXPECT_TRUE(ShowsLogOnCell(0, 1));
    ExpectPasswordNowhere(secret);
    SaveTestScreen(Main(), "set");
}

// Opened while logged off, the dialog still wants the old password; an
// empty new one, confirmed, switches the button off and logs the console
// on: a console without a password is never left logged off with no way
// to log on.
TEST_F(OptionsPage, AnEmptyPasswordSetWhileLoggedOffSwitchesTheButtonOffAndLogsOn)
{
    const char *secret = "Kite7";
    ASSERT_TRUE(ConsoleSettings().SetPassword(secret));
    LoggedOn = 0;
    ASSERT_TRUE(ShowPage());
    bool oldEntryUsable = false;
    m_driver.RunInNextDialog([&](HWND dialog) {
        oldEntryUsable = ::IsWindowEnabled(::GetDlgItem(dialog, IDC_PW_OLD)) != FALSE;
        // First OK with the old entry empty, answered by the ERR_OldEmpty box. Then the old
        // password is typed, the new one left empty, and the ERR_NewEmpty box is answered Yes.
        m_driver.AnswerNextBox(IDOK);
        ClickControl(::GetDlgItem(dialog, IDOK));
        TypeInto(dialog, IDC_PW_OLD, secret);
        m_driver.AnswerNextBox(IDYES);
        ClickControl(::GetDlgItem(dialog, IDOK));
    });
    Click(IDC_SYS_SET_PASSWORD);
    PumpFor(100);
    EXPECT_TRUE(oldEntryUsable);
    ASSERT_EQ(m_driver.Boxes().size(), 2u);
    EXPECT_EQ(m_driver.Boxes()[0].text, BoxText("DLG_PW", "ERR_OldEmpty"));
    EXPECT_EQ(m_driver.Boxes()[1].text, BoxText("DLG_PW", "ERR_NewEmpty"));
    EXPECT_TRUE(ConsoleSettings().GetPassword().IsEmpty());
    EXPECT_EQ(LoggedOn, 1);
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_SYS_LOG_ON_OFF)));
    // Cell (3, 1): the switched-off column in the logged-on row.
    EXPECT_TRUE(ShowsLogOnCell(3, 1));
    ExpectPasswordNowhere(secret);
    SaveTestScreen(Main(), "cleared");
}

// ------------------------------------------------------- log off and on

// Logging off and on changes the button's row and, of the rest of the
// main window, only the status picture.
TEST_F(OptionsPage, LogOffAndOnChangeOnlyTheButtonAndTheStatusPicture)
{
    const char *secret = "Kite7";
    ASSERT_TRUE(ConsoleSettings().SetPassword(secret));
    ASSERT_TRUE(ShowPage());
    // The button's rectangle is turned into the main window's client coordinates, the same frame
    // as the status picture rectangle and the captures compared below.
    CRect button;
    ::GetWindowRect(Item(IDC_SYS_LOG_ON_OFF), &button);
    ::MapWindowPoints(NULL, Main(), reinterpret_cast<POINT *>(&button), 2);
    const CRect status = TheConsole().MainFrame().StatusPictureRect();
    // Compares two captures of the same size pixel by pixel. Each difference is counted in the
    // status picture first, then the button, else outside; the outside count is returned.
    auto changesOutside = [&](const CDib &a, const CDib &b, int *inStatus, int *inButton) {
        int outside = 0;
        *inStatus = *inButton = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (a.Pixel(x, y) != b.Pixel(x, y)) {
                    const POINT at = {x, y};
                    ++(status.PtInRect(at) ? *inStatus : button.PtInRect(at) ? *inButton : outside);
                }
        return outside;
    };

    // The pointer is brought over the button before each capture, so both show it in the same
    // hover state and only the log-on change differs.
    HoverOver(IDC_SYS_LOG_ON_OFF);
    const CDib on = SaveTestScreen(Main(), "logged-on");
    Click(IDC_SYS_LOG_ON_OFF);
    EXPECT_EQ(LoggedOn, 0);
    HoverOver(IDC_SYS_LOG_ON_OFF);
    const CDib off = SaveTestScreen(Main(), "logged-off");
    int inStatus = 0, inButton = 0;
    EXPECT_EQ(changesOutside(on, off, &inStatus, &inButton), 0);
    // More than 20 changed pixels show that the status picture really changed, not just a stray
    // pixel.
    EXPECT_GT(inStatus, 20);
    EXPECT_GT(inButton, 0);

    // A wrong password, then Cancel: still logged off.
    m_driver.RunInNextDialog([&](HWND dialog) {
        // Differs from the stored password only in the case of one letter, so it must be refused;
        // the dialog has to stay open after the error box.
        TypeInto(dialog, IDC_LOGON_PASSWORD, "kite7");
        m_driver.AnswerNextBox(IDOK);
        ClickControl(::GetDlgItem(dialog, IDOK));
        EXPECT_TRUE(::IsWindow(dialog)) << "a wrong password closed the dialog";
        ClickControl(::GetDlgItem(dialog, IDCANCEL));
    });
    Click(IDC_SYS_LOG_ON_OFF);
    ASSERT_EQ(m_driver.Boxes().size(), 1u);
    EXPECT_EQ(m_driver.Boxes()[0].text, BoxText("DLG_LOGON", "ERR_PWError"));
    EXPECT_EQ(LoggedOn, 0);

    // The exact password logs on again.
    m_driver.RunInNextDialog([&](HWND dialog) {
        TypeInto(dialog, IDC_LOGON_PASSWORD, secret);
        SaveTestScreen(dialog, "logon");
        ClickControl(::GetDlgItem(dialog, IDOK));
    });
    Click(IDC_SYS_LOG_ON_OFF);
    HoverOver(IDC_SYS_LOG_ON_OFF);
    EXPECT_EQ(m_driver.Pending(), 0u);
    EXPECT_EQ(LoggedOn, 1);
    const CDib again = SaveTestScreen(Main(), "logged-on-again");
    // Logged on again, the window must match the first capture everywhere, the status picture and
    // button included.
    EXPECT_EQ(changesOutside(on, again, &inStatus, &inButton), 0);
    EXPECT_EQ(inStatus, 0);
    EXPECT_EQ(inButton, 0);
    EXPECT_EQ(m_driver.Boxes().size(), 1u);
    ExpectPasswordNowhere(secret);
}

// ------------------------------------------------------------- the updater

// A marker program stands for the updater: it leaves Update.opened beside
// itself.
void CopyMarkerAs(const CString &path)
{
    // The marker, LinkTarget.exe, is taken from beside the test program: the path is cut after its
    // last backslash, and any file at the target is overwritten.
    char bin[MAX_PATH] = "";
    ::GetModuleFileNameA(NULL, bin, MAX_PATH);
    *(strrchr(bin, '\\') + 1) = '\0';
    ASSERT_TRUE(::CopyFileA(CString(bin) + "LinkTarget.exe", path, FALSE)) << path;
}

TEST_F(OptionsPage, TheUpdateButtonStartsTheUpdaterOfTheProgramFolder)
{
    ASSERT_TRUE(ShowPage());
    // Both folder names hold a space, so the updater has to be started from a path with spaces.
    const CString folder = m_folder.File("Program Files\\Ferro wind\\");
    ASSERT_TRUE(::CreateDirectoryA(m_folder.File("Program Files"), NULL));
    ASSERT_TRUE(::CreateDirectoryA(folder, NULL));
    CopyMarkerAs(folder + "Update.exe");
    SetProgramFolder(folder);
    Click(IDC_SYS_CHECK_UPDATE);
    const bool started = PumpUntil([&] { return FileExists(folder + "Update.opened"); }, 20000);
    // The program folder is put back right after the wait, before any check, so later steps run
    // against the test's own folder.
    SetProgramFolder(m_folder.Path());
    EXPECT_TRUE(started) << "the updater of " << folder << " did not start";
    EXPECT_TRUE(m_driver.Boxes().empty());
}

// With no updater in the program folder none starts: not one in the
// current folder, nor the one beside the running program.
TEST_F(OptionsPage, WithoutAnUpdaterInTheProgramFolderNoneIsSearchedFor)
{
    ASSERT_TRUE(ShowPage());
    ASSERT_FALSE(FileExists(m_folder.File("Update.exe")));
    const CString current = m_folder.File("current\\");
    ASSERT_TRUE(::CreateDirectoryA(current, NULL));
    CopyMarkerAs(current + "Update.exe");
    char previous[MAX_PATH] = "";
    ::GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(::SetCurrentDirectoryA(current));
    // Processes already running under that name are counted first, so a later updater, from
    // whatever folder, shows as one more.
    const int running = ProcessesNamed("Update.exe");
    Click(IDC_SYS_CHECK_UPDATE);
    // Either the marker's file in the current folder or one more Update.exe process counts as a
    // start; 3 s is allowed for either.
    const bool started = PumpUntil(
        [&] { return FileExists(current + "Update.opened") || ProcessesNamed("Update.exe") > running; }, 3000);
    ::SetCurrentDirectoryA(previous);
    EXPECT_FALSE(started) << "an updater outside the program folder started";
    EXPECT_TRUE(m_driver.Boxes().empty());
}

// ------------------------------------------------------ the updater's exit

struct ExitCase {
    const char *name;
    // The page button that opens the dialog; LoggedOn is set so that the button opens a dialog:
    // logged off for the log-on one.
    int button;
    int loggedOn;
};

class OptionsPageExit : public OptionsPage, public ::testing::WithParamInterface<ExitCase>
{
};

// Whether the main window was enabled again when the dialog's window went:
// a dialog that ended its own loop has given its owner back by then; one
// destroyed with its owner has not.
HWND g_endingDialog;
HWND g_endingMain;
// Kept in globals because the hook procedure has no context argument; -1 means the dialog's
// destruction was never seen.
int g_mainEnabledAtDialogEnd = -1;

LRESULT CALLBACK WatchDialogEnd(int code, WPARAM wParam, LPARAM lParam)
{
    // HCBT_DESTROYWND passes the window about to go in wParam; the main window's enabled state is
    // noted at that moment.
    if (code == HCBT_DESTROYWND && reinterpret_cast<HWND>(wParam) == g_endingDialog && g_endingDialog)
        g_mainEnabledAtDialogEnd = ::IsWindowEnabled(g_endingMain) ? 1 : 0;
    return ::CallNextHookEx(NULL, code, wParam, lParam);
}

// The updater's request, sent from another thread while the dialog's loop
// runs: the dialog ends as Cancel first, and then the console goes through
// its exit steps.
TEST_P(OptionsPageExit, WhileADialogIsOpenEndsTheConsole)
{
    const ExitCase &c = GetParam();
    ASSERT_TRUE(ConsoleSettings().SetPassword("Kite7"));
    LoggedOn = c.loggedOn;
    ASSERT_TRUE(ShowPage());
    ::MoveWindow(Main(), 40, 50, 640, 480, TRUE);
    PumpFor(100);
    HWND main = Main();
    HWND dialog = NULL;
    std::thread updater;
    g_endingMain = main;
    g_endingDialog = NULL;
    g_mainEnabledAtDialogEnd = -1;
    // Hooks only this thread, where the main window and its dialogs run.
    HHOOK watch = ::SetWindowsHookExA(WH_CBT, WatchDialogEnd, NULL, ::GetCurrentThreadId());
    m_driver.RunInNextDialog([&](HWND window) {
        dialog = window;
        g_endingDialog = window;
        SaveTestScreen(window, "open");
        // Sent from another thread so it arrives while the dialog's loop runs. SendMessageA blocks
        // that thread until the console has handled the message, so it is joined only after the
        // wait below.
        updater = std::thread([main] { ::SendMessageA(main, WM_CONSOLE_EXIT, 0, 0); });
    });
    ClickControl(Item(c.button));
    PumpUntil([&] { return !::IsWindow(main); }, 15000);
    // No dialog means no thread was started, so there is nothing to join.
    if (updater.joinable())
        updater.join();
    ::UnhookWindowsHookEx(watch);
    ASSERT_NE(dialog, static_cast<HWND>(NULL)) << "no dialog opened";
    EXPECT_FALSE(::IsWindow(dialog));
    EXPECT_EQ(1, g_mainEnabledAtDialogEnd) << "the dialog ended its own loop before the console went";
    EXPECT_FALSE(::IsWindow(main));
    EXPECT_EQ(FindMarkedConsoleWindow(), static_cast<HWND>(NULL));
    EXPECT_TRUE(QuitPosted()) << "the message loop ends";
    // The exit still stores the window's place, even though it came while the dialog was open.
    EXPECT_EQ(Setting("MainFramPos", "UI_Config"), CString("40,50,680,530"));
    EXPECT_EQ(LoggedOn, c.loggedOn);
    EXPECT_TRUE(ConsoleSettings().GetPassword() == "Kite7") << "the password changed";
    EXPECT_TRUE(m_driver.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, OptionsPageExit,
    ::testing::Values(ExitCase{"Logon", IDC_SYS_LOG_ON_OFF, 0}, ExitCase{"Password", IDC_SYS_SET_PASSWORD, 1}),
    [](const ::testing::TestParamInfo<ExitCase> &info) { return std::string(info.param.name); });

} // namespace
