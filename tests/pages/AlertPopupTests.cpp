// The slide-in alert over a fresh program folder: its texts for a refused
// connection, its rectangle at every tick of the rise, the hold and the
// sinking, a real click that sends it down at once, and the focus that
// stays where it was.
#include <AlertPopup.h>
#include <RefusalAlert.h>

#include <FoundationUi.h>

#include <GuiPump.h>
#include <ProgramName.h>
#include <ProgramFolderFixture.h>
#include <RealInput.h>
#include <RecordingParent.h>
#include <RefusedWindows.h>
#include <TestScreens.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <mmsystem.h>

namespace {

// Height gained or lost per rise or sink tick: the risen alert's 130 pixels split over ALERT_STEPS
// ticks by integer division, so any remainder is dropped here and the last rise tick sets the
// exact 130-pixel rectangle itself.
const int kStep = 130 / ALERT_STEPS;

// Builds the refusal the tests announce: Verdict 2 with ByRule 1, local port 1234, remote port
// 8080 and a path in a folder named as missing, so the alert takes the program's name from the
// path text; the caller's direction picks the message's kind.
SessionRecord Refused(BYTE direction)
{
    SessionRecord record;
    // Zeroing first leaves every field not set below at zero, such as HostMatchDone and the tails
    // of the two text buffers, which the tests rely on when they change one field at a time.
    memset(&record, 0, sizeof record);
    record.Socket = 0x700;
    record.Direction = direction;
    record.Verdict = 2;
    record.ByRule = 1;
    record.LocalPort = 1234;
    record.RemoteIp = 0x0A000102;
    record.RemotePort = 8080;
    strcpy(record.Path, "C:\\No such folder\\wsclient.exe");
    strcpy(record.Detail, "www.example.test");
    return record;
}

// Puts all four edges in one string, so a failed rectangle comparison shows every edge at once
// instead of four separate failures.
std::string Show(const RECT &r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// EnumThreadWindows callback: a window counts as an alert when its class is the dialog class
// "#32770" and it carries WS_EX_NOACTIVATE; returning TRUE every time lets the walk visit every
// window, and the vector arrives through the LPARAM.
BOOL CALLBACK CollectAlert(HWND window, LPARAM found)
{
    // Starting empty means a failed GetClassNameA leaves "", which never matches the dialog class.
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    const LONG_PTR exStyle = GetWindowLongPtrA(window, GWL_EXSTYLE);
    if (strcmp(name, "#32770") == 0 && (exStyle & WS_EX_NOACTIVATE))
        reinterpret_cast<std::vector<HWND> *>(found)->push_back(window);
    return TRUE;
}

// The alert windows of this thread.
std::vector<HWND> AlertHandles()
{
    std::vector<HWND> found;
    // EnumThreadWindows walks only this thread's top-level windows, so it sees exactly the alerts
    // made on the test thread.
    EnumThreadWindows(GetCurrentThreadId(), CollectAlert, reinterpret_cast<LPARAM>(&found));
    return found;
}
int AlertWindows()
{
    return static_cast<int>(AlertHandles().size());
}
// The alert windows that are not among `before`.
std::vector<HWND> NewAlerts(const std::vector<HWND> &before)
{
    // Keeps the enumeration's order; the tests that take the first added handle first check that
    // there is only one.
    std::vector<HWND> added;
    for (HWND alert : AlertHandles()) {
        if (std::find(before.begin(), before.end(), alert) == before.end())
            added.push_back(alert);
    }
    return added;
}
// Reads a control's text from any alert, not only m_alert; the buffer starts empty so a missing
// control reads as "", and text past 255 characters is cut.
std::string AlertText(HWND alert, UINT id)
{
    char text[256] = "";
    GetDlgItemTextA(alert, id, text, sizeof text);
    return text;
}

// The primary monitor's work area, the screen minus the taskbar, from which the alert's resting
// place is worked out.
RECT WorkArea()
{
    RECT work = {};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Each test starts with a recording owner window in the foreground and an MFC CWnd wrapping it as
// the alerts' parent page.
class AlertPopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Messages pumped during the tests pass through AfxPreTranslateMessage first, as an MFC
        // message loop would hand them.
        SetPumpFilter(AfxPreTranslateMessage);
        m_owner.reset(new CRecordingParent);
        // Attach only wraps the owner's handle; TearDown detaches before the owner is destroyed,
        // so m_page never keeps a dead handle.
        m_page.Attach(m_owner->Handle());
        // The focus checks compare against this window, so it is made foreground and given 50 ms
        // of pumping to settle before any alert appears.
        SetForegroundWindow(m_owner->Handle());
        PumpFor(50);
    }
    void TearDown() override
    {
        // An alert may already have destroyed itself after sinking, so only a live handle is
        // destroyed.
        if (m_alert && IsWindow(m_alert))
            DestroyWindow(m_alert);
        m_page.Detach();
        m_owner.reset();
        SetPumpFilter(NULL);
        // Frees the temporary CWnd objects that MFC made for handles looked up during the test.
        AfxDeleteTempObjects();
    }

    // A new alert, hidden as it starts; its handle.
    HWND Open(const SessionRecord &record)
    {
        // The test keeps only the window handle; the popup object is not deleted here.
        CAlertPopup *alert = new CAlertPopup(&m_page, record, m_folder.SkinFile(""));
        // Show reports whether the window was made; on failure GetSafeHwnd gives NULL and the
        // checks that follow find no window.
        EXPECT_TRUE(alert->Show());
        m_alert = alert->GetSafeHwnd();
        return m_alert;
    }

    std::string Text(UINT id) const
    {
        char text[256] = "";
        GetDlgItemTextA(m_alert, id, text, sizeof text);
        return text;
    }

    RECT Rect() const
    {
        RECT rect = {};
        GetWindowRect(m_alert, &rect);
        return rect;
    }

    // Sends the timer message straight to the alert, so each rise, hold or sink step runs exactly
    // when the test asks rather than after a real timer delay.
    void Tick(UINT_PTR timer) { SendMessage(m_alert, WM_TIMER, timer, 0); }

    CProgramFolderFixture m_folder;
    std::unique_ptr<CRecordingParent> m_owner;
    CWnd m_page;
    HWND m_alert = NULL;
};

// Direction 1, 4 and 0 give the outgoing, listening and incoming messages; HostMatched 1 turns the
// remote label to "Web site:" and shows the record's Detail in place of the remote IP.
TEST_F(AlertPopupTest, TextsNameTheProgramTheKindAndThePeer)
{
    struct Case {
        BYTE Direction;
        BYTE HostMatched;
        const char *Title, *Message, *RemoteLabel, *Remote;
    } cases[] = {
        {1, 0, "Connection blocked", "wsclient was refused an outgoing connection.", "Remote IP:", "10.0.1.2"},
        {4, 1, "Web site blocked", "wsclient was refused to listen for connections.", "Web site:", "www.example.test"},
        {0, 0, "Connection blocked", "wsclient was refused an incoming connection.", "Remote IP:", "10.0.1.2"},
    };
    for (const Case &c : cases) {
        SessionRecord record = Refused(c.Direction);
        record.HostMatchDone = c.HostMatched;
        Open(record);
        ASSERT_TRUE(IsWindow(m_alert));
        EXPECT_FALSE(IsWindowVisible(m_alert)) << "shown by the first tick";
        EXPECT_EQ(c.Title, Text(IDC_ALERT_TITLE));
        EXPECT_EQ(c.Message, Text(IDC_ALERT_MESSAGE));
        EXPECT_EQ("Local port:", Text(IDC_ALERT_LOCAL_PORT_LABEL));
        EXPECT_EQ("1234", Text(IDC_ALERT_LOCAL_PORT));
        EXPECT_EQ(c.RemoteLabel, Text(IDC_ALERT_REMOTE_LABEL));
        EXPECT_EQ(c.Remote, Text(IDC_ALERT_REMOTE));
        EXPECT_EQ("Remote port:", Text(IDC_ALERT_REMOTE_PORT_LABEL));
        EXPECT_EQ("8080", Text(IDC_ALERT_REMOTE_PORT));
        // Each case's alert is destroyed before the next opens, so m_alert always names the
        // current one.
        DestroyWindow(m_alert);
    }
    // A local port of zero shows as "N/A"; this last alert is left for TearDown.
    SessionRecord noPort = Refused(1);
    noPort.LocalPort = 0;
    Open(noPort);
    EXPECT_EQ("N/A", Text(IDC_ALERT_LOCAL_PORT));
}

// Its window dies in its creation for want of its labels: the alert is
// deleted once (the heap check sees a second time), and nothing stays.
// The program is named from its file only when the connection's path is a
// full path on this computer: the test's own file, named without its folder
// or through a share, is not read (read, it would give its file title).
TEST_F(AlertPopupTest, AProgramPathThatIsNotALocalFullPathIsNeverOpened)
{
    // The running test program's own full path; in the expected messages only this case keeps the
    // ".exe", while the other two lose it with the path's extension.
    char self[MAX_PATH];
    GetModuleFileNameA(NULL, self, sizeof self);
    struct Case {
        std::string path;
        const char *message;
    } cases[] = {
        {self, "alert_popup_tests.exe was refused an outgoing connection."},
        {"alert_popup_tests.exe", "alert_popup_tests was refused an outgoing connection."},
        {"\\\\127.0.0.1\\share\\alert_popup_tests.exe", "alert_popup_tests was refused an outgoing connection."},
    };
    for (const Case &c : cases) {
        SessionRecord record = Refused(1);
        strcpy(record.Path, c.path.c_str());
        Open(record);
        ASSERT_TRUE(IsWindow(m_alert));
        EXPECT_EQ(c.message, Text(IDC_ALERT_MESSAGE)) << c.path;
        DestroyWindow(m_alert);
    }
}

TEST_F(AlertPopupTest, AnAlertWhoseWindowCannotBeMadeIsGoneOnce)
{
    // Counted before the failing alert, so the later check can see that no window of it was left
    // behind.
    const int alertsBefore = AlertWindows();
    CAlertPopup *alert = new CAlertPopup(&m_page, Refused(1), m_folder.SkinFile(""));
    {
        // While noLabels lives, windows of class "Static" cannot be made, so the alert's creation
        // fails; Refused counts the turned-down attempts and must be above zero for the test to
        // prove anything.
        CRefusedWindows noLabels("Static");
        EXPECT_FALSE(alert->Show());
        EXPECT_GT(noLabels.Refused(), 0);
    }
    // Gives any queued cleanup of the failed window time to run before counting.
    PumpFor(50);
    EXPECT_EQ(alertsBefore, AlertWindows());
    // With the refusal scope closed, a fresh alert must build normally, showing that the failure
    // left nothing that blocks later alerts.
    Open(Refused(1));
    EXPECT_TRUE(IsWindow(m_alert)) << "the next alert is made";
}

TEST_F(AlertPopupTest, RisesStepByStepHoldsSinksAndGoesWithoutTakingTheFocus)
{
    const RECT work = WorkArea();
    // The resting bottom is two pixels above the work area's bottom and the 235-pixel-wide alert
    // ends one pixel short of its right edge; a 1920 by 1040 work area at the origin gives left
    // 1684 and bottom 1038.
    const int bottom = work.bottom - work.top - 2;
    const int left = work.right - 235 - work.left - 1;
    Open(Refused(1));
    // Each rise tick moves the top up by kStep while the window's bottom stays kStep below the
    // resting bottom, so after tick t the window is (t + 1) * kStep tall.
    for (int tick = 1; tick < ALERT_STEPS; ++tick) {
        Tick(ALERT_TIMER_RISE);
        const RECT rect = Rect();
        EXPECT_EQ(left, rect.left) << tick;
        EXPECT_EQ(left + 235, rect.right) << tick;
        EXPECT_EQ(bottom - tick * kStep, rect.top) << tick;
        EXPECT_EQ(bottom + kStep, rect.bottom) << "the bottom stays while it grows, tick " << tick;
    }
    EXPECT_TRUE(IsWindowVisible(m_alert));
    // The last rise tick lifts the bottom to its resting place and makes the height exactly 130,
    // whatever kStep's rounding.
    Tick(ALERT_TIMER_RISE);
    EXPECT_EQ(Show(RECT{left, bottom - 130, left + 235, bottom}), Show(Rect()));
    // The alert appears without activation: it is neither foreground nor active, and the owner
    // keeps the foreground.
    EXPECT_NE(m_alert, GetForegroundWindow());
    EXPECT_NE(m_alert, GetActiveWindow());
    EXPECT_EQ(m_owner->Handle(), GetForegroundWindow()) << "the focus stays";
    // Pumping lets the alert paint before the screen and the alert alone are saved.
    PumpFor(100);
    SaveTestScreen(NULL, "risen");
    SaveTestScreen(m_alert, "risen-alert");

    Tick(ALERT_TIMER_HOLD);
    EXPECT_EQ(Show(RECT{left, bottom - 125, left + 235, bottom + 5}), Show(Rect())) << "down by five when the hold ends";
    Tick(ALERT_TIMER_HOLD); // a late second hold ending changes nothing
    EXPECT_EQ(bottom - 125, Rect().top);
    // Sinking moves the top down by kStep each tick from the held position while the bottom stays
    // five pixels below the resting bottom, so the alert shrinks behind a fixed lower edge.
    for (int tick = 1; tick < ALERT_STEPS; ++tick) {
        Tick(ALERT_TIMER_SINK);
        EXPECT_EQ(bottom - 125 + tick * kStep, Rect().top) << tick;
        EXPECT_EQ(bottom + 5, Rect().bottom) << tick;
    }
    // The last sink step ends the alert; the pump gives whatever that step queued time to run
    // before the handle is checked.
    Tick(ALERT_TIMER_SINK);
    PumpFor(50);
    EXPECT_FALSE(IsWindow(m_alert)) << "gone after the last step";
}

TEST_F(AlertPopupTest, ClickWhileHoldingSinksAtOnceByItsOwnTimers)
{
    // Unlike the ticked test, this one runs on the alert's real timers, so it waits up to five
    // seconds for the full 130-pixel rise.
    Open(Refused(1));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(m_alert) && Rect().bottom - Rect().top == 130; }, 5000));
    const RECT risen = Rect();
    // A real click inside the risen alert, 120 pixels right of and 60 below its top-left corner,
    // during the hold.
    ClickAt(POINT{risen.left + 120, risen.top + 60});
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(m_alert); }, 5000)) << "sunk and gone";
    // The click does not hand the alert the foreground.
    EXPECT_EQ(m_owner->Handle(), GetForegroundWindow());
}

