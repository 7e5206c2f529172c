// The query pop-up over the program page, a real connection table in shared
// memory, a ring of driver questions and real rule databases: which posted
// questions open a pop-up, where it stands and what it says, its fade, and
// what each answer writes into the store, the image, the record and the
// page's messages.
#include "ProgramPageFixture.h"
#include "SharedSessionTable.h"

#include <ConsoleMessages.h>
#include <ErrorLog.h>
#include <FileOpenWatch.h>
#include <FirewallTypes.h>
#include <ProgramName.h>
#include <ProgramQueryDialog.h>
#include <SessionRecord.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Set in SetUp to the shared table's records; the first two question sources read it, so a test's
// writes through Asking are what the page sees.
SessionRecord *g_sessions;
// Driver ring entries that the third question source hands out by index. SetUp zeroes them, so
// each test fills only the entries it asks about.
DriverQueueRecord g_ring[DRIVER_RING_ENTRIES];

// The page reads questions only through these three callbacks, installed by Open: the session
// records, their count, and one ring entry by index.
const QuestionSources kTestSources = {
    [] { return g_sessions; },
    []() -> DWORD { return SESSION_RECORD_COUNT; },
    [](int index) -> const DriverQueueRecord * {
        // An index below 0, or at or past DRIVER_RING_ENTRIES, yields null rather than an entry.
        // For example, -1 and DRIVER_RING_ENTRIES both give nullptr.
        return index >= 0 && index < static_cast<int>(DRIVER_RING_ENTRIES) ? &g_ring[index] : nullptr;
    },
};

// The messages sent to the page: what the pop-up tells it.
struct SentToPage {
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
};
// Only messages sent to this window are recorded. It stays NULL until Open and is reset in
// TearDown, so nothing is recorded before the page exists.
HWND g_watchedPage;
// Cleared in SetUp and again just before an answer, so the answer tests count only the messages
// the answer itself caused.
std::vector<SentToPage> g_sent;

// Installed as a WH_CALLWNDPROC hook on this thread. It therefore sees messages sent with
// SendMessage before the page handles them, but never messages that are only posted.
LRESULT CALLBACK WatchSent(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT *call = reinterpret_cast<const CWPSTRUCT *>(lParam);
    // Filters to this fixture's page and to the two notices the pop-up gives. Any other message,
    // or a window other than the page, passes through unrecorded.
    if (code == HC_ACTION && call->hwnd == g_watchedPage &&
        (call->message == WM_PROGRAM_ACTIVE || call->message == WM_PROGRAM_LIST_CHANGED))
        g_sent.push_back({call->message, call->wParam, call->lParam});
    // The message is always passed on, so recording never changes what the page receives.
    return CallNextHookEx(NULL, code, wParam, lParam);
}

// A window counts as a pop-up only if it is visible and holds both the Allow and the Deny
// controls. A pop-up that has hidden itself while closing is therefore not counted.
BOOL CALLBACK CollectPopup(HWND window, LPARAM found)
{
    if (IsWindowVisible(window) && GetDlgItem(window, IDC_QUERY_ALLOW) && GetDlgItem(window, IDC_QUERY_DENY))
        reinterpret_cast<std::vector<HWND> *>(found)->push_back(window);
    // Returning TRUE keeps the enumeration going, so every matching top-level window of the thread
    // is collected, not just the first.
    return TRUE;
}

// Refuses the creation of every dialog window of this thread while it lives,
// as a desktop out of window resources does.
class CRefusedDialogs
{
public:
    // The CBT hook is bound to the current thread, so only dialogs this thread creates are
    // refused; the hook is removed again when the object goes out of scope.
    CRefusedDialogs() : m_hook(SetWindowsHookExA(WH_CBT, Refuse, NULL, GetCurrentThreadId())) {}
    ~CRefusedDialogs() { UnhookWindowsHookEx(m_hook); }
    // False when SetWindowsHookExA failed; a test checks this first so that a missing hook cannot
    // pass as a refused dialog.
    bool Hooked() const { return m_hook != NULL; }

private:
    // A nonzero return from a CBT hook on HCBT_CREATEWND stops the window from being created. The
    // class is matched both as the dialog class atom and as its "#32770" string name, since
    // lpszClass may carry either form.
    static LRESULT CALLBACK Refuse(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_CREATEWND) {
            const CREATESTRUCTA *create = reinterpret_cast<CBT_CREATEWNDA *>(lParam)->lpcs;
            if (create->lpszClass == MAKEINTATOM(32770) ||
                (!IS_INTRESOURCE(create->lpszClass) && lstrcmpA(create->lpszClass, "#32770") == 0))
                return 1;
        }
        return CallNextHookEx(NULL, code, wParam, lParam);
    }
    // NULL when hooking failed; see Hooked.
    HHOOK m_hook;
};

// Returns the desktop area not covered by bars, which is where the pop-up places itself. An
// all-zero rect results if the call fails.
RECT WorkArea()
{
    RECT work = {};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

} // namespace

