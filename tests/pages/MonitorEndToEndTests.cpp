// The traffic monitor end to end inside this test program: it is the
// console (real rule databases, the rule image, the poller, the program,
// monitor and log pages), wsclient connects on loopback through the
// catalog router and QFW.DLL, NetvaneCtl feeds the emulated driver from
// another process, and the connection log the page writes is read back by
// the sqlite3 shell on the build machine (check-monitor-log.sh).
#include <winsock2.h>

#include "AlertWatch.h"
#include "LoopbackClient.h"
#include "ProgramPageFixture.h"

#include <ChildProcess.h>
#include <ConsoleMessages.h>
#include <DataBase.h>
#include <Formatting.h>
#include <FirewallTypes.h>
#include <InProcessProvider.h>
#include <LogsFrame.h>
#include <MonitorFrame.h>
#include <ProgramLogs.h>
#include <ProviderTestSupport.h>
#include <RefusalAlert.h>
#include <SessionMonitor.h>

#include <gtest/gtest.h>

#include <commctrl.h>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The client program sits in the test folder. The rule is stored for this path, and every logged
// row must carry it.
std::string ClientPath()
{
    return TestFolder() + "wsclient.exe";
}

// A wsclient process left running; ended at the latest with the test.
class CClientProcess {
public:
    // If StartProgram fails, the handle is null and the id is 0, which the tests assert against.
    explicit CClientProcess(const std::string &arguments)
        : m_process(StartProgram(ClientPath(), arguments)), m_id(m_process ? GetProcessId(m_process) : 0)
    {
    }
    // A client still running at the end is killed with exit code 99, then awaited for up to 10 s
    // before its handle is closed.
    ~CClientProcess()
    {
        if (Running())
            TerminateProcess(m_process, 99);
        if (m_process) {
            WaitForSingleObject(m_process, 10000);
            CloseHandle(m_process);
        }
    }
    CClientProcess(const CClientProcess &) = delete;
    CClientProcess &operator=(const CClientProcess &) = delete;

    DWORD Id() const { return m_id; }
    // A zero-timeout wait: WAIT_TIMEOUT means the process has not ended yet.
    bool Running() const { return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }
    // Its exit code once it has ended, the console's windows served meanwhile.
    int ExitCode() const
    {
        PumpUntil([&] { return !Running(); }, 60000);
        // Stays -1 if the code can't be read. A client still running after 60 s reads as
        // STILL_ACTIVE.
        DWORD code = static_cast<DWORD>(-1);
        GetExitCodeProcess(m_process, &code);
        return static_cast<int>(code);
    }

private:
    HANDLE m_process;
    DWORD m_id;
};

// A loopback server outside the provider that answers requests slowly, one
// connection after the other: a chunk of dots a second, so that each of the
// client's connections stays open across several passes of the poller.
class CSlowServer {
public:
    // Each connection receives CHUNKS * CHUNK_BYTES = 5 * 2000 = 10000 bytes over about five
    // seconds.
    enum { CHUNKS = 5, CHUNK_BYTES = 2000 };

    // Each server starts Winsock for itself and cleans it up in its destructor. It listens with a
    // backlog of 1 and starts serving at once on its own thread.
    explicit CSlowServer(WORD port, int connections = 1, int chunks = CHUNKS)
        : m_connections(connections), m_chunks(chunks)
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_socket = ListenOnLoopback(port, 1);
        m_thread = CreateThread(NULL, 0, Serve, this, 0, NULL);
    }
    // Closing the listening socket makes a waiting accept fail, so Serve returns. A connection
    // still being served runs to its end first, bounded by the 30 s wait.
    ~CSlowServer()
    {
        closesocket(m_socket);
        WaitForSingleObject(m_thread, 30000);
        CloseHandle(m_thread);
        WSACleanup();
    }
    CSlowServer(const CSlowServer &) = delete;
    CSlowServer &operator=(const CSlowServer &) = delete;

