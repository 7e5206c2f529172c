// Runs with the time zone pinned to Asia/Shanghai (UTC+8, no daylight
// saving), so that the log page's day windows fall on known instants.
#include "CTime.h"
#include "ProgramLogs.h"
#include "StoreFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// 2026-03-14 00:00:00 in Shanghai.
const DWORD kDayStart = 1773417600;
const DWORD kDayEnd = kDayStart + 86399;   // 23:59:59

// Builds a record in which only the rule id, the two times and the action vary; the other fields
// are fixed, and a test overrides one by hand when it needs an odd value.
LogRecord Log(DWORD ruleId, DWORD start, DWORD end, BYTE action)
{
    LogRecord log;
    // The rule id goes into PID, the field that QueryLogs matches its program filter against, as
    // the filter tests show.
    log.PID = ruleId;
    log.Path = "C:\\Program Files\\Browser\\browser.exe";
    log.Direction = 1;
    log.LocalPort = 49152;
    log.RemoteIP = 0x5DB8D822;
    log.WebSite = "www.example.com";
    log.RemotePort = 443;
    log.Protocol = 2;
    log.InCount = 5000;
    log.OutCount = 700;
    log.StartTime = start;
    log.EndTime = end;
    log.Action = action;
    return log;
}

// Compares every field but ID, because the store hands out its own IDs and ignores the one on the
// record; the two texts are compared by content, not by pointer.
void ExpectSameLog(const LogRecord &expected, const LogRecord &actual)
{
    EXPECT_EQ(expected.PID, actual.PID);
    EXPECT_STREQ(expected.Path, actual.Path);
    EXPECT_EQ(expected.Direction, actual.Direction);
    EXPECT_EQ(expected.LocalPort, actual.LocalPort);
    EXPECT_EQ(expected.RemoteIP, actual.RemoteIP);
    EXPECT_STREQ(expected.WebSite, actual.WebSite);
    EXPECT_EQ(expected.RemotePort, actual.RemotePort);
    EXPECT_EQ(expected.Protocol, actual.Protocol);
    EXPECT_EQ(expected.InCount, actual.InCount);
    EXPECT_EQ(expected.OutCount, actual.OutCount);
    EXPECT_EQ(expected.StartTime, actual.StartTime);
    EXPECT_EQ(expected.EndTime, actual.EndTime);
    EXPECT_EQ(expected.Action, actual.Action);
}

class LogStoreTest : public testing::Test
{
protected:
    // A failed Open here stops the test before its body runs, so no later expectation reads from a
    // store that is not open.
    void SetUp() override
    {
        m_path = m_folder.File("ProgramLogs.dat");
        ASSERT_TRUE(m_store.Open(m_path.c_str()));
    }

    // Runs an unbounded query and keeps only the IDs, in the order returned; a failed query is
    // reported without stopping the test.
    std::vector<DWORD> Ids(DWORD from, DWORD to, DWORD ruleId, BYTE action)
    {
        std::vector<LogRecord> logs;
        EXPECT_TRUE(m_store.QueryLogs(from, to, ruleId, action, logs));
        std::vector<DWORD> ids;
        for (const LogRecord &log : logs)
            ids.push_back(log.ID);
        return ids;
    }

    std::vector<DWORD> AllOfTheDay() { return Ids(kDayStart, kDayEnd, CProgramLogs::kAllPrograms, CProgramLogs::kAllActions); }

    CStoreFolder m_folder;
    std::string m_path;
    CProgramLogs m_store;
};

TEST_F(LogStoreTest, TheZoneIsPinned)
{
    // Guards the rest: with the wrong zone every window test fails, and this message names the
    // cause.
    EXPECT_EQ(kDayStart, static_cast<DWORD>(CTime(2026, 3, 14, 0, 0, 0).GetTime()))
        << "the test must run with TZ=Asia/Shanghai";
}