class ProgramQuery : public ProgramPage
{
protected:
    // The base SetUp runs first, since m_table's records are read only after it. The hook is
    // installed last, so the page's own setup messages are not recorded.
    void SetUp() override
    {
        ProgramPage::SetUp();
        g_sessions = m_table.Records();
        memset(g_ring, 0, sizeof g_ring);
        g_sent.clear();
        m_hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchSent, NULL, GetCurrentThreadId());
    }
    // Leftover pop-ups are destroyed before the hook is removed and the base tear-down runs, so no
    // pop-up from one test is still counted by Popups in the next.
    void TearDown() override
    {
        for (HWND popup : Popups())
            DestroyWindow(popup);
        UnhookWindowsHookEx(m_hook);
        g_watchedPage = NULL;
        ProgramPage::TearDown();
    }

    // The sources must be set after OpenPage creates the page. g_watchedPage is set last, so
    // recording starts only from here.
    void Open()
    {
        OpenPage();
        m_page->SetQuestionSources(kTestSources);
        g_watchedPage = m_page->m_hWnd;
    }

    // A question of this process's socket at a record.
    SessionRecord &Asking(int index, const char *path, BYTE zone = ZONE_INTERNET, BYTE direction = DIR_OUTBOUND)
    {
        // Returns a reference into the shared table, so a test's later edits to the record are
        // seen by the page and its pop-ups.
        SessionRecord &r = g_sessions[index];
        // Clears whatever an earlier case left at this index, including the state, the rule ID and
        // the verdict.
        memset(&r, 0, sizeof r);
        r.Index = index;
        // The record names this test process, so its questions belong to the test's own process.
        r.ProcessId = GetCurrentProcessId();
        // Each index gets its own socket value; for example, index 3 gets 0x103. Tests change this
        // value to make a record look reused by another socket.
        r.Socket = 0x100 + index;
        r.Zone = zone;
        r.Direction = direction;
        r.Protocol = PROTO_TCP;
        // Starts at deny, so the tests can tell whether an answer or a release rewrote the
        // verdict.
        r.Verdict = ACTION_DENY;
        r.RemoteIp = 0x7F000001;
        r.LocalIp = 0x7F000001;
        r.RemotePort = 8080;
        r.LocalPort = 49200;
        strcpy(r.Path, path);
        // The asking state is what makes a posted question open a pop-up.
        r.State = SESSION_ASKING;
        return r;
    }

    // SendMessage runs the page's handler before returning. The 50 ms pump then lets any pop-up it
    // created finish showing before Popups is called. Kind 0 names a session record and kind 3 a
    // ring entry.
    void Post(WPARAM kind, LPARAM index)
    {
        m_page->SendMessage(WM_SESSION_QUERY, kind, index);
        PumpFor(50);
    }

    static std::vector<HWND> Popups()
    {
        std::vector<HWND> found;
        EnumThreadWindows(GetCurrentThreadId(), CollectPopup, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    // Reads into a 300-byte buffer, so longer texts come back cut short. The result is empty if
    // the control is missing, because the buffer starts empty.
    static std::string TextOf(HWND popup, UINT id)
    {
        char text[300] = "";
        GetDlgItemTextA(popup, id, text, sizeof text);
        return text;
    }

    std::string Language(const char *key) const { return LanguageText("DLG_PROGRAM_QUERY", key); }

    // Answers the one open pop-up as a person does.
    void Answer(HWND popup, bool remember, BYTE verdict)
    {
        // The pop-up is brought to the front so the simulated clicks reach it. The remember box is
        // clicked before the answer, which is a toggle rather than a set.
        BringToFront(popup);
        if (remember)
            ClickControl(GetDlgItem(popup, IDC_QUERY_REMEMBER));
        PumpFor(50);
        ClickControl(GetDlgItem(popup, verdict == ACTION_PASS ? IDC_QUERY_ALLOW : IDC_QUERY_DENY));
        // Waits up to 3 s for the pop-up to be destroyed, which is how the tests know the answer
        // has been handled.
        PumpUntil([popup] { return !IsWindow(popup); }, 3000);
    }

    // Opens the rules database afresh on each call, so it reads what was actually saved rather
    // than what the page holds in memory. It returns a default record when no rule has the path,
    // and the tests read an ID of 0 as no rule.
    RuleRecord StoredRule(const char *path)
    {
        CProgramsRuleLib store;
        EXPECT_TRUE(store.Open(RulesPath().c_str()));
        std::vector<RuleRecord> rules;
        store.LoadRules(rules);
        for (const RuleRecord &rule : rules)
            if (rule.Path == path)
                return rule;
        return RuleRecord();
    }

    // The shared memory table whose records g_sessions points at.
    CSharedTable m_table;
    HHOOK m_hook = NULL;
};

TEST_F(ProgramQuery, OnlyAnAskingRecordOpensAPopUpAndABadIndexIsIgnored)
{
    Open();
    struct Case {
        BYTE State;
        int Popups;
        BYTE StateAfter, VerdictAfter;
    } cases[] = {
        {151, 1, 101, ACTION_DENY}, // shown; the verdict waits for the answer
        {152, 0, 0, ACTION_PASS},   // not the provider's: released with pass
        {200, 0, 0, ACTION_PASS},
        {101, 0, 101, ACTION_DENY}, // already on screen
        {10, 0, 10, ACTION_DENY},   // closed
        {0, 0, 0, ACTION_DENY},     // answered or free
    };
    // Each case uses the next record, starting at index 3, and any pop-up it opened is destroyed
    // before the next case. No case is affected by an earlier one.
    int index = 3;
    for (const Case &c : cases) {
        SessionRecord &r = Asking(index, "C:\\Apps\\states.exe");
        r.State = c.State;
        Post(0, index);
        EXPECT_EQ(c.Popups, static_cast<int>(Popups().size())) << "State " << int(c.State);
        EXPECT_EQ(c.StateAfter, r.State) << "State " << int(c.State);
        EXPECT_EQ(c.VerdictAfter, r.Verdict) << "State " << int(c.State);
        for (HWND popup : Popups())
            DestroyWindow(popup);
        ++index;
    }

    Asking(0, "C:\\Apps\\second.exe");
    Post(0, 0);
    // Posting the same index again while its pop-up is shown must not open a second pop-up.
    Post(0, 0); // a repeated post while the question is shown
    EXPECT_EQ(1u, Popups().size());
    EXPECT_EQ(SESSION_SHOWN, g_sessions[0].State);

    // A byte copy of the whole table, taken before the bad posts, so the later check can show that
    // nothing in it was written.
    std::vector<BYTE> before(reinterpret_cast<BYTE *>(g_sessions),
                             reinterpret_cast<BYTE *>(g_sessions) + SESSION_TABLE_SIZE);
    // Indexes of -1, 1024 and 5000, posted both as session questions and as ring questions, must
    // open nothing and change no byte of the table.
    for (LPARAM bad : {LPARAM(-1), LPARAM(1024), LPARAM(5000)}) {
        Post(0, bad);
        Post(3, bad);
    }
    EXPECT_EQ(1u, Popups().size());
    EXPECT_EQ(0, memcmp(before.data(), g_sessions, SESSION_TABLE_SIZE));
    // Only the kinds used above open pop-ups; kind 7 is ignored even with a valid index.
    Post(7, 0); // another kind
    EXPECT_EQ(1u, Popups().size());
}

TEST_F(ProgramQuery, StandsAtTheCornerAsABalloonAndSaysWhoAsks)
{
    Open();
    Asking(1, "C:\\Apps\\wsclient.exe");
    Post(0, 1);
    ASSERT_EQ(1u, Popups().size());
    HWND popup = Popups()[0];
    const RECT work = WorkArea();
    RECT rect;
    GetWindowRect(popup, &rect);
    // The pop-up is 282 wide with its left edge at right - 283, so its right edge is right - 1,
    // one pixel inside the work area. With a height of 314 and its top at bottom - 314, it sits on
    // the work area's bottom edge.
    EXPECT_EQ(work.right - 283, rect.left);
    EXPECT_EQ(work.bottom - 314, rect.top);
    EXPECT_EQ(282, rect.right - rect.left);
    EXPECT_EQ(314, rect.bottom - rect.top);
    EXPECT_TRUE(GetWindowLongA(popup, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // The window region gives the balloon shape. The corner point (0,0) lies outside it, the
    // centre at (140,150) lies inside, and near the bottom only the tail at x = 143 (the width is
    // 282) is inside, while x = 20 on the same row is not.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, GetWindowRgn(popup, region));
    EXPECT_FALSE(PtInRegion(region, 0, 0)) << "a rounded corner";
    EXPECT_TRUE(PtInRegion(region, 4, 4));
    EXPECT_TRUE(PtInRegion(region, 140, 150));
    EXPECT_TRUE(PtInRegion(region, 143, 305)) << "the tail";
    EXPECT_FALSE(PtInRegion(region, 20, 305)) << "beside the tail";
    DeleteObject(region);

    EXPECT_EQ(Language("LB_TITLE_NEW"), TextOf(popup, IDC_QUERY_TITLE));
    EXPECT_EQ("wsclient.exe", TextOf(popup, IDC_QUERY_FILE));
    EXPECT_EQ("127.0.0.1", TextOf(popup, IDC_QUERY_IP));
    EXPECT_EQ("TCP [8080]", TextOf(popup, IDC_QUERY_PORT));
    EXPECT_EQ(Language("LB_MoreInfor_New"), TextOf(popup, IDC_QUERY_MORE));
    EXPECT_EQ(Language("LB_Check_Remember"), TextOf(popup, IDC_QUERY_REMEMBER));
    // Seventeen fade ticks are sent directly so the pop-up reaches full opacity before the
    // screenshots; the fade test shows that the 17th tick ends the fade.
    for (int tick = 0; tick < 17; ++tick)
        SendMessage(popup, WM_TIMER, QUERY_TIMER_FADE, 0);
    PumpFor(100);
    SaveTestScreen(NULL, "new");
    SaveTestScreen(popup, "new-window");

    // Enter and Esc leave it open; only the answers close it.
    SendMessage(popup, WM_COMMAND, IDOK, 0);
    // Enter and Esc are tried both as commands and as real key presses after bringing the pop-up
    // to the front, so neither way closes the pop-up.
    SendMessage(popup, WM_COMMAND, IDCANCEL, 0);
    BringToFront(popup);
    PressKey(VK_ESCAPE);
    PressKey(VK_RETURN);
    PumpFor(100);
    EXPECT_TRUE(IsWindow(popup));
    // The record is still shown, meaning no answer was taken from those keys.
    EXPECT_EQ(SESSION_SHOWN, g_sessions[1].State);
}

TEST_F(ProgramQuery, TextsFollowTheDirectionTheRuleAndTheZone)
{
    // StoreRule is given the Internet action, the trusted action, the e-mail action and the lock
    // key, in that order. Asking in both zones makes a known record show the repeat title and the
    // "asks each time" text.
    const DWORD ruleId = StoreRule("C:\\Apps\\known.exe", ACTION_QUERY, ACTION_QUERY, ACTION_DENY, 0);
    Open();
    const std::string inet = Language("LB_INET"), tnet = Language("LB_TNET");
    struct Case {
        BYTE Direction;
        BYTE Zone;
        bool Known;
        std::string Info;
        const char *Screen;
    } cases[] = {
        {DIR_INBOUND, ZONE_INTERNET, false, "known asks to accept a connection on local port 49200.", nullptr},
        {DIR_OUTBOUND, ZONE_INTERNET, true, "known asks to connect to the " + inet + ".", "repeat"},
        {DIR_BROADCAST, ZONE_TRUSTED, true, "known asks to connect to the " + tnet + ".", "trusted"},
        {DIR_LISTEN, ZONE_INTERNET, false, "known asks to listen for connections.", "listening"},
        {7, ZONE_INTERNET, false, "", nullptr},
    };
    // Each case uses a fresh record from index 10, and its pop-up is destroyed at the end of the
    // case.
    int index = 10;
    for (const Case &c : cases) {
        SessionRecord &r = Asking(index, "C:\\Apps\\known.exe", c.Zone, c.Direction);
        // A rule ID of 0 makes the question one about a new program, which shows the new title
        // instead of the repeat one.
        r.RuleId = c.Known ? ruleId : 0;
        Post(0, index);
        ASSERT_EQ(1u, Popups().size());
        HWND popup = Popups()[0];
        // An unknown direction, such as 7, leaves the info line empty.
        EXPECT_EQ(c.Info, TextOf(popup, IDC_QUERY_INFO)) << int(c.Direction);
        EXPECT_EQ(Language(c.Known ? "LB_TITLE_REPEAT" : "LB_TITLE_NEW"), TextOf(popup, IDC_QUERY_TITLE));
        if (c.Known) {
            EXPECT_EQ("The program's rule asks each time it reaches the " +
                          (c.Zone == ZONE_TRUSTED ? tnet : inet) + ".",
                      TextOf(popup, IDC_QUERY_MORE));
        }
        // For a listening socket the remote address and its label are hidden. The port field shows
        // the bare local port, 49200, instead of "TCP [8080]".
        const bool listen = c.Direction == DIR_LISTEN;
        EXPECT_EQ(!listen, IsWindowVisible(GetDlgItem(popup, IDC_QUERY_IP)) != FALSE);
        EXPECT_EQ(!listen, IsWindowVisible(GetDlgItem(popup, IDC_QUERY_IP_LABEL)) != FALSE);
        EXPECT_EQ(listen ? "49200" : "TCP [8080]", TextOf(popup, IDC_QUERY_PORT));
        EXPECT_EQ(Language(listen ? "LB_Local_Port" : "LB_Dest_Port"), TextOf(popup, IDC_QUERY_PORT_LABEL));
        RECT port, link;
        GetWindowRect(GetDlgItem(popup, IDC_QUERY_PORT), &port);
        GetWindowRect(GetDlgItem(popup, IDC_QUERY_VIEW), &link);
        // Converts the two corners of each rectangle from screen to pop-up coordinates so that
        // their tops can be compared with fixed layout values.
        MapWindowPoints(NULL, popup, reinterpret_cast<POINT *>(&port), 2);
        MapWindowPoints(NULL, popup, reinterpret_cast<POINT *>(&link), 2);
        // When listening, the port and the link move up by 14 pixels (139 to 125, and 153 to 139)
        // to fill the space left by the hidden address row.
        EXPECT_EQ(listen ? 125 : 139, port.top);
        EXPECT_EQ(listen ? 139 : 153, link.top);
        // Only cases that name a screen are faded in fully and saved.
        if (c.Screen) {
            for (int tick = 0; tick < 17; ++tick)
                SendMessage(popup, WM_TIMER, QUERY_TIMER_FADE, 0);
            PumpFor(100);
            SaveTestScreen(popup, c.Screen);
        }
        DestroyWindow(popup);
        ++index;
    }
}

TEST_F(ProgramQuery, AProgramWhoseNameHoldsAnAmpersandIsShownWithIt)
{
    Open();
    Asking(4, "C:\\Apps\\R&D.exe");
    Post(0, 4);
    ASSERT_EQ(1u, Popups().size());
    HWND popup = Popups()[0];
    for (int tick = 0; tick < 17; ++tick)
        SendMessage(popup, WM_TIMER, QUERY_TIMER_FADE, 0);
    PumpFor(100);
    SaveTestScreen(popup, "ampersand");

    HWND file = GetDlgItem(popup, IDC_QUERY_FILE);
    EXPECT_EQ("R&D.exe", TextOf(popup, IDC_QUERY_FILE));
    RECT client;
    GetClientRect(file, &client);
    // Drawing at the control's own client size lets the pictures be compared pixel for pixel with
    // a capture of the control.
    const SIZE size = {client.right, client.bottom};
    const HFONT font = reinterpret_cast<HFONT>(SendMessageA(popup, WM_GETFONT, 0, 0));
    const UINT format = DT_END_ELLIPSIS | DT_RIGHT | DT_SINGLELINE;
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    // Counts the black pixels of the name drawn with no prefix handling, as plain text.
    const int whole = DrawTextPicture("R&D.exe", font, format | DT_NOPREFIX, size, black, white).CountColour(black);
    // Drawn with prefix handling, the "&" would become an underline under D. The assertion that
    // the counts differ keeps the final comparison meaningful.
    ASSERT_NE(whole, DrawTextPicture("R&D.exe", font, format, size, black, white).CountColour(black))
        << "an underlined D looks otherwise";
    // The control's pixels match the plain drawing, so the ampersand is shown as written and is
    // not taken as a prefix.
    EXPECT_EQ(whole, CaptureWindow(file).CountColour(black));
}

// The asking program is described from its file, and its link shows the
// file's properties, only when the record's path is a full path on this
// computer: the test's own file, named without its folder, relative to the
// working folder or through a share, and a device are never reached for.
TEST_F(ProgramQuery, AProgramPathThatIsNotALocalFullPathIsNeverOpened)
{
    Open();
    char self[MAX_PATH];
    // The full path of the running test executable, the one case that is a local full path to a
    // real file.
    GetModuleFileNameA(NULL, self, sizeof self);
    struct Case {
        std::string path;
        const char *info;
        const char *file;
    } cases[] = {
        {self, "program_query_tests.exe asks to connect to the ", "program_query_tests.exe"},
        {"program_query_tests.exe", "program_query_tests asks to connect to the ", "program_query_tests.exe"},
        {"bin\\program_query_tests.exe", "program_query_tests asks to connect to the ", "program_query_tests.exe"},
        {"\\\\127.0.0.1\\share\\program_query_tests.exe", "program_query_tests asks to connect to the ",
         "program_query_tests.exe"},
        {"C:\\Temp\\CON.exe", "CON asks to connect to the ", "CON.exe"},
    };
    int index = 20;
    for (const Case &c : cases) {
        // Created for each case, so the calls it records, filtered by CallsNaming to this path,
        // belong to that case alone.
        CFileOpenWatch watch;
        Asking(index, c.path.c_str());
        Post(0, index);
        ASSERT_EQ(1u, Popups().size());
        HWND popup = Popups()[0];
        // Only the full-path case, whose description comes from the file, names the program with
        // ".exe"; the others show the name without its extension.
        EXPECT_EQ(c.info + Language("LB_INET") + ".", TextOf(popup, IDC_QUERY_INFO)) << c.path;
        EXPECT_EQ(c.file, TextOf(popup, IDC_QUERY_FILE)) << c.path;
        // Simulates a click on the view link the way the static control reports one, with
        // STN_CLICKED in the command.
        SendMessage(popup, WM_COMMAND, MAKEWPARAM(IDC_QUERY_VIEW, STN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(popup, IDC_QUERY_VIEW)));
        const std::vector<CFileOpenWatch::Call> calls = watch.CallsNaming(c.path);
        // For the real local file, the description and the link touch the file, and its properties
        // go through ShellExecuteExA. For every other path, no call names it at all.
        if (c.path == self) {
            EXPECT_FALSE(calls.empty()) << "the local file is read";
            bool shown = false;
            for (const CFileOpenWatch::Call &call : calls)
                shown |= call.function == "ShellExecuteExA";
            EXPECT_TRUE(shown) << "its properties are asked of the shell";
        } else {
            EXPECT_TRUE(calls.empty()) << c.path << ": " << DescribeCalls(calls);
        }
        DestroyWindow(popup);
        ++index;
    }
}

TEST_F(ProgramQuery, FadesInStepByStepOrShowsAtOnceWithoutLayering)
{
    Open();
    Asking(2, "C:\\Apps\\fade.exe");
    // No message is pumped from here on, so the pop-up's own fade timer
    // never ticks: a loaded machine could let it step before the test did.
    m_page->SendMessage(WM_SESSION_QUERY, 0, 2);
    ASSERT_EQ(1u, Popups().size());
    HWND popup = Popups()[0];
    // Reads the current layered alpha; the value stays 0 if the call fails.
    auto alpha = [popup] {
        BYTE value = 0;
        DWORD flags = 0;
        GetLayeredWindowAttributes(popup, NULL, &value, &flags);
        return int(value);
    };
    // The fade starts at 55 as soon as the pop-up is shown.
    EXPECT_EQ(55, alpha());
    // Each tick adds one more than the last step did: 55+5=60, 60+6=66, and so on to 235+20=255.
    // The 17th tick stays at 255.
    const int expected[] = {60, 66, 73, 81, 90, 100, 111, 123, 136, 150, 165, 181, 198, 216, 235, 255, 255};
    for (int want : expected) {
        SendMessage(popup, WM_TIMER, QUERY_TIMER_FADE, 0);
        EXPECT_EQ(want, alpha());
    }
    // KillTimer returns FALSE only when there is no such timer, so the pop-up has already stopped
    // its fade timer by itself.
    EXPECT_FALSE(KillTimer(popup, QUERY_TIMER_FADE)) << "the 17th tick ends the fade";

    Asking(3, "C:\\Apps\\plain.exe");
    // The record is set to shown by hand, as the page would have done before calling ShowForRecord
    // directly.
    g_sessions[3].State = SESSION_SHOWN;
    CProgramQueryDialog *plain = new CProgramQueryDialog(m_page, WM_PROGRAM_LIST_CHANGED, m_publisher,
                                                         m_assets.LanguageFile(), m_assets.SkinFile(""));
    // Makes the pop-up behave as if layered windows were unavailable. It must then show at once,
    // without WS_EX_LAYERED and without a fade.
    plain->ForgetLayeredFunction();
    ASSERT_TRUE(plain->ShowForRecord(&g_sessions[3]));
    HWND plainWindow = plain->m_hWnd;
    PumpFor(50);
    EXPECT_FALSE(GetWindowLongA(plainWindow, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_TRUE(IsWindowVisible(plainWindow));
    DestroyWindow(plainWindow);
}

// {rule or not} x {remember or not} x {zone} x {answer}: the store, the
// image, the record and the page's messages.
TEST_F(ProgramQuery, EachAnswerWritesItsRuleRecordAndNotices)
{
    struct Case {
        bool HasRule;
        bool Remember;
        BYTE Zone;
        BYTE Verdict;
    };
    std::vector<Case> cases;
    // Four two-way choices give 16 cases, each with its own program path and record.
    for (bool rule : {false, true})
        for (bool remember : {false, true})
            for (BYTE zone : {BYTE(ZONE_INTERNET), BYTE(ZONE_TRUSTED)})
                for (BYTE verdict : {BYTE(ACTION_PASS), BYTE(ACTION_DENY)})
                    cases.push_back({rule, remember, zone, verdict});
    std::vector<std::string> paths;
    std::vector<DWORD> ruleIds;
    // Rules are stored before Open, so the page starts with them. Each has both zones asking,
    // e-mail pass and lock key 0.
    for (size_t i = 0; i < cases.size(); ++i) {
        paths.push_back("C:\\Apps\\answer" + std::to_string(i) + ".exe");
        ruleIds.push_back(cases[i].HasRule ? StoreRule(paths[i].c_str(), ACTION_QUERY, ACTION_QUERY, ACTION_PASS, 0)
                                           : 0);
    }
    Open();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        // The records run from index 100 to 115, one per case.
        const int index = 100 + static_cast<int>(i);
        SessionRecord &r = Asking(index, paths[i].c_str(), c.Zone);
        r.RuleId = ruleIds[i];
        // 0xEE is a value no answer writes, so the later check shows that the answer set the
        // verdict.
        r.Verdict = 0xEE;
        Post(0, index);
        ASSERT_EQ(1u, Popups().size());
        // Cleared after the pop-up opens, so g_sent holds only what the answer sends.
        g_sent.clear();
        Answer(Popups()[0], c.Remember, c.Verdict);

        // The answer goes to the zone asked. A new program's other zone:
        // the trusted zone stays open after an Internet question; the
        // Internet stays asking after a trusted-zone Allow.
        const BYTE a = c.Remember ? c.Verdict : BYTE(ACTION_QUERY);
        const bool trusted = c.Zone == ZONE_TRUSTED;
        BYTE inet = ACTION_QUERY, tnet = ACTION_QUERY;
        // For a new program, not remembered, Internet, deny: a is query, so inet is query and tnet
        // is pass. For a new program, remembered, trusted, pass: inet stays query and tnet is
        // pass.
        if (!c.HasRule) {
            inet = trusted && a == ACTION_PASS ? BYTE(ACTION_QUERY) : a;
            tnet = trusted ? a : BYTE(ACTION_PASS);
        } else if (c.Remember) {
            (trusted ? tnet : inet) = a;
        }
        // A new rule is always written, and a known rule only on a remembered answer; either
        // change adds a list-changed notice.
        const bool changed = !c.HasRule || c.Remember;
        const RuleRecord rule = StoredRule(paths[i].c_str());
        ASSERT_NE(0u, rule.ID);
        if (c.HasRule) {
            EXPECT_EQ(ruleIds[i], rule.ID);
        }
        EXPECT_EQ(inet, rule.InetAction);
        EXPECT_EQ(tnet, rule.TnetAction);
        // A new rule gets e-mail deny and lock key 2, while a known rule keeps the pass and 0 that
        // it was stored with.
        EXPECT_EQ(c.HasRule ? ACTION_PASS : ACTION_DENY, rule.EmailAction);
        EXPECT_EQ(c.HasRule ? 0 : 2, rule.LockKey) << "a new rule's lock key is stored as the image has it";
        bool inImage = false;
        // The in-memory image must hold the same rule with the same zone actions as the store.
        for (const ProgramRule &entry : ProgramRules(*m_publisher))
            if (entry.ID == rule.ID) {
                inImage = true;
                EXPECT_EQ(rule.InetAction, entry.InetAction);
                EXPECT_EQ(rule.TnetAction, entry.TnetAction);
                if (!c.HasRule) {
                    EXPECT_EQ(2, entry.LockKey);
                }
            }
        EXPECT_TRUE(inImage);

        EXPECT_EQ(SESSION_OPEN, r.State);
        EXPECT_EQ(c.Verdict, r.Verdict);
        // The record now carries the rule's ID, including the new one made for a program without a
        // rule.
        EXPECT_EQ(static_cast<LONG>(rule.ID), r.RuleId);

        // The active notice is always first. It carries the rule ID, with an lParam of 1 for pass
        // and 0 for deny, and a list-changed notice follows only when the rule changed.
        ASSERT_EQ(changed ? 2u : 1u, g_sent.size());
        EXPECT_EQ(WM_PROGRAM_ACTIVE, g_sent[0].Message);
        EXPECT_EQ(rule.ID, g_sent[0].WParam);
        EXPECT_EQ(c.Verdict == ACTION_PASS ? 1 : 0, g_sent[0].LParam);
        if (changed) {
            EXPECT_EQ(WM_PROGRAM_LIST_CHANGED, g_sent[1].Message);
        }
    }
}

// A remembered answer over a rule that holds each action in the zone not
// asked about: the asked zone takes the answer, the other keeps what the
// user chose, in the store and in the image alike.
TEST_F(ProgramQuery, ARememberedAnswerChangesTheAskedZoneOnly)
{
    struct Case {
        BYTE Zone;
        BYTE Other; // the rule's action in the zone not asked about
        BYTE Verdict;
    };
    std::vector<Case> cases;
    // Two zones, three actions for the other zone and two answers give 12 cases.
    for (BYTE zone : {BYTE(ZONE_INTERNET), BYTE(ZONE_TRUSTED)})
        for (BYTE other : {BYTE(ACTION_PASS), BYTE(ACTION_QUERY), BYTE(ACTION_DENY)})
            for (BYTE verdict : {BYTE(ACTION_PASS), BYTE(ACTION_DENY)})
                cases.push_back({zone, other, verdict});
    std::vector<std::string> paths;
    std::vector<DWORD> ruleIds;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        paths.push_back("C:\\Apps\\zone" + std::to_string(i) + ".exe");
        const bool trusted = c.Zone == ZONE_TRUSTED;
        // The asked zone asks, while the other zone holds c.Other. E-mail deny and lock key 1 let
        // the test see that neither is touched.
        ruleIds.push_back(StoreRule(paths[i].c_str(), trusted ? c.Other : BYTE(ACTION_QUERY),
                                    trusted ? BYTE(ACTION_QUERY) : c.Other, ACTION_DENY, 1));
    }
    Open();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const bool trusted = c.Zone == ZONE_TRUSTED;
        SCOPED_TRACE(std::string(trusted ? "trusted" : "Internet") + " asked, other zone " +
                     std::to_string(c.Other) + ", answer " + std::to_string(c.Verdict));
        const int index = 200 + static_cast<int>(i);
        SessionRecord &r = Asking(index, paths[i].c_str(), c.Zone);
        r.RuleId = static_cast<LONG>(ruleIds[i]);
        Post(0, index);
        ASSERT_EQ(1u, Popups().size());
        if (i == 0)
            SaveTestScreen(Popups()[0], "remembered-answer");
        Answer(Popups()[0], true, c.Verdict);

        // Remembered answers replace the asked zone's action, and the other zone keeps c.Other.
        const BYTE inet = trusted ? c.Other : c.Verdict;
        const BYTE tnet = trusted ? c.Verdict : c.Other;
        const RuleRecord rule = StoredRule(paths[i].c_str());
        EXPECT_EQ(ruleIds[i], rule.ID);
        EXPECT_EQ(inet, rule.InetAction);
        EXPECT_EQ(tnet, rule.TnetAction);
        EXPECT_EQ(ACTION_DENY, rule.EmailAction);
        EXPECT_EQ(1, rule.LockKey);
        const ProgramRule *image = ImageRule(ruleIds[i]);
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(inet, image->InetAction);
        EXPECT_EQ(tnet, image->TnetAction);
        EXPECT_EQ(SESSION_OPEN, r.State);
        EXPECT_EQ(c.Verdict, r.Verdict);
    }
}

// A record of any zone but the trusted one is asked about as the Internet:
// a remembered answer for a new program is the Internet's, and the trusted
// zone, never named, stays open, as after any Internet question.
TEST_F(ProgramQuery, AnAnswerToAQuestionNamingTheInternetLeavesTheTrustedZoneOpen)
{
    Open();
    // Zones 0 and 7 and the blocked zone are all asked about as the Internet.
    const BYTE zones[] = {0, ZONE_INTERNET, ZONE_BLOCKED, 7};
    // sizeof gives the element count here only because the elements are single bytes, so the loop
    // runs 4 times.
    for (size_t i = 0; i < sizeof zones; ++i) {
        for (BYTE verdict : {BYTE(ACTION_PASS), BYTE(ACTION_DENY)}) {
            SCOPED_TRACE("zone " + std::to_string(zones[i]) + ", answer " + std::to_string(verdict));
            // Gives each zone and answer its own record; for example, the third zone with deny
            // gives 300 + 4 + 1 = 305.
            const int index = 300 + static_cast<int>(i) * 2 + (verdict == ACTION_DENY);
            const std::string path = "C:\\Apps\\named" + std::to_string(index) + ".exe";
            SessionRecord &r = Asking(index, path.c_str(), zones[i]);
            Post(0, index);
            ASSERT_EQ(1u, Popups().size());
            if (index == 300)
                SaveTestScreen(Popups()[0], "unclassified-zone-asked-as-internet");
            Answer(Popups()[0], true, verdict);

            const RuleRecord rule = StoredRule(path.c_str());
            ASSERT_NE(0u, rule.ID);
            EXPECT_EQ(verdict, rule.InetAction);
            EXPECT_EQ(ACTION_PASS, rule.TnetAction) << "the trusted zone was not asked about";
            const ProgramRule *image = ImageRule(rule.ID);
            ASSERT_NE(nullptr, image);
            EXPECT_EQ(verdict, image->InetAction);
            EXPECT_EQ(ACTION_PASS, image->TnetAction);
            EXPECT_EQ(SESSION_OPEN, r.State);
        }
    }
}

TEST_F(ProgramQuery, AnAnswerLeavesARecordThatIsNoLongerItsOwnAloneAndMakesNoRule)
{
    Open();
    struct Case {
        const char *What;
        // Captureless lambdas convert to this plain function pointer.
        void (*Change)(SessionRecord &);
    } cases[] = {
        {"freed", [](SessionRecord &r) { r.Socket = 0; r.State = 0; }},
        {"another socket", [](SessionRecord &r) { r.Socket = 0x999; r.State = SESSION_ASKING; }},
        {"closed", [](SessionRecord &r) { r.State = SESSION_CLOSED; }},
    };
    int index = 200;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = std::string("C:\\Apps\\gone ") + c.What + ".exe";
        SessionRecord &r = Asking(index, path.c_str());
        Post(0, index);
        ASSERT_EQ(1u, Popups().size());
        HWND popup = Popups()[0];
        // The record changes while its pop-up is open, as when the provider frees it or reuses it
        // for another socket.
        c.Change(r);
        // A copy taken after the change, so that the answer can be shown to leave every byte
        // alone.
        const SessionRecord before = r;
        // The pop-up may have seen the change and closed already.
        if (IsWindow(popup))
            Answer(popup, true, ACTION_DENY);
        EXPECT_FALSE(IsWindow(popup));
        EXPECT_EQ(0, memcmp(&before, &r, sizeof r));
        EXPECT_EQ(0u, StoredRule(path.c_str()).ID) << "no rule for a question no one asks";
        ++index;
    }
}

// The box that makes a rule is offered only for a program whose name a rule
// can keep: a path the code page holds, or one named by its whole path; a
// program without a name (its path lost letters) is decided once, shown
// without the box, and no rule is made for it.
TEST_F(ProgramQuery, TheRememberBoxIsOfferedOnlyForANameARuleCanKeep)
{
    struct Case {
        const char *What, *Path;
        bool Offered;
    } cases[] = {
        {"code page", "C:\\Apps\\kept.exe", true},
        {"whole path", WHOLE_PATH_MARK "C:\\Apps\\\xED\x95\x9C\\kept.exe", true},
        {"no name", "C:\\Apps\\??\\kept.exe", false},
    };
    Open();
    int index = 300;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        SessionRecord &r = Asking(index, c.Path);
        Post(0, index);
        ASSERT_EQ(1u, Popups().size());
        HWND popup = Popups()[0];
        // All three cases show the same file name, whatever the state of the path.
        EXPECT_EQ("kept.exe", TextOf(popup, IDC_QUERY_FILE));
        EXPECT_EQ(c.Offered, IsWindowVisible(GetDlgItem(popup, IDC_QUERY_REMEMBER)) != FALSE);
        SaveTestScreen(popup, c.Offered ? "remember-offered" : "remember-not-offered");
        // The box is ticked where it is offered; a click where it is not
        // changes nothing.
        Answer(popup, true, ACTION_DENY);
        EXPECT_EQ(SESSION_OPEN, r.State);
        EXPECT_EQ(ACTION_DENY, r.Verdict);
        const RuleRecord rule = StoredRule(c.Path);
        // A rule exists only where the box was offered; where it was not, the answer decided the
        // socket alone.
        EXPECT_EQ(c.Offered, rule.ID != 0);
        if (c.Offered) {
            EXPECT_EQ(ACTION_DENY, rule.InetAction) << "the rule keeps the name byte for byte";
        }
        ++index;
    }
}