private:
    static DWORD WINAPI Serve(LPVOID self)
    {
        // For each connection, Serve reads the request once (up to 512 bytes), then sends m_chunks
        // chunks one second apart, then closes. A failed accept ends Serve early.
        const CSlowServer &server = *static_cast<CSlowServer *>(self);
        for (int c = 0; c < server.m_connections; ++c) {
            SOCKET client = accept(server.m_socket, NULL, NULL);
            if (client == INVALID_SOCKET)
                return 0;
            char request[512];
            recv(client, request, sizeof request, 0);
            // Each chunk is 1999 dots plus a newline, exactly CHUNK_BYTES bytes per send.
            const std::string chunk(CHUNK_BYTES - 1, '.');
            for (int i = 0; i < server.m_chunks; ++i) {
                send(client, (chunk + "\n").c_str(), CHUNK_BYTES, 0);
                Sleep(1000);
            }
            closesocket(client);
        }
        return 0;
    }

    // Both counts are fixed at construction; they are read by the serving thread.
    const int m_connections;
    const int m_chunks;
    SOCKET m_socket;
    HANDLE m_thread;
};

class MonitorEndToEnd : public ProgramPage
{
protected:
    // The monitor page is built with no parent and the poller's sources. Its window is created
    // later, in StartConsole.
    MonitorEndToEnd() : m_monitor(NULL, PollerSources()) {}

    void SetUp() override
    {
        // The base fixture opens the program page, and the console's stores sit in the test
        // folder.
        ProgramPage::SetUp();
        // The alert reads its texts from the program folder, which is the
        // databases' folder here.
        ASSERT_TRUE(CopyFileA(m_assets.LanguageFile(), m_folder.File("Language.ini").c_str(), FALSE));
        // Loads the in-process provider that the poller queries and the client's sockets go
        // through.
        ASSERT_NO_FATAL_FAILURE(m_provider.Load());
        m_settings.Open(m_assets.File("Config.dat")); // FALSE for a file already made: it is open all the same
        ASSERT_TRUE(m_logs.Open(m_assets.File("ProgramLogs.dat")));
        // Sounds from earlier tests are dropped, and alert sounds are recorded instead of played.
        // The previous player is kept so TearDown can restore it.
        g_sounds.clear();
        m_previousPlayer = SetAlertSoundPlayer(RecordSound);
    }

    void TearDown() override
    {
        // The poller is stopped first, while the page windows it was started with still exist. The
        // provider is stood down before the base teardown and unloaded after it.
        CSessionMonitor::Stop();
        if (m_monitor.m_hWnd)
            m_monitor.DestroyWindow();
        if (m_logPage.m_hWnd)
            m_logPage.DestroyWindow();
        SetAlertSoundPlayer(m_previousPlayer);
        m_provider.StandDown();
        ProgramPage::TearDown();
        m_provider.Unload();
    }

