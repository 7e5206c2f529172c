// A program's decisions over its whole life, end to end: this test program
// is the console (real rule databases, the rule publisher, QFW.DLL bound in
// process), and a second copy of it, started as a child, is the program
// whose connects go through the catalog router and QFW.DLL. The child's own
// path has a deny rule, so every connect it makes must be refused, whatever
// the console does meanwhile: rebuild the image, restart, edit the rules
// every few milliseconds; and whatever the child is: short of a temp folder,
// or closing and opening sockets on sixteen threads at once.
#include <winsock2.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "AclGate.h"
#include "Address32.h"
#include "CatalogRouter.h"
#include "ImportTable.h"
#include "InProcessProvider.h"
#include "LoopbackClient.h"
#include "NetRuleSettings.h"
#include "ProviderTestSupport.h"
#include "PublisherFixture.h"
#include "SqliteDatabase.h"

namespace {

const char kRoundsSwitch[] = "--rounds";
const char kStressSwitch[] = "--stress";
const char kStressForSwitch[] = "--stress-for";
const char kHeldSwitch[] = "--held";
const char kWatchTempSwitch[] = "--watch-temp";
const char kDoubleCloseSwitch[] = "--double-close";
const char kUnseenReceiveSwitch[] = "--unseen-receive";
const char kCloseStepsSwitch[] = "--close-steps";
const char kUnknownValueSwitch[] = "--unknown-value";
const char kStalePublishSwitch[] = "--stale-publish";
const DWORD kRoundWaitMs = 60000;

// ---------------------------------------------------------------------------
// The child: a program that connects through the catalog router.

// One connect of a new socket to the loopback port: true when it passed.
// A refusal must be the filter's; any other failure is counted apart.
// beforeConnect, when given, runs between the socket's creation and its
// connect.
bool ConnectOnce(CCatalogRouter &router, WORD port, LONG &otherFailures, void (*beforeConnect)() = nullptr)
{
    SOCKET s = router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        InterlockedIncrement(&otherFailures);
        return false;
    }
    if (beforeConnect)
        beforeConnect();
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(port);
    bool passed = router.Connect(s, reinterpret_cast<sockaddr *>(&target), sizeof target) == 0;
    if (!passed && WSAGetLastError() != WSAECONNREFUSED)
        InterlockedIncrement(&otherFailures);
    if (router.CloseSocket(s) != 0)
        InterlockedIncrement(&otherFailures);
    return passed;
}

// The entries of a folder, "." and ".." aside.
int CountEntries(const std::string &folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0)
            ++count;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

std::string TempFolder()
{
    char folder[MAX_PATH] = "";
    GetEnvironmentVariableA("TMP", folder, sizeof folder);
    return folder;
}

// --rounds PORT PREFIX [--watch-temp]: one connect each time the console
// sets PREFIX.go, answered by PREFIX.done, until PREFIX.end. The exit code
// is the number of connects that passed; 200 when the temp folder watched
// changed while the device was open, 100 when a round never came.
int RunRounds(CCatalogRouter &router, WORD port, const std::string &prefix, bool watchTemp)
{
    HANDLE go = OpenEventA(EVENT_ALL_ACCESS, FALSE, (prefix + ".go").c_str());
    HANDLE done = OpenEventA(EVENT_ALL_ACCESS, FALSE, (prefix + ".done").c_str());
    HANDLE end = OpenEventA(EVENT_ALL_ACCESS, FALSE, (prefix + ".end").c_str());
    if (!go || !done || !end)
        return 100;
    const int entriesBefore = watchTemp ? CountEntries(TempFolder()) : 0;
    int passed = 0;
    LONG otherFailures = 0;
    HANDLE signals[2] = {end, go};
    for (;;) {
        DWORD which = WaitForMultipleObjects(2, signals, FALSE, kRoundWaitMs);
        if (which == WAIT_OBJECT_0)
            break;
        if (which != WAIT_OBJECT_0 + 1)
            return 100;
        if (ConnectOnce(router, port, otherFailures))
            ++passed;
        SetEvent(done);
    }
    if (watchTemp && CountEntries(TempFolder()) != entriesBefore)
        return 200;
    return passed < 99 ? passed : 99;
}

struct StressWork {
    CCatalogRouter *Router;
    WORD Port;
    int Connects;     // per thread, when no time is given
    DWORD Seconds;    // how long each thread connects, or 0
    DWORD Start;
    LONG Passed;
    LONG OtherFailures;
    LONG Made;

    bool GoOn(int made) const
    {
        return Seconds ? GetTickCount() - Start < Seconds * 1000 : made < Connects;
    }
};

DWORD WINAPI StressThread(LPVOID parameter)
{
    StressWork &work = *static_cast<StressWork *>(parameter);
    for (int i = 0; work.GoOn(i); ++i) {
        if (ConnectOnce(*work.Router, work.Port, work.OtherFailures))
            InterlockedIncrement(&work.Passed);
        InterlockedIncrement(&work.Made);
    }
    return 0;
}

// --stress PORT THREADS CONNECTS: each thread opens, connects and closes
// sockets, CONNECTS times; --stress-for PORT THREADS SECONDS: for that long.
// Prints what passed, what failed otherwise and how many were made.
int RunStress(CCatalogRouter &router, WORD port, int threadCount, int connects, DWORD seconds)
{
    StressWork work = {&router, port, connects, seconds, GetTickCount(), 0, 0, 0};
    std::vector<HANDLE> threads;
    for (int i = 0; i < threadCount; ++i)
        if (HANDLE thread = CreateThread(nullptr, 0, StressThread, &work, 0, nullptr))
            threads.push_back(thread);
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    printf("passed=%ld other=%ld threads=%d connects=%ld\n", work.Passed, work.OtherFailures, int(threads.size()),
           work.Made);
    fflush(stdout);
    return 0;
}

// Puts hook in place of the function that the module imports under the
// name; the function it replaced, or null.
void *PatchImport(HMODULE module, const char *name, void *hook)
{
    void *replaced = nullptr;
    ForEachImport(module, [&](const char *imported, void **slot) {
        if (!replaced && strcmp(imported, name) == 0) {
            replaced = *slot;
            WriteImportSlot(slot, hook);
        }
    });
    return replaced;
}

// A decision held inside the image's reader gate, as a suspended or starved
// thread would be: the provider's copy of the program's path, which its rule
// lookup makes inside the gate, after the zone was classified, stops the
// thread armed for it once, until the console lets it go on.
typedef LPSTR(WINAPI *CopyTextProc)(LPSTR, LPCSTR, int);

struct HeldDecision {
    CopyTextProc Copy;
    volatile DWORD ArmedThread;
    char Path[MAX_PATH];
    HANDLE Inside;
    HANDLE Release;
};

HeldDecision g_held;

LPSTR WINAPI HoldingCopy(LPSTR out, LPCSTR text, int size)
{
    if (GetCurrentThreadId() == g_held.ArmedThread && size == SESSION_PATH_SIZE && text &&
        lstrcmpiA(text, g_held.Path) == 0) {
        g_held.ArmedThread = 0;
        SetEvent(g_held.Inside);
        WaitForSingleObject(g_held.Release, kRoundWaitMs);
    }
    return g_held.Copy(out, text, size);
}

// The socket is registered (which copies the path too) before the thread
// is armed.
void ArmThisThread()
{
    g_held.ArmedThread = GetCurrentThreadId();
}