// A pop-up that cannot be made leaves no socket waiting out the limit: its
// question is refused at once and asked no more.
TEST_F(ProgramQuery, AQuestionWhosePopUpCannotBeMadeIsRefusedAtOnce)
{
    Open();
    SessionRecord &r = Asking(7, "C:\\Apps\\unseen.exe");
    // Set to pass first, so the deny after the refused pop-up shows that the record was decided,
    // not left untouched.
    r.Verdict = ACTION_PASS;
    {
        CRefusedDialogs refused;
        ASSERT_TRUE(refused.Hooked());
        Post(0, 7);
    }
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(SESSION_OPEN, r.State);
    EXPECT_EQ(ACTION_DENY, r.Verdict);
    // Posting the same record again opens nothing, because it is no longer asking.
    Post(0, 7);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(0u, StoredRule("C:\\Apps\\unseen.exe").ID);

    // The next question is shown as ever.
    Asking(8, "C:\\Apps\\seen.exe");
    Post(0, 8);
    EXPECT_EQ(1u, Popups().size());
}

// The store refuses the answer's rule: the box says so and the question
// stays, its socket waiting, until an answer is saved.
// The lines of the stores' error log: one for each store call refused.
static size_t ErrorLines(const CString &folder)
{
    // The folder is joined to the file name with no separator added. A missing log reads as 0
    // lines, since the stream fails and getline stops at once.
    std::ifstream log(std::string(folder) + "sqlite_err.log");
    size_t lines = 0;
    for (std::string line; std::getline(log, line);)
        ++lines;
    return lines;
}