    // The console with a rule for wsclient: the three pages, the provider's
    // work mode and the poller. The monitor page lies over the others.
    void StartConsole(BYTE action)
    {
        // Stores the rule for the client program, with action in two of its fields, and keeps its
        // id. Every logged row is checked against this id.
        m_ruleId = StoreRule(ClientPath().c_str(), action, action, ACTION_DENY, 0);
        OpenPage();
        ASSERT_NE(nullptr, m_publisher->GetHeader());
        m_logPage.Bind(&m_logs, &m_publisher->RuleStore(), m_assets.LanguageFile(), m_assets.SkinFile(""));
        // The logs page and the monitor page are both children of the host window, beside the
        // program page.
        ASSERT_TRUE(m_logPage.Create(IDD_LOGS_PAGE, CWnd::FromHandle(m_host.Handle())));
        m_monitor.Bind(&m_settings, &m_logs, m_assets.LanguageFile(), m_assets.SkinFile(""));
        ASSERT_TRUE(m_monitor.Create(IDD_MONITOR_PAGE, CWnd::FromHandle(m_host.Handle())));
        // Tells the monitor page which program page and logs page it works with.
        m_monitor.SetPeerPages(m_page->m_hWnd, m_logPage.m_hWnd);
        // Hides the program page and shows the monitor page at full page size, on top.
        m_page->ShowWindow(SW_HIDE);
        m_monitor.MoveWindow(0, 0, PAGE_SIZE.cx, PAGE_SIZE.cy);
        m_monitor.ShowWindow(SW_SHOW);
        PumpFor(150);
        // Selects the online tab by sending the WM_COMMAND its button would send.
        m_monitor.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MONITOR_ONLINE_TAB, BN_CLICKED),
                              reinterpret_cast<LPARAM>(::GetDlgItem(m_monitor.m_hWnd, IDC_MONITOR_ONLINE_TAB)));
        // The work mode is set before the poller starts, so the first pass already sees it.
        m_provider.SetWorkMode(WORK_MODE_NORMAL);
        // The poller gets the provider entry plus the program page's and monitor page's windows.
        ASSERT_TRUE(CSessionMonitor::Start(m_provider.Entry(), m_page->m_hWnd, m_monitor.m_hWnd));
        PumpFor(150);
    }

    CItemTree &Tree() { return m_monitor.Tree(); }
    // Returns the top-level node for a process id, or NULL once that process has no shown
    // connections.
    HTREEITEM ProcessNode(DWORD processId) { return m_monitor.Connections().FindChild(TVI_ROOT, processId); }
    // Returns the texts of the direct children, in tree order.
    std::vector<std::string> ChildTexts(HTREEITEM parent)
    {
        std::vector<std::string> texts;
        for (HTREEITEM item = Tree().GetChildItem(parent); item; item = Tree().GetNextSiblingItem(item))
            texts.push_back(static_cast<LPCTSTR>(Tree().GetItemText(item)));
        return texts;
    }
    // Expands two levels, processes and their protocol groups, so that connection nodes are
    // visible for screenshots and clicks.
    void ExpandAll()
    {
        for (HTREEITEM process = Tree().GetRootItem(); process; process = Tree().GetNextSiblingItem(process)) {
            Tree().Expand(process, TVE_EXPAND);
            for (HTREEITEM group = Tree().GetChildItem(process); group; group = Tree().GetNextSiblingItem(group))
                Tree().Expand(group, TVE_EXPAND);
        }
        PumpFor(100);
    }
    // Returns the centre of the item's text rect in tree client coordinates. An item with no rect
    // gives (0,0).
    POINT NodePoint(HTREEITEM item)
    {
        RECT rect = {};
        TreeView_GetItemRect(Tree().GetSafeHwnd(), item, &rect, TRUE);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    // Queries every program's rows of every action over the widest time range.
    std::vector<LogRecord> Rows()
    {
        std::vector<LogRecord> rows;
        EXPECT_TRUE(m_logs.QueryLogs(0, 0x7FFFFFFF, CProgramLogs::kAllPrograms, CProgramLogs::kAllActions, rows));
        return rows;
    }
    // Returns true when no table record for the process still holds a socket. A table that isn't
    // there counts as free.
    bool RecordsOfFree(DWORD processId)
    {
        const SessionRecord *table = CSessionMonitor::GetSessionTable();
        for (DWORD i = 0; table && i < CSessionMonitor::GetSessionCount(); ++i) {
            if (table[i].ProcessId == processId && table[i].Socket != 0)
                return false;
        }
        return true;
    }

    // The log as the shell must read it, and the file, for the check on the
    // build machine.
    void HandOverLog(const std::vector<std::string> &expected)
    {
        const std::string folder = TestFolder() + "monitor-log\\";
        CreateDirectoryA(folder.c_str(), NULL);
        ASSERT_TRUE(CopyFileA(m_assets.File("ProgramLogs.dat"), (folder + "ProgramLogs.dat").c_str(), FALSE));
        // The log is written ahead: its rows may still lie in the journal.
        DeleteFileA((folder + "ProgramLogs.dat-wal").c_str());
        CopyFileA(m_assets.File("ProgramLogs.dat-wal"), (folder + "ProgramLogs.dat-wal").c_str(), FALSE);
        std::ofstream out(folder + "expected.txt", std::ios::binary);
        for (const std::string &line : expected)
            out << line << "\n";
    }

    CInProcessProvider m_provider;
    DWORD m_ruleId = 0;
    CDataBase m_settings;
    CProgramLogs m_logs;
    CLogsFrame m_logPage;
    CMonitorFrame m_monitor;
    AlertSoundPlayer m_previousPlayer = nullptr;
};