// One recorded call to the sound player, with the three arguments a PlaySoundA-style player
// receives.
struct SoundCall {
    std::string Path;
    HMODULE Module;
    DWORD Flags;
};
// Global because the player is a plain function pointer with no context through which to reach a
// recorder.
std::vector<SoundCall> g_sounds;

// Records each request and reports success without playing anything.
BOOL WINAPI RecordSound(LPCSTR sound, HMODULE module, DWORD flags)
{
    g_sounds.push_back({sound, module, flags});
    return TRUE;
}

TEST_F(AlertPopupTest, EachOptionGivesItsOwnPartOfTheAnnouncement)
{
    // The player is swapped for the recorder here and the previous one put back at the end.
    const AlertSoundPlayer previous = SetAlertSoundPlayer(RecordSound);
    const struct {
        bool Window, Sound;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto &c : cases) {
        g_sounds.clear();
        const int before = AlertWindows();
        CRefusalAnnouncer announcer; // alone: no alert standing, no sound played yet
        announcer.Announce(&m_page, Refused(1), m_folder.SkinFile(""), {c.Window, c.Sound});
        // The window option adds exactly one alert and its absence none, whatever the sound
        // option.
        EXPECT_EQ(before + (c.Window ? 1 : 0), AlertWindows()) << c.Window << c.Sound;
        ASSERT_EQ(c.Sound ? 1u : 0u, g_sounds.size()) << c.Window << c.Sound;
        if (c.Sound) {
            // The sound is the program folder's sound\Alert.wav, given as a file name with no
            // module and played asynchronously, so announcing does not wait for it.
            EXPECT_EQ(std::string(m_folder.File("sound\\Alert.wav")), g_sounds[0].Path);
            EXPECT_EQ(NULL, g_sounds[0].Module);
            EXPECT_EQ(DWORD(SND_FILENAME | SND_ASYNC), g_sounds[0].Flags);
        }
    }
    SetAlertSoundPlayer(previous);
}

