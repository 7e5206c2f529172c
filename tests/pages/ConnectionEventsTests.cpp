// The traffic monitor's handling of connection events over a connection
// table in named shared memory, as the provider makes it, with driver
// tables and a ring of the test's own, a real ProgramLogs.dat and windows of
// the test that stand for the program page, the log page and the monitor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ConnectionEvents.h"
#include "ConnectionSourcesFixture.h"
#include "ConsoleMessages.h"
#include "FirewallTypes.h"
#include "MessageSink.h"
#include "ProgramLogs.h"
#include "StoreFolder.h"
#include "sqlite3.h"

namespace {

// The tree and the alert as the page would see them.
class CViewLog : public IConnectionView {
public:
    // Keeps the socket of each record passed to the view, in call order, so the tests see which
    // connections were shown, removed or alerted.
    void ShowConnection(const SessionRecord &record) override { Shown.push_back(record.Socket); }
    void RemoveConnection(const SessionRecord &record) override { Removed.push_back(record.Socket); }
    void RaiseAlert(const SessionRecord &record) override { Alerts.push_back(record.Socket); }
    std::vector<DWORD> Shown, Removed, Alerts;
};

// Expected program-activity message: the rule ID in wParam, and in lParam 1 while the program has
// a live connection or 0 once it has none.
const PostedMessage Active(LONG ruleId, int inUse) { return {WM_PROGRAM_ACTIVE, static_cast<WPARAM>(ruleId), inUse}; }
// Expected traffic message: direction 0 for bytes received and 1 for bytes sent, as the tests pair
// BytesReceived with 0 and BytesSent with 1, with the byte count in lParam.
const PostedMessage Delta(int which, DWORD bytes) { return {WM_TRAFFIC_DELTA, static_cast<WPARAM>(which), static_cast<LPARAM>(bytes)}; }

class ConnectionEventsTest : public ::testing::Test {
protected:
    // m_view is declared before m_events and so exists when m_events is built on it; m_events,
    // declared last, is also destroyed first.
    ConnectionEventsTest()
        : m_sink(WM_PACKET_LOGGED, WM_PROGRAM_ACTIVE), m_events(kFixtureSources, m_view)
    {
        // All three peers are the one sink window, so every message the handling posts lands in
        // one recorded list.
        m_events.SetPeers({m_sink.Window(), m_sink.Window(), m_sink.Window()});
        // A fresh ProgramLogs.dat in the test's store folder, set as the log store before any
        // closed record is handled.
        EXPECT_TRUE(m_logs.Open((m_folder.Path() + "ProgramLogs.dat").c_str()));
        m_events.SetLogStore(&m_logs);
    }

    // Fills one slot of the shared table as a passed TCP connection of rule 7 that received 5000
    // and sent 300 bytes; the returned reference points into the table, so a test can change the
    // record between passes.
    SessionRecord &Record(int index, DWORD socket, BYTE state, BYTE direction)
    {
        SessionRecord &record = m_tables.Sessions()[index];
        record.Index = index;
        record.ProcessId = 4321;
        record.Socket = socket;
        record.RuleId = 7;
        record.Decided = 1;
        record.State = state;
        record.Direction = direction;
        record.Protocol = PROTO_TCP;
        record.Verdict = ACTION_PASS;
        record.ByRule = 1;
        record.RemoteIp = 0x7F000001;
        record.LocalPort = 1025;
        record.RemotePort = 80;
        record.StartTime = 1000;
        record.EndTime = 1010;
        record.BytesSent = 300;
        record.BytesReceived = 5000;
        strcpy(record.Path, "C:\\Tools\\wsclient.exe");
        strcpy(record.Detail, "www.example.test");
        return record;
    }

    // One poller pass as the page handles it.
    void Pass(std::initializer_list<std::pair<WPARAM, LPARAM>> events)
    {
        for (const auto &event : events)
            m_events.Handle(event.first, event.second);
        m_events.EndBurst();
        CMessageSink::Pump();
    }

    std::vector<LogRecord> Rows()
    {
        std::vector<LogRecord> rows;
        // Every row: the whole time range from 0 to 0x7FFFFFFF, with all programs and actions.
        EXPECT_TRUE(m_logs.QueryLogs(0, 0x7FFFFFFF, CProgramLogs::kAllPrograms, CProgramLogs::kAllActions, rows));
        return rows;
    }

    // The bytes that the sink's traffic messages carried in one direction.
    ULONGLONG Moved(int which) const
    {
        ULONGLONG bytes = 0;
        for (const PostedMessage &message : m_sink.Messages()) {
            if (message.Message == WM_TRAFFIC_DELTA && message.WParam == static_cast<WPARAM>(which))
                bytes += static_cast<DWORD>(message.LParam);
        }
        return bytes;
    }