TEST_F(MonitorEndToEnd, ListeningSendingAndADatagramShowInTheTreeAndEndAsRowsOnce)
{
    StartConsole(ACTION_PASS);
    // The listener takes a free port. It exits once one line has been received.
    const WORD port = FreeLoopbackPort();
    CClientProcess listener("listen " + std::to_string(port));
    ASSERT_NE(0u, listener.Id());
    const std::string listenText = "Listening on port " + std::to_string(port);
    // Waits until the process's first group (TCP) holds exactly one node, the listening socket's
    // "Listening on port N".
    ASSERT_TRUE(PumpUntil([&] {
        HTREEITEM process = ProcessNode(listener.Id());
        HTREEITEM tcp = process ? Tree().GetChildItem(process) : NULL;
        return tcp && ChildTexts(tcp) == std::vector<std::string>{listenText};
    }, 20000)) << "the listening socket's node";
    HTREEITEM process = ProcessNode(listener.Id());
    EXPECT_EQ("wsclient.exe", std::string(Tree().GetItemText(process))) << "a program without a description: its title";
    int image = -1, selected = -1;
    Tree().GetItemImage(process, image, selected);
    // A program's own icon, not a stock image, is at or past IMAGE_FIRST_PROGRAM.
    EXPECT_GE(image, IMAGE_FIRST_PROGRAM);
    EXPECT_EQ(std::vector<std::string>{"TCP"}, ChildTexts(process));
    ExpandAll();
    SaveTestScreen(m_host.Handle(), "listening");

    // The TCP filter keeps it, the UDP filter drops it, All shows it again.
    const struct { int filter; bool shown; } filters[] = {{FILTER_UDP, false}, {FILTER_TCP, true}, {FILTER_ALL, true}};
    for (const auto &f : filters) {
        ::SendMessage(::GetDlgItem(m_monitor.m_hWnd, IDC_PROTOCOL_FILTER), CB_SETCURSEL, f.filter, 0);
        m_monitor.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROTOCOL_FILTER, CBN_SELCHANGE),
                              reinterpret_cast<LPARAM>(::GetDlgItem(m_monitor.m_hWnd, IDC_PROTOCOL_FILTER)));
        PumpFor(2500);
        EXPECT_EQ(f.shown, ProcessNode(listener.Id()) != NULL) << f.filter;
    }

    std::string output;
    // The datagram goes to an unused port. Only its socket is needed, so the client still exits 0.
    EXPECT_EQ(0, RunClient("udp 127.0.0.1 " + std::to_string(FreeLoopbackPort()) + " ping", output)) << output;
    output.clear();
    EXPECT_EQ(0, RunClient("send 127.0.0.1 " + std::to_string(port) + " --line hello", output)) << output;
    EXPECT_EQ(0, listener.ExitCode());

    // The listener's two sockets, the sender's and the datagram's.
    ASSERT_TRUE(PumpUntil([&] { return Rows().size() >= 4; }, 20000)) << Rows().size();
    // Extra passes must not log any closed record a second time, so the count stays exactly 4.
    PumpFor(2500);
    const std::vector<LogRecord> rows = Rows();
    ASSERT_EQ(4u, rows.size()) << "each closed record once";
    EXPECT_TRUE(RecordsOfFree(listener.Id()));
    EXPECT_EQ(nullptr, ProcessNode(listener.Id())) << "its nodes went with its connections";
    // Every row carries the rule id, the client path and ACTION_PASS. Exactly one row is a listen
    // and exactly one is UDP.
    int listens = 0, udp = 0;
    for (const LogRecord &row : rows) {
        EXPECT_EQ(m_ruleId, row.PID);
        EXPECT_EQ(0, lstrcmpiA(ClientPath().c_str(), row.Path));
        EXPECT_EQ(ACTION_PASS, row.Action);
        listens += row.Direction == DIR_LISTEN;
        udp += row.Protocol == PROTO_UDP;
    }
    EXPECT_EQ(1, listens);
    EXPECT_EQ(1, udp);
    SaveTestScreen(m_host.Handle(), "ended");

    std::vector<std::string> expected;
    for (const LogRecord &row : rows) {
        // One line per row, with fields in this order: rule id, path, direction, local port,
        // remote port, bytes out, protocol, action, separated by '|'. The shell check reads the
        // copied log and compares it with these lines.
        char line[512];
        snprintf(line, sizeof line, "%lu|%s|%u|%lu|%lu|%lu|%u|%u", static_cast<unsigned long>(row.PID),
                 static_cast<LPCTSTR>(row.Path), unsigned(row.Direction), static_cast<unsigned long>(row.LocalPort),
                 static_cast<unsigned long>(row.RemotePort), static_cast<unsigned long>(row.OutCount),
                 unsigned(row.Protocol), unsigned(row.Action));
        expected.push_back(line);
    }
    HandOverLog(expected);
}