TEST_F(AlertPopupTest, RefusalsOfOneProgramAndPeerGoToTheStandingAlertWithTheirNumber)
{
    // One announcer takes all hundred identical refusals; the same program and peer are counted
    // into the first alert instead of each raising its own.
    CRefusalAnnouncer announcer;
    const std::vector<HWND> before = AlertHandles();
    for (int i = 0; i < 100; ++i)
        announcer.Announce(&m_page, Refused(1), m_folder.SkinFile(""), {true, false});
    const std::vector<HWND> added = NewAlerts(before);
    ASSERT_EQ(1u, added.size()) << "one alert for a hundred refusals";
    // Kept in m_alert so that Rect and TearDown work on this alert.
    m_alert = added[0];
    EXPECT_NE(std::string::npos, AlertText(m_alert, IDC_ALERT_MESSAGE).find("\nRefused 100 times."))
        << AlertText(m_alert, IDC_ALERT_MESSAGE);
    // Waits for the full rise on real timers before the screenshot and the later click.
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(m_alert) && Rect().bottom - Rect().top == 130; }, 5000));
    PumpFor(100);
    SaveTestScreen(m_alert, "counted-alert");

    // Another peer, another program: alerts of their own, up to the limit.
    SessionRecord otherPeer = Refused(1);
    otherPeer.RemoteIp = 0x0A000103;
    SessionRecord otherProgram = Refused(1);
    strcpy(otherProgram.Path, "C:\\No such folder\\other.exe");
    SessionRecord beyond = Refused(1);
    beyond.RemoteIp = 0x0A000104;
    // The test expects beyond, announced once the limit is reached, to get no alert, and
    // otherPeer's second refusal to go to its standing alert, so the count of new alerts stays at
    // the limit.
    for (const SessionRecord &record : {otherPeer, otherProgram, beyond, otherPeer})
        announcer.Announce(&m_page, record, m_folder.SkinFile(""), {true, false});
    EXPECT_EQ(size_t(CRefusalAnnouncer::MAX_STANDING_ALERTS), NewAlerts(before).size());
    EXPECT_EQ(size_t(CRefusalAnnouncer::MAX_STANDING_ALERTS), announcer.StandingAlerts());

    // One sinks away: the next refusal of a new peer rises.
    const RECT risen = Rect();
    // Clicks the first, counted alert, which sinks and destroys itself.
    ClickAt(POINT{risen.left + 120, risen.top + 60});
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(m_alert); }, 5000));
    // The announcer stops counting an alert once its window is gone.
    EXPECT_EQ(size_t(CRefusalAnnouncer::MAX_STANDING_ALERTS - 1), announcer.StandingAlerts());
    // beyond, turned away before, now finds room and rises as a new alert.
    announcer.Announce(&m_page, beyond, m_folder.SkinFile(""), {true, false});
    EXPECT_EQ(size_t(CRefusalAnnouncer::MAX_STANDING_ALERTS), NewAlerts(before).size());
    // Destroying the alerts directly, not by sinking, must also make the announcer forget each
    // one.
    for (HWND alert : NewAlerts(before))
        DestroyWindow(alert);
    EXPECT_EQ(0u, announcer.StandingAlerts()) << "each alert forgotten as it went";
}