// --held PORT PREFIX: one connect, after a first one that loads the provider
// and decides what a process decides once, held inside the gate: PREFIX.inside is set when it
// is, PREFIX.release lets it go on. The exit code is 1 when the held
// connect passed, 0 when it was refused, 100 and more when the run failed.
int RunHeld(CCatalogRouter &router, WORD port, const std::string &prefix)
{
    g_held.Inside = OpenEventA(EVENT_ALL_ACCESS, FALSE, (prefix + ".inside").c_str());
    g_held.Release = OpenEventA(EVENT_ALL_ACCESS, FALSE, (prefix + ".release").c_str());
    if (!g_held.Inside || !g_held.Release)
        return 100;
    LONG otherFailures = 0;
    if (ConnectOnce(router, port, otherFailures) || otherFailures)
        return 101;
    HMODULE provider = GetModuleHandleA("QFW.DLL");
    if (!provider)
        return 104;
    GetModuleFileNameA(nullptr, g_held.Path, sizeof g_held.Path);
    // Procedure and data addresses pass through an integer.
    g_held.Copy = reinterpret_cast<CopyTextProc>(reinterpret_cast<UINT_PTR>(
        PatchImport(provider, "lstrcpynA", reinterpret_cast<void *>(reinterpret_cast<UINT_PTR>(HoldingCopy)))));
    if (!g_held.Copy)
        return 102;
    bool passed = ConnectOnce(router, port, otherFailures, ArmThisThread);
    if (g_held.ArmedThread || otherFailures)
        return 103;
    return passed ? 1 : 0;
}

// The double-close run: connecting threads that try each socket's connect
// again and again (a refused connect leaves the socket open), and closing
// threads that close each socket of their own twice, the second time
// closing whatever socket has the value by then, often a connecting
// thread's.
struct DoubleCloseWork {
    CCatalogRouter *Router;
    sockaddr_in Target;
    DWORD End; // tick count
    LONG Connects;
    LONG Passed;
    LONG ClosedUnderfoot; // connects that found their socket closed by another
    LONG OtherFailures;
};

bool Running(const DoubleCloseWork &work)
{
    return LONG(work.End - GetTickCount()) > 0;
}

DWORD WINAPI ConnectingThread(LPVOID parameter)
{
    DoubleCloseWork &work = *static_cast<DoubleCloseWork *>(parameter);
    const int kTriesPerSocket = 200;
    while (Running(work)) {
        SOCKET s = work.Router->Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET) {
            InterlockedIncrement(&work.OtherFailures);
            continue;
        }
        for (int i = 0; i < kTriesPerSocket; ++i) {
            InterlockedIncrement(&work.Connects);
            if (work.Router->Connect(s, reinterpret_cast<const sockaddr *>(&work.Target), sizeof work.Target) == 0) {
                InterlockedIncrement(&work.Passed);
                break;
            }
            if (WSAGetLastError() != WSAECONNREFUSED) {
                InterlockedIncrement(&work.ClosedUnderfoot);
                break;
            }
        }
        work.Router->CloseSocket(s);
    }
    return 0;
}

DWORD WINAPI ClosingTwiceThread(LPVOID parameter)
{
    DoubleCloseWork &work = *static_cast<DoubleCloseWork *>(parameter);
    while (Running(work)) {
        SOCKET s = work.Router->Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        work.Router->CloseSocket(s);
        work.Router->CloseSocket(s);
    }
    return 0;
}

// --double-close PORT SECONDS: four connecting and two closing threads for
// that long. Prints the connects made, those that passed, and those that
// found their socket closed by another thread.
int RunDoubleClose(CCatalogRouter &router, WORD port, int seconds)
{
    DoubleCloseWork work = {&router, {}, GetTickCount() + DWORD(seconds) * 1000, 0, 0, 0, 0};
    work.Target.sin_family = AF_INET;
    work.Target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    work.Target.sin_port = htons(port);
    std::vector<HANDLE> threads;
    for (int i = 0; i < 6; ++i)
        if (HANDLE thread = CreateThread(nullptr, 0, i < 4 ? ConnectingThread : ClosingTwiceThread, &work, 0,
                                         nullptr))
            threads.push_back(thread);
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    printf("connects=%ld passed=%ld closed-underfoot=%ld other=%ld threads=%d\n", work.Connects, work.Passed,
           work.ClosedUnderfoot, work.OtherFailures, int(threads.size()));
    fflush(stdout);
    return 0;
}

// A close held at one of its steps: the base provider's own close of the
// socket (closesocket, as the base imports it) stops the thread armed for
// it before the socket is closed (the provider has marked it as being
// closed) or after (the handle value is free again, and the provider has not
// heard so yet), until the test lets it go on.
enum CloseStep { HOLD_BEFORE_CLOSE, HOLD_AFTER_CLOSE };

struct HeldClose {
    int(WSAAPI *Close)(SOCKET);
    volatile DWORD ArmedThread;
    CloseStep Step;
    HANDLE Inside;
    HANDLE Release;
};

HeldClose g_heldClose;

void HoldTheClose(CloseStep step)
{
    if (GetCurrentThreadId() != g_heldClose.ArmedThread || g_heldClose.Step != step)
        return;
    g_heldClose.ArmedThread = 0;
    SetEvent(g_heldClose.Inside);
    WaitForSingleObject(g_heldClose.Release, kRoundWaitMs);
}

int WSAAPI HoldingClose(SOCKET s)
{
    HoldTheClose(HOLD_BEFORE_CLOSE);
    const int result = g_heldClose.Close(s);
    const int error = WSAGetLastError();
    HoldTheClose(HOLD_AFTER_CLOSE);
    WSASetLastError(error);
    return result;
}

struct CloseOnThread {
    CCatalogRouter *Router;
    SOCKET Socket;
    bool Armed;
};

DWORD WINAPI CloseThread(LPVOID parameter)
{
    CloseOnThread &close = *static_cast<CloseOnThread *>(parameter);
    if (close.Armed)
        g_heldClose.ArmedThread = GetCurrentThreadId();
    close.Router->CloseSocket(close.Socket);
    return 0;
}

HANDLE StartClose(CloseOnThread &close)
{
    return CreateThread(nullptr, 0, CloseThread, &close, 0, nullptr);
}

bool Finished(HANDLE thread)
{
    const bool ended = WaitForSingleObject(thread, kRoundWaitMs) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
}

// Decisions met by a close held at a step: connects on the value being
// closed, a second close of it run to its end meanwhile (or not), and a new
// socket made meanwhile (which may get the value) with connects on it,
// before and after the held close goes on. Counts the connects that passed.
struct CloseStepsRun {
    CCatalogRouter &Router;
    sockaddr_in Target;
    int Passed;
    int Other;

    void Connect(SOCKET s)
    {
        if (Router.Connect(s, reinterpret_cast<const sockaddr *>(&Target), sizeof Target) == 0)
            ++Passed;
        else if (WSAGetLastError() != WSAECONNREFUSED && WSAGetLastError() != WSAENOTSOCK)
            ++Other;
    }

    void Run(CloseStep step, bool secondClose)
    {
        SOCKET s = Router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        Connect(s); // decided, and refused, before the close
        g_heldClose.Step = step;
        CloseOnThread first = {&Router, s, true};
        HANDLE closing = StartClose(first);
        if (WaitForSingleObject(g_heldClose.Inside, kRoundWaitMs) != WAIT_OBJECT_0) {
            ++Other;
            return;
        }
        Connect(s);
        if (secondClose) {
            CloseOnThread second = {&Router, s, false};
            if (!Finished(StartClose(second)))
                ++Other;
            Connect(s);
        }
        SOCKET made = Router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        Connect(made);
        Connect(s);
        SetEvent(g_heldClose.Release);
        if (!Finished(closing))
            ++Other;
        Connect(s);
        Connect(made);
        Router.CloseSocket(made);
    }
};

struct ConnectOnThread {
    CloseStepsRun *Run;
    SOCKET Socket;
};

DWORD WINAPI HeldConnectThread(LPVOID parameter)
{
    ConnectOnThread &connect = *static_cast<ConnectOnThread *>(parameter);
    ArmThisThread();
    connect.Run->Connect(connect.Socket);
    return 0;
}

// The other side: a connect held inside its decision (in the rule lookup,
// past the look-up of the socket) while the socket is closed twice and a
// new socket takes its handle value.
void RunHeldDecision(CloseStepsRun &run)
{
    SOCKET s = run.Router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ConnectOnThread connect = {&run, s};
    HANDLE connecting = CreateThread(nullptr, 0, HeldConnectThread, &connect, 0, nullptr);
    if (WaitForSingleObject(g_held.Inside, kRoundWaitMs) != WAIT_OBJECT_0) {
        ++run.Other;
        return;
    }
    run.Router.CloseSocket(s);
    run.Router.CloseSocket(s);
    SOCKET made = run.Router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SetEvent(g_held.Release);
    if (!Finished(connecting))
        ++run.Other;
    run.Connect(made);
    run.Router.CloseSocket(made);
}