TEST_F(LogStoreTest, AFirstOpenMakesTheFileAndTheFirstIdIsOne)
{
    EXPECT_TRUE(m_folder.Exists("ProgramLogs.dat"));
    EXPECT_EQ(0u, m_folder.DatabaseErrorLines());
    // Making the tables logged no error, and a fresh file hands out IDs from 1.
    EXPECT_EQ(1u, m_store.AddLog(Log(3, kDayStart, kDayStart + 5, 0)));
}

TEST_F(LogStoreTest, EveryFieldReadsBackFromItsOwnColumn)
{
    LogRecord log = Log(7, kDayStart + 100, kDayStart + 160, 2);
    log.RemoteIP = 0xC0A80001;   // top bit set: stored as a negative number
    log.InCount = 123456;
    log.OutCount = 654;
    log.ID = 999;
    ASSERT_EQ(1u, m_store.AddLog(log));

    std::vector<LogRecord> logs;
    ASSERT_TRUE(m_store.QueryLogs(kDayStart, kDayEnd, CProgramLogs::kAllPrograms, CProgramLogs::kAllActions, logs));
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ(1u, logs[0].ID) << "the record's own ID is not used";
    ExpectSameLog(log, logs[0]);

    // A separate connection reads the columns themselves, so a write and a read that swapped the
    // same two columns, which would cancel out through the store, still show here; 0xC0A80001 is
    // 3232235521, and 3232235521 − 4294967296 gives the stored −1062731775.
    CRawConnection raw(m_path);
    EXPECT_EQ("-1062731775", raw.Scalar("select RemoteIP from ProgramLogs;"));
    EXPECT_EQ("123456", raw.Scalar("select InCount from ProgramLogs;"));
    EXPECT_EQ("654", raw.Scalar("select OutCount from ProgramLogs;"));
}

TEST_F(LogStoreTest, ASniffedTextCannotRewriteTheRow)
{
    LogRecord log = Log(4, kDayStart + 10, kDayStart + 20, 2);
    // Both texts hold single quotes; they must come back byte for byte, which holds only if the
    // store treats them as data and not as part of its statement.
    log.WebSite = "a',1,2,3,4,5,6,7,0);--";
    log.Path = "C:\\Users\\O'Brien\\mail.exe";
    ASSERT_EQ(1u, m_store.AddLog(log));

    std::vector<LogRecord> logs;
    ASSERT_TRUE(m_store.QueryLogs(kDayStart, kDayEnd, CProgramLogs::kAllPrograms, CProgramLogs::kAllActions, logs));
    ASSERT_EQ(1u, logs.size());
    ExpectSameLog(log, logs[0]);
}

TEST_F(LogStoreTest, FiltersByProgramAndAction)
{
    // Rows are program 3 action 0, 3/2, 5/2 and 5/1, so action 2 picks IDs 2 and 3, program 5
    // picks 3 and 4, and program 3 with action 2 picks only 2.
    ASSERT_EQ(1u, m_store.AddLog(Log(3, kDayStart + 10, kDayStart + 20, 0)));
    ASSERT_EQ(2u, m_store.AddLog(Log(3, kDayStart + 30, kDayStart + 40, 2)));
    ASSERT_EQ(3u, m_store.AddLog(Log(5, kDayStart + 50, kDayStart + 60, 2)));
    ASSERT_EQ(4u, m_store.AddLog(Log(5, kDayStart + 70, kDayStart + 80, 1)));

    const DWORD all = CProgramLogs::kAllPrograms;
    const BYTE any = CProgramLogs::kAllActions;
    EXPECT_EQ((std::vector<DWORD>{1, 2, 3, 4}), Ids(kDayStart, kDayEnd, all, any));
    EXPECT_EQ((std::vector<DWORD>{2, 3}), Ids(kDayStart, kDayEnd, all, 2));
    EXPECT_EQ((std::vector<DWORD>{1}), Ids(kDayStart, kDayEnd, all, 0));
    EXPECT_EQ((std::vector<DWORD>{3, 4}), Ids(kDayStart, kDayEnd, 5, any));
    EXPECT_EQ((std::vector<DWORD>{2}), Ids(kDayStart, kDayEnd, 3, 2));
    EXPECT_EQ((std::vector<DWORD>{}), Ids(kDayStart, kDayEnd, 9, any));
}

