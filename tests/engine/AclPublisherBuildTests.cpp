// Building the rule image from real databases in an emulated driver block,
// the calls that announce it, the failures of the build and the release.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "Address32.h"
#include "CTime.h"
#include "FirewallLib.h"
#include "ProgramsRuleLib.h"
#include "PublisherFixture.h"

namespace {

// Size of the image built from empty stores: a 44-byte header, one 16-byte time entry, 100 zone
// slots of 276 bytes for each of the two zone lists and 100 program slots of 364 bytes, 91660
// bytes in all. The field-by-field test below shows each area growing by one entry per stored row
// on top of these.
const DWORD kEmptyImageSize = 44 + 16 + 276 * 100 + 276 * 100 + 364 * 100;

// Formats a value as lower-case hexadecimal with no prefix and no leading zeros, the form the
// recorded timeline lines use for addresses and parameters.
std::string Hex(DWORD value)
{
    char text[16];
    snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(value));
    return text;
}

// Builds the expected timeline line for the announcement to the provider: the last announcement's
// first parameter, the image's address and its size in decimal. It must be called after the build
// that made that announcement.
std::string Announcement(const CAclPublisher &publisher)
{
    return "spi ACL_INFO " + Hex(LastAnnouncement().Param1) + " " +
           Hex(AddressToDword(publisher.GetHeader())) + " " + std::to_string(publisher.GetSize());
}

// Fills a settings record field by field; ports go into slots from 0 in the order given, and the
// slots past the list keep the values the record was constructed with.
NetRuleSettings Settings(BYTE adv, BYTE tcp, BYTE udp, BYTE tcpServer, BYTE udpServer,
                         BYTE portType, std::initializer_list<WORD> ports, BYTE timeId)
{
    NetRuleSettings settings;
    settings.AdvAction = adv;
    settings.TcpAccess = tcp;
    settings.UdpAccess = udp;
    settings.TcpServer = tcpServer;
    settings.UdpServer = udpServer;
    settings.PortType = portType;
    int index = 0;
    for (WORD port : ports)
        settings.Ports[index++] = port;
    settings.TimeID = timeId;
    return settings;
}

// Reads a whole file in binary mode; a file that cannot be opened gives an empty string, the same
// as an empty file.
std::string FileBytes(const std::string &path)
{
    std::string bytes;
    if (FILE *file = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t read; (read = fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, read);
        fclose(file);
    }
    return bytes;
}

// Checks one half of a program rule, picked by zone index (ACL_INET or ACL_TNET), against a
// settings record, port by port, naming the slot on a mismatch.
void ExpectHalf(const ProgramRule &rule, int zone, const NetRuleSettings &settings)
{
    EXPECT_EQ(settings.AdvAction, rule.AdvAction[zone]);
    EXPECT_EQ(settings.TcpAccess, rule.TcpAccess[zone]);
    EXPECT_EQ(settings.UdpAccess, rule.UdpAccess[zone]);
    EXPECT_EQ(settings.TcpServer, rule.TcpServer[zone]);
    EXPECT_EQ(settings.UdpServer, rule.UdpServer[zone]);
    EXPECT_EQ(settings.PortType, rule.PortType[zone]);
    EXPECT_EQ(settings.TimeID, rule.TimeID[zone]);
    for (int port = 0; port < ACL_PORT_COUNT; ++port)
        EXPECT_EQ(settings.Ports[port], rule.PortList[zone][port]) << "port " << port;
}

} // namespace