TEST_F(MonitorEndToEnd, AConnectionOpenAcrossPassesFeedsBothGraphsRatesAndTotals)
{
    StartConsole(ACTION_PASS);
    // The traffic tab shows the graphs, the rates and the totals.
    m_monitor.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MONITOR_FLUX_TAB, BN_CLICKED),
                          reinterpret_cast<LPARAM>(::GetDlgItem(m_monitor.m_hWnd, IDC_MONITOR_FLUX_TAB)));
    const WORD port = FreeLoopbackPort();
    // One connection that sends 10000 bytes over about five seconds, spanning several poller
    // passes.
    CSlowServer server(port);
    CClientProcess client("get 127.0.0.1 " + std::to_string(port) + " /");
    ASSERT_TRUE(PumpUntil([&] { return m_monitor.TotalReceived() > 0; }, 20000)) << "the first chunk";
    const ULONGLONG first = m_monitor.TotalReceived();
    EXPECT_GT(m_monitor.TotalSent(), 0u) << "the request";
    // A later pass adds bytes while the same client is still running, so the totals grow from the
    // live connection and not just from its closed record.
    ASSERT_TRUE(PumpUntil([&] { return m_monitor.TotalReceived() > first; }, 10000)) << "a later pass";
    EXPECT_TRUE(client.Running()) << "still the same connection";
    auto rate = [&](UINT id) {
        char text[64] = "";
        ::GetDlgItemTextA(m_monitor.m_hWnd, id, text, sizeof text);
        return std::string(text);
    };
    // The received rate is shown in K/s while data flows.
    EXPECT_TRUE(PumpUntil([&] { return rate(IDC_RECEIVED_RATE).find(" K/s") != std::string::npos; }, 5000))
        << rate(IDC_RECEIVED_RATE);
    EXPECT_NE("150 k/s", rate(IDC_SENT_RATE));
    SaveTestScreen(m_host.Handle(), "traffic");
    EXPECT_EQ(0, client.ExitCode());
    ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 1; }, 20000));
    PumpFor(200);
    const LogRecord row = Rows()[0];
    // The row has exactly what the server sent: 5 * 2000 = 10000 bytes in.
    EXPECT_EQ(DWORD(CSlowServer::CHUNKS * CSlowServer::CHUNK_BYTES), row.InCount);
    // Bytes that arrived after the last live pass are in the graph too.
    EXPECT_EQ(ULONGLONG(row.InCount), m_monitor.TotalReceived());
    EXPECT_EQ(ULONGLONG(row.OutCount), m_monitor.TotalSent());
    char total[64] = "";
    ::GetDlgItemTextA(m_monitor.m_hWnd, IDC_RECEIVED_TOTAL, total, sizeof total);
    // The total text is FormatByteCount64 of the received total.
    EXPECT_EQ(std::string(FormatByteCount64(m_monitor.TotalReceived())), total);
}