    static bool IsFree(const SessionRecord &record)
    {
        // Freeing a record leaves these three fields at zero.
        return record.Socket == 0 && record.State == 0 && record.Decided == 0;
    }

    CConnectionSourcesFixture m_tables;
    CStoreFolder m_folder;
    CProgramLogs m_logs;
    CMessageSink m_sink;
    CViewLog m_view;
    CConnectionEvents m_events;
};

TEST_F(ConnectionEventsTest, ClosedRecordIsLoggedOnceAsTheLogMapsItThenFreedAndReportedInactive)
{
    // HTTP checks that the row keeps the record's own protocol rather than the TCP that Record
    // sets.
    SessionRecord &record = Record(3, 0x1234, SESSION_CLOSED, DIR_OUTBOUND);
    record.Protocol = PROTO_HTTP;

    Pass({{SESSION_SOURCE_TABLE, 3}});

    ASSERT_TRUE(IsFree(record));
    const std::vector<LogRecord> rows = Rows();
    ASSERT_EQ(1u, rows.size());
    const LogRecord &row = rows[0];
    EXPECT_EQ(7u, row.PID) << "the rule's ID, not the process ID";
    EXPECT_STREQ("C:\\Tools\\wsclient.exe", row.Path);
    EXPECT_EQ(DIR_OUTBOUND, row.Direction);
    EXPECT_EQ(1025, row.LocalPort);
    EXPECT_EQ(0x7F000001u, row.RemoteIP);
    EXPECT_STREQ("www.example.test", row.WebSite);
    EXPECT_EQ(80, row.RemotePort);
    EXPECT_EQ(PROTO_HTTP, row.Protocol);
    EXPECT_EQ(5000u, row.InCount);
    EXPECT_EQ(300u, row.OutCount);
    EXPECT_EQ(1000u, row.StartTime);
    EXPECT_EQ(1010u, row.EndTime);
    EXPECT_EQ(ACTION_PASS, row.Action);
    EXPECT_EQ(std::vector<DWORD>{0x1234}, m_view.Removed);
    EXPECT_TRUE(m_view.Alerts.empty());
    // Closing the program's only connection tells the program page once that it is inactive.
    EXPECT_EQ(1, m_sink.Count(Active(7, 0)));
    EXPECT_EQ(0, m_sink.Count(Active(7, 1)));

    // The poller's late duplicate of the pass reaches a freed record.
    Pass({{SESSION_SOURCE_TABLE, 3}});
    EXPECT_EQ(1u, Rows().size());
    EXPECT_EQ(2, m_sink.Count(Active(7, 0)));
    EXPECT_EQ(1, m_sink.Count(Delta(0, 5000))) << "counted once when it closed; a freed record counts nothing";
    EXPECT_EQ(1, m_sink.Count(Delta(1, 300)));
    EXPECT_TRUE(m_view.Shown.empty());
}

TEST_F(ConnectionEventsTest, ClosedRecordsOfOnePassGoInOneBatchAndAreFreedAfterIt)
{
    for (int index = 0; index < 5; ++index)
        Record(index, 0x100 + index, SESSION_CLOSED, DIR_INBOUND);

    for (int index = 0; index < 5; ++index)
        m_events.Handle(SESSION_SOURCE_TABLE, index);
    m_events.Handle(SESSION_SOURCE_TABLE, 2); // posted twice before the burst ended
    // The duplicate index adds no sixth waiting record.
    EXPECT_EQ(5u, m_events.WaitingRecords());
    EXPECT_EQ(0x102u, m_tables.Sessions()[2].Socket) << "nothing is freed before the batch";
    EXPECT_TRUE(Rows().empty());

    // EndBurst writes the five rows together and only then frees the five records.
    m_events.EndBurst();
    EXPECT_EQ(5u, Rows().size());
    for (int index = 0; index < 5; ++index)
        EXPECT_TRUE(IsFree(m_tables.Sessions()[index])) << index;
    EXPECT_EQ(0u, m_events.WaitingRecords());
}

// A window that hands its WM_SESSION_UPDATE to the handling, as the page does.
class CPostedPage {
public:
    // s_events is static because the window procedure has no pointer of its own; the page made
    // most recently decides which handling every page's messages reach.
    explicit CPostedPage(CConnectionEvents &events)
    {
        s_events = &events;
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = PageProc;
        windowClass.hInstance = GetModuleHandleA(NULL);
        windowClass.lpszClassName = "QfwTestMonitorPage";
        RegisterClassA(&windowClass); // fails harmlessly once registered
        // HWND_MESSAGE makes a message-only window: it never shows and only receives messages.
        m_window = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                                   windowClass.hInstance, NULL);
    }
    ~CPostedPage() { DestroyWindow(m_window); }
    CPostedPage(const CPostedPage &) = delete;
    CPostedPage &operator=(const CPostedPage &) = delete;

