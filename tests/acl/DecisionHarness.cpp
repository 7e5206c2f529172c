/*
 * Runs both sides of the decision tests. A console child lays a rule image in a driver block and
 * publishes its handle, view address, size and generation in the shared area's control block. A
 * provider then decides over that image. Parent and children meet in CSharedArea, a named mapping
 * whose name CChildProcess passes on each child's command line, and RunChildMode dispatches those
 * command lines. StartConsole must run before a test reads an image, and StepSeam turns every wait
 * into a counted step that can also play the console's answer.
 */
#include "DecisionHarness.h"
#include "AclImageBuilder.h"
#include <Address32.h>
#include <DriverInterface.h>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The switches for the child modes: StartConsole sends the console switch, the exempt test sends
// the exempt switch, and RunChildMode compares argv[1] against each.
const char kConsoleMode[] = "--console";
const char kProviderMode[] = "--provider";
const char kExemptMode[] = "--exempt";
const DWORD kSundayUtc = 1796515200; // 2026-12-06 00:00:00 UTC, a Sunday
const int kZoneHours = 3;            // the pinned zone: UTC+3

// Packs four octets into one address with the first octet highest, so Ip(192, 168, 1, 0) gives
// 0xC0A80100.
DWORD Ip(int a, int b, int c, int d)
{
    return DWORD(a) << 24 | DWORD(b) << 16 | DWORD(c) << 8 | DWORD(d);
}

// Adds a program rule and sets the actions of its internet and trusted halves; the returned
// pointer lets the caller set further fields of the same rule.
ProgramRule *AddRule(CAclImageBuilder &image, DWORD id, const char *path, BYTE inet, BYTE tnet)
{
    ProgramRule *rule = image.AddProgram(id, path);
    rule->InetAction = inet;
    rule->TnetAction = tnet;
    return rule;
}