TEST_F(CPublisherFixture, EmptyStoresGiveTheSmallestImage)
{
    UseEmptyDatabases();
    BuildPublisher();
    const AclHeader *header = m_publisher->GetHeader();
    ASSERT_TRUE(header);
    EXPECT_EQ(kEmptyImageSize, m_publisher->GetSize());

    // Header fields hold absolute addresses, base plus offset: time rules right after the 44-byte
    // header, trusted zones 16 bytes later past the single time entry, blocked zones after 100
    // trusted slots (27600 bytes), programs after 100 more.
    DWORD base = AddressToDword(header);
    EXPECT_EQ(base + 44, header->TimeRules);
    EXPECT_EQ(base + 60, header->TnetZones);
    EXPECT_EQ(base + 60 + 27600, header->BnetZones);
    EXPECT_EQ(base + 60 + 55200, header->ProgramRules);
    EXPECT_EQ(0u, header->TimeCount + header->TnetCount + header->BnetCount +
                      header->ProgramCount);
    // Neither the writer flag nor the reader count is left set once the build is done.
    EXPECT_EQ(0, header->WriterFlag);
    EXPECT_EQ(0, header->ReaderCount);

    // Below the header everything is zero: four terminators and free slots.
    const BYTE *bytes = reinterpret_cast<const BYTE *>(header);
    size_t nonZero = 0;
    for (DWORD offset = sizeof(AclHeader); offset < m_publisher->GetSize(); ++offset)
        nonZero += bytes[offset] != 0;
    EXPECT_EQ(0u, nonZero);
}

