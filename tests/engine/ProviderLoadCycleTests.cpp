// A program that loads and unloads the provider again and again, as Winsock
// does at a process's first start and last clean-up: this test program is
// the console (real rule databases with 20,000 program rules, the rule
// publisher, QFW.DLL bound in process, and a log that takes every closed
// connection record), and a copy of it, started as a child, starts the
// catalog router, makes one connect and lets the router clean up and unload
// the provider, thousands of times. Every connect must be refused by the
// child's deny rule, and the child must end holding what it held after the
// first cycles: the same mapped views, thread-local slots and handles, and
// all but a little of the same memory.
#include <winsock2.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "CatalogRouter.h"
#include "ChildRun.h"
#include "InProcessProvider.h"
#include "LoopbackClient.h"
#include "ProcessFootprint.h"
#include "ProviderTestSupport.h"
#include "PublisherFixture.h"
#include "SqliteDatabase.h"

namespace {

const char kCyclesSwitch[] = "--cycles";
const int kCycles = 3000;
const int kRules = 20000;
// The cycles after which the child takes the footprint it must keep: the
// first ones load what stays loaded (the base provider, Winsock's own).
const int kSettlingCycles = 20;
// What the child's committed memory may grow by over all the cycles: the
// heaps of the system's own libraries grow by a few dozen bytes a cycle,
// with the base provider alone too. One image's view is about 7 MB, and the
// exception reserve that the run-time makes at each load 19 KB.
const SIZE_T kCommitSlack = 1u << 20;
// Handles that the system's own libraries may hold at one moment and not at
// another (a worker thread, its event); a handle lost in each cycle would
// be thousands.
const DWORD kHandleSlack = 8;

// ---------------------------------------------------------------------------
// The child.

enum Outcome { REFUSED, PASSED, FAILED };

// One cycle: the router starts the provider at the first socket, the
// connect is decided, and the router's end cleans up and unloads it.
Outcome Cycle(WORD port)
{
    CCatalogRouter router;
    if (!router.Load())
        return FAILED;
    SOCKET s = router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return FAILED;
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(port);
    Outcome outcome = REFUSED;
    if (router.Connect(s, reinterpret_cast<sockaddr *>(&target), sizeof target) == 0)
        outcome = PASSED;
    else if (WSAGetLastError() != WSAECONNREFUSED)
        outcome = FAILED;
    if (router.CloseSocket(s) != 0)
        outcome = FAILED;
    return outcome;
}

void Report(const char *what, int cycle, const ProcessFootprint &footprint)
{
    printf("%s cycle=%d committed=%lu mapped=%lu free-tls=%lu handles=%lu\n", what, cycle,
           static_cast<unsigned long>(footprint.Committed), static_cast<unsigned long>(footprint.Mapped),
           static_cast<unsigned long>(footprint.FreeTlsSlots), static_cast<unsigned long>(footprint.Handles));
    fflush(stdout);
}

// --cycles PORT COUNT: COUNT cycles, each of which must be refused; stops
// at the first that is not. Prints the footprint after the settling cycles
// ("settled"), now and then, and at the end ("ended"); the exit code is
// the count of cycles not refused (1 at most).
int RunCycles(WORD port, int count)
{
    for (int cycle = 1; cycle <= count; ++cycle) {
        Outcome outcome = Cycle(port);
        if (outcome != REFUSED) {
            printf("cycle %d %s\n", cycle, outcome == PASSED ? "passed" : "failed otherwise");
            Report("ended", cycle, CurrentFootprint());
            return 1;
        }
        if (cycle == kSettlingCycles)
            Report("settled", cycle, CurrentFootprint());
        else if (cycle % 500 == 0 && cycle < count)
            Report("at", cycle, CurrentFootprint());
    }
    Report("ended", count, CurrentFootprint());
    return 0;
}

int RunChild(char **argv)
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    return RunCycles(static_cast<WORD>(atoi(argv[2])), atoi(argv[3]));
}

// ---------------------------------------------------------------------------
// The console's side.

// Takes every closed record of the connection table and frees it, as the
// monitor page logs and frees them, on a thread of its own; counts those
// of the program that its rule refused, and the others of the program.
class CLoggingPage {
public:
    CLoggingPage(const std::string &program, DWORD rule)
        : m_program(program), m_rule(rule), m_thread(CreateThread(nullptr, 0, Run, this, 0, nullptr))
    {
    }
    ~CLoggingPage() { Stop(); }
    CLoggingPage(const CLoggingPage &) = delete;
    CLoggingPage &operator=(const CLoggingPage &) = delete;

    // Ends the thread after a last pass.
    void Stop()
    {
        if (!m_thread)
            return;
        InterlockedExchange(&m_stop, 1);
        WaitForSingleObject(m_thread, 60000);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }

    LONG RefusedByRule() const { return m_refusedByRule; }
    LONG Other() const { return m_other; }
    const std::string &FirstOther() const { return m_firstOther; }

private:
    static DWORD WINAPI Run(LPVOID self)
    {
        CLoggingPage &page = *static_cast<CLoggingPage *>(self);
        CTableView table;
        for (bool last = false; !last; Sleep(2)) {
            last = InterlockedCompareExchange(&page.m_stop, 0, 0) != 0;
            for (int i = 0; table.IsOpen() && i < SESSION_RECORD_COUNT; ++i)
                page.Take(table[i]);
        }
        return 0;
    }