// --close-steps PORT: every close step, with and without a second close of
// the same socket at once, and a decision held while a double close runs. Prints the connects that passed; the exit code
// is 0 when none did, 1 when one did, 100 and more when the run failed.
int RunCloseSteps(CCatalogRouter &router, WORD port)
{
    SOCKET first = router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP); // loads the base provider
    router.CloseSocket(first);
    HMODULE base = GetModuleHandleA("TcpipBase.dll");
    g_heldClose.Inside = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_heldClose.Release = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!base || !g_heldClose.Inside || !g_heldClose.Release)
        return 100;
    // Procedure addresses pass through an integer.
    g_heldClose.Close = reinterpret_cast<int(WSAAPI *)(SOCKET)>(reinterpret_cast<UINT_PTR>(
        PatchImport(base, "closesocket", reinterpret_cast<void *>(reinterpret_cast<UINT_PTR>(HoldingClose)))));
    if (!g_heldClose.Close)
        return 101;
    CloseStepsRun run = {router, {}, 0, 0};
    run.Target.sin_family = AF_INET;
    run.Target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    run.Target.sin_port = htons(port);
    for (CloseStep step : {HOLD_BEFORE_CLOSE, HOLD_AFTER_CLOSE})
        for (bool secondClose : {false, true})
            run.Run(step, secondClose);
    HMODULE provider = GetModuleHandleA("QFW.DLL");
    g_held.Inside = g_heldClose.Inside;
    g_held.Release = g_heldClose.Release;
    GetModuleFileNameA(nullptr, g_held.Path, sizeof g_held.Path);
    g_held.Copy = provider ? reinterpret_cast<CopyTextProc>(reinterpret_cast<UINT_PTR>(PatchImport(
                                 provider, "lstrcpynA", reinterpret_cast<void *>(reinterpret_cast<UINT_PTR>(HoldingCopy)))))
                           : nullptr;
    if (!g_held.Copy)
        return 103;
    RunHeldDecision(run);
    printf("passed=%d other=%d\n", run.Passed, run.Other);
    fflush(stdout);
    if (run.Other)
        return 102;
    return run.Passed ? 1 : 0;
}

// A thread stopped at one point of a call, once, until the test lets it go
// on: the point is reached by the thread armed for it.
struct HoldPoint {
    volatile DWORD ArmedThread;
    HANDLE Inside;
    HANDLE Release;

    void Arm() { ArmedThread = GetCurrentThreadId(); }
    void Reached()
    {
        if (GetCurrentThreadId() != ArmedThread)
            return;
        ArmedThread = 0;
        SetEvent(Inside);
        WaitForSingleObject(Release, kRoundWaitMs);
    }
};

// The provider's first lock taken in a call is that of its list of sockets,
// as the call looks its socket up: a thread armed for it stops there, past
// the router, before the provider has looked.
typedef void(WINAPI *EnterLockProc)(LPCRITICAL_SECTION);
EnterLockProc g_enterLock;
HoldPoint g_heldLookup;

void WINAPI HoldingEnterLock(LPCRITICAL_SECTION lock)
{
    g_heldLookup.Reached();
    g_enterLock(lock);
}

// The base provider has made a socket with the value watched for (the
// socket exists and the value is its), and the provider has not yet heard
// of it: the thread armed for it stops there.
typedef SOCKET(WSAAPI *MakeSocketProc)(int, int, int, LPWSAPROTOCOL_INFOW, GROUP, DWORD);
MakeSocketProc g_makeSocket;
HoldPoint g_heldMaking;
volatile SOCKET g_watchedValue = INVALID_SOCKET;

void (*g_onWatchedValue)() = [] { g_heldMaking.Reached(); };

SOCKET WSAAPI HoldingMakeSocket(int af, int type, int protocol, LPWSAPROTOCOL_INFOW info, GROUP group, DWORD flags)
{
    const SOCKET s = g_makeSocket(af, type, protocol, info, group, flags);
    if (s != INVALID_SOCKET && s == g_watchedValue && GetCurrentThreadId() == g_heldMaking.ArmedThread)
        g_onWatchedValue();
    return s;
}

// The provider's allocations fail once for the thread armed for it: the
// first is the entry of the socket that the thread makes.
typedef void *(__cdecl *AllocateProc)(size_t);
AllocateProc g_allocate;
volatile DWORD g_failAllocationFor;

void *__cdecl FailingAllocate(size_t size)
{
    if (GetCurrentThreadId() == g_failAllocationFor) {
        g_failAllocationFor = 0;
        return nullptr;
    }
    return g_allocate(size);
}

// A connect of a program thread that still holds a socket's value, held
// where the provider looks the value up.
DWORD WINAPI StaleConnectThread(LPVOID parameter)
{
    ConnectOnThread &connect = *static_cast<ConnectOnThread *>(parameter);
    g_heldLookup.Arm();
    connect.Run->Connect(connect.Socket);
    return 0;
}

// Sockets made until one gets the watched value, the making of that one
// held before the provider hears of it. The others stay open meanwhile, so
// that the value comes round.
struct MakingUntilValue {
    CCatalogRouter *Router;
    std::vector<SOCKET> Made;
};

DWORD WINAPI MakingThread(LPVOID parameter)
{
    MakingUntilValue &making = *static_cast<MakingUntilValue *>(parameter);
    g_heldMaking.Arm();
    for (int i = 0; i < 64; ++i) {
        const SOCKET s = making.Router->Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        making.Made.push_back(s);
        if (s == g_watchedValue)
            break;
    }
    g_heldMaking.ArmedThread = 0;
    return 0;
}

// One round: a socket, made with its entry or with the provider's
// allocation of it failing, is connected (refused); a thread's connect on it
// is held at the provider's look-up while the socket is closed and a new
// socket gets the value, held in its turn between the base provider's
// making and the provider's entry. The held connect then looks the value up:
// it must be refused, as must every connect on the new socket. missed counts
// rounds where no new socket got the value.
void RunUnknownValueRound(CloseStepsRun &run, bool entryFails, int &missed)
{
    if (entryFails)
        g_failAllocationFor = GetCurrentThreadId();
    const SOCKET s = run.Router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (g_failAllocationFor || s == INVALID_SOCKET) {
        g_failAllocationFor = 0;
        ++run.Other;
        return;
    }
    const int passedBefore = run.Passed;
    run.Connect(s);
    printf("%s, its own connect: passed=%d\n", entryFails ? "no entry" : "an entry", run.Passed - passedBefore);
    ConnectOnThread stale = {&run, s};
    HANDLE connecting = CreateThread(nullptr, 0, StaleConnectThread, &stale, 0, nullptr);
    if (WaitForSingleObject(g_heldLookup.Inside, kRoundWaitMs) != WAIT_OBJECT_0) {
        ++run.Other;
        return;
    }
    // The maker's thread is made first: its handle would take the value.
    MakingUntilValue making = {&run.Router, {}};
    HANDLE maker = CreateThread(nullptr, 0, MakingThread, &making, CREATE_SUSPENDED, nullptr);
    run.Router.CloseSocket(s);
    g_watchedValue = s;
    ResumeThread(maker);
    HANDLE either[2] = {g_heldMaking.Inside, maker};
    if (WaitForMultipleObjects(2, either, FALSE, kRoundWaitMs) != WAIT_OBJECT_0)
        ++missed;
    const int passedHeld = run.Passed;
    SetEvent(g_heldLookup.Release);
    if (!Finished(connecting))
        ++run.Other;
    printf("%s, the held connect: passed=%d\n", entryFails ? "no entry" : "an entry", run.Passed - passedHeld);
    SetEvent(g_heldMaking.Release);
    if (!Finished(maker))
        ++run.Other;
    g_watchedValue = INVALID_SOCKET;
    for (SOCKET made : making.Made) {
        run.Connect(made);
        run.Router.CloseSocket(made);
    }
}