// A rule the locked store refuses: the socket goes at once with the chosen
// verdict, one box tells it, the pop-up closes, and the click tried the
// store once (one refused call, one retry budget).
TEST_F(ProgramQuery, AnAnswerRefusedByALockedStoreLetsTheSocketGoAndClosesAfterOneBox)
{
    // A known rule with Internet asking, so the refused case can check that its Internet action
    // stays query.
    const DWORD known = StoreRule("C:\\Apps\\known.exe", ACTION_QUERY, ACTION_QUERY, ACTION_DENY, 0);
    Open();
    struct Case {
        const char *path;
        LONG ruleId;
        BYTE verdict;
        const char *state;
    } const cases[] = {
        {"C:\\Apps\\fresh.exe", 0, ACTION_PASS, "answer-refused-new"},
        {"C:\\Apps\\known.exe", static_cast<LONG>(known), ACTION_DENY, "answer-refused-known"},
    };
    int index = 40;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        SessionRecord &r = Asking(index++, c.path);
        r.RuleId = c.ruleId;
        Post(0, r.Index);
        ASSERT_EQ(1u, Popups().size());
        HWND popup = Popups()[0];
        // The count before this case, so one new box can be found even after the first case has
        // added its own.
        const size_t boxesBefore = m_boxes.Boxes().size();
        BYTE stateInBox = 0xFF, verdictInBox = 0xFF;
        bool popupInBox = false;
        // Runs while a box is up and records the record and the pop-up as they stand at that
        // moment. This is how the test shows the socket was released before the box appeared.
        m_boxes.LookAtBoxes([&](HWND) {
            stateInBox = r.State;
            verdictInBox = r.Verdict;
            popupInBox = IsWindow(popup) != FALSE;
            SaveTestScreen(NULL, c.state);
        });
        size_t errorsBefore = 0, errorsAfter = 0;
        WhileRulesLocked([&] {
            errorsBefore = ErrorLines(GetErrorLogFolder());
            // The OK is queued before the click, so the box raised during the click is answered
            // without blocking the test.
            m_boxes.AnswerNextBox(IDOK);
            Answer(popup, true, c.verdict);
            // Waits up to 15 s for both the box to be answered and the pop-up to close while the
            // store is still locked.
            PumpUntil([&] { return m_boxes.Pending() == 0 && !IsWindow(popup); }, 15000);
            errorsAfter = ErrorLines(GetErrorLogFolder());
        });
        m_boxes.LookAtBoxes(nullptr);
        ASSERT_EQ(boxesBefore + 1, m_boxes.Boxes().size());
        ExpectRefusal(m_boxes.Boxes().back(), "DLG_PROGRAM_QUERY", "ERR_AnswerNotSaved");
        EXPECT_EQ(SESSION_OPEN, stateInBox) << "released before the box";
        EXPECT_EQ(c.verdict, verdictInBox);
        EXPECT_TRUE(popupInBox);
        // One added log line means the click made a single store call and did not retry.
        EXPECT_EQ(1u, errorsAfter - errorsBefore) << "one store call for the click";
        EXPECT_FALSE(IsWindow(popup));
        EXPECT_TRUE(Popups().empty());
        EXPECT_EQ(SESSION_OPEN, r.State);
        EXPECT_EQ(c.verdict, r.Verdict);
        EXPECT_EQ(c.ruleId, r.RuleId);
        // A new program gets no rule, and a known rule keeps its stored Internet action.
        if (c.ruleId == 0)
            EXPECT_EQ(0u, StoredRule(c.path).ID);
        else
            EXPECT_EQ(ACTION_QUERY, StoredRule(c.path).InetAction);
    }
    EXPECT_EQ(2u, m_boxes.Boxes().size());
}