// A bounded read of a window gives the rows added last, still in the order
// they were added, whatever their times; rows outside the window or the
// filters do not count towards the bound.
TEST_F(LogStoreTest, ABoundedReadGivesTheNewestRowsOfTheWindowInTheOrderAdded)
{
    // Added in this order, each starting earlier than the one before.
    ASSERT_EQ(1u, m_store.AddLog(Log(3, kDayStart + 90, kDayStart + 91, 0)));
    ASSERT_EQ(2u, m_store.AddLog(Log(5, kDayStart + 80, kDayStart + 81, 2)));
    ASSERT_EQ(3u, m_store.AddLog(Log(3, kDayStart + 70, kDayStart + 71, 0)));
    ASSERT_EQ(4u, m_store.AddLog(Log(5, kDayStart + 60, kDayStart + 61, 0)));
    ASSERT_EQ(5u, m_store.AddLog(Log(3, kDayStart + 50, kDayStart + 51, 2)));
    // Outside the window, so it takes no slot of any bound: with a bound of 3 the answer is 4, 5,
    // 7, not 5, 6, 7.
    ASSERT_EQ(6u, m_store.AddLog(Log(3, kDayEnd + 10, kDayEnd + 11, 0)));      // the next day
    ASSERT_EQ(7u, m_store.AddLog(Log(5, kDayStart + 40, kDayStart + 41, 0)));

    const DWORD all = CProgramLogs::kAllPrograms;
    const BYTE any = CProgramLogs::kAllActions;
    // The program 3 rows in the window are 1, 3 and 5, so its newest two are 3 and 5; the action 2
    // rows are 2 and 5, newest one 5; program 5 with action 0 leaves 4 and 7. A bound of 0 yields
    // nothing, while the call without a bound below gives all six, so leaving the bound out is not
    // the same as passing 0.
    const struct { DWORD ruleId; BYTE action; size_t newest; std::vector<DWORD> ids; } cases[] = {
        {all, any, 3, {4, 5, 7}},
        {all, any, 1, {7}},
        {all, any, 6, {1, 2, 3, 4, 5, 7}},
        {all, any, 100, {1, 2, 3, 4, 5, 7}},
        {all, any, 0, {}},
        {3, any, 2, {3, 5}},
        {all, 2, 1, {5}},
        {5, 0, 2, {4, 7}},
        {9, any, 2, {}},
    };
    for (const auto &c : cases) {
        std::vector<LogRecord> logs;
        ASSERT_TRUE(m_store.QueryLogs(kDayStart, kDayEnd, c.ruleId, c.action, logs, c.newest));
        std::vector<DWORD> ids;
        for (const LogRecord &log : logs)
            ids.push_back(log.ID);
        EXPECT_EQ(c.ids, ids) << "program " << c.ruleId << ", action " << int(c.action) << ", newest " << c.newest;
    }
    EXPECT_EQ((std::vector<DWORD>{1, 2, 3, 4, 5, 7}), AllOfTheDay()) << "unbounded, in the order added";
    EXPECT_EQ(0u, m_folder.DatabaseErrorLines());
}