    HWND Window() const { return m_window; }

    // Posts the events of a pass over these table indexes and handles just
    // them, so that what their handling posted still waits.
    void HandleOnlyThePass(std::initializer_list<int> indexes)
    {
        for (int index : indexes)
            PostMessageA(m_window, WM_SESSION_UPDATE, SESSION_SOURCE_TABLE, index);
        MSG msg;
        // GetMessageA filtered to this window takes exactly as many messages as were posted,
        // leaving the sink's messages and anything the handling queued behind them waiting.
        for (size_t handled = 0; handled < indexes.size() && GetMessageA(&msg, m_window, 0, 0); ++handled)
            DispatchMessageA(&msg);
    }

private:
    static LRESULT CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_SESSION_UPDATE) {
            s_events->HandlePosted(window, wParam, lParam);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    static CConnectionEvents *s_events;
    HWND m_window;
};

CConnectionEvents *CPostedPage::s_events;

TEST_F(ConnectionEventsTest, PostedPassEndsItsBurstBehindTheEventsAlreadyQueued)
{
    CPostedPage page(m_events);
    ASSERT_TRUE(page.Window());
    for (int index = 0; index < 3; ++index)
        Record(index, 0x300 + index, SESSION_CLOSED, DIR_OUTBOUND);
    Record(3, 0x303, SESSION_OPEN, DIR_OUTBOUND);

    page.HandleOnlyThePass({0, 1, 2, 3});
    // Handling the four posted events leaves the three closed records waiting until the marker
    // queued behind them is dispatched.
    EXPECT_EQ(3u, m_events.WaitingRecords()) << "the burst is still open";
    EXPECT_EQ(0x300u, m_tables.Sessions()[0].Socket);

    CMessageSink::Pump(); // the marker
    EXPECT_EQ(0u, m_events.WaitingRecords());
    EXPECT_EQ(3u, Rows().size());
    for (int index = 0; index < 3; ++index)
        EXPECT_TRUE(IsFree(m_tables.Sessions()[index])) << index;
    // The open record at index 3 is neither logged nor freed.
    EXPECT_EQ(0x303u, m_tables.Sessions()[3].Socket);
}

TEST_F(ConnectionEventsTest, PostedPassGivesTheMonitorItsBytesOnceADirectionAtItsEnd)
{
    CPostedPage page(m_events);
    ASSERT_TRUE(page.Window());
    for (int index = 0; index < 4; ++index)
        Record(index, 0x400 + index, SESSION_OPEN, DIR_OUTBOUND).RuleId = 7 + index % 2;

    page.HandleOnlyThePass({0, 1, 2, 3});
    EXPECT_EQ((std::vector<PostedMessage>{Active(7, 1), Active(8, 1)}), m_sink.Messages())
        << "each program once, and no bytes before the pass ends";
    CMessageSink::Pump();
    // At the pass's end one message per direction carries the four records' sum: 4 × 5000 = 20000
    // received and 4 × 300 = 1200 sent.
    EXPECT_EQ((std::vector<PostedMessage>{Active(7, 1), Active(8, 1), Delta(0, 4 * 5000), Delta(1, 4 * 300)}),
              m_sink.Messages());

    // The next pass is a burst of its own: the programs are told again and
    // only what moved is counted.
    m_sink.Clear();
    // Only record 2 moves, 600 bytes received; no sent message follows because nothing more was
    // sent.
    m_tables.Sessions()[2].BytesReceived += 600;
    page.HandleOnlyThePass({0, 1, 2, 3});
    CMessageSink::Pump();
    EXPECT_EQ((std::vector<PostedMessage>{Active(7, 1), Active(8, 1), Delta(0, 600)}), m_sink.Messages());
}

TEST_F(ConnectionEventsTest, BytesOfABurstBeyondWhatOneMessageCarriesAllReachTheMonitor)
{
    // Each of the three records received 0xF0000000 bytes; their total 0x2D0000000 cannot fit one
    // message as Moved reads it, a DWORD, so it must arrive over several.
    for (int index = 0; index < 3; ++index)
        Record(index, 0x500 + index, SESSION_OPEN, DIR_OUTBOUND).BytesReceived = static_cast<LONG>(0xF0000000u);
    Pass({{SESSION_SOURCE_TABLE, 0}, {SESSION_SOURCE_TABLE, 1}, {SESSION_SOURCE_TABLE, 2}});
    EXPECT_EQ(3 * 0xF0000000ULL, Moved(0));
    EXPECT_EQ(3 * 300ULL, Moved(1));
}