// A refusal that the standing alert would show otherwise - another kind of
// socket call, title, or port - is not counted into it: it gets an alert
// of its own with its own texts, and the first keeps its count of one.
TEST_F(AlertPopupTest, RefusalsThatTheAlertWouldShowOtherwiseGetAlertsOfTheirOwn)
{
    // The first refusal; each case then sends one refusal that differs from it in a single field
    // the alert shows.
    const SessionRecord connect = Refused(DIR_OUTBOUND);
    SessionRecord listen = Refused(DIR_LISTEN);
    listen.RemoteIp = connect.RemoteIp;
    SessionRecord otherLocalPort = connect;
    otherLocalPort.LocalPort = 1235;
    SessionRecord otherRemotePort = connect;
    otherRemotePort.RemotePort = 8081;
    SessionRecord bySite = connect;
    bySite.HostMatchDone = 1;
    struct Case {
        const char *what;
        SessionRecord record;
    } const cases[] = {
        {"listen", listen}, {"local port", otherLocalPort}, {"remote port", otherRemotePort}, {"site", bySite},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh announcer per case, so only this case's two refusals are in play.
        CRefusalAnnouncer announcer;
        const std::vector<HWND> before = AlertHandles();
        announcer.Announce(&m_page, connect, m_folder.SkinFile(""), {true, false});
        ASSERT_EQ(1u, NewAlerts(before).size());
        HWND first = NewAlerts(before)[0];
        const std::string firstMessage = AlertText(first, IDC_ALERT_MESSAGE);
        announcer.Announce(&m_page, c.record, m_folder.SkinFile(""), {true, false});
        const std::vector<HWND> added = NewAlerts(before);
        ASSERT_EQ(2u, added.size()) << "two alerts";
        EXPECT_EQ(2u, announcer.StandingAlerts());
        EXPECT_EQ(firstMessage, AlertText(first, IDC_ALERT_MESSAGE)) << "the first counts one refusal";
        // Of the two new alerts, the one that is not the first.
        HWND second = added[0] == first ? added[1] : added[0];
        // The second's texts are its own: an alert made for it alone shows the same.
        m_alert = Open(c.record);
        for (UINT id : {IDC_ALERT_TITLE, IDC_ALERT_MESSAGE, IDC_ALERT_LOCAL_PORT, IDC_ALERT_REMOTE_LABEL,
                        IDC_ALERT_REMOTE, IDC_ALERT_REMOTE_PORT})
            EXPECT_EQ(Text(id), AlertText(second, id)) << id;
        // Only in the listening case does the message's kind change, so only there must the
        // second's message differ from the first's; the other cases differ in ports or in the
        // remote label and value.
        if (c.record.Direction == DIR_LISTEN) {
            EXPECT_NE(firstMessage, AlertText(second, IDC_ALERT_MESSAGE));
        }
        DestroyWindow(m_alert);
        for (HWND alert : added)
            DestroyWindow(alert);
        // Each destroyed window is forgotten, leaving the announcer empty before the next case.
        EXPECT_EQ(0u, announcer.StandingAlerts());
    }
}