// Downloads one after the other in one program: each next connection takes
// the socket handle of the one before while the console still holds that
// one's closed record, so one pass of the poller meets the handle twice, the
// new connection live and the old one closed, in either order of their
// records. The totals are what the connections moved, as the log has it.
TEST_F(MonitorEndToEnd, DownloadsThatReuseTheirSocketHandleAddUpToWhatTheyMoved)
{
    StartConsole(ACTION_PASS);
    m_monitor.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MONITOR_FLUX_TAB, BN_CLICKED),
                          reinterpret_cast<LPARAM>(::GetDlgItem(m_monitor.m_hWnd, IDC_MONITOR_FLUX_TAB)));
    // Five downloads of 3 * 2000 = 6000 bytes each, so 30000 bytes in, over about fifteen seconds.
    enum { DOWNLOADS = 5, CHUNKS = 3 };
    const WORD port = FreeLoopbackPort();
    CSlowServer server(port, DOWNLOADS, CHUNKS);
    CClientProcess client("repeat " + std::to_string(DOWNLOADS) + " get 127.0.0.1 " + std::to_string(port) + " /");
    ASSERT_NE(0u, client.Id());
    // The records of the client's connections as the table shows them: one
    // (place, start) each, with its handle.
    std::map<std::pair<DWORD, DWORD>, DWORD> seen;
    // Runs on every poll of PumpUntil. It notes each outbound record of the client with a socket,
    // keyed by (table index, start time), so each connection counts once per place.
    auto look = [&] {
        const SessionRecord *table = CSessionMonitor::GetSessionTable();
        for (DWORD i = 0; table && i < CSessionMonitor::GetSessionCount(); ++i) {
            if (table[i].ProcessId == client.Id() && table[i].Socket != 0 && table[i].Direction == DIR_OUTBOUND)
                seen[{i, table[i].StartTime}] = table[i].Socket;
        }
        return !client.Running();
    };
    ASSERT_TRUE(PumpUntil(look, 60000)) << "the downloads";
    EXPECT_EQ(0, client.ExitCode());
    ASSERT_TRUE(PumpUntil([&] { return Rows().size() == DOWNLOADS; }, 20000)) << Rows().size();
    PumpFor(1500);
    std::map<DWORD, int> handles;
    std::set<DWORD> places;
    for (const auto &record : seen) {
        ++handles[record.second];
        places.insert(record.first.first);
    }
    // Every connection seen had the same socket handle, and records were found at more than one
    // table index. That gives the poller the same handle both live and closed within one pass.
    ASSERT_EQ(1u, handles.size()) << "each download took the handle of the one before";
    EXPECT_LT(1u, places.size()) << "in records at more than one place";

    ULONGLONG received = 0, sent = 0;
    // Each row has 6000 bytes in, and the graph totals must equal the sums of the rows, with
    // nothing counted twice or missed.
    for (const LogRecord &row : Rows()) {
        EXPECT_EQ(DWORD(CHUNKS * CSlowServer::CHUNK_BYTES), row.InCount);
        received += row.InCount;
        sent += row.OutCount;
    }
    EXPECT_EQ(received, m_monitor.TotalReceived());
    EXPECT_EQ(sent, m_monitor.TotalSent());
    char total[64] = "";
    ::GetDlgItemTextA(m_monitor.m_hWnd, IDC_RECEIVED_TOTAL, total, sizeof total);
    EXPECT_EQ(std::string(FormatByteCount64(received)), total);
    SaveTestScreen(m_host.Handle(), "reused-handles");
}

TEST_F(MonitorEndToEnd, ShortRequestsThatEndBetweenTwoPassesReachTheSentTotal)
{
    StartConsole(ACTION_PASS);
    // A loopback listener that keeps what each connection sends.
    CListener server;
    for (const char *line : {"first", "second"}) {
        std::string output;
        EXPECT_EQ(0, RunClient("send 127.0.0.1 " + std::to_string(server.Port()) + " --line " + line, output))
            << output;
    }
    // Both short connections end between passes, yet each is logged once with bytes out.
    ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 2; }, 20000)) << Rows().size();
    PumpFor(200);
    ULONGLONG sent = 0;
    for (const LogRecord &row : Rows()) {
        EXPECT_GT(row.OutCount, 0u);
        sent += row.OutCount;
    }
    EXPECT_EQ(sent, m_monitor.TotalSent());
    // Reading the first line into its own variable fixes the order of the two Received calls.
    const std::string first = server.Received();
    EXPECT_EQ("first\r\n", first);
    EXPECT_EQ("second\r\n", server.Received());
}