TEST_F(LogStoreTest, AWindowHoldsWhatStartedAndEndedInIt)
{
    // A row counts only if it both starts and ends inside the window, edges included: row 1 sits
    // exactly on both edges and is in, while rows 2 and 3 each cross one edge and lie in neither
    // day.
    ASSERT_EQ(1u, m_store.AddLog(Log(1, kDayStart, kDayEnd, 0)));                 // both edges
    ASSERT_EQ(2u, m_store.AddLog(Log(1, kDayStart - 10, kDayStart + 10, 0)));      // began the day before
    ASSERT_EQ(3u, m_store.AddLog(Log(1, kDayEnd - 9, kDayEnd + 11, 0)));           // 23:59:50 to 00:00:10
    ASSERT_EQ(4u, m_store.AddLog(Log(1, kDayEnd + 20, kDayEnd + 30, 0)));          // the next day

    EXPECT_EQ((std::vector<DWORD>{1}), AllOfTheDay());
    EXPECT_EQ((std::vector<DWORD>{4}), Ids(kDayEnd + 1, kDayEnd + 86400, CProgramLogs::kAllPrograms,
                                           CProgramLogs::kAllActions));
    // Widened by a day each way, both crossing rows now lie wholly inside.
    EXPECT_EQ((std::vector<DWORD>{1, 2, 3, 4}), Ids(kDayStart - 86400, kDayEnd + 86400,
                                                    CProgramLogs::kAllPrograms, CProgramLogs::kAllActions));

    // Deleting by time keeps the same containment, so only row 1 goes and the two crossing rows
    // stay; the query after it spans every time used here.
    ASSERT_TRUE(m_store.DeleteLogsByTime(kDayStart, kDayEnd));
    EXPECT_EQ((std::vector<DWORD>{2, 3, 4}), Ids(0, 0x7FFFFFFF, CProgramLogs::kAllPrograms,
                                                 CProgramLogs::kAllActions));
}

TEST_F(LogStoreTest, Deletions)
{
    ASSERT_EQ(1u, m_store.AddLog(Log(1, kDayStart + 1, kDayStart + 2, 0)));
    ASSERT_EQ(2u, m_store.AddLog(Log(1, kDayStart + 3, kDayStart + 4, 0)));
    ASSERT_EQ(3u, m_store.AddLog(Log(1, kDayStart + 5, kDayStart + 6, 0)));

    // Deleting an ID with no row still returns success and logs nothing, as the error count at the
    // end checks.
    EXPECT_TRUE(m_store.DeleteLog(2));
    EXPECT_TRUE(m_store.DeleteLog(42)) << "a missing ID changes nothing";
    EXPECT_EQ((std::vector<DWORD>{1, 3}), AllOfTheDay());

    EXPECT_TRUE(m_store.DeleteAllLogs());
    EXPECT_EQ((std::vector<DWORD>{}), AllOfTheDay());
    EXPECT_EQ(4u, m_store.AddLog(Log(1, kDayStart + 7, kDayStart + 8, 0))) << "IDs go on after the last one";
    EXPECT_EQ(0u, m_folder.DatabaseErrorLines());
}

TEST_F(LogStoreTest, APassOfRowsIsStoredUnderConsecutiveIds)
{
    ASSERT_EQ(1u, m_store.AddLog(Log(1, kDayStart + 1, kDayStart + 2, 0)));
    // The first row takes ID 1, so the pass must take 2, 3 and 4 in its own order, and the next
    // single add must take 5.
    std::vector<LogRecord> pass = {Log(2, kDayStart + 10, kDayStart + 11, 0),
                                   Log(3, kDayStart + 12, kDayStart + 13, 2),
                                   Log(4, kDayStart + 14, kDayStart + 15, 1)};
    // The pass also carries a quoted text and a top-bit address, so the batch path is held to the
    // same storage as a single add.
    pass[1].WebSite = "a',1,2,3,4,5,6,7,0);--";
    pass[2].RemoteIP = 0xC0A80001;
    ASSERT_TRUE(m_store.AddLogsOfPass(pass));
    EXPECT_EQ(5u, m_store.AddLog(Log(1, kDayStart + 20, kDayStart + 21, 0))) << "IDs go on after the pass";

    std::vector<LogRecord> logs;
    ASSERT_TRUE(m_store.QueryLogs(kDayStart, kDayEnd, CProgramLogs::kAllPrograms, CProgramLogs::kAllActions, logs));
    ASSERT_EQ(5u, logs.size());
    // Rows come back in ID order, so the pass sits at positions 1 to 3, behind the first single
    // row.
    for (size_t i = 0; i < pass.size(); i++) {
        EXPECT_EQ(2 + i, logs[1 + i].ID);
        ExpectSameLog(pass[i], logs[1 + i]);
    }
    // An empty pass succeeds and uses no ID: the next add gets 6, right after 5.
    EXPECT_TRUE(m_store.AddLogsOfPass({})) << "an empty pass stores nothing";
    EXPECT_EQ(6u, m_store.AddLog(Log(1, kDayStart + 22, kDayStart + 23, 0)));
    EXPECT_EQ(0u, m_folder.DatabaseErrorLines());
}