TEST_F(ConnectionEventsTest, TheProgramPageHearsEveryChangeOfAProgramsStateButNoRepeatInABurst)
{
    Record(0, 0, SESSION_OPEN, DIR_OUTBOUND);                 // freed since the poller saw it
    Record(1, 0x601, SESSION_OPEN, DIR_OUTBOUND);             // live
    Record(2, 0x602, SESSION_CLOSED, DIR_OUTBOUND);           // freed at the burst's end
    Record(3, 0x603, SESSION_OPEN, DIR_OUTBOUND);             // live
    Record(4, 0x604, SESSION_OPEN, DIR_OUTBOUND).RuleId = 9;  // another program

    for (int index = 0; index < 5; ++index)
        m_events.Handle(SESSION_SOURCE_TABLE, index);
    // Record 0, freed, reports rule 7 inactive; record 1 makes it active; record 2's closing waits
    // for the burst's end; record 3's repeat of rule 7 active is dropped; record 4 tells rule 9.
    EXPECT_EQ((std::vector<PostedMessage>{Active(7, 0), Active(7, 1), Active(9, 1)}), m_sink.Messages());

    // A program page given anew has heard nothing of the burst.
    CMessageSink newPage(WM_PROGRAM_ACTIVE, WM_PROGRAM_ACTIVE);
    // Only the second peer changes, so the new sink takes the program page's place.
    m_events.SetPeers({m_sink.Window(), newPage.Window(), m_sink.Window()});
    m_events.Handle(SESSION_SOURCE_TABLE, 3);
    m_events.Handle(SESSION_SOURCE_TABLE, 1);
    // The new page hears rule 7 active once, though two of its live records are handled.
    EXPECT_EQ(std::vector<PostedMessage>{Active(7, 1)}, newPage.Messages());

    m_events.EndBurst();
    EXPECT_EQ((std::vector<PostedMessage>{Active(7, 1), Active(7, 0)}), newPage.Messages())
        << "the record freed at the end is told, as the last word of the burst";
}

TEST_F(ConnectionEventsTest, BatchRefusedByALockedDatabaseStillFreesEveryRecord)
{
    SessionRecord &record = Record(9, 0x99, SESSION_CLOSED, DIR_OUTBOUND);
    sqlite3 *holder = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open((m_folder.Path() + "ProgramLogs.dat").c_str(), &holder));
    // Another connection holds an exclusive transaction on the same file, so the batch cannot be
    // written.
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));

    Pass({{SESSION_SOURCE_TABLE, 9}});
    // The record is freed and the program reported inactive although its row was not written.
    EXPECT_TRUE(IsFree(record));
    EXPECT_EQ(1, m_sink.Count(Active(7, 0)));

    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // After the rollback the table is still empty: the row was dropped, not kept for later.
    EXPECT_TRUE(Rows().empty());
    // The repeated event meets a freed record, so the row is not written late.
    Pass({{SESSION_SOURCE_TABLE, 9}});
    EXPECT_TRUE(Rows().empty()) << "a freed record is not offered again";
}

TEST_F(ConnectionEventsTest, ClosedRecordWithoutDirectionIsFreedWithoutRowNodeOrAlert)
{
    SessionRecord &record = Record(4, 0x44, SESSION_CLOSED, DIR_UNKNOWN);
    record.Verdict = ACTION_DENY;

    // A closed record without a direction is freed inside Handle, not at the burst's end.
    m_events.Handle(SESSION_SOURCE_TABLE, 4);
    EXPECT_TRUE(IsFree(record)) << "freed at once, no row to wait for";
    m_events.EndBurst();

    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(m_view.Removed.empty());
    EXPECT_TRUE(m_view.Alerts.empty());
    // The program is still told that it has become inactive.
    EXPECT_EQ(1, m_sink.Count(Active(7, 0)));
}

TEST_F(ConnectionEventsTest, RefusalByARuleRaisesTheAlertAndOneAfterAnAnswerDoesNot)
{
    struct Case {
        BYTE ByRule;
        size_t Alerts;
    } cases[] = {{1, 1}, {0, 0}};
    for (const Case &c : cases) {
        m_view.Alerts.clear();
        // Both cases use the same slot and socket; the first case's record was freed by its own
        // pass.
        SessionRecord &record = Record(5, 0x55, SESSION_CLOSED, DIR_OUTBOUND);
        record.Verdict = ACTION_DENY;
        record.ByRule = c.ByRule;
        Pass({{SESSION_SOURCE_TABLE, 5}});
        EXPECT_EQ(c.Alerts, m_view.Alerts.size()) << "by rule " << int(c.ByRule);
        EXPECT_TRUE(IsFree(record));
    }
    const std::vector<LogRecord> rows = Rows();
    // Both refusals are logged, whether they raised an alert or not.
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(ACTION_DENY, rows[0].Action);
    EXPECT_EQ(ACTION_DENY, rows[1].Action);
}