TEST_F(CPublisherFixture, ImageCarriesEveryStoredRowFieldByField)
{
    // The shipped databases hold seven schedules with IDs 1 to 7, as the counts below show;
    // schedule 2 is rewritten so that its times can be traced into the image.
    UseShippedDatabases();
    // Schedule 2 from 08:30:00 to 17:00:00, Monday to Friday.
    {
        CProgramsRuleLib store;
        ASSERT_TRUE(store.Open(RulesPath().c_str()));
        TimeRecord schedule;
        schedule.WeekDay = 0x7C;
        schedule.StartTime = DWORD(CTime(2026, 3, 2, 8, 30, 0).GetTime());
        schedule.EndTime = DWORD(CTime(2026, 3, 2, 17, 0, 0).GetTime());
        ASSERT_TRUE(store.UpdateTime(2, schedule));
    }
    // Each StoreZone returns the new row's ID; the printer is an address entry that still carries
    // a site name, to show whether the build copies it.
    DWORD office = StoreZone(FALSE, "Office", ZONE_ENTRY_RANGE, 0xC0A80001, 0xC0A800FE, "");
    DWORD printer = StoreZone(FALSE, "Printer", ZONE_ENTRY_ADDRESS, 0xC0A80063, 0, "old.example");
    DWORD mail = StoreZone(FALSE, "Mail", ZONE_ENTRY_HOST, 0, 0, "mail.example.com");
    DWORD bad = StoreZone(TRUE, "Bad net", ZONE_ENTRY_SUBNET, 0x0A010000, 0xFFFF0000, "");

    DWORD browser = StoreRule("C:\\Apps\\Browser.exe", ACTION_PASS, ACTION_QUERY, ACTION_DENY, 1);
    DWORD mailer = StoreRule("C:\\Apps\\Mailer.exe", ACTION_DENY, ACTION_PASS, ACTION_PASS, 0);
    // Each half gets distinct values, so a field landing in the wrong half or position shows up;
    // full then fills every port slot with 7000 upward.
    NetRuleSettings inet = Settings(1, 0, 1, 0, 1, 2, {80, 443}, 2);
    NetRuleSettings tnet = Settings(0, 1, 0, 1, 0, 1, {1000, 2000}, 3);
    NetRuleSettings full = Settings(2, 1, 1, 1, 1, 2, {}, 1);
    for (int port = 0; port < ACL_PORT_COUNT; ++port)
        full.Ports[port] = WORD(7000 + port);
    {
        CProgramsRuleLib store;
        ASSERT_TRUE(store.Open(RulesPath().c_str()));
        ASSERT_TRUE(store.SetInetSettings(browser, inet));
        ASSERT_TRUE(store.SetTnetSettings(browser, tnet));
        ASSERT_TRUE(store.SetTnetSettings(mailer, full));
    }

    BuildPublisher();
    const AclHeader *header = m_publisher->GetHeader();
    ASSERT_TRUE(header);
    EXPECT_EQ(7u, header->TimeCount);
    EXPECT_EQ(3u, header->TnetCount);
    EXPECT_EQ(1u, header->BnetCount);
    EXPECT_EQ(2u, header->ProgramCount);
    // Seven schedules take 16 * 8 bytes, one entry more than the count, and each zone or program
    // area holds its rows plus 100 slots: 3 + 100 trusted, 1 + 100 blocked, 2 + 100 programs,
    // 93604 bytes in all.
    EXPECT_EQ(44u + 16 * 8 + 276 * 103 + 276 * 101 + 364 * 102, m_publisher->GetSize());
    DWORD base = AddressToDword(header);
    // Blocked zones begin after the 8 time entries and the 103 trusted slots, so the trusted area
    // grew with its rows.
    EXPECT_EQ(base + 44 + 16 * 8 + 276 * 103, header->BnetZones);

    // Schedules come back in ID order, so index 1 is schedule 2.
    std::vector<TimeRule> times = TimeRules(*m_publisher);
    ASSERT_EQ(7u, times.size());
    for (DWORD index = 0; index < 7; ++index)
        EXPECT_EQ(index + 1, times[index].ID);
    // The store keeps full CTime values, while the image keeps the local time of day in seconds:
    // 8:30 is 30600 and 17:00 is 61200.
    EXPECT_EQ(30600u, times[1].StartTime);
    EXPECT_EQ(61200u, times[1].EndTime);
    EXPECT_EQ(0x7C, times[1].WeekDay);

    // Trusted entries come back in the order they were stored.
    std::vector<ZoneEntry> trusted = ZoneEntries(*m_publisher, FALSE);
    ASSERT_EQ(3u, trusted.size());
    EXPECT_EQ(office, trusted[0].ID);
    EXPECT_EQ(ZONE_ENTRY_RANGE, trusted[0].Type);
    EXPECT_EQ(0xC0A80001u, trusted[0].IP1);
    EXPECT_EQ(0xC0A800FEu, trusted[0].IP2);
    EXPECT_EQ(printer, trusted[1].ID);
    EXPECT_STREQ("old.example", trusted[1].Site); // copied for every type
    EXPECT_EQ(mail, trusted[2].ID);
    EXPECT_EQ(ZONE_ENTRY_HOST, trusted[2].Type);
    EXPECT_STREQ("mail.example.com", trusted[2].Site);

    std::vector<ZoneEntry> blocked = ZoneEntries(*m_publisher, TRUE);
    ASSERT_EQ(1u, blocked.size());
    EXPECT_EQ(bad, blocked[0].ID);
    EXPECT_EQ(ZONE_ENTRY_SUBNET, blocked[0].Type);
    EXPECT_EQ(0x0A010000u, blocked[0].IP1);
    EXPECT_EQ(0xFFFF0000u, blocked[0].IP2);

    std::vector<ProgramRule> rules = ProgramRules(*m_publisher);
    ASSERT_EQ(2u, rules.size());
    EXPECT_EQ(browser, rules[0].ID);
    EXPECT_STREQ("C:\\Apps\\Browser.exe", rules[0].Path);
    EXPECT_EQ(ACTION_PASS, rules[0].InetAction);
    EXPECT_EQ(ACTION_QUERY, rules[0].TnetAction);
    EXPECT_EQ(ACTION_DENY, rules[0].EmailAction);
    EXPECT_EQ(1, rules[0].LockKey);
    ExpectHalf(rules[0], ACL_INET, inet);
    ExpectHalf(rules[0], ACL_TNET, tnet);

    EXPECT_EQ(mailer, rules[1].ID);
    EXPECT_EQ(ACTION_DENY, rules[1].InetAction);
    EXPECT_EQ(0, rules[1].LockKey);
    // The mailer's internet half was never set, so it carries the row's defaults: advanced action
    // 2, all four access flags 1, port type 0, no ports and schedule 1.
    ExpectHalf(rules[1], ACL_INET, Settings(2, 1, 1, 1, 1, 0, {}, 1)); // the row's defaults
    ExpectHalf(rules[1], ACL_TNET, full);
}

