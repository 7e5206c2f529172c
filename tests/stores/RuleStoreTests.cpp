/*
 * Exercises the rule store on a real file: rules with their three actions and lock key, each
 * zone's advanced settings, config values and time schedules. Tests read back through the store
 * and often also through a separate raw connection that reads columns directly, so a value written
 * to the wrong column shows even when the store's own write and read agree. The main fixture makes
 * the file with Create, while the open tests call Open alone, which must refuse a missing,
 * incomplete or unreadable file rather than make one. The error-line count checks which failures
 * the store logs.
 */
#include "ProgramsRuleLib.h"
#include "StoreFolder.h"

#include <gtest/gtest.h>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

class RuleStoreTest : public testing::Test
{
protected:
    // Create builds the file and its tables; Open alone, as the open tests show, refuses a file
    // that does not exist yet.
    void SetUp() override
    {
        m_path = m_folder.File("ProgramsRule.dat");
        ASSERT_TRUE(m_store.Create(m_path.c_str()));
    }

    // Reads one column of one rule through a fresh raw connection, so it sees only what the store
    // has committed.
    std::string Column(DWORD id, const char *column)
    {
        CRawConnection raw(m_path);
        return raw.Scalar(("select " + std::string(column) + " from ProgramsRule where ID=" +
                           std::to_string(id) + ";").c_str());
    }

    CStoreFolder m_folder;
    std::string m_path;
    CProgramsRuleLib m_store;
};

TEST_F(RuleStoreTest, ARuleKeepsItsActionsAndLockKey)
{
    const time_t before = time(nullptr);
    // After the path come the Internet, trusted-zone and email actions, then the lock key, as the
    // reads below map them: 0, 1, 2 and 2.
    const DWORD id = m_store.AddRule("C:\\Users\\O'Brien\\app.exe", 0, 1, 2, 2);
    const time_t after = time(nullptr);
    ASSERT_EQ(1u, id);

    RuleRecord rule;
    m_store.GetRule(id, rule);
    EXPECT_EQ(id, rule.ID);
    EXPECT_STREQ("C:\\Users\\O'Brien\\app.exe", rule.Path);
    EXPECT_EQ(0, rule.InetAction);
    EXPECT_EQ(1, rule.TnetAction);
    EXPECT_EQ(2, rule.EmailAction);
    EXPECT_EQ(2, rule.LockKey) << "the lock key of a rule added by the query pop-up";

    // The store stamps the time itself in whole seconds; bracketing it between two clock readings
    // taken around the add checks this without a fixed value.
    const long recorded = std::stol(Column(id, "RecordedTime"));
    EXPECT_GE(recorded, before);
    EXPECT_LE(recorded, after);
    EXPECT_STREQ("C:\\Users\\O'Brien\\app.exe", m_store.GetRulePath(id));
}

TEST_F(RuleStoreTest, LoadRulesListsEveryRuleInOrder)
{
    ASSERT_EQ(1u, m_store.AddRule("a.exe", 0, 0, 1, 0));
    ASSERT_EQ(2u, m_store.AddRule("b.exe", 2, 2, 2, 1));
    ASSERT_EQ(3u, m_store.AddRule("c.exe", 1, 0, 1, 0));
    ASSERT_TRUE(m_store.DeleteRule(2));
    // Sets Internet 2, trusted 1, email 0 and lock key 2 on rule 3, as read back below.
    ASSERT_TRUE(m_store.UpdateRuleActions(3, 2, 1, 0, 2));

    // Sized to five beforehand: LoadRules replaces the contents, so two rules leave exactly two
    // entries.
    std::vector<RuleRecord> rules(5);
    m_store.LoadRules(rules);
    ASSERT_EQ(2u, rules.size());
    EXPECT_EQ(1u, rules[0].ID);
    EXPECT_STREQ("a.exe", rules[0].Path);
    EXPECT_EQ(3u, rules[1].ID);
    EXPECT_EQ(2, rules[1].InetAction);
    EXPECT_EQ(1, rules[1].TnetAction);
    EXPECT_EQ(0, rules[1].EmailAction);
    EXPECT_EQ(2, rules[1].LockKey);
    EXPECT_EQ(0u, rules[1].RecordedTime) << "reads leave the counters and times at 0";
    EXPECT_EQ(4u, m_store.AddRule("d.exe", 0, 0, 0, 0)) << "the deleted ID is not handed out again";
}