// Refusals go to one alert only when their programs are one by name, as
// rules compare names: a letter case of the path's ASCII letters is the
// same program, while two names in UTF-8 whose bytes the code page would
// read as one word in two cases ("핊" ED 95 8A and "핚" ED 95 9A read
// "í•Š" and "í•š" in code page 1252) are two programs.
TEST_F(AlertPopupTest, RefusalsOfProgramsNamedApartGetAlertsOfTheirOwn)
{
    struct Case {
        const char *what;
        const char *first;
        const char *second;
        size_t alerts;
    } const cases[] = {
        {"letter case", "C:\\No such folder\\wsclient.exe", "c:\\NO SUCH FOLDER\\WSCLIENT.EXE", 1},
        {"names in UTF-8", WHOLE_PATH_MARK "C:\\No such folder\\\xED\x95\x8A\\wsclient.exe",
         WHOLE_PATH_MARK "C:\\No such folder\\\xED\x95\x9A\\wsclient.exe", 2},
    };
    // Each case uses a fresh announcer and two refusals that differ only in their paths.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SessionRecord first = Refused(DIR_OUTBOUND), second = Refused(DIR_OUTBOUND);
        strcpy(first.Path, c.first);
        strcpy(second.Path, c.second);
        CRefusalAnnouncer announcer;
        const std::vector<HWND> before = AlertHandles();
        announcer.Announce(&m_page, first, m_folder.SkinFile(""), {true, false});
        announcer.Announce(&m_page, second, m_folder.SkinFile(""), {true, false});
        const std::vector<HWND> added = NewAlerts(before);
        // The letter-case pair shares one alert; the two UTF-8 names get two.
        EXPECT_EQ(c.alerts, added.size());
        for (HWND alert : added)
            DestroyWindow(alert);
    }
}