// A row that cannot be stored fails its whole pass: none of its rows is
// stored and no ID is used up.
TEST_F(LogStoreTest, APassIsStoredWholeOrNotAtAll)
{
    {
        // Scoped so that this connection is closed before the store writes.
        CRawConnection raw(m_path);
        // A row written past the store takes ID 3 but leaves the system table's counter at 0, so
        // the pass is given IDs 1, 2 and 3 and its third insert collides.
        ASSERT_EQ(SQLITE_OK, raw.Run("insert into ProgramLogs(ID) values(3);"));
    }
    std::vector<LogRecord> pass = {Log(2, kDayStart + 10, kDayStart + 11, 0),
                                   Log(3, kDayStart + 12, kDayStart + 13, 0),
                                   Log(4, kDayStart + 14, kDayStart + 15, 0)};
    EXPECT_FALSE(m_store.AddLogsOfPass(pass)) << "the third row's ID is taken";
    // Neither of the first two rows remains; the count below shows the raw row is the only one
    // left.
    EXPECT_EQ((std::vector<DWORD>{}), AllOfTheDay());
    EXPECT_EQ(1u, m_folder.DatabaseErrorLines());
    CRawConnection raw(m_path);
    // The counter stays at 0, so the failed pass used up none of its three IDs.
    EXPECT_EQ("0", raw.Scalar("select maxID from system where tablename='ProgramLogs';"));
    EXPECT_EQ("1", raw.Scalar("select count(*) from ProgramLogs;"));
}

// Rows survive a killed console and a power loss: the file is written
// ahead and synced in full at every commit.
TEST_F(LogStoreTest, TheFileIsKeptInWriteAheadMode)
{
    ASSERT_EQ(1u, m_store.AddLog(Log(1, kDayStart + 1, kDayStart + 2, 0)));
    CRawConnection raw(m_path);
    // journal_mode asked on another connection reports the mode kept in the file, not a setting of
    // the store's own connection.
    EXPECT_EQ("wal", raw.Scalar("pragma journal_mode;"));
    EXPECT_EQ("1", raw.Scalar("select count(*) from ProgramLogs;")) << "the committed row is there for others";
}

// Leaves opening to each test, for cases that open the file more than once, from several
// connections, or expect the open to fail.
class LogStoreOpenTest : public testing::Test
{
protected:
    CStoreFolder m_folder;
};