TEST_F(MonitorEndToEnd, ARefusalByTheRuleGivesItsRowTheAlertAndTheSound)
{
    // Both alerts are switched on in the settings database the monitor page was bound to.
    ASSERT_TRUE(m_settings.SetString("EnableWndAlert", "1", "Options"));
    ASSERT_TRUE(m_settings.SetString("EnableSoundAlert", "1", "Options"));
    StartConsole(ACTION_DENY);
    const int alerts = AlertCount();
    const WORD port = FreeLoopbackPort();
    std::string output;
    // With a deny rule the client fails and exits 1. 10061 is the Winsock error for a refused
    // connection.
    EXPECT_EQ(1, RunClient("send 127.0.0.1 " + std::to_string(port) + " --line refused", output));
    EXPECT_NE(std::string::npos, output.find("error 10061")) << output;
    ASSERT_TRUE(PumpUntil([&] { return !Rows().empty(); }, 20000));
    const std::vector<LogRecord> rows = Rows();
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(ACTION_DENY, rows[0].Action);
    // The refused row keeps the remote port the client tried.
    EXPECT_EQ(port, rows[0].RemotePort);
    EXPECT_EQ(alerts + 1, AlertCount());
    ASSERT_EQ(1u, g_sounds.size());
    // The sound played is the alert wave in the sound folder of the program folder.
    EXPECT_EQ(m_folder.File("sound\\Alert.wav"), g_sounds[0]);
    PumpFor(1000);
    SaveTestScreen(NULL, "risen-alert");

    // Switched off on the options page: the next refusal only logs.
    ASSERT_TRUE(m_settings.SetString("EnableWndAlert", "0", "Options"));
    ASSERT_TRUE(m_settings.SetString("EnableSoundAlert", "0", "Options"));
    EXPECT_EQ(1, RunClient("send 127.0.0.1 " + std::to_string(port) + " --line again", output));
    ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 2; }, 20000));
    EXPECT_EQ(alerts + 1, AlertCount());
    EXPECT_EQ(1u, g_sounds.size());
}

TEST_F(MonitorEndToEnd, AListeningClientIsEndedFromItsNodeByClicksAndYes)
{
    StartConsole(ACTION_PASS);
    CClientProcess listener("listen " + std::to_string(FreeLoopbackPort()));
    // Waits for a process node with a group that holds a connection node.
    ASSERT_TRUE(PumpUntil([&] {
        HTREEITEM process = ProcessNode(listener.Id());
        return process && Tree().GetChildItem(process) && Tree().GetChildItem(Tree().GetChildItem(process));
    }, 20000));
    ExpandAll();
    // The listening node is the first child of the process's first group.
    HTREEITEM listening = Tree().GetChildItem(Tree().GetChildItem(ProcessNode(listener.Id())));
    ClickControlAt(Tree().GetSafeHwnd(), NodePoint(listening));
    PumpFor(150);
    // Clicking the node makes the monitor page remember it as the one the kill button acts on.
    EXPECT_EQ(listening, m_monitor.RememberedNode());

    // No ends nothing, Yes ends it with exit code 1.
    m_boxes.AnswerNextBox(IDNO);
    ClickControl(::GetDlgItem(m_monitor.m_hWnd, IDC_KILL_PROCESS));
    PumpFor(500);
    EXPECT_TRUE(listener.Running());
    m_boxes.AnswerNextBox(IDYES);
    m_boxes.LookAtBoxes([](HWND box) { SaveTestScreen(box, "question"); });
    ClickControl(::GetDlgItem(m_monitor.m_hWnd, IDC_KILL_PROCESS));
    // Yes ends the listener with exit code 1.
    EXPECT_EQ(1, listener.ExitCode());
    ASSERT_EQ(2u, m_boxes.Boxes().size());
    EXPECT_EQ(LanguageText("FRAME_MONITOR", "WARN_KillProcess"), m_boxes.Boxes()[1].text);

    // The node goes on the page's 5 s timer, and the page's remembered node is cleared with it.
    EXPECT_TRUE(PumpUntil([&] { return ProcessNode(listener.Id()) == NULL; }, 8000)) << "gone by the 5 s timer";
    EXPECT_EQ(nullptr, m_monitor.RememberedNode()) << "a deleted node is forgotten";
    EXPECT_TRUE(PumpUntil([&] { return !Rows().empty(); }, 20000)) << "its record is logged when closed";
    // Every logged row of the killed listener is a listen.
    for (const LogRecord &row : Rows())
        EXPECT_EQ(DIR_LISTEN, row.Direction);
    EXPECT_TRUE(RecordsOfFree(listener.Id()));
}