TEST_F(ConnectionEventsTest, LiveRecordCountsItsWholeBytesFirstThenOnlyWhatItMoved)
{
    SessionRecord &record = Record(1, 0x11, SESSION_OPEN, DIR_OUTBOUND);
    Pass({{SESSION_SOURCE_TABLE, 1}});
    // The first sight of a live connection counts its whole bytes.
    EXPECT_EQ(1, m_sink.Count(Delta(0, 5000)));
    EXPECT_EQ(1, m_sink.Count(Delta(1, 300)));
    EXPECT_EQ(1, m_sink.Count(Active(7, 1)));
    EXPECT_EQ(std::vector<DWORD>{0x11}, m_view.Shown);

    m_sink.Clear();
    Pass({{SESSION_SOURCE_TABLE, 1}});
    EXPECT_EQ(0, m_sink.Count(Delta(0, 5000)) + m_sink.Count(Delta(1, 300))) << "unchanged: nothing";

    // 5600 − 5000 = 600 received since the last pass.
    record.BytesReceived = 5600;
    Pass({{SESSION_SOURCE_TABLE, 1}});
    EXPECT_EQ(1, m_sink.Count(Delta(0, 600)));
    // One counter per live connection, kept between passes.
    EXPECT_EQ(1u, m_events.CounterCount());
    // The tree is given the live connection at each of the three passes.
    EXPECT_EQ(3u, m_view.Shown.size());
    EXPECT_TRUE(Rows().empty()) << "a live connection is not logged";
}

TEST_F(ConnectionEventsTest, ClosingRecordCountsWhatItMovedSinceItsLastLivePassOrAllWhenNeverSeenLive)
{
    struct Case {
        bool SeenLive;
        DWORD Received, Sent; // the final counts; 5000 and 300 when seen live
        DWORD ReceivedDelta, SentDelta;
    } const cases[] = {
        {true, 7000, 450, 2000, 150},
        {true, 5000, 300, 0, 0},
        {false, 5000, 300, 5000, 300},
    };
    // Every case reuses the same slot and socket, so a counter left over from the case before
    // would spoil its deltas.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.SeenLive ? "seen live" : "never seen live");
        SessionRecord &record = Record(6, 0x66, SESSION_OPEN, DIR_OUTBOUND);
        if (c.SeenLive)
            Pass({{SESSION_SOURCE_TABLE, 6}});
        // Clearing after the live pass leaves only the closing pass's deltas: 7000 − 5000 = 2000
        // and 450 − 300 = 150 in the first case.
        m_sink.Clear();
        record.BytesReceived = static_cast<LONG>(c.Received);
        record.BytesSent = static_cast<LONG>(c.Sent);
        record.State = SESSION_CLOSED;
        Pass({{SESSION_SOURCE_TABLE, 6}});
        std::vector<PostedMessage> deltas;
        for (const PostedMessage &message : m_sink.Messages()) {
            if (message.Message == WM_TRAFFIC_DELTA)
                deltas.push_back(message);
        }
        std::vector<PostedMessage> expected;
        // A zero delta posts no message, so only nonzero ones are expected.
        if (c.ReceivedDelta)
            expected.push_back(Delta(0, c.ReceivedDelta));
        if (c.SentDelta)
            expected.push_back(Delta(1, c.SentDelta));
        EXPECT_EQ(expected, deltas);
        EXPECT_EQ(0u, m_events.CounterCount()) << "the counter goes with the connection";
        EXPECT_TRUE(IsFree(record));
    }
}