// A store that cannot be read whole (a file of another release's layout,
// or a table that is not there) still gives an image: what was read, with
// no rule that was read only in part, so that its program is asked about.
// The build names each file it could not read whole, and leaves it alone.
TEST_F(CPublisherFixture, WhatCannotBeReadIsNamedAndLeftOutOfTheImage)
{
    // rulesFile picks the database to damage, RulesPath() when true and FirewallPath() otherwise;
    // sql is the statement that damages it.
    const struct {
        const char *what;
        bool rulesFile;
        size_t rules; // in the image
        const char *sql;
    } cases[] = {
        {"no column TnetTcpAccess", true, 0, "alter table ProgramsRule drop column TnetTcpAccess;"},
        {"no column InetPortList", true, 0, "alter table ProgramsRule drop column InetPortList;"},
        {"no column LockKey", true, 0, "alter table ProgramsRule drop column LockKey;"},
        {"no column WeekDay", true, 1, "alter table Times drop column WeekDay;"},
        {"no column Site", false, 1, "alter table BnetZone drop column Site;"},
    };
    // Each pass drops the previous pass's publisher, lays out fresh shipped databases, and stores
    // one trusted zone and one rule that denies all three actions.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        delete m_publisher;
        m_publisher = nullptr;
        UseShippedDatabases();
        const DWORD office = StoreZone(FALSE, "Office", ZONE_ENTRY_ADDRESS, 0xC0A80001, 0, "");
        StoreRule("C:\\Apps\\Refused.exe", ACTION_DENY, ACTION_DENY, ACTION_DENY, 0);
        const std::string damaged = c.rulesFile ? RulesPath() : FirewallPath();
        {
            CRawConnection raw(damaged);
            ASSERT_EQ(SQLITE_OK, raw.Run(c.sql));
        }
        // The bytes are taken after the damage and compared after the build, so any write by the
        // build, even one that keeps the file readable, fails the check.
        const std::string before = FileBytes(damaged);
        BuildPublisher();
        ASSERT_TRUE(m_publisher->GetHeader()) << "an image all the same";
        ASSERT_EQ(1u, m_publisher->GetUnreadFiles().size());
        // The unread path is compared without regard to case.
        EXPECT_STRCASEEQ(damaged.c_str(), m_publisher->GetUnreadFiles()[0]);
        EXPECT_EQ(before, FileBytes(damaged)) << "the file is left as it is";
        // Dropping any ProgramsRule column leaves no rule at all, while damage to Times or to the
        // zone file's blocked table keeps the one rule.
        EXPECT_EQ(c.rules, ProgramRules(*m_publisher).size()) << "a rule is in whole or not at all";
        EXPECT_EQ(c.rules, m_publisher->GetHeader()->ProgramCount);
        // No case touches the trusted table, so its one entry stays in the image throughout.
        const std::vector<ZoneEntry> trusted = ZoneEntries(*m_publisher, FALSE);
        ASSERT_EQ(1u, trusted.size());
        EXPECT_EQ(office, trusted[0].ID);
    }
    // Whole files: nothing to tell.
    delete m_publisher;
    m_publisher = nullptr;
    UseShippedDatabases();
    StoreRule("C:\\Apps\\Refused.exe", ACTION_DENY, ACTION_DENY, ACTION_DENY, 0);
    BuildPublisher();
    EXPECT_TRUE(m_publisher->GetUnreadFiles().empty());
    EXPECT_EQ(1u, ProgramRules(*m_publisher).size());
}

TEST_F(CPublisherFixture, BuildIsAnnouncedBetweenTheUpdateFlags)
{
    UseEmptyDatabases();
    BuildPublisher();
    // The provider hears that an update is under way before the device is even opened, and hears
    // that it is over only after the announcement; the driver's ready flag is cleared before the
    // block is created and set last.
    std::vector<std::string> expected = {
        "spi ACL_UPDATING 1",
        "OPEN",
        "SET_ACL_READY 0",
        "CREATE_BLOCK " + std::to_string(kEmptyImageSize),
        "MAP_BLOCK 1",
        Announcement(*m_publisher),
        "spi ACL_UPDATING 0",
        "SET_ACL_READY 1",
    };
    EXPECT_EQ(expected, Timeline());
    // The announcement carries a non-zero first parameter.
    EXPECT_NE(0u, LastAnnouncement().Param1);
}