// Lays the image the decision tables expect: schedules, then trusted entries (first argument
// FALSE) and blocked entries (TRUE), then program rules.
void BuildRulesImage(CAclImageBuilder &image)
{
    // Start and end are seconds of the day: 30600 is 8*3600+30*60, 08:30:00, and 61200 is 17*3600,
    // 17:00:00; the last argument marks the days the header names for each schedule.
    image.AddTimeRule(TIME_OFFICE, 30600, 61200, 0x7C);
    // A start after the end makes the window run over midnight, from 22:00 to 06:00.
    image.AddTimeRule(TIME_NIGHT, 22 * 3600, 6 * 3600, 0xFE);
    // A start equal to the end covers the whole of each marked day.
    image.AddTimeRule(TIME_SUNDAY, 0, 0, 0x80);

    // The first trusted entry would read as an all-week schedule TIME_ZONE_ID
    // to a lookup that ran past the terminator of the schedules.
    image.AddZone(FALSE, TIME_ZONE_ID, ZONE_ENTRY_RANGE, Ip(192, 168, 50, 1), Ip(192, 168, 50, 255));
    image.AddZone(FALSE, 6, ZONE_ENTRY_SUBNET, Ip(192, 168, 1, 0), Ip(255, 255, 255, 0));
    // A host entry carries both an address and a name; the zone tests match it by the name in a
    // record's detail text and by this address.
    image.AddZone(FALSE, 7, ZONE_ENTRY_HOST, Ip(172, 16, 0, 9), Ip(172, 16, 0, 9), "intranet.example");
    // A single-address entry needs no second address, so 0 is passed.
    image.AddZone(FALSE, 8, ZONE_ENTRY_ADDRESS, Ip(192, 168, 2, 7), 0);
    // A host entry with an empty name; the tests expect its address to stay outside the trusted
    // zone.
    image.AddZone(FALSE, 9, ZONE_ENTRY_HOST, Ip(172, 16, 0, 10), Ip(172, 16, 0, 10), "");

    // The blocked entries cover the same kinds as the trusted ones: one address, a range, a subnet
    // with its mask, and host names.
    image.AddZone(TRUE, 20, ZONE_ENTRY_ADDRESS, Ip(10, 0, 0, 66), 0);
    image.AddZone(TRUE, 21, ZONE_ENTRY_RANGE, Ip(10, 1, 0, 0), Ip(10, 1, 0, 255));
    image.AddZone(TRUE, 22, ZONE_ENTRY_SUBNET, Ip(10, 2, 0, 0), Ip(255, 255, 0, 0));
    image.AddZone(TRUE, 23, ZONE_ENTRY_HOST, 0, 0, "bad.example");
    image.AddZone(TRUE, 24, ZONE_ENTRY_HOST, 0, 0, "");
    image.AddZone(TRUE, 25, 7, Ip(10, 9, 9, 9), Ip(10, 9, 9, 9));

    // The rule IDs are the values the tests expect in a record's RuleId; ID 106 is never added.
    AddRule(image, 100, "C:\\Apps\\Open.exe", ACTION_PASS, ACTION_PASS);
    // The tests expect the lock key to refuse only in WORK_MODE_LOCKED.
    AddRule(image, 101, "C:\\Apps\\Locked.exe", ACTION_PASS, ACTION_PASS)->LockKey = 1;
    AddRule(image, 102, "C:\\Apps\\Denied.exe", ACTION_DENY, ACTION_DENY);
    AddRule(image, 103, "C:\\Apps\\Ask.exe", ACTION_QUERY, ACTION_QUERY);
    // Passes all traffic except mail, which the mail action denies.
    AddRule(image, 104, "C:\\Apps\\Mail.exe", ACTION_PASS, ACTION_PASS)->EmailAction = ACTION_DENY;
    AddRule(image, 105, "C:\\Apps\\MailAsk.exe", ACTION_PASS, ACTION_PASS)->EmailAction =
        ACTION_QUERY;
    // Denies on the internet and passes trusted peers. The trusted half's settings below would
    // refuse if consulted: TCP off, a one-port list, and a schedule ID with no schedule. The tests
    // still expect a trusted peer to pass.
    ProgramRule *trusted = AddRule(image, 107, "C:\\Apps\\Trusted.exe", ACTION_DENY, ACTION_PASS);
    trusted->TcpAccess[ACL_TNET] = 0;
    trusted->PortType[ACL_TNET] = PORT_TYPE_LIST;
    trusted->PortList[ACL_TNET][0] = 1;
    trusted->TimeID[ACL_TNET] = TIME_ABSENT;
    // Limited to office hours on the internet half; outside them the advanced action, DENY,
    // decides.
    ProgramRule *office = AddRule(image, 108, "C:\\Apps\\Office.exe", ACTION_PASS, ACTION_PASS);
    office->TimeID[ACL_INET] = TIME_OFFICE;
    office->AdvAction[ACL_INET] = ACTION_DENY;
    // Denied here and passed in the alternate image, for the console-restart test.
    AddRule(image, 109, "C:\\Apps\\Switch.exe", ACTION_DENY, ACTION_DENY);
}

// The second image for the restart test: the same program under another ID, now passed.
void BuildAlternateImage(CAclImageBuilder &image)
{
    AddRule(image, 200, "C:\\Apps\\Switch.exe", ACTION_PASS, ACTION_PASS);
}

// The console's part: make and fill the block, announce it, and keep it
// alive until told to end.
int RunConsole(const char *areaName, int imageKind)
{
    // Opens the parent's area by the name on the command line; exit code 2 when it cannot be
    // opened.
    CSharedArea area;
    if (!area.Open(areaName))
        return 2;
    // Capacities for schedules, trusted entries, blocked entries and programs. Only the program
    // count differs between the two kinds, and the restart test compares the provider's mapped
    // size with AclSize.
    const AclCounts counts = {3, 5, 6, imageKind == IMAGE_RULES ? 10u : 30u};
    AclLayout layout;
    ComputeAclLayout(counts, &layout);
    // A page-file-backed block under a fixed name; its view is mapped writable so the image can be
    // laid.
    HANDLE block = CreateDriverBlock(INVALID_HANDLE_VALUE, 0, PAGE_READWRITE, 0, layout.Size,
                                     "_QFW_MEMORY_ACL_FILE");
    void *view = block ? MapDriverBlock(block, FILE_MAP_WRITE, 0, 0, 0, 1) : 0;
    if (!view)
        return 3;
    // The builder is given the view's own address as base, so stored addresses are those of the
    // console's view, which the provider must rebase.
    CAclImageBuilder image(view, layout.Size, AddressToDword(view));
    image.Lay(counts);
    if (imageKind == IMAGE_RULES)
        BuildRulesImage(image);
    else
        BuildAlternateImage(image);

    // AclUpdating brackets the writes and the generation is bumped inside them, so a provider that
    // sees the flag clear with a new generation reads a complete set of fields.
    ProviderControlBlock &control = area->Control;
    control.AclUpdating = 1;
    control.AclHandle = DWORD(reinterpret_cast<UINT_PTR>(block));
    control.AclConsoleView = AddressToDword(view);
    control.AclSize = layout.Size;
    ++control.AclGeneration;
    control.AclUpdating = 0;
    // ConsoleReady is set last, through an interlocked write, so the parent reads the control
    // block only after every field above is written.
    InterlockedExchange(&area->ConsoleReady, 1);
    // Keeps the block mapped while the parent tests; exit 0 when told to quit, 4 when no quit
    // comes within 120000 ms.
    return WaitFor([&] { return area->ConsoleQuit != 0; }, 120000) ? 0 : 4;
}

