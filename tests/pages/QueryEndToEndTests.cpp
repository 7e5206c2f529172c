// The question path end to end inside this test program: it is the console
// (real rule databases, the rule image, the poller, the program page), a
// client program connects on loopback through the catalog router and
// QFW.DLL, its question pops up at the screen's corner, and the test
// answers it with real clicks.
#include <winsock2.h>

#include "ClientRun.h"
#include "ProgramPageFixture.h"

#include <ForeignFolder.h>
#include <ProgramName.h>
#include <ShortNameClash.h>
#include <TestScreens.h>
#include <InProcessProvider.h>
#include <PathText.h>
#include <ProgramQueryDialog.h>
#include <ProviderTestSupport.h>
#include <SessionMonitor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

BOOL CALLBACK CollectPopup(HWND window, LPARAM found)
{
    if (IsWindowVisible(window) && GetDlgItem(window, IDC_QUERY_ALLOW) && GetDlgItem(window, IDC_QUERY_DENY))
        reinterpret_cast<std::vector<HWND> *>(found)->push_back(window);
    return TRUE;
}

std::vector<HWND> Popups()
{
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), CollectPopup, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string TextOf(HWND popup, UINT id)
{
    char text[300] = "";
    GetDlgItemTextA(popup, id, text, sizeof text);
    return text;
}

} // namespace

class QueryEndToEnd : public ProgramPage
{
protected:
    void SetUp() override
    {
        // A run meant for a code page checks that it has it.
        if (const char *expected = getenv("QFW_EXPECT_ACP"))
            ASSERT_EQ(static_cast<UINT>(atoi(expected)), GetACP());
        ProgramPage::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_provider.Load());
    }

    void TearDown() override
    {
        CSessionMonitor::Stop();
        m_listener.reset();
        for (HWND popup : Popups())
            DestroyWindow(popup);
        m_provider.StandDown();
        ProgramPage::TearDown();
        m_provider.Unload();
    }

    void StartConsole()
    {
        OpenPage();
        ASSERT_NE(nullptr, m_publisher->GetHeader());
        m_provider.SetWorkMode(WORK_MODE_NORMAL);
        ASSERT_TRUE(CSessionMonitor::Start(m_provider.Entry(), m_page->m_hWnd, NULL));
        m_listener.reset(new CListener);
    }

    static std::string ClientPath() { return TestFolder() + "wsclient.exe"; }
    std::string SendLine() const { return "send 127.0.0.1 " + std::to_string(m_listener->Port()) + " --line hello"; }

    // The pop-up of the running client, once it stands.
    HWND AwaitPopup(const CClientRun &run)
    {
        PumpUntil([&] { return !Popups().empty() || run.Ended(); }, 30000);
        return Popups().empty() ? NULL : Popups()[0];
    }

    void Answer(HWND popup, bool remember, BYTE verdict)
    {
        BringToFront(popup);
        if (remember)
            ClickControl(GetDlgItem(popup, IDC_QUERY_REMEMBER));
        PumpFor(50);
        ClickControl(GetDlgItem(popup, verdict == ACTION_PASS ? IDC_QUERY_ALLOW : IDC_QUERY_DENY));
        PumpUntil([popup] { return !IsWindow(popup); }, 3000);
    }

    RuleRecord StoredRule()
    {
        CProgramsRuleLib store;
        EXPECT_TRUE(store.Open(RulesPath().c_str()));
        std::vector<RuleRecord> rules;
        store.LoadRules(rules);
        for (const RuleRecord &rule : rules)
            if (lstrcmpiA(rule.Path, ClientPath().c_str()) == 0)
                return rule;
        return RuleRecord();
    }

    // A second run of the client, which must not be asked about.
    void RunUnasked(int exitCode, const char *received)
    {
        CClientRun run(SendLine());
        bool asked = false;
        while (!run.Ended()) {
            asked = asked || !Popups().empty();
            PumpFor(50);
        }
        EXPECT_FALSE(asked);
        EXPECT_EQ(exitCode, run.Wait()) << run.Output();
        EXPECT_EQ(received, m_listener->Received());
    }

    CInProcessProvider m_provider;
    std::unique_ptr<CListener> m_listener;
};