TEST_F(MonitorEndToEnd, DriverEntriesAndPacketEventsFromAnotherProcessReachTheTreeAndTheLogPage)
{
    StartConsole(ACTION_PASS);
    // The driver entry names this process, since the console runs inside the test program.
    const DWORD pid = GetCurrentProcessId();
    const std::string image = "wsclient.exe";
    // Table-1 entry 0 is for this process, with the client image name. Entry 1 is for pid 4 named
    // SYSTEM. The count 2 makes both readable.
    ASSERT_EQ(0, RunChild("NetvaneCtl.exe", "table1 0 0x51 " + std::to_string(pid) +
                                                " 1 10.0.0.2:1500 10.0.0.9:80 " + image));
    ASSERT_EQ(0, RunChild("NetvaneCtl.exe", "table1 1 0x52 4 2 10.0.0.2:137 10.0.0.255:137 SYSTEM"));
    ASSERT_EQ(0, RunChild("NetvaneCtl.exe", "count1 2"));
    EXPECT_TRUE(PumpUntil([&] { return ProcessNode(pid) != NULL; }, 10000)) << "a table-1 entry shows";
    // The SYSTEM entry is counted but gets no node.
    EXPECT_EQ(nullptr, ProcessNode(4)) << "\"SYSTEM\" is counted unseen";

    // The flag text lists each flag name followed by a space. The two lines with 1 in the protocol
    // field get names; the lines with 2 and 9 get none.
    const struct { const char *arguments; const char *flags; } packets[] = {
        {"push packet in 1 10.0.0.2:1500 10.0.0.9:80 x 1 0 0x12", "ACK SYN "},
        {"push packet in 1 10.0.0.2:1501 10.0.0.9:80 x 1 0 0x3F", "ACK FIN PSH RST SYN URG "},
        {"push packet in 2 10.0.0.2:53 10.0.0.9:53 x 1 0 0x12", ""},
        {"push packet in 9 10.0.0.2:0 10.0.0.9:0 x 1 0 0x12", ""},
    };
    CGridList &lines = m_logPage.FirewallGrid();
    // New lines are appended after the existing ones, so line i of this batch is at before + i.
    const int before = lines.GetItemCount();
    for (const auto &packet : packets)
        ASSERT_EQ(0, RunChild("NetvaneCtl.exe", packet.arguments)) << packet.arguments;
    ASSERT_TRUE(PumpUntil([&] { return lines.GetItemCount() >= before + 4; }, 10000));
    for (int i = 0; i < 4; ++i) {
        // Column 5 holds the flag text and column 1 the remote address.
        EXPECT_EQ(packets[i].flags, std::string(lines.GetItemText(before + i, 5))) << packets[i].arguments;
        EXPECT_EQ("10.0.0.9", std::string(lines.GetItemText(before + i, 1)));
    }
    // Shows the logs page alone for the screenshot of its packet lines.
    m_page->ShowWindow(SW_HIDE);
    m_monitor.ShowWindow(SW_HIDE);
    m_logPage.MoveWindow(0, 0, PAGE_SIZE.cx, PAGE_SIZE.cy);
    m_logPage.ShowWindow(SW_SHOW);
    PumpFor(300);
    SaveTestScreen(m_host.Handle(), "packet-lines");

    // A table-2 entry removes the node and is handed back to the driver.
    ASSERT_EQ(0, RunChild("NetvaneCtl.exe", "table2 0 0x51 " + std::to_string(pid) +
                                                " 1 10.0.0.2:1500 10.0.0.9:80 " + image));
    ASSERT_EQ(0, RunChild("NetvaneCtl.exe", "count1 0"));
    EXPECT_TRUE(PumpUntil([&] { return ProcessNode(pid) == NULL; }, 10000));
    // Table-2 entry 0's handle must read 0 once the console has handed it back.
    EXPECT_TRUE(PumpUntil([&] {
        const DriverTableRecord *entry = CSessionMonitor::GetTable2Entry(0);
        return entry && entry->Handle == 0;
    }, 5000)) << "read 0 at its start";
    // Driver-reported connections never reach the connection log.
    EXPECT_TRUE(Rows().empty()) << "driver connections are never logged";
}

} // namespace