// A counted alert of a program with a long name: the count stands whole on
// its own line, the name gives way with "..." where the label has no more
// room, and every text of the alert fits as its label draws it.
TEST_F(AlertPopupTest, TheCountOfAProgramWithALongNameShowsWhole)
{
    struct Case {
        const char *name;
        bool cut;
    } const cases[] = {
        {"wsclient", false},
        {"Office Document Synchroniser", true},
        {"Network Time and Calendar Synchronisation Service Helper", true},
        {"OfficeDocumentSynchroniserAndBackupAgent", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SessionRecord record = Refused(DIR_OUTBOUND);
        // The file name is the case's name plus ".exe", in the same folder named as missing.
        strcpy(record.Path, (std::string("C:\\No such folder\\") + c.name + ".exe").c_str());
        CRefusalAnnouncer announcer;
        const std::vector<HWND> before = AlertHandles();
        announcer.Announce(&m_page, record, m_folder.SkinFile(""), {true, false});
        // The same record twice makes one alert counting two refusals.
        announcer.Announce(&m_page, record, m_folder.SkinFile(""), {true, false});
        ASSERT_EQ(1u, NewAlerts(before).size());
        m_alert = NewAlerts(before)[0];
        const std::string message = Text(IDC_ALERT_MESSAGE);
        const std::string count = "\nRefused 2 times.";
        ASSERT_GT(message.size(), count.size());
        // The count line ends the message intact however long the name is.
        EXPECT_EQ(count, message.substr(message.size() - count.size())) << message;
        EXPECT_EQ(c.cut, message.find("...") != std::string::npos) << message;
        // The message starts with the program's name, checked by its first six characters, which
        // survive any shortening in these cases.
        EXPECT_EQ(0u, message.find(std::string(c.name).substr(0, 6))) << message;
        EXPECT_NE(std::string::npos, message.find(" was refused an outgoing connection.")) << message;
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(m_alert) && Rect().bottom - Rect().top == 130; }, 5000));
        PumpFor(100);
        // The shot holds every text of the alert to the text-fit check.
        SaveTestScreen(m_alert, (std::string("counted-") + std::to_string(strlen(c.name))).c_str());
        DestroyWindow(m_alert);
        // Cleared so TearDown cannot destroy a later window that reuses this handle.
        m_alert = NULL;
    }
}