// The provider took the question back (its wait gave up, the socket was
// closed and its record taken by another): the pop-up closes by itself,
// and no answer makes a rule or touches the record.
TEST_F(ProgramQuery, AQuestionTheProviderTookBackClosesItsPopUpAndMakesNoRule)
{
    Open();
    struct Case {
        const char *path;
        std::function<void(SessionRecord &)> withdraw;
    } const cases[] = {
        {"C:\\Apps\\gaveup.exe", [](SessionRecord &r) { r.Verdict = ACTION_DENY; r.State = SESSION_OPEN; }},
        {"C:\\Apps\\closed.exe", [](SessionRecord &r) { r.State = SESSION_CLOSED; }},
        {"C:\\Apps\\reused.exe", [](SessionRecord &r) { r.Socket += 0x1000; r.State = SESSION_ASKING; }},
    };
    int index = 50;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        SessionRecord &r = Asking(index++, c.path);
        Post(0, r.Index);
        ASSERT_EQ(1u, Popups().size());
        HWND popup = Popups()[0];
        SaveTestScreen(NULL, "asked-before-withdrawn");
        c.withdraw(r);
        const SessionRecord withdrawn = r;
        // The pop-up should close by itself within 5 s. If it does not, it is answered anyway, so
        // the checks below still show that no rule was made.
        EXPECT_TRUE(PumpUntil([popup] { return !IsWindow(popup); }, 5000)) << "the pop-up stays";
        if (IsWindow(popup))
            Answer(popup, true, ACTION_PASS);
        EXPECT_EQ(0u, StoredRule(c.path).ID);
        // The record keeps what the withdrawal left in it; the pop-up writes nothing back.
        EXPECT_EQ(withdrawn.State, r.State);
        EXPECT_EQ(withdrawn.Verdict, r.Verdict);
        EXPECT_EQ(withdrawn.RuleId, r.RuleId);
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// A record that was asked as new while the program has a rule by now: the
// answer goes to that rule and the socket is released with it.
TEST_F(ProgramQuery, AQuestionAskedAsNewAnswersTheRuleTheProgramHasByNow)
{
    // The record is asked as new, because Asking leaves RuleId at 0 although the program has a
    // rule.
    StoreRule("C:\\Apps\\twice.exe", ACTION_PASS, ACTION_PASS, ACTION_DENY, 0);
    const DWORD id = StoredRule("C:\\Apps\\twice.exe").ID;
    Open();
    SessionRecord &r = Asking(5, "C:\\Apps\\twice.exe");
    Post(0, 5);
    ASSERT_EQ(1u, Popups().size());
    Answer(Popups()[0], true, ACTION_DENY);
    EXPECT_EQ(SESSION_OPEN, r.State);
    EXPECT_EQ(ACTION_DENY, r.Verdict);
    EXPECT_EQ(static_cast<LONG>(id), r.RuleId);
    EXPECT_EQ(ACTION_DENY, StoredRule("C:\\Apps\\twice.exe").InetAction);
    ASSERT_NE(nullptr, ImageRule(id));
    EXPECT_EQ(ACTION_DENY, ImageRule(id)->InetAction);
}

// Two connections of one new program ask at once: the first answer makes
// the rule, the second, remembered, changes it.
TEST_F(ProgramQuery, TheSecondOfTwoQuestionsOfANewProgramKeepsItsRememberedAnswer)
{
    const char *path = "C:\\Apps\\pair.exe";
    Open();
    Asking(30, path);
    Asking(31, path);
    Post(0, 30);
    Post(0, 31);
    std::vector<HWND> popups = Popups();
    ASSERT_EQ(2u, popups.size());
    // The first answer, not remembered, makes a new rule whose Internet action stays query.
    Answer(popups[0], false, ACTION_PASS);
    const RuleRecord first = StoredRule(path);
    ASSERT_NE(0u, first.ID);
    EXPECT_EQ(ACTION_QUERY, first.InetAction);
    Answer(popups[1], true, ACTION_DENY);

    const RuleRecord rule = StoredRule(path);
    EXPECT_EQ(first.ID, rule.ID);
    EXPECT_EQ(ACTION_DENY, rule.InetAction);
    ASSERT_NE(nullptr, ImageRule(rule.ID));
    EXPECT_EQ(ACTION_DENY, ImageRule(rule.ID)->InetAction);
    for (int i : {30, 31}) {
        EXPECT_EQ(SESSION_OPEN, g_sessions[i].State) << i;
        EXPECT_EQ(static_cast<LONG>(rule.ID), g_sessions[i].RuleId) << i;
    }
    // Sorted because the order of the two pop-ups in Popups says nothing about which record each
    // belongs to.
    std::vector<BYTE> verdicts = {g_sessions[30].Verdict, g_sessions[31].Verdict};
    std::sort(verdicts.begin(), verdicts.end());
    EXPECT_EQ((std::vector<BYTE>{ACTION_PASS, ACTION_DENY}), verdicts);
    int listChanges = 0;
    for (const SentToPage &sent : g_sent)
        listChanges += sent.Message == WM_PROGRAM_LIST_CHANGED;
    // g_sent is not cleared in this test, so it counts both answers: one list change for the new
    // rule and one for its change.
    EXPECT_EQ(2, listChanges);
}

TEST_F(ProgramQuery, StackedQuestionsEachReachTheirOwnRecord)
{
    Open();
    Asking(20, "C:\\Apps\\one.exe");
    Asking(21, "C:\\Apps\\two.exe");
    Asking(22, "C:\\Apps\\three.exe");
    for (int i : {20, 21, 22})
        Post(0, i);
    std::vector<HWND> popups = Popups();
    ASSERT_EQ(3u, popups.size());
    // All three are faded in fully before the screenshot of the stacked pop-ups.
    for (HWND popup : popups)
        for (int tick = 0; tick < 17; ++tick)
            SendMessage(popup, WM_TIMER, QUERY_TIMER_FADE, 0);
    PumpFor(100);
    SaveTestScreen(NULL, "stacked");
    // The topmost answers first; each answer goes to its own record.
    for (HWND popup : popups) {
        const std::string file = TextOf(popup, IDC_QUERY_FILE);
        // Each pop-up is matched by its shown file name, so two.exe is denied and the others are
        // allowed, whatever order they come in.
        const BYTE verdict = file == "two.exe" ? ACTION_DENY : ACTION_PASS;
        Answer(popup, true, verdict);
    }
    EXPECT_EQ(ACTION_PASS, g_sessions[20].Verdict);
    EXPECT_EQ(ACTION_DENY, g_sessions[21].Verdict);
    EXPECT_EQ(ACTION_PASS, g_sessions[22].Verdict);
    for (int i : {20, 21, 22})
        EXPECT_EQ(SESSION_OPEN, g_sessions[i].State);
    EXPECT_EQ(ACTION_DENY, StoredRule("C:\\Apps\\two.exe").InetAction);
    EXPECT_EQ(ACTION_PASS, StoredRule("C:\\Apps\\three.exe").InetAction);
}

TEST_F(ProgramQuery, ADriverQuestionIsAskedModallyOnceAndMakesARuleForItsImage)
{
    Open();
    DriverQueueRecord &q = g_ring[7];
    q.Kind = DRIVER_QUEUE_QUESTION;
    // The state value is set through DRIVER_STATE_BIAS as the provider would write it.
    q.State = DRIVER_STATE_BIAS + 2;
    q.Zone = ZONE_INTERNET;
    q.TcpFlags = DRIVER_OUTBOUND;
    q.Protocol = PROTO_TCP;
    q.Time = 1234567;
    q.LocalIp = 0x7F000001;
    // The test expects this remote address to be shown as 10.0.0.2.
    q.RemoteIp = 0x0A000002;
    q.LocalPort = 1500;
    q.RemotePort = 443;
    // All 16 bytes are filled with no terminating NUL, so the shown name is cut to those 16
    // letters, "abcdefghijklmnop".
    memcpy(q.ImageName, "abcdefghijklmnopq", 16); // a full name without its NUL
    // Entry 8 is a copy of entry 7, so it has the same question key and must not open a second
    // pop-up.
    g_ring[8] = q; // the same ports again: one question
    g_ring[9] = q;
    // Entry 9 has an empty name and another local port, which makes it a different question,
    // stored under "*".
    memset(g_ring[9].ImageName, 0, 16);
    g_ring[9].LocalPort = 1501;

    HWND owner = m_host.Handle();
    bool ownerDisabled = false;
    int nested = 0;
    std::string file, remote, port;
    // Runs inside the modal pop-up. It checks that the main window is disabled, posts entry 8
    // while the pop-up is open, and counts the pop-ups before answering.
    m_boxes.RunInNextDialog([&](HWND popup) {
        ownerDisabled = !IsWindowEnabled(owner);
        file = TextOf(popup, IDC_QUERY_FILE);
        remote = TextOf(popup, IDC_QUERY_IP);
        port = TextOf(popup, IDC_QUERY_PORT);
        PostMessage(m_page->m_hWnd, WM_SESSION_QUERY, 3, 8);
        PumpFor(200);
        nested = static_cast<int>(Popups().size());
        for (int tick = 0; tick < 17; ++tick)
            SendMessage(popup, WM_TIMER, QUERY_TIMER_FADE, 0);
        PumpFor(100);
        SaveTestScreen(NULL, "driver");
        Answer(popup, true, ACTION_PASS);
    });
    // Kind 3 asks about ring entry 7; the pop-up for it runs modally until the callback answers.
    Post(3, 7);
    PumpUntil([&] { return m_boxes.Pending() == 0 && Popups().empty(); }, 5000);
    EXPECT_TRUE(ownerDisabled) << "modal over the main window";
    EXPECT_EQ(1, nested) << "the same ports open nothing more";
    EXPECT_EQ("abcdefghijklmnop", file);
    EXPECT_EQ("10.0.0.2", remote);
    EXPECT_EQ("TCP [443]", port);
    const RuleRecord rule = StoredRule("abcdefghijklmnop");
    EXPECT_EQ(ACTION_PASS, rule.InetAction);
    EXPECT_EQ(ACTION_PASS, rule.TnetAction);
    // Once answered, the key is no longer pending, so the same question could be asked again.
    EXPECT_FALSE(m_page->FindPendingQueueKey(QuestionKey(q)));

    // The key is gone: the next push asks again; an empty name is "*".
    m_boxes.RunInNextDialog([&](HWND popup) { Answer(popup, true, ACTION_DENY); });
    // Entry 9 is asked as a new question, and its answer makes the rule for "*".
    Post(3, 9);
    PumpUntil([&] { return m_boxes.Pending() == 0; }, 5000);
    EXPECT_EQ(ACTION_DENY, StoredRule("*").InetAction);
}