TEST_F(QueryEndToEnd, AllowRememberedLetsTheDataThroughAndBecomesAPassRule)
{
    StartConsole();
    CClientRun run(SendLine());
    HWND popup = AwaitPopup(run);
    ASSERT_NE(nullptr, popup) << run.Output();
    EXPECT_EQ(LanguageText("DLG_PROGRAM_QUERY", "LB_TITLE_NEW"), TextOf(popup, IDC_QUERY_TITLE));
    EXPECT_EQ("wsclient.exe", TextOf(popup, IDC_QUERY_FILE));
    EXPECT_EQ("127.0.0.1", TextOf(popup, IDC_QUERY_IP));
    EXPECT_EQ("TCP [" + std::to_string(m_listener->Port()) + "]", TextOf(popup, IDC_QUERY_PORT));
    PumpFor(2000); // the fade ends
    SaveTestScreen(NULL, "client-asks");
    EXPECT_FALSE(run.Ended()) << "the connect waits for the answer";

    Answer(popup, true, ACTION_PASS);
    EXPECT_EQ(0, run.Wait()) << run.Output();
    EXPECT_EQ("hello\r\n", m_listener->Received());
    const RuleRecord rule = StoredRule();
    ASSERT_NE(0u, rule.ID);
    EXPECT_EQ(ACTION_PASS, rule.InetAction);
    EXPECT_EQ(ACTION_PASS, rule.TnetAction);
    EXPECT_EQ(ACTION_DENY, rule.EmailAction);
    bool inImage = false;
    for (const ProgramRule &entry : ProgramRules(*m_publisher))
        if (entry.ID == rule.ID) {
            inImage = true;
            EXPECT_EQ(ACTION_PASS, entry.InetAction);
            EXPECT_EQ(2, entry.LockKey);
        }
    EXPECT_TRUE(inImage);
    RunUnasked(0, "hello\r\n");
}

TEST_F(QueryEndToEnd, DenyRememberedRefusesAndBecomesADenyRule)
{
    StartConsole();
    CClientRun run(SendLine());
    HWND popup = AwaitPopup(run);
    ASSERT_NE(nullptr, popup) << run.Output();
    Answer(popup, true, ACTION_DENY);
    EXPECT_EQ(1, run.Wait());
    EXPECT_NE(std::string::npos, run.Output().find("error 10061")) << run.Output();
    EXPECT_EQ("", m_listener->Received());
    const RuleRecord rule = StoredRule();
    EXPECT_EQ(ACTION_DENY, rule.InetAction);
    EXPECT_EQ(ACTION_PASS, rule.TnetAction);
    RunUnasked(1, "");
}

TEST_F(QueryEndToEnd, AnAnswerNotRememberedDecidesOnceAndTheNextRunAsksAgain)
{
    StartConsole();
    {
        CClientRun run(SendLine());
        HWND popup = AwaitPopup(run);
        ASSERT_NE(nullptr, popup) << run.Output();
        Answer(popup, false, ACTION_PASS);
        EXPECT_EQ(0, run.Wait()) << run.Output();
        EXPECT_EQ("hello\r\n", m_listener->Received());
    }
    const RuleRecord asks = StoredRule();
    EXPECT_EQ(ACTION_QUERY, asks.InetAction);
    EXPECT_EQ(ACTION_PASS, asks.TnetAction);

    CClientRun again(SendLine());
    HWND popup = AwaitPopup(again);
    ASSERT_NE(nullptr, popup) << again.Output();
    EXPECT_EQ(LanguageText("DLG_PROGRAM_QUERY", "LB_TITLE_REPEAT"), TextOf(popup, IDC_QUERY_TITLE));
    PumpFor(2000);
    SaveTestScreen(NULL, "client-asks-again");
    Answer(popup, false, ACTION_DENY);
    EXPECT_EQ(1, again.Wait());
    const RuleRecord after = StoredRule();
    EXPECT_EQ(asks.ID, after.ID);
    EXPECT_EQ(ACTION_QUERY, after.InetAction) << "an unticked answer changes no row";
    EXPECT_EQ(ACTION_PASS, after.TnetAction);
}

namespace {

// A copy of the client in a folder of the test's whose name the code page
// cannot hold.
class CClientInForeignFolder : public CForeignFolder {
public:
    CClientInForeignFolder(const std::string &parent, const std::wstring &folderName)
        : CForeignFolder(Wide(parent), folderName, Wide(TestFolder() + "wsclient.exe"), L"wsclient.exe")
    {
    }

    const std::wstring &Program() const { return File(); }
    // The program's name: its whole path in UTF-8 behind the mark.
    std::string Name() const
    {
        char utf8[4 * MAX_PATH] = "";
        WideCharToMultiByte(CP_UTF8, 0, File().c_str(), -1, utf8, sizeof utf8, NULL, NULL);
        return WHOLE_PATH_MARK + std::string(utf8);
    }
    std::wstring ShortPath() const
    {
        wchar_t path[MAX_PATH] = L"";
        return GetShortPathNameW(File().c_str(), path, MAX_PATH) ? path : L"";
    }
};

} // namespace