// Puts hook in place of the module's import of the name, keeping the
// function replaced; false when the module imports no such function.
template <typename Procedure>
bool Hook(HMODULE module, const char *name, Procedure hook, Procedure &replaced)
{
    // Procedure addresses pass through an integer.
    replaced = reinterpret_cast<Procedure>(reinterpret_cast<UINT_PTR>(
        PatchImport(module, name, reinterpret_cast<void *>(reinterpret_cast<UINT_PTR>(hook)))));
    return replaced != nullptr;
}

// --unknown-value PORT: a connect looks a socket's value up while a new
// socket has the value and the provider has not heard of it yet, the value
// having named before a socket whose entry could not be made, and one that
// had an entry. Prints the connects that passed; the exit code is 0 when
// none did, 1 when one did, 100 and more when the run failed.
int RunUnknownValue(CCatalogRouter &router, WORD port)
{
    // Loads the providers, and stays open: the socket whose entry fails is
    // the first of the run that closes, so its value was never a socket's.
    SOCKET first = router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    HMODULE base = GetModuleHandleA("TcpipBase.dll");
    HMODULE provider = GetModuleHandleA("QFW.DLL");
    for (HoldPoint *point : {&g_heldLookup, &g_heldMaking}) {
        point->Inside = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        point->Release = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!point->Inside || !point->Release)
            return 100;
    }
    if (!base || !provider || !Hook(base, "WSASocketW", &HoldingMakeSocket, g_makeSocket) ||
        !Hook(provider, "EnterCriticalSection", &HoldingEnterLock, g_enterLock) ||
        !Hook(provider, "malloc", &FailingAllocate, g_allocate))
        return 101;
    CloseStepsRun run = {router, {}, 0, 0};
    run.Target.sin_family = AF_INET;
    run.Target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    run.Target.sin_port = htons(port);
    int missed = 0;
    for (bool entryFails : {true, false})
        RunUnknownValueRound(run, entryFails, missed);
    router.CloseSocket(first);
    printf("passed=%d other=%d missed=%d\n", run.Passed, run.Other, missed);
    fflush(stdout);
    if (run.Other || missed)
        return 102;
    return run.Passed ? 1 : 0;
}

// The connection table as the console sees it.
SessionRecord *MapSessionTable()
{
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, SESSION_TABLE_NAME);
    return mapping ? static_cast<SessionRecord *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
}

// The index of the live record of a socket of this process, or -1.
int LiveRecordOf(const SessionRecord *table, SOCKET s)
{
    for (int i = 0; i < SESSION_RECORD_COUNT; ++i) {
        const volatile SessionRecord &record = table[i];
        if (record.Socket == DWORD(s) && record.ProcessId == GetCurrentProcessId() && record.State != SESSION_CLOSED)
            return i;
    }
    return -1;
}

// A new socket's registration held inside its record: claimed and emptied,
// and not yet filled (the provider's second look at the process id, as it
// fills the record, stops it). Armed when the new socket has the watched
// value.
typedef DWORD(WINAPI *ProcessIdProc)();
ProcessIdProc g_processId;
HoldPoint g_heldRegistering;
volatile LONG g_processIdCalls;

DWORD WINAPI HoldingProcessId()
{
    if (GetCurrentThreadId() == g_heldRegistering.ArmedThread && InterlockedIncrement(&g_processIdCalls) == 2)
        g_heldRegistering.Reached();
    return g_processId();
}

// --stale-publish PORT: a connect is held inside its decision (the rule
// lookup) while its socket is closed, its record freed as the console frees
// a logged one, and a new socket with the same value claims the record; the
// held decision then goes on, its verdict written into the record while the
// new socket's registration is held between emptying it and filling it.
// Every connect, of the held one and on the new socket, must be refused.
// Prints the connects that passed; the exit code is 0 when none did, 1 when
// one did, 100 and more when the run failed.
int RunStalePublish(CCatalogRouter &router, WORD port)
{
    SOCKET first = router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP); // loads the providers
    HMODULE base = GetModuleHandleA("TcpipBase.dll");
    HMODULE provider = GetModuleHandleA("QFW.DLL");
    SessionRecord *table = MapSessionTable();
    g_heldRegistering.Inside = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_heldRegistering.Release = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_held.Inside = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_held.Release = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    GetModuleFileNameA(nullptr, g_held.Path, sizeof g_held.Path);
    if (!base || !provider || !table || !g_heldRegistering.Inside || !g_heldRegistering.Release || !g_held.Inside ||
        !g_held.Release ||
        !Hook(base, "WSASocketW", &HoldingMakeSocket, g_makeSocket) ||
        !Hook(provider, "GetCurrentProcessId", &HoldingProcessId, g_processId) ||
        !Hook(provider, "lstrcpynA", &HoldingCopy, g_held.Copy))
        return 101;
    CloseStepsRun run = {router, {}, 0, 0};
    run.Target.sin_family = AF_INET;
    run.Target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    run.Target.sin_port = htons(port);

    const SOCKET s = router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const int index = LiveRecordOf(table, s);
    ConnectOnThread connect = {&run, s};
    HANDLE connecting = CreateThread(nullptr, 0, HeldConnectThread, &connect, 0, nullptr);
    if (index < 0 || WaitForSingleObject(g_held.Inside, kRoundWaitMs) != WAIT_OBJECT_0)
        return 102;
    MakingUntilValue making = {&router, {}};
    HANDLE maker = CreateThread(nullptr, 0, MakingThread, &making, CREATE_SUSPENDED, nullptr);
    router.CloseSocket(s);
    // Freed as the console frees a record it has logged.
    volatile SessionRecord &record = table[index];
    record.State = SESSION_OPEN;
    record.Decided = 0;
    MemoryBarrier();
    record.Socket = 0;
    g_watchedValue = s;
    g_onWatchedValue = [] {
        g_processIdCalls = 0;
        g_heldRegistering.Arm();
    };
    ResumeThread(maker);
    HANDLE either[2] = {g_heldRegistering.Inside, maker};
    int missed = WaitForMultipleObjects(2, either, FALSE, kRoundWaitMs) == WAIT_OBJECT_0 ? 0 : 1;
    SetEvent(g_held.Release);
    if (!Finished(connecting))
        ++run.Other;
    SetEvent(g_heldRegistering.Release);
    if (!Finished(maker))
        ++run.Other;
    g_watchedValue = INVALID_SOCKET;
    if (!missed && LiveRecordOf(table, s) != index)
        missed = 1; // the new socket claimed another record
    for (SOCKET made : making.Made) {
        run.Connect(made);
        run.Router.CloseSocket(made);
    }
    router.CloseSocket(first);
    printf("passed=%d other=%d missed=%d\n", run.Passed, run.Other, missed);
    fflush(stdout);
    if (run.Other || missed)
        return 103;
    return run.Passed ? 1 : 0;
}


// Sends the receiver a datagram and waits until it is there; 0, or the
// failure's exit code.
int SendWaitingDatagram(SOCKET receiver, const sockaddr_in &name)
{
    SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (sendto(sender, "unseen", 6, 0, reinterpret_cast<const sockaddr *>(&name), sizeof name) != 6)
        return 102;
    u_long waiting = 0;
    for (DWORD start = GetTickCount(); waiting == 0; Sleep(10)) {
        if (ioctlsocket(receiver, FIONREAD, &waiting) != 0 || GetTickCount() - start > kRoundWaitMs)
            return 104;
    }
    return 0;
}

// A datagram longer than a plain receive's buffer, already waiting: the
// receive fails with WSAEMSGSIZE and yet fills the buffer. The exit code as
// RunUnseenReceive's.
int RunTruncatedReceive(CCatalogRouter &router, SOCKET receiver, const sockaddr_in &name)
{
    if (const int failure = SendWaitingDatagram(receiver, name))
        return failure;
    char data[4] = {};
    sockaddr_in from = {};
    int fromLength = sizeof from;
    const int result =
        router.RecvFrom(receiver, data, sizeof data, reinterpret_cast<sockaddr *>(&from), &fromLength);
    const int error = WSAGetLastError();
    printf("result=%d error=%d\n", result, error);
    if (result == SOCKET_ERROR && error == WSAEMSGSIZE)
        return memcmp(data, "unse", 4) == 0 ? 1 : 103;
    return result == SOCKET_ERROR ? 0 : 103;
}