// Two connections adding at once: each reads the last ID inside its own
// write transaction, so no two rows get the same ID and none is lost.
TEST_F(LogStoreOpenTest, TwoWritersNeverTakeTheSameId)
{
    const std::string path = m_folder.File("ProgramLogs.dat");
    const int rowsEach = 10;
    // One slot per writer, so the two threads never write the same variable.
    DWORD failures[2] = {};
    {
        // Opened and closed once before the threads start, so the file and its tables already
        // exist when both writers open it.
        CProgramLogs first;
        ASSERT_TRUE(first.Open(path.c_str()));
    }
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; w++)
        writers.emplace_back([&, w] {
            CProgramLogs store;
            // Each thread opens its own store, so the two write through separate connections; a
            // failed open counts as all of its rows failing.
            if (!store.Open(path.c_str()))
                failures[w] = rowsEach;
            // Stops at the first failed add, which AddLog reports by returning 0.
            for (int i = 0; i < rowsEach && failures[w] == 0; i++)
                if (store.AddLog(Log(w + 1, kDayStart + i, kDayStart + i, 0)) == 0)
                    failures[w]++;
        });
    for (std::thread &writer : writers)
        writer.join();
    EXPECT_EQ(0u, failures[0] + failures[1]);

    CRawConnection raw(path);
    // Twenty distinct IDs with a maximum of 20 mean IDs 1 to 20 with no gap or duplicate, and the
    // counter ends at the same number.
    EXPECT_EQ("20", raw.Scalar("select count(distinct ID) from ProgramLogs;"));
    EXPECT_EQ("20", raw.Scalar("select max(ID) from ProgramLogs;"));
    EXPECT_EQ("20", raw.Scalar("select maxID from system where tablename='ProgramLogs';"));
}


// Every start after the first opens a file with its tables: nothing is
// made again and nothing is logged.
TEST_F(LogStoreOpenTest, ALaterOpenKeepsTheRowsAndLogsNothing)
{
    const std::string path = m_folder.File("ProgramLogs.dat");
    {
        CProgramLogs first;
        ASSERT_TRUE(first.Open(path.c_str()));
        ASSERT_EQ(1u, first.AddLog(Log(1, kDayStart + 1, kDayStart + 2, 0)));
    }
    CProgramLogs second;
    ASSERT_TRUE(second.Open(path.c_str()));
    EXPECT_EQ(0u, m_folder.DatabaseErrorLines());

    // The counter persisted in the file: the second store continues at 2 and reads both rows.
    EXPECT_EQ(2u, second.AddLog(Log(1, kDayStart + 3, kDayStart + 4, 0)));
    std::vector<LogRecord> logs;
    ASSERT_TRUE(second.QueryLogs(kDayStart, kDayEnd, CProgramLogs::kAllPrograms, CProgramLogs::kAllActions, logs));
    EXPECT_EQ(2u, logs.size());
}

TEST_F(LogStoreOpenTest, AFileThatIsNotADatabaseIsMovedAsideAndMadeAnew)
{
    const std::string garbage(5000, '\x7f');
    // The first aside name is already taken, so the store must pick another name for the bad file
    // and leave this one as it was.
    m_folder.WriteFile("ProgramLogs.date", "older");
    const std::string path = m_folder.WriteFile("ProgramLogs.dat", garbage);

    CProgramLogs store;
    // Open succeeds on a new database made at the same path, whose first ID is 1.
    ASSERT_TRUE(store.Open(path.c_str()));
    EXPECT_EQ(1u, store.AddLog(Log(1, kDayStart + 1, kDayStart + 2, 0)));
    EXPECT_EQ("older", m_folder.ReadFile("ProgramLogs.date"));
    EXPECT_EQ(garbage, m_folder.ReadFile("ProgramLogs.date2"));
}

TEST_F(LogStoreOpenTest, AFileThatCanBeNeitherReadNorMovedDoesNotOpen)
{
    const std::string path = m_folder.WriteFile("ProgramLogs.dat", std::string(5000, 'q'));
    // The handle shares reading and writing but not deletion, so while it is held the file cannot
    // be renamed, which a move needs.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    CProgramLogs store;
    EXPECT_FALSE(store.Open(path.c_str()));
    EXPECT_FALSE(m_folder.Exists("ProgramLogs.date"));
    // A store whose Open failed refuses adds by returning 0.
    EXPECT_EQ(0u, store.AddLog(Log(1, kDayStart + 1, kDayStart + 2, 0)));
    CloseHandle(held);
    // After the handle is closed, the original bytes are still in place.
    EXPECT_EQ(std::string(5000, 'q'), m_folder.ReadFile("ProgramLogs.dat"));
}

} // namespace