    void Take(SessionRecord &record)
    {
        if (record.Socket == 0 || record.State != SESSION_CLOSED)
            return;
        if (m_program == record.Path) {
            if (record.Decided && record.ByRule && record.Verdict == ACTION_DENY && record.RuleId == int(m_rule)) {
                ++m_refusedByRule;
            } else if (m_other++ == 0) {
                m_firstOther = "rule " + std::to_string(record.RuleId) + ", decided " +
                               std::to_string(record.Decided) + ", verdict " + std::to_string(record.Verdict);
            }
        }
        record.State = SESSION_OPEN;
        record.Decided = 0;
        InterlockedExchange(reinterpret_cast<volatile LONG *>(&record.Socket), 0);
    }

    std::string m_program;
    DWORD m_rule;
    HANDLE m_thread;
    volatile LONG m_stop = 0;
    LONG m_refusedByRule = 0;
    LONG m_other = 0;
    std::string m_firstOther;
};

// Program rules for other programs, each passing everything, stored in one
// transaction after the rules already there.
void StoreOtherRules(const std::string &rulesPath, DWORD firstId, int count)
{
    CSqliteDatabase rules;
    rules.Open(rulesPath.c_str());
    rules.Execute("begin;");
    char statement[160];
    for (int i = 0; i < count; ++i) {
        snprintf(statement, sizeof statement,
                 "insert into ProgramsRule(ID,Path,InetAction,TnetAction) values(%lu,'C:\\Tools\\Tool%05d\\tool.exe',0,0);",
                 static_cast<unsigned long>(firstId + i), i);
        rules.Execute(statement);
    }
    rules.Execute(("update system set maxID=" + std::to_string(firstId + count - 1) +
                   " where tablename='ProgramsRule';")
                      .c_str());
    rules.Execute("commit;");
}

// The child's footprint as it printed it, after "<what> cycle=".
bool ReadFootprint(const std::string &output, const char *what, int &cycle, ProcessFootprint &footprint)
{
    size_t at = output.find(std::string(what) + " cycle=");
    if (at == std::string::npos)
        return false;
    unsigned long committed = 0, mapped = 0, tls = 0, handles = 0;
    if (sscanf(output.c_str() + at + strlen(what), " cycle=%d committed=%lu mapped=%lu free-tls=%lu handles=%lu",
               &cycle, &committed, &mapped, &tls, &handles) != 5)
        return false;
    footprint = {committed, mapped, tls, handles};
    return true;
}

class ProviderLoadCycles : public CInProcessConsoleFixture {
protected:
    void SetUp() override
    {
        CInProcessConsoleFixture::SetUp();
        // The child is a copy of this program, at the same path.
        m_provider.RegisterConsole(nullptr);
    }

    CDrainingListener m_listener;
};

// Each load maps the image (20,000 rules, about 7 MB), the connection table
// and the driver's state anew, and the run-time's start takes what it
// takes; an unload that left any of it behind would show in the footprint
// long before the address space or the thread-local slots ran out, and a
// cycle that could no longer map the image would pass its connect.
TEST_F(ProviderLoadCycles, EveryCycleIsDecidedByTheRuleAndLeavesNothingBehind)
{
    const std::string program = TestProgramPath();
    const DWORD rule = StoreRule(program.c_str(), ACTION_DENY, ACTION_DENY, ACTION_DENY, 0);
    ASSERT_NE(0u, rule);
    StoreOtherRules(RulesPath(), rule + 1, kRules - 1);
    ASSERT_NO_FATAL_FAILURE(BuildPublisher());
    ASSERT_EQ(DWORD(kRules), m_publisher->GetHeader()->ProgramCount);
    m_provider.SetWorkMode(WORK_MODE_NORMAL);

    CLoggingPage page(program, rule);
    std::string output;
    ChildRun run = ProgramRun(program, std::string(kCyclesSwitch) + " " + std::to_string(m_listener.Port()) + " " +
                                           std::to_string(kCycles),
                              output);
    run.LimitMs = 20 * 60 * 1000;
    const int exitCode = RunToEnd(run);
    page.Stop();
    ASSERT_EQ(0, exitCode) << output;

    int settledCycle = 0, endedCycle = 0;
    ProcessFootprint settled = {}, ended = {};
    ASSERT_TRUE(ReadFootprint(output, "settled", settledCycle, settled)) << output;
    ASSERT_TRUE(ReadFootprint(output, "ended", endedCycle, ended)) << output;
    EXPECT_EQ(kCycles, endedCycle);
    EXPECT_EQ(kCycles, page.RefusedByRule()) << output;
    EXPECT_EQ(0, page.Other()) << "the first: " << page.FirstOther();

    EXPECT_LE(ended.Committed, settled.Committed + kCommitSlack) << output;
    EXPECT_LE(ended.Mapped, settled.Mapped) << output;
    EXPECT_EQ(settled.FreeTlsSlots, ended.FreeTlsSlots) << output;
    EXPECT_NE(0u, settled.Handles);
    EXPECT_LE(ended.Handles, settled.Handles + kHandleSlack) << output;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && strcmp(argv[1], kCyclesSwitch) == 0)
        return RunChild(argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