// How a build fails, and what it told the provider and the driver before.
struct BuildFailure {
    const char *name;
    // Runs after the empty databases are laid out and before the publisher is made. It gets the
    // database folder's path, which ends in a separator because file names are appended to it.
    void (*arrange)(CPublisherFixture &fixture, const std::string &folder);
    // When false, no provider callback is set on the publisher.
    bool bindProvider;
    // Every event the failed build should record, in order.
    std::vector<std::string> timeline;
};

class CBuildFailureTest : public CPublisherFixture,
                          public ::testing::WithParamInterface<BuildFailure> {
};

TEST_P(CBuildFailureTest, FailsAndLeavesNoProviderWaiting)
{
    UseEmptyDatabases();
    GetParam().arrange(*this, m_folder.Path());
    m_publisher = new CAclPublisher;
    if (GetParam().bindProvider)
        m_publisher->SetSpiIoControl(RecordingSpiIoControl);
    EXPECT_FALSE(m_publisher->Build());
    EXPECT_EQ(GetParam().timeline, Timeline());

    // Whatever failed, the driver is left with its ready flag clear.
    NetvaneStatus status = {};
    ASSERT_TRUE(NetvaneGetStatus(&status));
    EXPECT_EQ(0u, status.AclReady);
}

// The expected block size as it appears in CREATE_BLOCK lines.
const std::string kEmptySize = std::to_string(kEmptyImageSize);

// An unreadable file records nothing at all, so the databases are read before anyone hears of the
// build. A refused block still ends with ACL_UPDATING 0. Without a provider the device steps still
// run, but the build fails after mapping and the ready flag is never touched.
INSTANTIATE_TEST_SUITE_P(
    Build, CBuildFailureTest,
    ::testing::Values(
        BuildFailure{"RuleFileIsAFolder",
                     [](CPublisherFixture &, const std::string &folder) {
                         // A folder in the rule file's place cannot be opened as a database.
                         std::string path = folder + "ProgramsRule.dat";
                         DeleteFileA(path.c_str());
                         CreateDirectoryA(path.c_str(), nullptr);
                     },
                     true,
                     {}},
        BuildFailure{"ZoneFileMissing",
                     [](CPublisherFixture &, const std::string &folder) {
                         // Firewall.dat is removed outright.
                         DeleteFileA((folder + "Firewall.dat").c_str());
                     },
                     true,
                     {}},
        BuildFailure{"BlockNotCreated",
                     [](CPublisherFixture &, const std::string &) {
                         NetvaneFailCode(IOCTL_NETVANE_CREATE_BLOCK, ERROR_NOT_ENOUGH_MEMORY);
                     },
                     true,
                     {"spi ACL_UPDATING 1", "OPEN", "SET_ACL_READY 0",
                      "CREATE_BLOCK " + kEmptySize + " failed", "spi ACL_UPDATING 0"}},
        BuildFailure{"BlockNotMapped",
                     [](CPublisherFixture &, const std::string &) {
                         NetvaneFailCode(IOCTL_NETVANE_MAP_BLOCK, ERROR_NOT_ENOUGH_MEMORY);
                     },
                     true,
                     {"spi ACL_UPDATING 1", "OPEN", "SET_ACL_READY 0", "CREATE_BLOCK " + kEmptySize,
                      "MAP_BLOCK 1 failed", "spi ACL_UPDATING 0"}},
        BuildFailure{"ProviderNotBound", [](CPublisherFixture &, const std::string &) {}, false,
                     {"OPEN", "CREATE_BLOCK " + kEmptySize, "MAP_BLOCK 1"}}),
    [](const ::testing::TestParamInfo<BuildFailure> &info) { return info.param.name; });