TEST_F(AlertPopupTest, ASinkingAlertTakesNoMoreRefusalsAndANewOneRises)
{
    CRefusalAnnouncer announcer;
    const std::vector<HWND> before = AlertHandles();
    announcer.Announce(&m_page, Refused(1), m_folder.SkinFile(""), {true, false});
    ASSERT_EQ(1u, NewAlerts(before).size());
    m_alert = NewAlerts(before)[0];
    // Sent straight to the window rather than as real input, so the sinking starts at once without
    // waiting for the rise.
    SendMessage(m_alert, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 60)); // starts the sinking
    // The same refusal arriving while the first alert sinks is not counted into it but opens a
    // second alert.
    announcer.Announce(&m_page, Refused(1), m_folder.SkinFile(""), {true, false});
    const std::vector<HWND> added = NewAlerts(before);
    ASSERT_EQ(2u, added.size());
    // Neither alert gains a count line; each shows a single refusal.
    EXPECT_EQ(std::string::npos, AlertText(m_alert, IDC_ALERT_MESSAGE).find("Refused"));
    for (HWND alert : added)
        EXPECT_EQ(std::string::npos, AlertText(alert, IDC_ALERT_MESSAGE).find("Refused")) << "each shows one";
    for (HWND alert : added)
        DestroyWindow(alert);
}

TEST_F(AlertPopupTest, TheSoundPlaysAtMostOnceASecond)
{
    const AlertSoundPlayer previous = SetAlertSoundPlayer(RecordSound);
    g_sounds.clear();
    CRefusalAnnouncer announcer;
    // The loop's own duration bounds how many plays the interval allows.
    const DWORD start = GetTickCount();
    for (int i = 0; i < 100; ++i)
        announcer.Announce(&m_page, Refused(1), m_folder.SkinFile(""), {false, true});
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(g_sounds.size(), 1u);
    // At most one play plus one per whole interval elapsed: for example 40 ms spent against an
    // interval of 1000 ms allows 1 + 0 = 1 play.
    EXPECT_LE(g_sounds.size(), 1u + elapsed / CRefusalAnnouncer::SOUND_INTERVAL_MS) << elapsed << " ms";

    const size_t played = g_sounds.size();
    // Fifty milliseconds past the interval, so the next refusal falls outside the quiet time.
    PumpFor(CRefusalAnnouncer::SOUND_INTERVAL_MS + 50);
    announcer.Announce(&m_page, Refused(1), m_folder.SkinFile(""), {false, true});
    EXPECT_EQ(played + 1, g_sounds.size()) << "a second later it plays again";
    SetAlertSoundPlayer(previous);
}

} // namespace