// The provider's part: decide the shared record once, with real waits, and
// report the result and what was stored.
int RunProvider(const char *areaName)
{
    // Exit 2 cannot be confused with the packed result below, which is at least 1000.
    CSharedArea area;
    if (!area.Open(areaName))
        return 2;
    CAclMemory acl(area->Control, area->ConsolePath, TestDecisionLock);
    SessionRecord &record = area->Record;
    RuleAction verdict = acl.Evaluate(record);
    // Packs the result into one exit code, one decimal digit each while Decided and ByRule are 0
    // or 1: verdict 2, Decided 1, ByRule 0 gives 1000+200+10+0 = 1210.
    return 1000 + verdict * 100 + record.Decided * 10 + record.ByRule;
}

// A listed system program: calls pass undecided, except on a listening
// socket, which is decided like any other.
int RunExemptProgram(const char *areaName)
{
    // Runs as a copy of the test program placed under the system folder, so its own path is that
    // of a listed program.
    CSharedArea area;
    if (!area.Open(areaName))
        return 2;
    CAclMemory acl(area->Control, area->ConsolePath, TestDecisionLock);
    // Exit 3: this copy was not taken for exempt.
    if (!acl.IsExemptProcess())
        return 3;
    // Both records carry this process's own path, which is the path the exemption is checked
    // against.
    char self[MAX_PATH];
    GetModuleFileNameA(0, self, sizeof self);
    SessionRecord outbound = {}, listening = {};
    lstrcpynA(outbound.Path, self, sizeof outbound.Path);
    lstrcpynA(listening.Path, self, sizeof listening.Path);
    outbound.Direction = DIR_OUTBOUND;
    outbound.Protocol = listening.Protocol = PROTO_TCP;
    // The same internet address as the tests' kInternet.
    outbound.RemoteIp = 0x08080808;
    listening.Direction = DIR_LISTEN;
    // Exit 4: an outbound call must pass without the record being marked decided.
    if (acl.Evaluate(outbound) != ACTION_PASS || outbound.Decided)
        return 4;
    // Exit 5: the listening socket must be decided. The parent runs this in WORK_MODE_LOCKED with
    // no rule for this path, so the socket is refused.
    if (acl.Evaluate(listening) != ACTION_DENY || !listening.Decided)
        return 5;
    return 0;
}

} // namespace

// Three hours come off the local time: LocalTime(1, 10, 0) is kSundayUtc + 86400 + 36000 - 10800,
// which reads Monday 10:00 at UTC+3. An early Sunday hour gives a value below kSundayUtc that is
// still Sunday locally.
DWORD LocalTime(int weekDay, int hour, int minute, int second)
{
    return kSundayUtc + weekDay * 86400 + hour * 3600 + minute * 60 + second - kZoneHours * 3600;
}

void PinTimeZone()
{
    // In a TZ value the number is what is added to local time to reach UTC, so -3 means UTC+3,
    // matching kZoneHours. _putenv changes this process's environment, which children inherit
    // because Start passes them no environment of their own.
    _putenv("TZ=QFW-3");
    // _tzset rereads TZ so the C runtime's local-time conversions use it.
    _tzset();
}