TEST_F(RuleStoreTest, ASecondRuleForAPathIsRefused)
{
    ASSERT_EQ(1u, m_store.AddRule("same.exe", 0, 0, 1, 0));
    // The same path again is refused with ID 0 and one logged error, and the counter stays at 1,
    // so the refused insert used up no ID.
    EXPECT_EQ(0u, m_store.AddRule("same.exe", 2, 2, 2, 0));
    EXPECT_EQ(1u, m_folder.DatabaseErrorLines());
    CRawConnection raw(m_path);
    EXPECT_EQ("1", raw.Scalar("select maxID from system where tablename='ProgramsRule';"));
}

TEST_F(RuleStoreTest, FindRuleGivesTheIdOfAPathAsTheTableKeepsIt)
{
    ASSERT_EQ(1u, m_store.AddRule("C:\\Users\\O'Brien\\app.exe", 0, 0, 1, 0));
    ASSERT_EQ(2u, m_store.AddRule("C:\\Apps\\tool.exe", 0, 0, 1, 0));
    // Matching is exact: a prefix of a stored path, an empty path and quote-laden text all find
    // nothing, and none of them logs an error.
    const struct {
        const char *path;
        DWORD id;
    } cases[] = {
        {"C:\\Users\\O'Brien\\app.exe", 1},
        {"C:\\Apps\\tool.exe", 2},
        {"C:\\Apps\\tool.ex", 0},
        {"", 0},
        {"' or ''='", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.id, m_store.FindRule(c.path)) << c.path;
    EXPECT_EQ(0u, m_folder.DatabaseErrorLines());
}

TEST_F(RuleStoreTest, MissingRulesLeaveTheCallersRecord)
{
    // Preset so that any write by the missing-row read would show.
    RuleRecord rule;
    rule.ID = 77;
    rule.Path = "caller's";
    rule.LockKey = 9;
    m_store.GetRule(5, rule);
    EXPECT_EQ(77u, rule.ID);
    EXPECT_STREQ("caller's", rule.Path);
    EXPECT_EQ(9, rule.LockKey);
    EXPECT_STREQ("", m_store.GetRulePath(5));
    // Deleting or updating a rule that is not there still reports success, with nothing logged.
    EXPECT_TRUE(m_store.DeleteRule(5));
    EXPECT_TRUE(m_store.UpdateRuleActions(5, 0, 0, 0, 0));
    EXPECT_EQ(0u, m_folder.DatabaseErrorLines());
}

TEST_F(RuleStoreTest, ANewRuleHasTheDefaultAdvancedSettings)
{
    const DWORD id = m_store.AddRule("new.exe", 1, 1, 1, 0);
    for (bool inet : {true, false})
    {
        SCOPED_TRACE(inet ? "Internet zone" : "trusted zone");
        NetRuleSettings settings;
        // A nonzero port that the read must clear, since every port of a new rule reads as 0.
        settings.Ports[3] = 99;
        ASSERT_TRUE(inet ? m_store.GetInetSettings(id, settings) : m_store.GetTnetSettings(id, settings));
        EXPECT_EQ(id, settings.ID);
        EXPECT_EQ(2, settings.AdvAction);
        EXPECT_EQ(1, settings.TcpAccess);
        EXPECT_EQ(1, settings.TcpServer);
        EXPECT_EQ(1, settings.UdpAccess);
        EXPECT_EQ(1, settings.UdpServer);
        EXPECT_EQ(PORT_RULE_NONE, settings.PortType);
        EXPECT_EQ(1, settings.TimeID);
        EXPECT_STREQ("", settings.Memo);
        for (WORD port : settings.Ports)
            EXPECT_EQ(0, port);
    }
}

// Every field distinct, so that a swap of two columns shows.
NetRuleSettings DistinctSettings(BYTE first)
{
    NetRuleSettings settings;
    // With first = 10 this gives action 10, TCP access 11, UDP access 12, TCP server 13, UDP
    // server 14, schedule 15 and a third port of 1010, the values the column checks expect.
    settings.AdvAction = first;
    settings.TcpAccess = first + 1;
    settings.UdpAccess = first + 2;
    settings.TcpServer = first + 3;
    settings.UdpServer = first + 4;
    settings.TimeID = first + 5;
    settings.PortType = PORT_RULE_LIST;
    settings.Ports[0] = 80;
    settings.Ports[1] = 443;
    settings.Ports[2] = first + 1000;
    settings.Memo = "it's the memo";
    return settings;
}

// Compares everything but ID, which callers check on their own when the read should have set it.
void ExpectSettings(const NetRuleSettings &expected, const NetRuleSettings &actual)
{
    EXPECT_EQ(expected.AdvAction, actual.AdvAction);
    EXPECT_EQ(expected.TcpAccess, actual.TcpAccess);
    EXPECT_EQ(expected.UdpAccess, actual.UdpAccess);
    EXPECT_EQ(expected.TcpServer, actual.TcpServer);
    EXPECT_EQ(expected.UdpServer, actual.UdpServer);
    EXPECT_EQ(expected.TimeID, actual.TimeID);
    EXPECT_EQ(expected.PortType, actual.PortType);
    for (int i = 0; i < NET_RULE_PORT_COUNT; i++)
        EXPECT_EQ(expected.Ports[i], actual.Ports[i]) << "port " << i;
    EXPECT_STREQ(expected.Memo, actual.Memo);
}

TEST_F(RuleStoreTest, EachZonesSettingsReadBackFieldByField)
{
    const DWORD id = m_store.AddRule("tuned.exe", 0, 0, 1, 0);
    const NetRuleSettings inet = DistinctSettings(10);
    const NetRuleSettings tnet = DistinctSettings(40);
    ASSERT_TRUE(m_store.SetInetSettings(id, inet));
    ASSERT_TRUE(m_store.SetTnetSettings(id, tnet));

    NetRuleSettings read;
    ASSERT_TRUE(m_store.GetInetSettings(id, read));
    EXPECT_EQ(id, read.ID);
    ExpectSettings(inet, read);
    ASSERT_TRUE(m_store.GetTnetSettings(id, read));
    ExpectSettings(tnet, read);

    // The raw columns pin each field to its own column; the port list is stored as each listed
    // port in decimal, followed by a newline.
    EXPECT_EQ("11", Column(id, "InetTcpAccess"));
    EXPECT_EQ("13", Column(id, "InetTcpServer"));
    EXPECT_EQ("12", Column(id, "InetUdpAccess"));
    EXPECT_EQ("14", Column(id, "InetUdpServer"));
    EXPECT_EQ("10", Column(id, "InetAdvAction"));
    EXPECT_EQ("15", Column(id, "InetTimeID"));
    EXPECT_EQ("80\n443\n1010\n", Column(id, "InetPortList"));
    EXPECT_EQ("80\n443\n1040\n", Column(id, "TnetPortList"));
}

TEST_F(RuleStoreTest, LoadSettingsReadsEveryRulesSettingsOfTheZone)
{
    // The stored map is emptied first.
    std::map<DWORD, NetRuleSettings> loaded;
    // A stale entry: LoadSettings empties the map even when no rule exists yet.
    loaded[999] = DistinctSettings(1);
    m_store.LoadSettings("Inet", loaded);
    EXPECT_TRUE(loaded.empty());

    std::vector<DWORD> ids;
    for (BYTE i = 0; i < 3; ++i) {
        const DWORD id = m_store.AddRule(("tool" + std::to_string(i) + ".exe").c_str(), 0, 0, 1, 0);
        // Internet settings start at 10, 60 and 110 and trusted ones at 30, 80 and 130, so no two
        // rules or zones share values.
        ASSERT_TRUE(m_store.SetInetSettings(id, DistinctSettings(static_cast<BYTE>(10 + i * 50))));
        ASSERT_TRUE(m_store.SetTnetSettings(id, DistinctSettings(static_cast<BYTE>(30 + i * 50))));
        ids.push_back(id);
    }
    for (const char *zone : {"Inet", "Tnet"}) {
        m_store.LoadSettings(zone, loaded);
        ASSERT_EQ(ids.size(), loaded.size()) << zone;
        for (const DWORD id : ids) {
            ASSERT_EQ(1u, loaded.count(id)) << zone << " " << id;
            NetRuleSettings read;
            // The bulk load must agree field by field with the single-rule read of the same zone.
            ASSERT_TRUE(std::string(zone) == "Inet" ? m_store.GetInetSettings(id, read)
                                                    : m_store.GetTnetSettings(id, read));
            EXPECT_EQ(id, loaded[id].ID);
            ExpectSettings(read, loaded[id]);
        }
    }
    // Each zone's own columns: the second rule's actions as stored.
    m_store.LoadSettings("Tnet", loaded);
    // The second rule: trusted action 30 + 50 = 80, Internet action 10 + 50 = 60.
    EXPECT_EQ(80, loaded[ids[1]].AdvAction);
    m_store.LoadSettings("Inet", loaded);
    EXPECT_EQ(60, loaded[ids[1]].AdvAction);
}

TEST_F(RuleStoreTest, SettingsWithoutAPortRuleStoreNoPorts)
{
    const DWORD id = m_store.AddRule("open.exe", 0, 0, 1, 0);
    NetRuleSettings settings = DistinctSettings(1);
    // The three ports stay set on the record, yet with no port rule none of them is written.
    settings.PortType = PORT_RULE_NONE;
    ASSERT_TRUE(m_store.SetInetSettings(id, settings));
    EXPECT_EQ("", Column(id, "InetPortList"));

    NetRuleSettings read;
    ASSERT_TRUE(m_store.GetInetSettings(id, read));
    for (WORD port : read.Ports)
        EXPECT_EQ(0, port);
}

TEST_F(RuleStoreTest, SettingsOfAMissingRule)
{
    NetRuleSettings settings = DistinctSettings(1);
    settings.ID = 55;
    // Reads of a missing rule fail and leave every field, ID included, as the caller set it.
    EXPECT_FALSE(m_store.GetInetSettings(3, settings));
    EXPECT_FALSE(m_store.GetTnetSettings(3, settings));
    EXPECT_EQ(55u, settings.ID);
    ExpectSettings(DistinctSettings(1), settings);
    EXPECT_TRUE(m_store.SetInetSettings(3, settings));
}

TEST_F(RuleStoreTest, ProgramLevel)
{
    EXPECT_STREQ("1", m_store.GetConfig("ProgramLevel"));
    EXPECT_TRUE(m_store.SetProgramLevel(2));
    EXPECT_STREQ("2", m_store.GetConfig("ProgramLevel"));
    // SetConfig on a key the table lacks succeeds but adds nothing: the read gives an empty
    // string.
    EXPECT_TRUE(m_store.SetConfig("Missing", "x"));
    EXPECT_STREQ("", m_store.GetConfig("Missing"));
}

TEST_F(RuleStoreTest, TimeSchedules)
{
    ASSERT_EQ(1u, m_store.AddTime("Every day", 0xFE, 0, 0));
    ASSERT_EQ(2u, m_store.AddTime("Night's watch", 0x7C, 79200, 21600));
    EXPECT_EQ(0u, m_store.AddTime("Every day", 0x02, 1, 2)) << "descriptions are unique";

    TimeRecord changed;
    changed.WeekDay = 0x82;
    // Top bit set, so the round trip checks the full unsigned range.
    changed.StartTime = 0x80000000;
    changed.EndTime = 3600;
    changed.Memo = "O'Neil's";
    // UpdateTime leaves the stored description alone, so this text never reaches the file.
    changed.Description = "not stored";
    ASSERT_TRUE(m_store.UpdateTime(2, changed));

    std::vector<TimeRecord> times;
    m_store.LoadTimes(times);
    ASSERT_EQ(2u, times.size());
    EXPECT_EQ(1u, times[0].ID);
    EXPECT_STREQ("Every day", times[0].Description);
    EXPECT_EQ(0xFE, times[0].WeekDay);
    EXPECT_EQ(2u, times[1].ID);
    EXPECT_STREQ("Night's watch", times[1].Description) << "an update keeps the description";
    EXPECT_EQ(0x82, times[1].WeekDay);
    EXPECT_EQ(0x80000000u, times[1].StartTime);
    EXPECT_EQ(3600u, times[1].EndTime);
    EXPECT_STREQ("", times[1].Memo) << "the list is read without memos";

    TimeRecord single;
    // GetTime fills ID, day mask, times and memo but not the description, so the caller's text
    // stays.
    single.Description = "the caller's";
    ASSERT_TRUE(m_store.GetTime(2, single));
    EXPECT_EQ(2u, single.ID);
    EXPECT_EQ(0x82, single.WeekDay);
    EXPECT_EQ(0x80000000u, single.StartTime);
    EXPECT_EQ(3600u, single.EndTime);
    EXPECT_STREQ("O'Neil's", single.Memo);
    EXPECT_STREQ("the caller's", single.Description);

    TimeRecord missing;
    missing.ID = 42;
    EXPECT_FALSE(m_store.GetTime(9, missing));
    EXPECT_EQ(42u, missing.ID);
}

// Nothing is opened in SetUp, so each test controls which file, if any, Open meets.
class RuleStoreOpenTest : public testing::Test
{
protected:
    CStoreFolder m_folder;
    CProgramsRuleLib m_store;
};

TEST_F(RuleStoreOpenTest, AMissingFileDoesNotOpenAndIsNotMade)
{
    EXPECT_FALSE(m_store.Open(m_folder.File("ProgramsRule.dat").c_str()));
    EXPECT_FALSE(m_folder.Exists("ProgramsRule.dat"));
    // A store that did not open refuses adds by returning 0.
    EXPECT_EQ(0u, m_store.AddRule("a.exe", 0, 0, 0, 0));
}

TEST_F(RuleStoreOpenTest, AFileWithoutTheTablesDoesNotOpen)
{
    const std::string path = m_folder.File("ProgramsRule.dat");
    {
        CRawConnection raw(path);
        // A real database holding only the Config table, which is not enough for Open.
        ASSERT_EQ(SQLITE_OK, raw.Run("create table Config(Key char(30) PRIMARY KEY, Val char(50));"));
    }
    EXPECT_FALSE(m_store.Open(path.c_str()));
}

TEST_F(RuleStoreOpenTest, AFileThatIsNotADatabaseDoesNotOpen)
{
    const std::string path = m_folder.WriteFile("ProgramsRule.dat", std::string(2048, '\x5a'));
    EXPECT_FALSE(m_store.Open(path.c_str()));
    // Unlike the log store, the rule store leaves an unreadable file where it is instead of moving
    // it aside.
    EXPECT_TRUE(m_folder.Exists("ProgramsRule.dat"));
}

} // namespace