TEST_F(CPublisherFixture, UnmappedBlockHandleIsClosed)
{
    UseEmptyDatabases();
    // Only mapping fails; the block itself is created.
    NetvaneFailCode(IOCTL_NETVANE_MAP_BLOCK, ERROR_NOT_ENOUGH_MEMORY);
    m_publisher = new CAclPublisher;
    m_publisher->SetSpiIoControl(RecordingSpiIoControl);
    ASSERT_FALSE(m_publisher->Build());
    // A failed map leaves the publisher with no image.
    EXPECT_EQ(nullptr, m_publisher->GetHeader());

    // The block handle was the device handle: the next call opens the device anew.
    MarkTimeline();
    DriverSetAclReady(0);
    EXPECT_EQ((std::vector<std::string>{"OPEN", "SET_ACL_READY 0"}), Timeline());
}

// The release when the console ends: the driver hears it, the provider (gone
// by then) does not. The free request follows only failed block controls.
struct ReleaseCase {
    const char *name;
    // Error injected into every block control request; 0 lets them succeed.
    DWORD controlError;
    // Whether a FREE_BLOCK request is expected after the two controls.
    bool freed;
};

class CReleaseTest : public CPublisherFixture, public ::testing::WithParamInterface<ReleaseCase> {
};

TEST_P(CReleaseTest, DestructionReleasesTheBlock)
{
    UseEmptyDatabases();
    BuildPublisher();
    // The view address is taken while the publisher still exists, in the hex form that the
    // UNMAP_BLOCK and FREE_BLOCK lines use.
    std::string view = Hex(AddressToDword(m_publisher->GetHeader()));
    // Set after the build, so only the release meets the injected error.
    NetvaneFailCode(IOCTL_NETVANE_BLOCK_CONTROL, GetParam().controlError);
    const char *failed = GetParam().controlError ? " failed" : "";

    MarkTimeline();
    delete m_publisher;
    m_publisher = nullptr;
    // Release order: the ready flag is cleared, the view unmapped, then block controls 1 and 2
    // follow, with no provider call at all.
    std::vector<std::string> expected = {"SET_ACL_READY 0", "UNMAP_BLOCK " + view,
                                         std::string("BLOCK_CONTROL 1") + failed,
                                         std::string("BLOCK_CONTROL 2") + failed};
    if (GetParam().freed)
        expected.push_back("FREE_BLOCK " + view);
    EXPECT_EQ(expected, Timeline());

    // The device handle went with the block.
    MarkTimeline();
    DriverSetAclReady(0);
    EXPECT_EQ((std::vector<std::string>{"OPEN", "SET_ACL_READY 0"}), Timeline());
}

// A console that ends before it builds an image (a second start, a failed
// start-up) must not tell the driver that the running console's image went.
TEST_F(CPublisherFixture, DestructionWithoutAnImageTellsTheDriverNothing)
{
    UseEmptyDatabases();
    // Block creation fails for the whole test, so the second pass builds but ends without a block.
    NetvaneFailCode(IOCTL_NETVANE_CREATE_BLOCK, ERROR_NOT_ENOUGH_MEMORY);
    // The first pass destroys a publisher that never built, the second one whose build was
    // refused; neither may record a single driver or provider call.
    for (bool built : {false, true}) {
        m_publisher = new CAclPublisher;
        m_publisher->SetSpiIoControl(RecordingSpiIoControl);
        if (built) {
            ASSERT_FALSE(m_publisher->Build());
        }
        MarkTimeline();
        delete m_publisher;
        m_publisher = nullptr;
        EXPECT_TRUE(Timeline().empty()) << (built ? "after a refused block" : "never built");
    }
}

INSTANTIATE_TEST_SUITE_P(Release, CReleaseTest,
                         ::testing::Values(ReleaseCase{"ControlsSucceed", 0, false},
                                           ReleaseCase{"ControlsFail", ERROR_GEN_FAILURE, true}),
                         [](const ::testing::TestParamInfo<ReleaseCase> &info) {
                             return info.param.name;
                         });