LONG g_routineCalls;

void CALLBACK CountRoutine(DWORD, DWORD, LPWSAOVERLAPPED, DWORD)
{
    InterlockedIncrement(&g_routineCalls);
}

// A datagram already waiting when an overlapped receive with a completion
// routine is posted: the call completes at once and reports the datagram
// received before the routine runs. The routine must still run, once. The
// exit code as RunUnseenReceive's.
int RunWaitingReceive(CCatalogRouter &router, SOCKET receiver, const sockaddr_in &name)
{
    if (const int failure = SendWaitingDatagram(receiver, name))
        return failure;
    static WSAOVERLAPPED overlapped;
    static char data[16];
    WSABUF buffer = {sizeof data, data};
    DWORD flags = 0;
    DWORD received = 0;
    sockaddr_in from = {};
    int fromLength = sizeof from;
    const int result = router.RecvFromOverlapped(receiver, &buffer, 1, &received, &flags,
                                                 reinterpret_cast<sockaddr *>(&from), &fromLength, &overlapped,
                                                 CountRoutine);
    const int error = WSAGetLastError();
    for (DWORD start = GetTickCount(); g_routineCalls == 0 && GetTickCount() - start < kRoundWaitMs;)
        SleepEx(20, TRUE);
    SleepEx(200, TRUE);
    printf("result=%d error=%d received=%lu calls=%ld\n", result, error, static_cast<unsigned long>(received),
           g_routineCalls);
    if (g_routineCalls != 1)
        return 105;
    if (result == 0)
        return received == 6 && memcmp(data, "unseen", 6) == 0 ? 1 : 103;
    return 0;
}

// --unseen-receive 0 event|port|truncated|waiting: a datagram socket bound to a port
// of the system's choice, which needs no decision to be bound, posts an
// overlapped receive that completes through an event or through a completion
// port, where the provider cannot see it complete; a plain socket of the
// process's own Winsock then sends it a datagram. Or it receives, plainly,
// a datagram too long for its buffer (RunTruncatedReceive), or one already
// waiting with a routine (RunWaitingReceive). The exit code: 1
// when the datagram arrived, 0 when the receive was refused, 100 and more
// when the run failed.
int RunUnseenReceive(CCatalogRouter &router, const char *completion)
{
    const bool throughPort = strcmp(completion, "port") == 0;
    SOCKET receiver = router.Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in name = {};
    name.sin_family = AF_INET;
    name.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof name;
    if (receiver == INVALID_SOCKET || router.Bind(receiver, reinterpret_cast<sockaddr *>(&name), sizeof name) != 0 ||
        getsockname(receiver, reinterpret_cast<sockaddr *>(&name), &length) != 0)
        return 100;
    if (strcmp(completion, "truncated") == 0)
        return RunTruncatedReceive(router, receiver, name);
    if (strcmp(completion, "waiting") == 0)
        return RunWaitingReceive(router, receiver, name);
    HANDLE port = throughPort ? CreateIoCompletionPort(reinterpret_cast<HANDLE>(receiver), nullptr, 1, 1) : nullptr;
    if (throughPort && !port)
        return 101;
    WSAOVERLAPPED overlapped = {};
    overlapped.hEvent = throughPort ? nullptr : WSACreateEvent();
    char data[16] = {};
    WSABUF buffer = {sizeof data, data};
    DWORD flags = 0;
    sockaddr_in from = {};
    int fromLength = sizeof from;
    int result = router.RecvFromOverlapped(receiver, &buffer, 1, nullptr, &flags, reinterpret_cast<sockaddr *>(&from),
                                           &fromLength, &overlapped, nullptr);
    if (result == SOCKET_ERROR && WSAGetLastError() != WSA_IO_PENDING) {
        printf("refused=%d\n", WSAGetLastError());
        return 0;
    }
    SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (sendto(sender, "unseen", 6, 0, reinterpret_cast<sockaddr *>(&name), sizeof name) != 6)
        return 102;
    DWORD transferred = 0;
    bool arrived = false;
    if (throughPort) {
        ULONG_PTR key = 0;
        LPOVERLAPPED done = nullptr;
        arrived = GetQueuedCompletionStatus(port, &transferred, &key, &done, kRoundWaitMs) && done == &overlapped;
    } else {
        arrived = WaitForSingleObject(overlapped.hEvent, kRoundWaitMs) == WAIT_OBJECT_0 &&
                  WSAGetOverlappedResult(receiver, &overlapped, &transferred, FALSE, &flags);
    }
    printf("arrived=%d bytes=%lu\n", int(arrived), static_cast<unsigned long>(transferred));
    return arrived && transferred == 6 && memcmp(data, "unseen", 6) == 0 ? 1 : 103;
}

int RunChild(int argc, char **argv)
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    CCatalogRouter router;
    if (!router.Load())
        return 101;
    const WORD port = static_cast<WORD>(atoi(argv[2]));
    if (strcmp(argv[1], kRoundsSwitch) == 0)
        return RunRounds(router, port, argv[3], argc > 4 && strcmp(argv[4], kWatchTempSwitch) == 0);
    if (strcmp(argv[1], kHeldSwitch) == 0)
        return RunHeld(router, port, argv[3]);
    if (strcmp(argv[1], kDoubleCloseSwitch) == 0)
        return RunDoubleClose(router, port, atoi(argv[3]));
    if (strcmp(argv[1], kCloseStepsSwitch) == 0)
        return RunCloseSteps(router, port);
    if (strcmp(argv[1], kUnknownValueSwitch) == 0)
        return RunUnknownValue(router, port);
    if (strcmp(argv[1], kStalePublishSwitch) == 0)
        return RunStalePublish(router, port);
    if (strcmp(argv[1], kUnseenReceiveSwitch) == 0)
        return RunUnseenReceive(router, argv[3]);
    if (strcmp(argv[1], kStressForSwitch) == 0)
        return RunStress(router, port, atoi(argv[3]), 0, DWORD(atoi(argv[4])));
    return RunStress(router, port, atoi(argv[3]), atoi(argv[4]), 0);
}

// ---------------------------------------------------------------------------
// The console's side.

// The child program, started with an environment of its own where asked.
class CChildProgram {
public:
    // environment: "NAME=value" lines that replace those of this process.
    CChildProgram(const std::string &arguments, const std::vector<std::string> &environment = {})
    {
        std::string block = EnvironmentBlock(environment);
        std::string command = "\"" + TestProgramPath() + "\" " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0,
                           environment.empty() ? nullptr : &block[0], nullptr, &startup, &process)) {
            CloseHandle(process.hThread);
            m_process = process.hProcess;
        }
    }
    ~CChildProgram()
    {
        if (m_process) {
            if (WaitForSingleObject(m_process, 0) != WAIT_OBJECT_0)
                TerminateProcess(m_process, 9);
            CloseHandle(m_process);
        }
    }
    CChildProgram(const CChildProgram &) = delete;
    CChildProgram &operator=(const CChildProgram &) = delete;

    bool Started() const { return m_process != nullptr; }
    HANDLE Process() const { return m_process; }

    // The exit code, or -1 when the child did not end within two minutes.
    int Wait()
    {
        DWORD code = static_cast<DWORD>(-1);
        if (m_process && WaitForSingleObject(m_process, 120000) == WAIT_OBJECT_0)
            GetExitCodeProcess(m_process, &code);
        return static_cast<int>(code);
    }

private:
    HANDLE m_process = nullptr;
};

// A name for the events of one hand-over with a child, unique on the machine.
std::string EventPrefix(const char *kind)
{
    static LONG count = 0;
    return std::string(kind) + "." + std::to_string(GetCurrentProcessId()) + "." +
           std::to_string(InterlockedIncrement(&count));
}