namespace {

// The reads an edit starts from tell a store that could not be read from a
// rule or a schedule that it does not hold; a refused read leaves the
// caller's record as it was.
TEST_F(RuleStoreTest, ReadsForAnEditTellARefusalFromAMissingRow)
{
    const DWORD id = m_store.AddRule("C:\\a\\one.exe", 0, 0, 0, 0);
    ASSERT_NE(0u, id);
    ASSERT_EQ(1u, m_store.AddTime("Every day", 0xFE, 0, 0));
    NetRuleSettings settings = DistinctSettings(1);
    TimeRecord time;
    time.WeekDay = 0x42;
    BOOL found = TRUE;
    // A read that runs but finds no row returns TRUE with found set to FALSE; the existing rule
    // and schedule set found to TRUE.
    EXPECT_TRUE(m_store.GetInetSettings(id + 1, settings, found));
    EXPECT_FALSE(found);
    EXPECT_TRUE(m_store.GetTime(99, time, found));
    EXPECT_FALSE(found);
    EXPECT_TRUE(m_store.GetTnetSettings(id, settings, found));
    EXPECT_TRUE(found);
    EXPECT_TRUE(m_store.GetTime(1, time, found));
    EXPECT_TRUE(found);

    // Reset because the successful reads above overwrote both records.
    settings = DistinctSettings(2);
    time.WeekDay = 0x42;
    CRawConnection other(m_path);
    // The other connection's exclusive transaction makes the store's reads fail: each returns
    // FALSE, the first clears found, and both records keep the values set just above.
    ASSERT_EQ(SQLITE_OK, other.Run("begin exclusive;"));
    // Set back to TRUE so that the FALSE below comes from the refused read itself.
    found = TRUE;
    EXPECT_FALSE(m_store.GetInetSettings(id, settings, found));
    EXPECT_FALSE(found);
    EXPECT_FALSE(m_store.GetTnetSettings(id, settings, found));
    EXPECT_FALSE(m_store.GetTime(1, time, found));
    ExpectSettings(DistinctSettings(2), settings);
    EXPECT_EQ(0x42, time.WeekDay);
    // Ends the exclusive transaction before the raw connection goes out of scope.
    other.Run("rollback;");
}

} // namespace