// Two copies of a program in folders side by side that take one short name
// (their names the code page cannot hold): each is asked about on its own,
// and its question, its rule and its connection records name it by its
// whole path; then each is decided by its own rule.
TEST_F(QueryEndToEnd, ProgramsInFoldersWithOneShortNameAreEachAskedAboutAndDecidedByTheirOwnRules)
{
    StartConsole();
    const std::pair<std::wstring, std::wstring> clash = ShortNameClash(CForeignFolder::Wide(m_folder.Path()));
    ASSERT_FALSE(clash.first.empty()) << "no two folders took one short name";
    CClientInForeignFolder first(m_folder.Path(), clash.first), second(m_folder.Path(), clash.second);
    ASSERT_TRUE(first.Ready() && second.Ready());
    ASSERT_EQ(first.ShortPath(), second.ShortPath()) << "the two paths have one short path";
    const std::string names[2] = {first.Name(), second.Name()};
    ASSERT_NE(names[0], names[1]);

    const CClientInForeignFolder *clients[2] = {&first, &second};
    const BYTE answers[2] = {ACTION_DENY, ACTION_PASS};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        CClientRun run(SendLine(), clients[i]->Program());
        HWND popup = AwaitPopup(run);
        ASSERT_NE(nullptr, popup) << "not asked: " << run.Output();
        EXPECT_EQ("wsclient.exe", TextOf(popup, IDC_QUERY_FILE));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(popup, IDC_QUERY_REMEMBER)));
        // The run in another code page leaves the pictures to this one: the
        // balloon's labels are laid out for the Western font's height.
        if (!getenv("QFW_EXPECT_ACP"))
            SaveTestScreen(popup, i == 0 ? "first-of-one-short-name" : "second-of-one-short-name");
        Answer(popup, true, answers[i]);
        EXPECT_EQ(answers[i] == ACTION_PASS ? 0 : 1, run.Wait()) << run.Output();
        EXPECT_EQ(answers[i] == ACTION_PASS ? "hello\r\n" : "", m_listener->Received());
    }

    // Each answer made a rule of its own, by the program's name.
    CProgramsRuleLib store;
    ASSERT_TRUE(store.Open(RulesPath().c_str()));
    std::vector<RuleRecord> rules;
    store.LoadRules(rules);
    ASSERT_EQ(2u, rules.size());
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(names[i].c_str(), rules[i].Path);
        EXPECT_EQ(answers[i], rules[i].InetAction);
    }
    // The connection records, which the log keeps, name each program as its
    // rule does.
    const SessionRecord *table = CSessionMonitor::GetSessionTable();
    int named[2] = {0, 0};
    for (int r = 0; r < SESSION_RECORD_COUNT; ++r)
        for (int i = 0; i < 2; ++i)
            named[i] += table[r].Socket != 0 && strcmp(table[r].Path, names[i].c_str()) == 0;
    EXPECT_GT(named[0], 0);
    EXPECT_GT(named[1], 0);

    // Now each is decided by its own rule, unasked.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        CClientRun run(SendLine(), clients[i]->Program());
        bool asked = false;
        while (!run.Ended()) {
            asked = asked || !Popups().empty();
            PumpFor(50);
        }
        EXPECT_FALSE(asked);
        EXPECT_EQ(answers[i] == ACTION_PASS ? 0 : 1, run.Wait()) << run.Output();
        EXPECT_EQ(answers[i] == ACTION_PASS ? "hello\r\n" : "", m_listener->Received());
    }
}

// A rule stored for a path that the code page holds, in the code page's
// bytes as rules always were (a letter outside ASCII included), still
// decides its program: the provider names the program by those bytes, and
// its connection records carry them unchanged.
TEST_F(QueryEndToEnd, ARuleStoredInTheCodePageStillDecidesItsProgram)
{
    CClientInForeignFolder client(m_folder.Path(), L"caf\xE9");
    ASSERT_TRUE(client.Ready());
    char stored[MAX_PATH] = "";
    BOOL lost = FALSE;
    ASSERT_NE(0, WideCharToMultiByte(CP_ACP, 0, client.Program().c_str(), -1, stored, MAX_PATH, NULL, &lost));
    ASSERT_FALSE(lost) << "the code page holds the path";
    const std::string bytes(stored);
    ASSERT_TRUE(std::any_of(bytes.begin(), bytes.end(), [](char c) { return BYTE(c) > 0x7F; }))
        << "the stored path holds a byte outside ASCII";
    const DWORD id = StoreRule(stored, ACTION_DENY, ACTION_DENY, ACTION_PASS, 0);
    ASSERT_NE(0u, id);
    StartConsole();

    CClientRun run(SendLine(), client.Program());
    bool asked = false;
    while (!run.Ended()) {
        asked = asked || !Popups().empty();
        PumpFor(50);
    }
    EXPECT_FALSE(asked);
    EXPECT_EQ(1, run.Wait()) << run.Output();
    EXPECT_EQ("", m_listener->Received());
    const SessionRecord *table = CSessionMonitor::GetSessionTable();
    int named = 0;
    for (int r = 0; r < SESSION_RECORD_COUNT; ++r)
        named += table[r].Socket != 0 && strcmp(table[r].Path, stored) == 0 && table[r].RuleId == LONG(id);
    EXPECT_GT(named, 0);
}