// The round-by-round hand-over with a child: one connect per round.
class CRounds {
public:
    CRounds()
        : m_prefix(EventPrefix("QfwLifetime")),
          m_go(CreateEventA(nullptr, FALSE, FALSE, (m_prefix + ".go").c_str())),
          m_done(CreateEventA(nullptr, FALSE, FALSE, (m_prefix + ".done").c_str())),
          m_end(CreateEventA(nullptr, TRUE, FALSE, (m_prefix + ".end").c_str()))
    {
    }
    ~CRounds()
    {
        CloseHandle(m_go);
        CloseHandle(m_done);
        CloseHandle(m_end);
    }
    CRounds(const CRounds &) = delete;
    CRounds &operator=(const CRounds &) = delete;

    std::string Arguments(WORD port) const
    {
        return std::string(kRoundsSwitch) + " " + std::to_string(port) + " " + m_prefix;
    }
    // One connect of the child; false when it did not answer in time.
    bool Round()
    {
        SetEvent(m_go);
        return WaitForSingleObject(m_done, kRoundWaitMs) == WAIT_OBJECT_0;
    }
    void End() { SetEvent(m_end); }

private:
    std::string m_prefix;
    HANDLE m_go, m_done, m_end;
};

class ProviderLifetime : public CPublisherFixture {
protected:
    void SetUp() override
    {
        CPublisherFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_provider.Load());
        // The console is known by its process alone: the child is a copy of
        // this program, at the same path.
        m_provider.RegisterConsole(nullptr);
        UseEmptyDatabases();
    }

    void TearDown() override
    {
        m_provider.StandDown();
        CPublisherFixture::TearDown();
        m_provider.Unload();
    }

    // The child's rule, deny in both zones, and the console running.
    void StartConsole()
    {
        m_childRule = StoreRule(TestProgramPath().c_str(), ACTION_DENY, ACTION_DENY, ACTION_DENY, 0);
        ASSERT_NO_FATAL_FAILURE(BuildPublisher());
        m_provider.SetWorkMode(WORK_MODE_NORMAL);
    }

    // A console that ends and starts again: its image goes, a new one comes.
    void RestartConsole()
    {
        delete m_publisher;
        m_publisher = nullptr;
        BuildPublisher();
    }

    CInProcessProvider m_provider;
    CDrainingListener m_listener;
    DWORD m_childRule = 0;
};

// The driver keeps what each process opened of its blocks; a program that
// lives through many rebuilds and console restarts must neither run out of
// it nor ever pass undecided.
TEST_F(ProviderLifetime, ADenyRuleHoldsAcrossRebuildsAndConsoleRestarts)
{
    StartConsole();
    CRounds rounds;
    CChildProgram child(rounds.Arguments(m_listener.Port()));
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(rounds.Round());
    for (int rebuild = 0; rebuild < 100; ++rebuild) {
        ASSERT_TRUE(m_publisher->Build()) << "rebuild " << rebuild;
        ASSERT_TRUE(rounds.Round()) << "after rebuild " << rebuild;
    }
    for (int restart = 0; restart < 20; ++restart) {
        ASSERT_NO_FATAL_FAILURE(RestartConsole());
        ASSERT_TRUE(rounds.Round()) << "after restart " << restart;
    }
    rounds.End();
    EXPECT_EQ(0, child.Wait()) << "connects that passed";
}

// The device opens whatever the program's environment says, and leaves the
// program's own files alone: a temp folder that is missing, or one that
// holds files of others, changes nothing of the verdict or of the files.
TEST_F(ProviderLifetime, ATempFolderNeitherSwitchesFilteringOffNorLosesFiles)
{
    StartConsole();
    const std::string others = m_folder.File("others");
    ASSERT_TRUE(CreateDirectoryA(others.c_str(), nullptr));
    const std::string file = others + "\\nvh1.tmp";
    const char text[] = "another program's file";
    {
        FILE *out = fopen(file.c_str(), "wb");
        ASSERT_NE(nullptr, out);
        fwrite(text, 1, sizeof text - 1, out);
        fclose(out);
    }
    struct Case {
        const char *What;
        std::string Folder;
    } cases[] = {
        {"a missing folder", m_folder.File("missing")},
        {"a folder of files of others", others},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        CRounds rounds;
        CChildProgram child(rounds.Arguments(m_listener.Port()) + " " + kWatchTempSwitch,
                            {"TMP=" + c.Folder, "TEMP=" + c.Folder});
        ASSERT_TRUE(child.Started());
        ASSERT_TRUE(rounds.Round());
        ASSERT_TRUE(rounds.Round());
        rounds.End();
        EXPECT_EQ(0, child.Wait());
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(m_folder.File("missing").c_str()));
    EXPECT_EQ(1, CountEntries(others));
    FILE *in = fopen(file.c_str(), "rb");
    ASSERT_NE(nullptr, in);
    char back[64] = "";
    size_t length = fread(back, 1, sizeof back, in);
    fclose(in);
    EXPECT_EQ(std::string(text), std::string(back, length));
}

// A socket's handle value is handed out again as soon as it is closed: the
// socket that gets it is decided on its own, by the rule, on every thread.
TEST_F(ProviderLifetime, SixteenThreadsClosingAndConnectingNeverPassADenyRule)
{
    StartConsole();
    std::string output;
    std::string arguments = std::string(kStressSwitch) + " " + std::to_string(m_listener.Port()) + " 16 3000";
    ASSERT_EQ(0, RunProgram(TestProgramPath(), arguments, output)) << output;
    EXPECT_NE(std::string::npos, output.find("passed=0 other=0 threads=16")) << output;
}

// The console adds rules of other programs all the time, and each time the
// spare room is used up, or every few additions, the image is built anew:
// sixteen threads of the child connect meanwhile, for a minute. Every image
// the console publishes refuses the child, so no connect may pass, whether
// its decision met the old image, the new one, or the moment between.
TEST_F(ProviderLifetime, ConnectsThroughAMinuteOfRebuildsAreAllRefusedByTheRule)
{
    StartConsole();
    const size_t announcedBefore = Announcements();
    std::string output;
    int code = -1;
    volatile LONG ended = 0;
    std::thread child([&] {
        code = RunProgram(TestProgramPath(),
                          std::string(kStressForSwitch) + " " + std::to_string(m_listener.Port()) + " 16 60", output);
        InterlockedExchange(&ended, 1);
    });
    bool added = true;
    for (int i = 0; added && !InterlockedCompareExchange(&ended, 0, 0); ++i) {
        CString path;
        path.Format("C:\\Apps\\Other%d.exe", i);
        added = m_publisher->AddProgram(path, ACTION_PASS, ACTION_PASS, ACTION_DENY, 0) != 0;
        if (added && i % 10 == 9)
            added = m_publisher->Build() != FALSE;
    }
    child.join();
    EXPECT_TRUE(added) << "the console's edits failed";
    EXPECT_EQ(0, code) << output;
    EXPECT_NE(std::string::npos, output.find("passed=0 other=0 threads=16")) << output;
    EXPECT_GE(Announcements() - announcedBefore, 60u) << "images published during the run";
    printf("%s%u images published\n", output.c_str(), unsigned(Announcements() - announcedBefore));
}

// A child whose second connect is held inside the image's reader gate until
// the console lets it go on.
class CHeldChild {
public:
    explicit CHeldChild(WORD port)
        : m_prefix(EventPrefix("QfwHeld")),
          m_inside(CreateEventA(nullptr, FALSE, FALSE, (m_prefix + ".inside").c_str())),
          m_release(CreateEventA(nullptr, FALSE, FALSE, (m_prefix + ".release").c_str())),
          m_child(std::string(kHeldSwitch) + " " + std::to_string(port) + " " + m_prefix)
    {
    }
    ~CHeldChild()
    {
        SetEvent(m_release);
        CloseHandle(m_inside);
        CloseHandle(m_release);
    }
    CHeldChild(const CHeldChild &) = delete;
    CHeldChild &operator=(const CHeldChild &) = delete;

    // Whether the connect is held now; a child that ended first is not.
    bool HeldInside()
    {
        HANDLE ends[2] = {m_inside, m_child.Process()};
        return m_child.Started() && WaitForMultipleObjects(2, ends, FALSE, kRoundWaitMs) == WAIT_OBJECT_0;
    }
    // The held connect goes on; 1 when it passed, 0 when it was refused.
    int Release()
    {
        SetEvent(m_release);
        return m_child.Wait();
    }

private:
    std::string m_prefix;
    HANDLE m_inside, m_release;
    CChildProgram m_child;
};