// A program's next connection takes the handle of its previous one while
// that one's record still waits closed: one pass meets the handle twice. In
// either order of their records each connection counts its own bytes, and
// so does a connection opened and closed between the passes with it.
TEST_F(ConnectionEventsTest, AHandleReusedWithinAPassCountsEachConnectionsOwnBytesInEitherOrder)
{
    const struct {
        const char *name;
        int old, between, next;
    } cases[] = {{"new record below", 5, -1, 2}, {"new record above", 2, -1, 5}, {"one more between", 4, 6, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_sink.Clear();
        SessionRecord &old = Record(c.old, 0x99, SESSION_OPEN, DIR_OUTBOUND);
        old.BytesReceived = 150000;
        // The old connection is seen live with 150000 received before it closes at 200000.
        Pass({{SESSION_SOURCE_TABLE, c.old}});
        old.BytesReceived = 200000;
        old.State = SESSION_CLOSED;
        // Collects the received bytes the case expects: old's 200000 in all, 70000 for a between
        // record seen only closed, and next's 4000 added at the end.
        DWORD moved = 200000;
        std::vector<int> places = {c.old, c.next};
        if (c.between >= 0) {
            Record(c.between, 0x99, SESSION_CLOSED, DIR_OUTBOUND).BytesReceived = 70000;
            moved += 70000;
            places.push_back(c.between);
        }
        SessionRecord &next = Record(c.next, 0x99, SESSION_OPEN, DIR_OUTBOUND);
        next.BytesReceived = 1000;
        // Handled in ascending index order, so the case's layout decides which record of the
        // shared handle the pass meets first.
        std::sort(places.begin(), places.end());
        for (int place : places)
            m_events.Handle(SESSION_SOURCE_TABLE, place);
        m_events.EndBurst();
        CMessageSink::Pump();
        next.BytesReceived = 3000;
        Pass({{SESSION_SOURCE_TABLE, c.next}});
        next.State = SESSION_CLOSED;
        next.BytesReceived = 4000;
        Pass({{SESSION_SOURCE_TABLE, c.next}});
        // next counts 1000 at first sight, 2000 more at 3000 and 1000 more when it closes at 4000;
        // with a record between, the total is 200000 + 70000 + 4000 = 274000.
        EXPECT_EQ(ULONGLONG(moved + 4000), Moved(0));
        // Every counter is gone once all the connections have closed.
        EXPECT_EQ(0u, m_events.CounterCount());
    }
}

// A connection's count is an unsigned 32-bit number that wraps past 4 GiB:
// what it moved across the wrap still counts, and only that.
TEST_F(ConnectionEventsTest, ACountThatWrapsPastFourGibibytesCountsWhatMovedAcrossIt)
{
    SessionRecord &record = Record(3, 0x33, SESSION_OPEN, DIR_OUTBOUND);
    record.BytesReceived = static_cast<LONG>(0xFFFFF000u);
    Pass({{SESSION_SOURCE_TABLE, 3}});
    // The count wrapped: 0x1000 − 0xFFFFF000 modulo 2^32 is 0x2000 bytes moved.
    record.BytesReceived = 0x1000;
    Pass({{SESSION_SOURCE_TABLE, 3}});
    EXPECT_EQ(0xFFFFF000ULL + 0x2000, Moved(0));
}

TEST_F(ConnectionEventsTest, AskedAndFtpNotedRecordsCountNothingButAreActive)
{
    const BYTE states[] = {SESSION_FTP_NOTED, SESSION_ASKING};
    for (BYTE state : states) {
        m_sink.Clear();
        // Rule ID 0, so the activity message carries 0.
        Record(2, 0x22, state, DIR_OUTBOUND).RuleId = 0;
        Pass({{SESSION_SOURCE_TABLE, 2}});
        // The only message is the program's activity; no bytes are counted.
        EXPECT_EQ(std::vector<PostedMessage>{Active(0, 1)}, m_sink.Messages()) << int(state);
        // Records in these states are not freed.
        EXPECT_EQ(0x22u, m_tables.Sessions()[2].Socket);
    }
    EXPECT_TRUE(m_view.Shown.empty());
    EXPECT_EQ(0u, m_events.CounterCount());
}

TEST_F(ConnectionEventsTest, FilterAndPauseDecideWhatTheTreeIsGiven)
{
    struct Case {
        int Filter;
        BYTE Protocol;
        bool Shown;
    } cases[] = {
        {FILTER_ALL, PROTO_UDP, true},   {FILTER_ALL, PROTO_TCP, true},   {FILTER_TCP, PROTO_FTP, true},
        {FILTER_TCP, PROTO_HTTP, true},  {FILTER_TCP, PROTO_SMTP, true},  {FILTER_TCP, PROTO_ICMP, true},
        {FILTER_TCP, PROTO_UDP, false},  {FILTER_UDP, PROTO_UDP, true},   {FILTER_UDP, PROTO_TCP, false},
        {FILTER_UDP, PROTO_ICMP, false},
    };
    // The TCP filter passes FTP, HTTP, SMTP and ICMP besides TCP but not UDP; the UDP filter
    // passes UDP alone.
    for (const Case &c : cases) {
        m_view.Shown.clear();
        m_events.SetFilter(c.Filter);
        Record(6, 0x66, SESSION_OPEN, DIR_OUTBOUND).Protocol = c.Protocol;
        Pass({{SESSION_SOURCE_TABLE, 6}});
        EXPECT_EQ(c.Shown, !m_view.Shown.empty()) << c.Filter << " " << int(c.Protocol);
    }

    m_view.Shown.clear();
    m_events.SetFilter(FILTER_ALL);
    // Pausing stops the tree being given the connection.
    m_events.SetTreeFollows(false);
    SessionRecord &record = Record(6, 0x66, SESSION_OPEN, DIR_OUTBOUND);
    record.BytesSent = 900;
    Pass({{SESSION_SOURCE_TABLE, 6}});
    EXPECT_TRUE(m_view.Shown.empty());
    // The counter for socket 0x66 kept the 300 sent bytes from the last filter case, so 900 counts
    // 600.
    EXPECT_EQ(1, m_sink.Count(Delta(1, 600))) << "counting goes on while paused";
}

TEST_F(ConnectionEventsTest, LongTextsInTheTableAreCutAtTheirBuffers)
{
    SessionRecord &record = Record(8, 0x88, SESSION_CLOSED, DIR_OUTBOUND);
    // Path filled to its end with no terminator.
    memset(record.Path, 'p', sizeof record.Path);
    memset(record.Detail, 'd', sizeof record.Detail); // runs on into the next record
    // Record 9 follows, so the bytes after record 8's Detail belong to a real record.
    Record(9, 0x89, SESSION_OPEN, DIR_OUTBOUND);

    Pass({{SESSION_SOURCE_TABLE, 8}});
    const std::vector<LogRecord> rows = Rows();
    ASSERT_EQ(1u, rows.size());
    // Each text is cut one byte short of its buffer, leaving room for the terminator.
    EXPECT_EQ(std::string(SESSION_PATH_SIZE - 1, 'p'), std::string(rows[0].Path));
    EXPECT_EQ(std::string(SESSION_DETAIL_SIZE - 1, 'd'), std::string(rows[0].WebSite));
}

TEST_F(ConnectionEventsTest, IndexesOutsideTheirTablesAndUnknownSourcesChangeNothing)
{
    // A closed record that any event reaching it would free, so its intact socket shows that none
    // did.
    Record(0, 0x10, SESSION_CLOSED, DIR_OUTBOUND);
    m_tables.Table1Count = 2;
    // An entry just past Table1Count, filled so that reading it would show.
    m_tables.Table1[2].Handle = 0x77;
    // One past the end and negative indexes for the table and the ring, the table-one entry past
    // its count, table two at DRIVER_TABLE2_POLLED, and two unknown sources.
    const std::pair<WPARAM, LPARAM> events[] = {
        {SESSION_SOURCE_TABLE, SESSION_RECORD_COUNT}, {SESSION_SOURCE_TABLE, -1},
        {SESSION_SOURCE_TABLE1, 2},                   {SESSION_SOURCE_TABLE2, DRIVER_TABLE2_POLLED},
        {SESSION_SOURCE_RING, DRIVER_RING_ENTRIES},   {SESSION_SOURCE_RING, -5},
        {4, 0},                                       {0xFFFF, 0},
    };
    for (const auto &event : events)
        m_events.Handle(event.first, event.second);
    m_events.EndBurst();
    CMessageSink::Pump();
    EXPECT_TRUE(m_sink.Messages().empty());
    EXPECT_EQ(0x10u, m_tables.Sessions()[0].Socket);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(0u, m_events.CounterCount());
}

TEST_F(ConnectionEventsTest, DriverEntriesAreCountedShownUnlessSystemAndRemovedFromTableTwo)
{
    DriverTableRecord &app = m_tables.Table1[0];
    app.Handle = 0xA1;
    app.DirectionVerdict = 0x21; // deny, outbound
    app.Protocol = PROTO_UDP;
    app.ProcessId = 88;
    app.BytesSent = 10;
    app.BytesReceived = 20;
    strcpy(app.ImageName, "svc.exe");
    DriverTableRecord &system = m_tables.Table1[1];
    system = app;
    // A copy of app that differs only in its handle and the image name "SYSTEM".
    system.Handle = 0xA2;
    strcpy(system.ImageName, "SYSTEM");
    m_tables.Table1Count = 2;

    Pass({{SESSION_SOURCE_TABLE1, 0}, {SESSION_SOURCE_TABLE1, 1}});
    EXPECT_EQ(std::vector<DWORD>{0xA1}, m_view.Shown) << "SYSTEM is counted unseen";
    // Both entries are counted: 2 × 20 received and 2 × 10 sent.
    EXPECT_EQ(2 * 20u, Moved(0));
    EXPECT_EQ(2 * 10u, Moved(1));
    EXPECT_EQ(2u, m_events.CounterCount());

    // An entry in table two with the app's handle: the tree removes it, the slot's handle is
    // cleared and its counter dropped.
    m_tables.Table2[3] = app;
    Pass({{SESSION_SOURCE_TABLE2, 3}});
    EXPECT_EQ(std::vector<DWORD>{0xA1}, m_view.Removed);
    EXPECT_EQ(0u, m_tables.Table2[3].Handle);
    EXPECT_EQ(1u, m_events.CounterCount());
    EXPECT_TRUE(Rows().empty()) << "driver connections are never logged";
    EXPECT_TRUE(m_view.Alerts.empty());
}

TEST(DriverEntryDecode, FieldsComeFromTheirPlacesAndOnlyTheExactSystemNameHidesThePath)
{
    DriverTableRecord entry = {};
    entry.Handle = 5;
    // Expected to give direction 15, which matches 0x2F's low four bits.
    entry.DirectionVerdict = 0x2F;
    entry.Protocol = PROTO_ICMP;
    entry.ProcessId = 6;
    entry.BytesSent = 7;
    entry.BytesReceived = 8;
    entry.RemoteIp = 0x0A000001;
    entry.LocalPort = 9;
    entry.RemotePort = 10;
    // No terminator, so decoding must stop at the field's end.
    memset(entry.ImageName, 'x', sizeof entry.ImageName); // no terminator
    SessionRecord record;
    // The 0xCC fill shows which fields decoding writes; Detail comes out empty though entries
    // carry none.
    memset(&record, 0xCC, sizeof record);
    DecodeTableEntry(entry, record);
    EXPECT_EQ(5u, record.Socket);
    EXPECT_EQ(15, record.Direction);
    EXPECT_EQ(PROTO_ICMP, record.Protocol);
    EXPECT_EQ(6u, record.ProcessId);
    EXPECT_EQ(7, record.BytesSent);
    EXPECT_EQ(8, record.BytesReceived);
    EXPECT_EQ(0x0A000001u, record.RemoteIp);
    EXPECT_EQ(9, record.LocalPort);
    EXPECT_EQ(10, record.RemotePort);
    // The unterminated name gives a path of 16 characters.
    EXPECT_EQ(std::string(16, 'x'), std::string(record.Path));
    EXPECT_STREQ("", record.Detail);

    const struct {
        const char *Name;
        const char *Path;
    } names[] = {{"SYSTEM", ""}, {"system", "system"}, {"SYSTEM2", "SYSTEM2"}, {"", ""}};
    for (const auto &name : names) {
        // Clearing the whole name first leaves no bytes of an earlier, longer name past the new
        // terminator.
        memset(entry.ImageName, 0, sizeof entry.ImageName);
        strcpy(entry.ImageName, name.Name);
        DecodeTableEntry(entry, record);
        EXPECT_STREQ(name.Path, record.Path) << name.Name;
    }
}

TEST_F(ConnectionEventsTest, PacketEventsReachTheLogPageWithTheirFieldsAndFlagNames)
{
    struct Case {
        BYTE Protocol;
        BYTE Flags;
        const char *Text;
    } cases[] = {
        {PROTO_TCP, 0x12, "ACK SYN "},
        {PROTO_HTTP, 0x3F, "ACK FIN PSH RST SYN URG "},
        {PROTO_TCP, 0x40 | 0x01, "FIN "},
        {PROTO_UDP, 0x3F, ""},
        {PROTO_ICMP, 0x12, ""},
        {PROTO_TCP, 0, ""},
    };
    for (const Case &c : cases) {
        m_sink.Clear();
        // The ring's slot 511, rebuilt empty for each case so no field carries over.
        DriverQueueRecord &event = m_tables.Ring[511];
        event = DriverQueueRecord();
        event.Kind = DRIVER_QUEUE_PACKET;
        event.TcpFlags = c.Flags;
        event.Protocol = c.Protocol;
        event.Time = 1700000000;
        event.RemoteIp = 0xC0A80001;
        event.LocalPort = 445;
        // The posted wParam is the address of the entry that ThePacketLogEntry returns, so the log
        // page reads the fields there.
        m_events.Handle(SESSION_SOURCE_RING, 511);
        const PacketLogEntry &entry = *ThePacketLogEntry();
        const std::vector<PostedMessage> sent = {{WM_PACKET_LOGGED, reinterpret_cast<WPARAM>(&entry), 0}};
        ASSERT_EQ(sent, m_sink.Messages());
        // Flags are named in the order ACK FIN PSH RST SYN URG, each followed by a space, from the
        // TCP bits 0x10, 0x01, 0x08, 0x04, 0x02 and 0x20, so 0x12 gives "ACK SYN "; UDP, ICMP and
        // zero flags give no text.
        EXPECT_STREQ(c.Text, entry.FlagText);
        // The third case's bit 0x40 is dropped, leaving 0x01, FIN.
        EXPECT_EQ(c.Flags & 0x3F, entry.TcpFlags);
        EXPECT_EQ(c.Protocol, entry.Protocol);
        EXPECT_EQ(0, entry.Action);
        EXPECT_EQ(1700000000u, entry.Time);
        EXPECT_EQ(0xC0A80001u, entry.RemoteIp);
        EXPECT_EQ(445, entry.LocalPort);
    }
    // All six names with their spaces make 24 characters, the longest text FlagText has to hold.
    EXPECT_EQ(24u, strlen("ACK FIN PSH RST SYN URG "));

    m_sink.Clear();
    m_tables.Ring[0].Kind = DRIVER_QUEUE_QUESTION;
    // A question entry posts nothing to these peers.
    m_events.Handle(SESSION_SOURCE_RING, 0);
    EXPECT_TRUE(m_sink.Messages().empty()) << "questions are the program page's";
}

} // namespace
