// The provider's decision over a rule image that a console child built in a
// driver block, mapped here at another address.
#include "ConsoleIdentity.h"
#include "DecisionHarness.h"
#include <Address32.h>

namespace {

// The same packing as the harness's Ip: the first octet is the highest byte.
DWORD Ip(int a, int b, int c, int d)
{
    return DWORD(a) << 24 | DWORD(b) << 16 | DWORD(c) << 8 | DWORD(d);
}

// Outside every zone entry of the rules image.
const DWORD kInternet = Ip(8, 8, 8, 8);
const DWORD kTrusted = Ip(192, 168, 1, 20);
// No BYTE answer can equal -1, so it marks the cases in which the console must not be asked.
const int kNoAsk = -1;

// One row of the decision table: the inputs, then what Evaluate must return and leave in the
// record.
struct EvaluateCase {
    const char *what;
    BYTE mode;
    const char *path;
    DWORD remoteIp;
    BYTE direction;
    BYTE protocol;
    int answer; // the console's answer, or kNoAsk when no question may come
    RuleAction result;
    BYTE decided;
    BYTE byRule;
    // The expected record Zone; 0 where the decision stops before classifying.
    BYTE zone;
    // The expected RuleId; 0 when a blocked peer or the lack of a rule decides.
    LONG ruleId;
    DWORD startTime; // 0: Monday 10:00 local
};

const EvaluateCase kEvaluateCases[] = {
    {"work mode 0 passes undecided", WORK_MODE_OFF, "C:\\Apps\\Denied.exe", kInternet,
     DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_PASS, 0, 0, 0, 0, 0},
    {"a socket not yet used passes undecided", WORK_MODE_NORMAL, "C:\\Apps\\Denied.exe", kInternet,
     DIR_UNKNOWN, PROTO_TCP, kNoAsk, ACTION_PASS, 0, 0, 0, 0, 0},
    {"a rule that passes", WORK_MODE_NORMAL, "C:\\Apps\\Open.exe", kInternet, DIR_OUTBOUND,
     PROTO_TCP, kNoAsk, ACTION_PASS, 1, 1, ZONE_INTERNET, 100, 0},
    {"rule paths match without regard to case", WORK_MODE_NORMAL, "c:\\apps\\OPEN.EXE", kInternet,
     DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_PASS, 1, 1, ZONE_INTERNET, 100, 0},
    {"a rule that denies", WORK_MODE_NORMAL, "C:\\Apps\\Denied.exe", kInternet, DIR_OUTBOUND,
     PROTO_TCP, kNoAsk, ACTION_DENY, 1, 1, ZONE_INTERNET, 102, 0},
    {"a blocked address, even for a rule that passes everything", WORK_MODE_NORMAL,
     "C:\\Apps\\Open.exe", Ip(10, 0, 0, 66), DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_DENY, 1, 1,
     ZONE_BLOCKED, 0, 0},
    {"a blocked address in work mode 2", WORK_MODE_LOCKED, "C:\\Apps\\Open.exe", Ip(10, 0, 0, 66),
     DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_DENY, 1, 1, ZONE_BLOCKED, 0, 0},
    {"the upper end of a blocked range", WORK_MODE_NORMAL, "C:\\Apps\\Open.exe",
     Ip(10, 1, 0, 255), DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_DENY, 1, 1, ZONE_BLOCKED, 0, 0},
    {"just past a blocked range", WORK_MODE_NORMAL, "C:\\Apps\\Open.exe", Ip(10, 1, 1, 0),
     DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_PASS, 1, 1, ZONE_INTERNET, 100, 0},
    {"a blocked subnet", WORK_MODE_NORMAL, "C:\\Apps\\Open.exe", Ip(10, 2, 200, 1), DIR_OUTBOUND,
     PROTO_UDP, kNoAsk, ACTION_DENY, 1, 1, ZONE_BLOCKED, 0, 0},
    {"an entry of an unknown type matches nothing", WORK_MODE_NORMAL, "C:\\Apps\\Open.exe",
     Ip(10, 9, 9, 9), DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_PASS, 1, 1, ZONE_INTERNET, 100, 0},
    {"a trusted peer: ports and schedule are not consulted", WORK_MODE_NORMAL,
     "C:\\Apps\\Trusted.exe", kTrusted, DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_PASS, 1, 1,
     ZONE_TRUSTED, 107, 0},
    {"the same program on the internet", WORK_MODE_NORMAL, "C:\\Apps\\Trusted.exe", kInternet,
     DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_DENY, 1, 1, ZONE_INTERNET, 107, 0},
    {"a trusted range", WORK_MODE_NORMAL, "C:\\Apps\\Trusted.exe", Ip(192, 168, 50, 1),
     DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_PASS, 1, 1, ZONE_TRUSTED, 107, 0},
    {"a trusted host name by its resolved address", WORK_MODE_NORMAL, "C:\\Apps\\Trusted.exe",
     Ip(172, 16, 0, 9), DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_PASS, 1, 1, ZONE_TRUSTED, 107, 0},
    {"a host entry without a name trusts no address", WORK_MODE_NORMAL, "C:\\Apps\\Trusted.exe",
     Ip(172, 16, 0, 10), DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_DENY, 1, 1, ZONE_INTERNET, 107, 0},
    {"no rule: the console is asked and denies", WORK_MODE_NORMAL, "C:\\Apps\\Unknown.exe",
     kInternet, DIR_OUTBOUND, PROTO_TCP, ACTION_DENY, ACTION_DENY, 1, 0, ZONE_INTERNET, 0, 0},
    {"no rule: the console is asked and passes", WORK_MODE_NORMAL, "C:\\Apps\\Unknown.exe",
     kInternet, DIR_INBOUND, PROTO_TCP, ACTION_PASS, ACTION_PASS, 1, 0, ZONE_INTERNET, 0, 0},
    {"a rule that asks", WORK_MODE_NORMAL, "C:\\Apps\\Ask.exe", kTrusted, DIR_OUTBOUND, PROTO_TCP,
     ACTION_PASS, ACTION_PASS, 1, 0, ZONE_TRUSTED, 103, 0},
    {"no rule in work mode 2: refused without asking", WORK_MODE_LOCKED, "C:\\Apps\\Unknown.exe",
     kInternet, DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_DENY, 1, 1, ZONE_INTERNET, 0, 0},
    {"a lock key refuses in work mode 2", WORK_MODE_LOCKED, "C:\\Apps\\Locked.exe", kInternet,
     DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_DENY, 1, 1, ZONE_INTERNET, 101, 0},
    {"a lock key counts for trusted peers in work mode 2", WORK_MODE_LOCKED,
     "C:\\Apps\\Locked.exe", kTrusted, DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_DENY, 1, 1,
     ZONE_TRUSTED, 101, 0},
    {"a lock key is not consulted in work mode 1", WORK_MODE_NORMAL, "C:\\Apps\\Locked.exe",
     kInternet, DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_PASS, 1, 1, ZONE_INTERNET, 101, 0},
    {"work mode 2 passes a clear rule", WORK_MODE_LOCKED, "C:\\Apps\\Open.exe", kInternet,
     DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_PASS, 1, 1, ZONE_INTERNET, 100, 0},
    {"work mode 2 passes a clear rule for a trusted peer", WORK_MODE_LOCKED, "C:\\Apps\\Open.exe",
     kTrusted, DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_PASS, 1, 1, ZONE_TRUSTED, 100, 0},
    {"work mode 2 refuses a rule that asks", WORK_MODE_LOCKED, "C:\\Apps\\Ask.exe", kInternet,
     DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_DENY, 1, 1, ZONE_INTERNET, 103, 0},
    {"mail gets the mail action", WORK_MODE_NORMAL, "C:\\Apps\\Mail.exe", kInternet, DIR_OUTBOUND,
     PROTO_SMTP, kNoAsk, ACTION_DENY, 1, 1, ZONE_INTERNET, 104, 0},
    {"other traffic of that program does not", WORK_MODE_NORMAL, "C:\\Apps\\Mail.exe", kInternet,
     DIR_OUTBOUND, PROTO_HTTP, kNoAsk, ACTION_PASS, 1, 1, ZONE_INTERNET, 104, 0},
    {"a mail action that asks, even in work mode 2", WORK_MODE_LOCKED, "C:\\Apps\\MailAsk.exe",
     kInternet, DIR_OUTBOUND, PROTO_SMTP, ACTION_DENY, ACTION_DENY, 1, 0, ZONE_INTERNET, 105, 0},
    {"inside the program's schedule", WORK_MODE_NORMAL, "C:\\Apps\\Office.exe", kInternet,
     DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_PASS, 1, 1, ZONE_INTERNET, 108, 0},
    {"outside the program's schedule", WORK_MODE_NORMAL, "C:\\Apps\\Office.exe", kInternet,
     DIR_OUTBOUND, PROTO_TCP, kNoAsk, ACTION_DENY, 1, 1, ZONE_INTERNET, 108,
     LocalTime(6, 10, 0)},
};

TEST_F(CDecisionTest, DecidesByZoneRuleWorkModeAndSchedule)
{
    StartConsole(IMAGE_RULES);
    for (const EvaluateCase &c : kEvaluateCases) {
        // Reset for each case, so Steps and the planned answer belong to that case only.
        StepSeam::Reset();
        m_area->Control.WorkMode = c.mode;
        // The record lives in the shared area, where a provider child would see it.
        SessionRecord &record = m_area->Record;
        record = NewRecord(c.path, c.remoteIp, c.direction, c.protocol);
        // A non-zero startTime replaces NewRecord's Monday 10:00.
        if (c.startTime)
            record.StartTime = c.startTime;
        // The console's answer arrives once the step count reaches ASK_STEPS_PER_CYCLE.
        if (c.answer != kNoAsk) {
            StepSeam::Asked = &record;
            StepSeam::AnswerAtStep = CAclMemory::ASK_STEPS_PER_CYCLE;
            StepSeam::Answer = BYTE(c.answer);
        }
        EXPECT_EQ(c.result, m_acl->Evaluate(record)) << c.what;
        EXPECT_EQ(c.decided, record.Decided) << c.what;
        EXPECT_EQ(c.zone, record.Zone) << c.what;
        EXPECT_EQ(c.ruleId, record.RuleId) << c.what;
        // Verdict and ByRule are checked only for a decided record.
        if (c.decided) {
            EXPECT_EQ(c.result, record.Verdict) << c.what;
            EXPECT_EQ(c.byRule, record.ByRule) << c.what;
        }
        // A case that must not ask may not wait at all or leave the record in SESSION_ASKING; an
        // answered record must end SESSION_OPEN, as StepSeam::Step leaves it.
        if (c.answer == kNoAsk) {
            EXPECT_EQ(0, StepSeam::Steps) << c.what;
            EXPECT_NE(SESSION_ASKING, record.State) << c.what;
        } else {
            EXPECT_EQ(SESSION_OPEN, record.State) << c.what;
        }
        // After each decision, no reader count may be left raised.
        if (m_acl->Image().IsAttached()) {
            EXPECT_EQ(0, m_acl->Image().Header()->ReaderCount) << c.what;
        }
    }
    ASSERT_TRUE(m_acl->Image().IsAttached());
    // Every address of the image was rebased: the console's view lies elsewhere.
    EXPECT_NE(m_area->Control.AclConsoleView, AddressToDword(m_acl->Image().Header()));
    // Rebase maps the console's view address onto this process's header, and 0 stays null.
    EXPECT_EQ(m_acl->Image().Header(), m_acl->Rebase(m_area->Control.AclConsoleView));
    EXPECT_EQ(nullptr, m_acl->Rebase(0));
}

TEST_F(CDecisionTest, ASocketIsDecidedOnce)
{
    StartConsole(IMAGE_RULES);
    SessionRecord &record = m_area->Record;
    // Decided once: the first Evaluate stores a verdict.
    record = NewRecord("C:\\Apps\\Open.exe", kInternet);
    ASSERT_EQ(ACTION_PASS, m_acl->Evaluate(record));
    // Its stored verdict stands, whatever the peer now is.
    record.Zone = ZONE_INTERNET;
    // The peer is now a blocked address, yet the stored pass still stands.
    record.RemoteIp = Ip(10, 0, 0, 66);
    EXPECT_EQ(ACTION_PASS, m_acl->Evaluate(record));
    // Evaluate returns whatever Verdict holds, without deciding again.
    record.Verdict = ACTION_DENY;
    EXPECT_EQ(ACTION_DENY, m_acl->Evaluate(record));
}

TEST_F(CDecisionTest, AHostNameLearntLaterIsCheckedOnceAgainstTheZones)
{
    StartConsole(IMAGE_RULES);
    struct Case {
        const char *detail;
        RuleAction result;
        BYTE zone;
    } cases[] = {
        {"www.bad.example", ACTION_DENY, ZONE_BLOCKED},
        {"intranet.example", ACTION_PASS, ZONE_TRUSTED},
        {"www.good.example", ACTION_PASS, ZONE_INTERNET},
    };
    for (const Case &c : cases) {
        SessionRecord &record = m_area->Record;
        // The connect is first decided on the internet address.
        record = NewRecord("C:\\Apps\\Open.exe", kInternet);
        ASSERT_EQ(ACTION_PASS, m_acl->Evaluate(record)) << c.detail;
        // The HTTP request's Host text, after the connect passed.
        lstrcpynA(record.Detail, c.detail, sizeof record.Detail);
        EXPECT_EQ(c.result, m_acl->Evaluate(record)) << c.detail;
        EXPECT_EQ(1, record.Decided) << c.detail;
        EXPECT_EQ(c.result, record.Verdict) << c.detail;
        EXPECT_EQ(c.zone, record.Zone) << c.detail;
        // HostMatchDone marks the name check as done, so it runs only once.
        EXPECT_EQ(1, record.HostMatchDone) << c.detail;
    }
}

TEST_F(CDecisionTest, ClassifiesPeersByTheBlockedListFirst)
{
    StartConsole(IMAGE_RULES);
    struct Case {
        const char *what;
        DWORD ip;
        const char *detail;
        ZoneKind zone;
        BYTE hostMatchDone;
        const char *detailAfter;
    } cases[] = {
        {"blocked address", Ip(10, 0, 0, 66), "", ZONE_BLOCKED, 0, ""},
        {"blocked host in the detail text", Ip(1, 2, 3, 4), "www.bad.example", ZONE_BLOCKED, 1,
         "www.bad.example"},
        {"host names match with case", Ip(1, 2, 3, 4), "WWW.BAD.EXAMPLE", ZONE_INTERNET, 1,
         "WWW.BAD.EXAMPLE"},
        {"a blocked host entry without a name blocks nothing", Ip(1, 2, 3, 4), "www.example.com",
         ZONE_INTERNET, 1, "www.example.com"},
        {"trusted host in the detail text", Ip(1, 2, 3, 4), "files.intranet.example", ZONE_TRUSTED,
         1, "files.intranet.example"},
        {"trusted host by its resolved address", Ip(172, 16, 0, 9), "", ZONE_TRUSTED, 1,
         "intranet.example"},
        {"trusted subnet", Ip(192, 168, 1, 255), "", ZONE_TRUSTED, 0, ""},
        {"trusted address", Ip(192, 168, 2, 7), "", ZONE_TRUSTED, 0, ""},
        {"a listening socket has no peer", 0, "", ZONE_INTERNET, 0, ""},
    };
    for (const Case &c : cases) {
        SessionRecord record = NewRecord("C:\\Apps\\Open.exe", c.ip);
        lstrcpynA(record.Detail, c.detail, sizeof record.Detail);
        // ClassifyZone must set read in every case here.
        BOOL read = FALSE;
        EXPECT_EQ(c.zone, m_acl->ClassifyZone(record, &read)) << c.what;
        EXPECT_TRUE(read) << c.what;
        // HostMatchDone is set only where a host name took part, either from the detail text or
        // through a host entry's address.
        EXPECT_EQ(c.hostMatchDone, record.HostMatchDone) << c.what;
        EXPECT_STREQ(c.detailAfter, record.Detail) << c.what;
    }
}

// One row for CheckPortRules: the record's protocol, direction and port, then the internet half of
// a rule and the expected action.
struct PortCase {
    const char *what;
    BYTE protocol;
    BYTE direction;
    WORD port;
    // The TCP client, TCP server, UDP client and UDP server switches, in that order.
    BYTE tcpAccess, tcpServer, udpAccess, udpServer;
    BYTE portType;
    // Up to four ports, read by portType: the first two bound a range, or the list runs until a 0.
    WORD ports[4];
    BYTE advAction;
    RuleAction result;
};

// Worked from the rows: a range counts both ends, so 1000 and 2000 pass while 999 and 2001 refuse.
// The list {80, 443, 0, 8080} ends at the 0, so 8080 is refused. A refusal becomes advAction, so a
// closed switch with ACTION_PASS passes. HTTP and FTP follow the TCP switches, listening is the
// server side, broadcast the client side, and UDP ignores the list.
const PortCase kPortCases[] = {
    {"TCP client without a port list", PROTO_TCP, DIR_OUTBOUND, 80, 1, 0, 0, 0, PORT_TYPE_NONE,
     {}, ACTION_DENY, ACTION_PASS},
    {"TCP client switch off", PROTO_TCP, DIR_OUTBOUND, 80, 0, 1, 1, 1, PORT_TYPE_NONE, {},
     ACTION_DENY, ACTION_DENY},
    {"a refusal becomes the advanced action: pass", PROTO_TCP, DIR_OUTBOUND, 80, 0, 1, 1, 1,
     PORT_TYPE_NONE, {}, ACTION_PASS, ACTION_PASS},
    {"a refusal becomes the advanced action: ask", PROTO_TCP, DIR_OUTBOUND, 80, 0, 1, 1, 1,
     PORT_TYPE_NONE, {}, ACTION_QUERY, ACTION_QUERY},
    {"the refined TCP kinds follow the TCP switches", PROTO_HTTP, DIR_OUTBOUND, 80, 0, 1, 1, 1,
     PORT_TYPE_NONE, {}, ACTION_DENY, ACTION_DENY},
    {"TCP server switch off", PROTO_TCP, DIR_INBOUND, 80, 1, 0, 1, 1, PORT_TYPE_NONE, {},
     ACTION_DENY, ACTION_DENY},
    {"TCP server switch on", PROTO_FTP, DIR_INBOUND, 21, 0, 1, 0, 0, PORT_TYPE_NONE, {},
     ACTION_DENY, ACTION_PASS},
    {"a listening socket is the server side", PROTO_TCP, DIR_LISTEN, 0, 1, 0, 1, 1,
     PORT_TYPE_NONE, {}, ACTION_DENY, ACTION_DENY},
    {"the lowest port of a range", PROTO_TCP, DIR_OUTBOUND, 1000, 1, 0, 0, 0, PORT_TYPE_RANGE,
     {1000, 2000}, ACTION_DENY, ACTION_PASS},
    {"the highest port of a range", PROTO_TCP, DIR_OUTBOUND, 2000, 1, 0, 0, 0, PORT_TYPE_RANGE,
     {1000, 2000}, ACTION_DENY, ACTION_PASS},
    {"below a range", PROTO_TCP, DIR_OUTBOUND, 999, 1, 0, 0, 0, PORT_TYPE_RANGE, {1000, 2000},
     ACTION_DENY, ACTION_DENY},
    {"above a range", PROTO_TCP, DIR_OUTBOUND, 2001, 1, 0, 0, 0, PORT_TYPE_RANGE, {1000, 2000},
     ACTION_DENY, ACTION_DENY},
    {"a port of the list", PROTO_TCP, DIR_OUTBOUND, 443, 1, 0, 0, 0, PORT_TYPE_LIST,
     {80, 443, 0, 8080}, ACTION_DENY, ACTION_PASS},
    {"a port after the list's end", PROTO_TCP, DIR_OUTBOUND, 8080, 1, 0, 0, 0, PORT_TYPE_LIST,
     {80, 443, 0, 8080}, ACTION_DENY, ACTION_DENY},
    {"a port not in the list", PROTO_TCP, DIR_OUTBOUND, 21, 1, 0, 0, 0, PORT_TYPE_LIST,
     {80, 443, 0, 8080}, ACTION_DENY, ACTION_DENY},
    {"a port list of an unknown type", PROTO_TCP, DIR_OUTBOUND, 80, 1, 0, 0, 0, 3, {80},
     ACTION_DENY, ACTION_DENY},
    {"UDP ignores the port list", PROTO_UDP, DIR_OUTBOUND, 53, 0, 0, 1, 0, PORT_TYPE_LIST, {80},
     ACTION_DENY, ACTION_PASS},
    {"UDP client switch off", PROTO_UDP, DIR_OUTBOUND, 53, 1, 1, 0, 1, PORT_TYPE_NONE, {},
     ACTION_DENY, ACTION_DENY},
    {"UDP server switch off", PROTO_UDP, DIR_LISTEN, 53, 1, 1, 1, 0, PORT_TYPE_NONE, {},
     ACTION_DENY, ACTION_DENY},
    {"UDP server switch on", PROTO_UDP, DIR_INBOUND, 53, 0, 0, 0, 1, PORT_TYPE_NONE, {},
     ACTION_DENY, ACTION_PASS},
    {"a broadcast is the client side", PROTO_UDP, DIR_BROADCAST, 67, 0, 0, 1, 0, PORT_TYPE_NONE,
     {}, ACTION_DENY, ACTION_PASS},
    // Right after a pass: a raw socket gets no pass from the socket before.
    {"a raw socket ends at the advanced action", PROTO_OTHER, DIR_OUTBOUND, 0, 1, 1, 1, 1,
     PORT_TYPE_NONE, {}, ACTION_DENY, ACTION_DENY},
    {"a raw socket whose advanced action passes", PROTO_OTHER, DIR_OUTBOUND, 0, 1, 1, 1, 1,
     PORT_TYPE_NONE, {}, ACTION_PASS, ACTION_PASS},
};

TEST_F(CDecisionTest, AppliesPortsAndProtocolSwitches)
{
    for (const PortCase &c : kPortCases) {
        // The rule is made here rather than read from an image, so this test starts no console.
        ProgramRule rule = {};
        rule.TcpAccess[ACL_INET] = c.tcpAccess;
        rule.TcpServer[ACL_INET] = c.tcpServer;
        rule.UdpAccess[ACL_INET] = c.udpAccess;
        rule.UdpServer[ACL_INET] = c.udpServer;
        rule.PortType[ACL_INET] = c.portType;
        for (int i = 0; i < 4; ++i)
            rule.PortList[ACL_INET][i] = c.ports[i];
        rule.AdvAction[ACL_INET] = c.advAction;
        // The trusted half would pass everything: it is not the one consulted.
        rule.TcpAccess[ACL_TNET] = rule.TcpServer[ACL_TNET] = 1;
        rule.UdpAccess[ACL_TNET] = rule.UdpServer[ACL_TNET] = 1;
        SessionRecord record = NewRecord("C:\\Apps\\Any.exe", kInternet, c.direction, c.protocol,
                                         c.port);
        // ZONE_INTERNET selects the internet half. The trusted half is left open, so choosing the
        // wrong half shows as a pass where a refusal is expected.
        record.Zone = ZONE_INTERNET;
        EXPECT_EQ(c.result, m_acl->CheckPortRules(record, rule)) << c.what;
    }
}

// One row for CheckTimeRule: a schedule ID, a UTC start time, and whether the schedule allows it.
struct TimeCase {
    const char *what;
    DWORD id;
    DWORD startTime;
    BOOL allowed;
};

// Both ends of a window count. LocalTime(1, 8, 30, 0) = kSundayUtc + 86400 + 30600 - 10800, second
// 30600 of a Monday, equals the start and passes, while 08:29:59 fails; 17:00:00 passes and
// 17:00:01 fails. The night window runs over midnight, so 23:30 and 05:00 pass and noon fails. IDs
// 0 and above 7 never restrict. ID 6 has no schedule and refuses. ID 5 belongs to a trusted entry,
// reached only past the schedules' end.
const TimeCase kTimeCases[] = {
    {"office hours begin", TIME_OFFICE, LocalTime(1, 8, 30, 0), TRUE},
    {"before office hours", TIME_OFFICE, LocalTime(1, 8, 29, 59), FALSE},
    {"office hours end", TIME_OFFICE, LocalTime(5, 17, 0, 0), TRUE},
    {"after office hours", TIME_OFFICE, LocalTime(5, 17, 0, 1), FALSE},
    {"a weekday", TIME_OFFICE, LocalTime(3, 12, 0), TRUE},
    {"Saturday", TIME_OFFICE, LocalTime(6, 12, 0), FALSE},
    {"Sunday", TIME_OFFICE, LocalTime(0, 12, 0), FALSE},
    {"late in a night schedule", TIME_NIGHT, LocalTime(2, 23, 30), TRUE},
    {"early in a night schedule", TIME_NIGHT, LocalTime(2, 5, 0), TRUE},
    {"noon, outside a night schedule", TIME_NIGHT, LocalTime(2, 12, 0), FALSE},
    {"a night schedule's start", TIME_NIGHT, LocalTime(2, 22, 0), TRUE},
    {"a night schedule's end", TIME_NIGHT, LocalTime(2, 6, 0, 0), TRUE},
    {"just after a night schedule", TIME_NIGHT, LocalTime(2, 6, 0, 1), FALSE},
    {"start equal to end: the whole day", TIME_SUNDAY, LocalTime(0, 0, 0), TRUE},
    {"start equal to end: its last second", TIME_SUNDAY, LocalTime(0, 23, 59, 59), TRUE},
    {"start equal to end: an unmarked day", TIME_SUNDAY, LocalTime(1, 12, 0), FALSE},
    {"ID 0 never restricts", 0, LocalTime(6, 3, 0), TRUE},
    {"an ID above 7 never restricts", 8, LocalTime(6, 3, 0), TRUE},
    {"an ID that is no schedule", TIME_ABSENT, LocalTime(1, 12, 0), FALSE},
    {"the lookup ends at the schedules' terminator", TIME_ZONE_ID, LocalTime(1, 12, 0), FALSE},
};

TEST_F(CDecisionTest, AppliesSchedulesByWeekDayAndSecondOfTheDay)
{
    StartConsole(IMAGE_RULES);
    // CheckTimeRule reads the image, so the reads are bracketed by BeginRead and EndRead.
    ASSERT_TRUE(m_acl->BeginRead());
    for (const TimeCase &c : kTimeCases)
        EXPECT_EQ(c.allowed, m_acl->CheckTimeRule(c.id, c.startTime)) << c.what;
    m_acl->EndRead();
}

TEST_F(CDecisionTest, TheConsoleIsItsOwnProcessAndItsProgramIsExemptByItsExactPath)
{
    char self[MAX_PATH];
    GetModuleFileNameA(0, self, sizeof self);
    // Both records carry this test program's own path, which is later registered as the console's.
    SessionRecord listening = NewRecord(self, 0, DIR_LISTEN);
    SessionRecord outbound = NewRecord(self, kInternet, DIR_OUTBOUND);
    StartConsole(IMAGE_RULES);

    // Before any registration, this process is neither the console nor exempt.
    EXPECT_FALSE(m_acl->IsExemptProcess());
    EXPECT_EQ(CAclMemory::GO_ON, m_acl->PreCheck(outbound));

    // With this process registered as the console, outbound calls pass in PreCheck while a
    // listening socket goes on to the decision.
    RegisterConsoleProcess(m_area->Control, GetCurrentProcessId());
    EXPECT_TRUE(m_acl->IsConsoleProcess());
    EXPECT_TRUE(m_acl->IsExemptProcess());
    EXPECT_EQ(ACTION_PASS, m_acl->PreCheck(outbound));
    // A listening socket is decided even for an exempt program.
    EXPECT_EQ(CAclMemory::GO_ON, m_acl->PreCheck(listening));
    m_area->Control.WorkMode = WORK_MODE_LOCKED;
    // Even in WORK_MODE_LOCKED the exempt call passes and is left undecided.
    EXPECT_EQ(ACTION_PASS, m_acl->Evaluate(outbound));
    EXPECT_EQ(0, outbound.Decided);

    // The id of a process that started at another time is not this one's.
    m_area->Control.ConsoleStartTime = m_area->Control.ConsoleStartTime + 1;
    EXPECT_FALSE(m_acl->IsConsoleProcess());
    EXPECT_FALSE(m_acl->IsExemptProcess());

    // Another process of the console's program file is exempt by the path
    // registered, byte for byte, but it is not the console.
    RegisterConsoleProcess(m_area->Control, 0);
    lstrcpynA(m_area->ConsolePath, self, CONSOLE_PATH_SIZE);
    EXPECT_FALSE(m_acl->IsConsoleProcess());
    EXPECT_TRUE(m_acl->IsExemptProcess());
    // Points at the first letter of the file extension; the assert makes sure that flipping bit
    // 0x20 changes its case.
    char *letter = strrchr(m_area->ConsolePath, '.') + 1;
    ASSERT_TRUE(IsCharAlphaA(*letter));
    *letter ^= 0x20; // the same path in another case
    // The console program's path is compared exactly, unlike rule paths.
    EXPECT_FALSE(m_acl->IsExemptProcess());
}

// A 32-bit program under WoW64 lands in, and runs from, the WoW64 system
// folder: it is the listed program all the same.
TEST_F(CDecisionTest, AListedSystemProgramIsExemptExceptWhenListening)
{
    char folder[MAX_PATH], program[MAX_PATH], self[MAX_PATH];
    // A folder under the system directory; the test expects a copy named svchost.exe there to be
    // taken for a listed program.
    ASSERT_NE(0u, ExpandEnvironmentStringsA("%windir%\\system32\\dllcache", folder, MAX_PATH));
    wsprintfA(program, "%s\\svchost.exe", folder);
    GetModuleFileNameA(0, self, sizeof self);
    // made records whether this test created the folder, so only such a folder is removed
    // afterwards.
    BOOL made = CreateDirectoryA(folder, 0);
    // The copy of this test program that will run in exempt mode.
    ASSERT_TRUE(CopyFileA(self, program, FALSE)) << program;
    StartConsole(IMAGE_RULES);
    // Locked mode with no rule for the copy's path, so the child's listening record is refused.
    m_area->Control.WorkMode = WORK_MODE_LOCKED;
    CChildProcess exempt;
    ASSERT_TRUE(exempt.Start(std::string("--exempt ") + m_area.Name(), program));
    // Exit 0 only if the child passed both of RunExemptProgram's checks.
    EXPECT_EQ(0u, exempt.Wait());
    exempt.Close();
    EXPECT_TRUE(DeleteFileA(program));
    if (made)
        RemoveDirectoryA(folder);
}

// The listed programs lie in the system's own folders, wherever a process's
// environment says the Windows folder is.
TEST(ExemptList, NamesProgramsOfTheSystemsOwnFoldersWithoutRegardToCase)
{
    char system[MAX_PATH];
    ASSERT_NE(0u, GetSystemDirectoryA(system, MAX_PATH));
    std::string svchost = std::string(system) + "\\svchost.exe";
    // Uppercased, since matching ignores case.
    CharUpperA(&svchost[0]);
    const char *const list[] = {"services.exe", "svchost.exe"};
    // The last argument is how many list entries are consulted: with 1, only services.exe is
    // checked.
    EXPECT_TRUE(CAclMemory::MatchExemptList(list, svchost.c_str(), 2));
    EXPECT_FALSE(CAclMemory::MatchExemptList(list, svchost.c_str(), 1));
    // A name with an extra letter, or one without its folder, does not match.
    EXPECT_FALSE(CAclMemory::MatchExemptList(list, (svchost + "x").c_str(), 2));
    EXPECT_FALSE(CAclMemory::MatchExemptList(list, "svchost.exe", 2));

    char windir[MAX_PATH];
    ASSERT_NE(0u, GetEnvironmentVariableA("windir", windir, MAX_PATH));
    // With windir pointing elsewhere, the fake folder still does not match and the real one still
    // does, so the folder does not come from that variable.
    ASSERT_TRUE(SetEnvironmentVariableA("windir", "C:\\fakewin"));
    EXPECT_FALSE(CAclMemory::MatchExemptList(list, "C:\\fakewin\\system32\\svchost.exe", 2));
    EXPECT_TRUE(CAclMemory::MatchExemptList(list, svchost.c_str(), 2));
    // Restored for later tests.
    SetEnvironmentVariableA("windir", windir);

    // Looked up at run time because the function may be missing; without a WoW64 folder the last
    // check is skipped.
    typedef UINT(WINAPI * FolderFunction)(LPSTR, UINT);
    FolderFunction wow64Folder = reinterpret_cast<FolderFunction>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetSystemWow64DirectoryA")));
    char wow64[MAX_PATH];
    if (wow64Folder && wow64Folder(wow64, MAX_PATH) != 0)
        EXPECT_TRUE(CAclMemory::MatchExemptList(list, (std::string(wow64) + "\\svchost.exe").c_str(), 2));
}

TEST_F(CDecisionTest, WithoutAnImagePassesAndStoresNothing)
{
    // No StartConsole, so no image is published, even for a denied program at a blocked address.
    SessionRecord record = NewRecord("C:\\Apps\\Denied.exe", Ip(10, 0, 0, 66));
    EXPECT_EQ(ACTION_PASS, m_acl->Evaluate(record));
    EXPECT_EQ(0, record.Decided);
    EXPECT_EQ(0, record.Zone);
    // Nothing was waited for, not even once.
    EXPECT_EQ(0, StepSeam::Steps);
}

// The console died inside a rebuild: after one bounded wait the image is
// read as it stands, and later calls do not wait for the flag again.
TEST_F(CDecisionTest, ARebuildThatNeverEndsCostsOneWait)
{
    StartConsole(IMAGE_RULES);
    SessionRecord decided = NewRecord("C:\\Apps\\Denied.exe", kInternet);
    // Decided while the image was not being rebuilt.
    ASSERT_EQ(ACTION_DENY, m_acl->Evaluate(decided));

    // A rebuild flagged without a new generation, as a console that died mid-rebuild would leave
    // it.
    m_area->Control.AclUpdating = 1;
    SessionRecord record = NewRecord("C:\\Apps\\Denied.exe", kInternet);
    EXPECT_EQ(ACTION_DENY, m_acl->Evaluate(record));
    EXPECT_EQ(1, record.Decided);
    EXPECT_EQ(ZONE_INTERNET, record.Zone);
    // Exactly one bounded wait, after which the image as it stands decided the record.
    EXPECT_EQ(CAclMemory::IMAGE_WAIT_STEPS, StepSeam::Steps);
    SessionRecord next = NewRecord("C:\\Apps\\Denied.exe", kInternet);
    EXPECT_EQ(ACTION_DENY, m_acl->Evaluate(next));
    // No further wait for the same flag and generation.
    EXPECT_EQ(CAclMemory::IMAGE_WAIT_STEPS, StepSeam::Steps);
    // A socket already decided keeps its verdict meanwhile.
    EXPECT_EQ(ACTION_DENY, m_acl->Evaluate(decided));

    // A rebuild that begins afresh (the flag cleared and set again) is
    // waited for again.
    m_area->Control.AclUpdating = 0;
    // A new generation with the flag set again counts as a new rebuild.
    ++m_area->Control.AclGeneration;
    m_area->Control.AclUpdating = 1;
    SessionRecord later = NewRecord("C:\\Apps\\Denied.exe", kInternet);
    EXPECT_EQ(ACTION_DENY, m_acl->Evaluate(later));
    // Doubled by one more bounded wait.
    EXPECT_EQ(2 * CAclMemory::IMAGE_WAIT_STEPS, StepSeam::Steps);
    m_area->Control.AclUpdating = 0;
}

// The console rebuilds while a decision waits for its writer flag: the
// decision waits for the new image and rests on it; a rebuild in progress is
// never taken for an image that cannot be read.
TEST_F(CDecisionTest, ARebuildBegunDuringTheWaitForTheWriterIsWaitedFor)
{
    // Static so the capture-free lambda below, stored as a plain function pointer in OnStep, can
    // reach them.
    static ProviderControlBlock *control;
    static AclHeader *header;
    StartConsole(IMAGE_RULES);
    // Open maps the image, so its header can be reached before the decision.
    ASSERT_TRUE(m_acl->Open());
    control = &m_area->Control;
    header = m_acl->Image().Header();
    // A writer is busy, so the decision must wait.
    header->WriterFlag = 1;
    StepSeam::OnStep = [](int step) {
        // Step 2: the console begins a rebuild while the writer flag is still set.
        if (step == 2) {
            control->AclUpdating = 1;
        } else if (step == 5) {
            header->WriterFlag = 0;
            ++control->AclGeneration;
            control->AclUpdating = 0;
        }
    };
    SessionRecord record = NewRecord("C:\\Apps\\Denied.exe", kInternet);
    // Decided on the finished image after five steps: the wait ends when the rebuild does.
    EXPECT_EQ(ACTION_DENY, m_acl->Evaluate(record));
    EXPECT_EQ(1, record.Decided);
    EXPECT_EQ(5, StepSeam::Steps);
    // The reader hold was released.
    EXPECT_EQ(0, m_acl->Image().Header()->ReaderCount);
}

// The console died inside an edit, its writer flag set: one bounded wait,
// then the image is read as it stands, without raising the reader count.
TEST_F(CDecisionTest, AWriterThatNeverFinishesCostsOneWait)
{
    StartConsole(IMAGE_RULES);
    ASSERT_TRUE(m_acl->Open());
    AclHeader *header = m_acl->Image().Header();
    // A writer that never clears its flag.
    header->WriterFlag = 1;

    SessionRecord record = NewRecord("C:\\Apps\\Denied.exe", kInternet);
    EXPECT_EQ(ACTION_DENY, m_acl->Evaluate(record));
    EXPECT_EQ(1, record.Decided);
    EXPECT_EQ(CAclMemory::IMAGE_WAIT_STEPS, StepSeam::Steps);
    // The image is read past the flag without raising the reader count.
    EXPECT_EQ(0, header->ReaderCount);
    SessionRecord next = NewRecord("C:\\Apps\\Denied.exe", kInternet);
    EXPECT_EQ(ACTION_DENY, m_acl->Evaluate(next));
    // The second decision does not wait again.
    EXPECT_EQ(CAclMemory::IMAGE_WAIT_STEPS, StepSeam::Steps);
    EXPECT_EQ(0, header->ReaderCount);

    // Readers of another process changed the word: the flag is waited for
    // once more, then read past again.
    header->ReaderCount = 1;
    SessionRecord third = NewRecord("C:\\Apps\\Denied.exe", kInternet);
    EXPECT_EQ(ACTION_DENY, m_acl->Evaluate(third));
    EXPECT_EQ(2 * CAclMemory::IMAGE_WAIT_STEPS, StepSeam::Steps);
    // Still 1: read past again, neither raised nor lowered.
    EXPECT_EQ(1, header->ReaderCount);

    header->ReaderCount = 0;
    // With the flag clear, the reader count is raised and lowered around the decision, ending at
    // 0.
    header->WriterFlag = 0;
    SessionRecord free = NewRecord("C:\\Apps\\Denied.exe", kInternet);
    EXPECT_EQ(ACTION_DENY, m_acl->Evaluate(free));
    EXPECT_EQ(1, free.Decided);
    EXPECT_EQ(0, header->ReaderCount);
}

TEST_F(CDecisionTest, AProcessWithoutAnEntryIsNotFiltered)
{
    StartConsole(IMAGE_RULES);
    // Its lock function returns null, as for a process without a process table entry.
    CAclMemory acl(m_area->Control, m_area->ConsolePath, [] { return (CRITICAL_SECTION *)0; },
                   StepSeam::Step);
    SessionRecord record = NewRecord("C:\\Apps\\Denied.exe", kInternet);
    // Such a process passes and nothing is stored, even for a denied program.
    EXPECT_EQ(ACTION_PASS, acl.Evaluate(record));
    EXPECT_EQ(0, record.Decided);
}

// After a console restart, a long-running program decides on the new rules.
TEST_F(CDecisionTest, FollowsTheImageOfARestartedConsole)
{
    StartConsole(IMAGE_RULES);
    SessionRecord before = NewRecord("C:\\Apps\\Switch.exe", kInternet);
    // Rule 109 of the first image denies.
    ASSERT_EQ(ACTION_DENY, m_acl->Evaluate(before));
    EXPECT_EQ(109, before.RuleId);

    // StopConsole also releases the address reservation, so StartConsole can reserve the new
    // console's view.
    StopConsole();
    StartConsole(IMAGE_ALTERNATE);
    SessionRecord after = NewRecord("C:\\Apps\\Switch.exe", kInternet);
    // The same long-lived provider now decides on rule 200 of the new image.
    EXPECT_EQ(ACTION_PASS, m_acl->Evaluate(after));
    EXPECT_EQ(200, after.RuleId);
    // The provider's mapped image has the new block's size.
    EXPECT_EQ(m_area->Control.AclSize, m_acl->Image().Size());
    EXPECT_EQ(ACTION_DENY, m_acl->Evaluate(before)); // decided once
}

} // namespace