// A decision held inside the gate while the console, after its bounded wait
// for readers, forces the count to 0 and edits twice: first the peer leaves
// the trusted zone, then the rule's trusted action turns to pass. Each of
// the three versions refuses the child; the zone of the first with the rule
// of the last would let it pass. And the held reader's late leave must not
// take the count of a reader that entered after the edits, whom the next
// edit then has to wait for.
TEST_F(ProviderLifetime, ADecisionHeldAcrossAForcedEditRestsOnOneVersion)
{
    const DWORD peer = StoreZone(FALSE, "Peer", ZONE_ENTRY_ADDRESS, 0x7F000001, 0, "");
    StartConsole();
    const AclHeader &header = *m_publisher->GetHeader();
    CHeldChild first(m_listener.Port());
    ASSERT_TRUE(first.HeldInside()) << first.Release();
    EXPECT_EQ(1, header.ReaderCount);

    ASSERT_TRUE(m_publisher->DeleteZoneEntry(FALSE, peer));
    EXPECT_EQ(0, header.ReaderCount) << "the held reader was forced out";
    ASSERT_TRUE(m_publisher->SetProgramActions(m_childRule, ACTION_DENY, ACTION_PASS, ACTION_DENY, 0));

    CHeldChild second(m_listener.Port());
    ASSERT_TRUE(second.HeldInside()) << second.Release();
    EXPECT_EQ(1, header.ReaderCount);

    EXPECT_EQ(0, first.Release()) << "1: the held connect passed";
    EXPECT_EQ(1, header.ReaderCount) << "the reader held since the edits lost its count";
    EXPECT_EQ(0, second.Release()) << "1: the held connect passed";
    EXPECT_EQ(0, header.ReaderCount);
}

// A program that closes a socket twice (its own fault) closes, the second
// time, a socket that another of its threads has just been given, while
// that thread connects on it: the connect is refused, by the rule or as a
// call on a closed socket, and never reaches the peer.
TEST_F(ProviderLifetime, ADoubleCloseNeverPassesAnotherThreadsConnect)
{
    StartConsole();
    std::string output;
    std::string arguments = std::string(kDoubleCloseSwitch) + " " + std::to_string(m_listener.Port()) + " 10";
    ASSERT_EQ(0, RunProgram(TestProgramPath(), arguments, output)) << output;
    long connects = 0, passed = -1, underfoot = 0, other = -1;
    ASSERT_EQ(4, sscanf(output.c_str(), "connects=%ld passed=%ld closed-underfoot=%ld other=%ld", &connects,
                        &passed, &underfoot, &other))
        << output;
    EXPECT_EQ(0, passed) << output;
    EXPECT_EQ(0, other) << output;
    // The second closes met connecting threads' sockets.
    EXPECT_GT(underfoot, 100) << output;
}

// A receive that completes where the provider cannot see it (through an
// event or a completion port) is decided before it is posted: a program
// whose rule denies it receives nothing on a datagram socket that it bound
// without a decision (to a port of the system's choice), and one whose rule
// lets it serve datagrams receives the datagram. So with a plain receive of a
// datagram too long for its buffer, which fails with WSAEMSGSIZE and yet
// fills the buffer, and with a receive with a completion routine that finds
// a datagram waiting, which reports it received before its routine runs.
TEST_F(ProviderLifetime, AReceiveCompletingUnseenIsDecidedByTheRule)
{
    StartConsole();
    for (BYTE action : {BYTE(ACTION_DENY), BYTE(ACTION_PASS)}) {
        if (action == ACTION_PASS) {
            CSqliteDatabase rules;
            rules.Open(RulesPath().c_str());
            rules.Execute(("update ProgramsRule set InetAction=0,TnetAction=0,EmailAction=0 where ID=" +
                           std::to_string(m_childRule) + ";")
                              .c_str());
            RestartConsole();
            // A datagram server of the internet zone passes.
            NetRuleSettings settings;
            settings.ID = m_childRule;
            settings.AdvAction = ACTION_DENY;
            settings.UdpServer = 1;
            ASSERT_TRUE(m_publisher->SetInternetSettings(m_childRule, settings));
        }
        for (const char *completion : {"event", "port", "truncated", "waiting"}) {
            SCOPED_TRACE(std::string(completion) + (action == ACTION_DENY ? ", denied" : ", passed"));
            std::string output;
            std::string arguments = std::string(kUnseenReceiveSwitch) + " 0 " + completion;
            EXPECT_EQ(action == ACTION_DENY ? 0 : 1, RunProgram(TestProgramPath(), arguments, output)) << output;
        }
    }
}

// A close held at each of its steps, alone or with a second close of the
// same socket at once, never lets a decision that meets it pass: connects
// on the socket being closed, and on a new socket that gets its handle value
// meanwhile, are refused by the rule or as calls on a closed socket.
TEST_F(ProviderLifetime, EachStepOfACloseRefusesTheDecisionsThatMeetIt)
{
    StartConsole();
    std::string output;
    std::string arguments = std::string(kCloseStepsSwitch) + " " + std::to_string(m_listener.Port()) + " x";
    EXPECT_EQ(0, RunProgram(TestProgramPath(), arguments, output)) << output;
    EXPECT_NE(std::string::npos, output.find("passed=0 other=0")) << output;
}

// A connect on a value whose socket was closed, made by a thread that still
// holds the value, looks it up just as a new socket has got it from the base
// provider and before the provider has heard of the new socket: refused,
// whether the closed socket had an entry, or the provider could not make
// one (then its own connects are refused too). A value that names no socket
// the provider knows is never passed as an unknown socket.
TEST_F(ProviderLifetime, AValueTheProviderHasNoEntryForIsNeverPassed)
{
    StartConsole();
    std::string output;
    std::string arguments = std::string(kUnknownValueSwitch) + " " + std::to_string(m_listener.Port()) + " x";
    EXPECT_EQ(0, RunProgram(TestProgramPath(), arguments, output)) << output;
    EXPECT_NE(std::string::npos, output.find("passed=0 other=0 missed=0")) << output;
}

// A decision held while its socket is closed, its record freed by the
// console and claimed by a new socket of the same value, writes its verdict
// into that record as the new socket fills it: neither the held connect nor
// any connect on the new socket passes.
TEST_F(ProviderLifetime, ADecisionOnAClosedSocketNeverDecidesTheSocketThatGetsItsRecord)
{
    StartConsole();
    std::string output;
    std::string arguments = std::string(kStalePublishSwitch) + " " + std::to_string(m_listener.Port()) + " x";
    EXPECT_EQ(0, RunProgram(TestProgramPath(), arguments, output)) << output;
    EXPECT_NE(std::string::npos, output.find("passed=0 other=0 missed=0")) << output;
}

// Answers every question in the connection table with a deny, on a thread
// of its own, as the program page would, and counts them.
class CAnsweringPage {
public:
    CAnsweringPage() : m_thread(CreateThread(nullptr, 0, Run, this, 0, nullptr)) {}
    ~CAnsweringPage()
    {
        InterlockedExchange(&m_stop, 1);
        WaitForSingleObject(m_thread, 60000);
        CloseHandle(m_thread);
    }
    CAnsweringPage(const CAnsweringPage &) = delete;
    CAnsweringPage &operator=(const CAnsweringPage &) = delete;

    LONG Answered() const { return InterlockedCompareExchange(&m_answered, 0, 0); }

private:
    static DWORD WINAPI Run(LPVOID self)
    {
        CAnsweringPage &page = *static_cast<CAnsweringPage *>(self);
        CTableView table;
        while (!InterlockedCompareExchange(&page.m_stop, 0, 0)) {
            for (int i = 0; table.IsOpen() && i < SESSION_RECORD_COUNT; ++i) {
                SessionRecord &record = table[i];
                if (record.State == SESSION_ASKING) {
                    record.State = SESSION_SHOWN;
                    record.Verdict = ACTION_DENY;
                    record.State = SESSION_OPEN;
                    InterlockedIncrement(&page.m_answered);
                }
            }
            Sleep(5);
        }
        return 0;
    }