CRITICAL_SECTION *TestDecisionLock()
{
    // One lock for every CAclMemory in this process; only the caller that moves ready from 0 to 1
    // initialises it.
    static CRITICAL_SECTION lock;
    static LONG ready;
    if (InterlockedCompareExchange(&ready, 1, 0) == 0)
        InitializeCriticalSection(&lock);
    return &lock;
}

int StepSeam::Steps;
int StepSeam::AnswerAtStep;
BYTE StepSeam::Answer;
SessionRecord *StepSeam::Asked;
void (*StepSeam::OnStep)(int step);

// Clears the answer plan (AnswerAtStep 0 never equals a step number, which starts at 1) and the
// hook; called per case so Steps counts that case only.
void StepSeam::Reset()
{
    Steps = 0;
    AnswerAtStep = 0;
    Answer = ACTION_PASS;
    Asked = nullptr;
    OnStep = nullptr;
}

// Plays the console's pop-up at the chosen step: takes the question, writes
// the answer, then releases the record.
void StepSeam::Step(DWORD)
{
    // The milliseconds are ignored: a wait costs one count and no time.
    ++Steps;
    // Answers only at the chosen step and only while the record still asks. The record moves
    // through SESSION_SHOWN to SESSION_OPEN with the verdict written in between.
    if (Asked && Steps == AnswerAtStep && Asked->State == SESSION_ASKING) {
        Asked->State = SESSION_SHOWN;
        Asked->Verdict = Answer;
        Asked->State = SESSION_OPEN;
    }
    // The hook runs after any answer, so it sees the step's final state.
    if (OnStep)
        OnStep(Steps);
}

CSharedArea::CSharedArea() : m_mapping(0), m_area(0)
{
    m_name[0] = 0;
}

// Unmaps before closing the mapping handle; either may be null after a failed Create or Open.
CSharedArea::~CSharedArea()
{
    if (m_area)
        UnmapViewOfFile(m_area);
    if (m_mapping)
        CloseHandle(m_mapping);
}

BOOL CSharedArea::Create()
{
    // The name carries the parent's process id, so parallel test runs get separate areas; children
    // receive it through Name().
    wsprintfA(m_name, "qfw-acl-decision-%lu", GetCurrentProcessId());
    // A new page-file-backed mapping starts zeroed, so every flag and counter of SharedArea begins
    // at 0.
    m_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, 0, PAGE_READWRITE, 0, sizeof(SharedArea),
                                   m_name);
    m_area = m_mapping ? static_cast<SharedArea *>(MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, 0))
                       : 0;
    return m_area != 0;
}

BOOL CSharedArea::Open(const char *name)
{
    // Keeps the name, cut to the 64-byte buffer, for Name().
    lstrcpynA(m_name, name, sizeof m_name);
    // Fails when the parent's area is gone, leaving m_area null.
    m_mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
    m_area = m_mapping ? static_cast<SharedArea *>(MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, 0))
                       : 0;
    return m_area != 0;
}

void CChildProcess::Close()
{
    // A child still running is ended with exit code 99, which no child mode returns.
    if (m_process) {
        if (IsRunning())
            TerminateProcess(m_process, 99);
        CloseHandle(m_process);
        m_process = 0;
    }
}

// Runs this test program, or a copy of it at the given path.
BOOL CChildProcess::Start(const std::string &arguments, const char *program)
{
    // Releases any earlier child first, so one object holds at most one process.
    Close();
    char self[MAX_PATH];
    GetModuleFileNameA(0, self, sizeof self);
    // The program path is quoted because it may contain spaces; without a program, this test
    // program itself is run.
    std::string command = std::string("\"") + (program ? program : self) + "\" " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessA may write into the command line, hence the mutable buffer taken from the
    // string. No handles are inherited, and the child takes this process's environment, including
    // the pinned TZ.
    if (!CreateProcessA(0, &command[0], 0, 0, FALSE, 0, 0, 0, &si, &pi))
        return FALSE;
    // Only the process handle is kept.
    CloseHandle(pi.hThread);
    m_process = pi.hProcess;
    return TRUE;
}