    HANDLE m_thread;
    mutable volatile LONG m_answered = 0;
    volatile LONG m_stop = 0;
};

// The store hands an ID out again when its counter is set back, as a rules
// file restored from a copy has it.
void SetRuleCounterBack(const std::string &rulesPath, DWORD lastId)
{
    CSqliteDatabase rules;
    rules.Open(rulesPath.c_str());
    rules.Execute(("update system set maxID=" + std::to_string(lastId) + " where tablename='ProgramsRule';").c_str());
}

// The rule index learns of every edit of the console, even of a rule that
// took the place and the ID of another's: a program is never asked about
// once it has a rule.
TEST_F(ProviderLifetime, TheRuleIndexLearnsOfEveryEdit)
{
    const char kOther[] = "C:\\Apps\\Other.exe";
    DWORD id = StoreRule(kOther, ACTION_PASS, ACTION_PASS, ACTION_DENY, 0);
    ASSERT_NO_FATAL_FAILURE(BuildPublisher());
    m_provider.SetWorkMode(WORK_MODE_NORMAL);
    CAnsweringPage page;
    CRounds rounds;
    CChildProgram child(rounds.Arguments(m_listener.Port()));
    ASSERT_TRUE(child.Started());
    for (int swap = 0; swap < 20; ++swap) {
        SCOPED_TRACE(swap);
        // Without a rule the child is asked, and the page answers.
        const LONG asked = page.Answered();
        ASSERT_TRUE(rounds.Round());
        EXPECT_EQ(asked + 1, page.Answered());

        // The child's rule takes the other's ID and place: refused, unasked.
        ASSERT_TRUE(m_publisher->DeleteProgram(id));
        SetRuleCounterBack(RulesPath(), id - 1);
        ASSERT_EQ(id, m_publisher->AddProgram(TestProgramPath().c_str(), ACTION_DENY, ACTION_DENY, ACTION_DENY, 0));
        ASSERT_TRUE(rounds.Round());
        EXPECT_EQ(asked + 1, page.Answered()) << "the child was asked again";

        // And back.
        ASSERT_TRUE(m_publisher->DeleteProgram(id));
        SetRuleCounterBack(RulesPath(), id - 1);
        ASSERT_EQ(id, m_publisher->AddProgram(kOther, ACTION_PASS, ACTION_PASS, ACTION_DENY, 0));
    }
    rounds.End();
    EXPECT_EQ(0, child.Wait()) << "connects that passed";
}

// Plays the console's edits, one every few milliseconds, each through the
// console's gate (held a moment, as a slow write holds it), whose bounded
// wait for the readers is cut to a few milliseconds, so that decisions are
// forced out in the middle as well: every state it leaves the image in
// refuses the child, but a decision that took the zone from one state and
// the rule from another would let it pass.
class CFlippingConsole {
public:
    CFlippingConsole(AclHeader *header, DWORD size, DWORD ruleId)
    {
        m_view.Attach(header, size, AddressToDword(header));
        m_rule = nullptr;
        for (ProgramRule &rule : m_view.ProgramRules())
            if (rule.ID == ruleId)
                m_rule = &rule;
        m_zone = m_view.TnetZones().First;
        m_thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    ~CFlippingConsole()
    {
        InterlockedExchange(&m_stop, 1);
        WaitForSingleObject(m_thread, 60000);
        CloseHandle(m_thread);
    }
    CFlippingConsole(const CFlippingConsole &) = delete;
    CFlippingConsole &operator=(const CFlippingConsole &) = delete;

    bool Ready() const { return m_rule && m_zone; }
    LONG Edits() const { return InterlockedCompareExchange(&m_edits, 0, 0); }

private:
    enum { kPeer = 0x7F000001, kElsewhere = 0x0A090909 };
    struct State {
        DWORD Zone;
        BYTE Inet, Tnet;
    };

    static DWORD WINAPI Run(LPVOID self)
    {
        // The peer is trusted only while the trusted action denies, and in
        // the internet zone only while the internet action denies.
        static const State cycle[] = {
            {kPeer, ACTION_PASS, ACTION_DENY},      {kPeer, ACTION_DENY, ACTION_DENY},
            {kElsewhere, ACTION_DENY, ACTION_DENY}, {kElsewhere, ACTION_DENY, ACTION_PASS},
            {kElsewhere, ACTION_DENY, ACTION_DENY}, {kPeer, ACTION_DENY, ACTION_DENY},
        };
        CFlippingConsole &console = *static_cast<CFlippingConsole *>(self);
        for (size_t next = 0; !InterlockedCompareExchange(&console.m_stop, 0, 0); next = (next + 1) % 6) {
            CAclGate gate(console.m_view.Header(), [](DWORD) { Sleep(1); });
            gate.LockForWrite();
            Sleep(1);
            console.m_zone->IP1 = cycle[next].Zone;
            console.m_rule->InetAction = cycle[next].Inet;
            console.m_rule->TnetAction = cycle[next].Tnet;
            gate.Unlock();
            InterlockedIncrement(&console.m_edits);
            Sleep(1);
        }
        return 0;
    }

    CAclImageView m_view;
    ProgramRule *m_rule;
    ZoneEntry *m_zone;
    HANDLE m_thread;
    mutable volatile LONG m_edits = 0;
    volatile LONG m_stop = 0;
};

// Blocked host names that no peer matches: the zone walk of a decision
// takes a while, so the console's edits meet it there.
void StoreUnmatchedHosts(const std::string &zonesPath, int count)
{
    CSqliteDatabase zones;
    zones.Open(zonesPath.c_str());
    zones.Execute("begin;");
    const std::string site = std::string(200, 'h') + ".example";
    for (int i = 0; i < count; ++i)
        zones.Execute(("insert into BnetZone(ID,Name,Type,IP1,IP2,Site) values(" + std::to_string(1000 + i) +
                       ",'Host " + std::to_string(i) + "',3,0,0,'" + site + "');")
                          .c_str());
    zones.Execute("commit;");
}

TEST_F(ProviderLifetime, OneDecisionReadsOneVersionOfTheImage)
{
    StoreZone(FALSE, "Peer", ZONE_ENTRY_ADDRESS, 0x7F000001, 0, "");
    StoreUnmatchedHosts(FirewallPath(), 10000);
    const DWORD rule = StoreRule(TestProgramPath().c_str(), ACTION_DENY, ACTION_DENY, ACTION_DENY, 0);
    ASSERT_NO_FATAL_FAILURE(BuildPublisher());
    {
        // The internet action, when it passes, lets a TCP client out on any port.
        NetRuleSettings settings;
        settings.ID = rule;
        settings.TcpAccess = 1;
        ASSERT_TRUE(m_publisher->SetInternetSettings(rule, settings));
    }
    m_provider.SetWorkMode(WORK_MODE_NORMAL);
    CFlippingConsole console(m_publisher->GetHeader(), m_publisher->GetSize(), rule);
    ASSERT_TRUE(console.Ready());
    std::string output;
    std::string arguments = std::string(kStressSwitch) + " " + std::to_string(m_listener.Port()) + " 1 100";
    ASSERT_EQ(0, RunProgram(TestProgramPath(), arguments, output)) << output;
    EXPECT_NE(std::string::npos, output.find("passed=0 other=0 threads=1")) << output;
    EXPECT_GT(console.Edits(), 20);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && (strcmp(argv[1], kRoundsSwitch) == 0 || strcmp(argv[1], kHeldSwitch) == 0 ||
                      strcmp(argv[1], kDoubleCloseSwitch) == 0 || strcmp(argv[1], kUnseenReceiveSwitch) == 0 ||
                      strcmp(argv[1], kCloseStepsSwitch) == 0 || strcmp(argv[1], kUnknownValueSwitch) == 0 ||
                      strcmp(argv[1], kStalePublishSwitch) == 0 ||
                      (argc >= 5 && (strcmp(argv[1], kStressSwitch) == 0 || strcmp(argv[1], kStressForSwitch) == 0))))
        return RunChild(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