BOOL CChildProcess::IsRunning() const
{
    // A zero timeout tests whether the process has ended, without waiting.
    return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

DWORD CChildProcess::Wait(DWORD milliseconds)
{
    // DWORD(-1) when there is no child or it still runs after the given time; otherwise the
    // child's exit code.
    DWORD code = DWORD(-1);
    if (m_process && WaitForSingleObject(m_process, milliseconds) == WAIT_OBJECT_0)
        GetExitCodeProcess(m_process, &code);
    return code;
}

int RunChildMode(int argc, char **argv)
{
    // Every mode takes the area name, and the console also takes the image kind as a number; any
    // other argument list gives -1.
    if (argc == 4 && strcmp(argv[1], kConsoleMode) == 0)
        return RunConsole(argv[2], atoi(argv[3]));
    if (argc == 3 && strcmp(argv[1], kProviderMode) == 0)
        return RunProvider(argv[2]);
    if (argc == 3 && strcmp(argv[1], kExemptMode) == 0)
        return RunExemptProgram(argv[2]);
    return -1;
}

void CDecisionTest::SetUp()
{
    CNetvaneFixture::SetUp();
    // Reset before the CAclMemory is made, so no step of an earlier test is counted.
    StepSeam::Reset();
    // A fresh area for each test, named after this process.
    ASSERT_TRUE(m_area.Create());
    m_area->Control.WorkMode = WORK_MODE_NORMAL;
    // The provider under test uses the area's control block and console path, the shared test
    // lock, and StepSeam::Step as its wait. Nothing is published in the area until StartConsole
    // runs.
    m_acl.reset(new CAclMemory(m_area->Control, m_area->ConsolePath, TestDecisionLock,
                               StepSeam::Step));
}

void CDecisionTest::TearDown()
{
    // The console is ended and the address reservation released before the provider is destroyed.
    StopConsole();
    m_acl.reset();
    CNetvaneFixture::TearDown();
}

void CDecisionTest::StartConsole(TestImage image)
{
    // Cleared because the area outlives a console, as in the restart test.
    m_area->ConsoleReady = 0;
    m_area->ConsoleQuit = 0;
    char arguments[128];
    wsprintfA(arguments, "%s %s %d", kConsoleMode, m_area.Name(), image);
    ASSERT_TRUE(m_console.Start(arguments));
    // Stops waiting as soon as the child ends, so a failed child does not cost the full minute.
    ASSERT_TRUE(WaitFor([&] { return m_area->ConsoleReady != 0 || !m_console.IsRunning(); }));
    // On failure the message carries the child's exit code, one of RunConsole's.
    ASSERT_EQ(1, m_area->ConsoleReady) << "console child ended with " << m_console.Wait(0);
    // Reserving the console's view address here keeps the provider's mapping from landing there,
    // so the image must be rebased. The reservation is made once until StopConsole releases it.
    if (!m_reserved)
        m_reserved = VirtualAlloc(DwordToAddress<void>(m_area->Control.AclConsoleView),
                                  m_area->Control.AclSize, MEM_RESERVE, PAGE_NOACCESS);
}

void CDecisionTest::StopConsole()
{
    // Only a live child is asked to quit, and it must end with code 0.
    if (m_console.IsRunning()) {
        m_area->ConsoleQuit = 1;
        EXPECT_EQ(0u, m_console.Wait());
    }
    // Close also ends the child if Wait timed out.
    m_console.Close();
    // Released so the next console's address can be reserved.
    if (m_reserved)
        VirtualFree(m_reserved, 0, MEM_RELEASE);
    m_reserved = nullptr;
}

SessionRecord CDecisionTest::NewRecord(const char *path, DWORD remoteIp, BYTE direction,
                                       BYTE protocol, WORD remotePort)
{
    // Zeroed, so Decided, Zone, Verdict and State start at 0.
    SessionRecord record = {};
    // The current process, so the console and exemption checks look at this test process.
    record.ProcessId = GetCurrentProcessId();
    record.Socket = 0x100;
    record.Direction = direction;
    record.Protocol = protocol;
    record.RemoteIp = remoteIp;
    record.RemotePort = remotePort;
    // Monday 10:00 local, inside TIME_OFFICE, so the office program passes unless a case sets
    // another time.
    record.StartTime = LocalTime(1, 10, 0);
    lstrcpynA(record.Path, path, sizeof record.Path);
    return record;
}
