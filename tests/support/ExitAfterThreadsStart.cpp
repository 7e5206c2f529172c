// Lets a test program end only once every thread it started has begun to
// run. Under Wine, a process that ends while one of its threads is still
// being set up can die of a crash in Wine itself (a signal, not an
// exception of the program), after every one of its tests passed.
// GoogleTest starts such a thread of its own the first time a test reports
// a skip or an expected failure, so a program whose last test skips met
// it on a loaded machine; a test's own thread started just before the end
// would meet it too.
//
// Linked into every test program as an object of its own, like the job: a
// TLS callback counts the threads that have begun to run (each passes
// through it before its start routine), and a handler that the program's
// exit calls waits, within a limit, until every other thread of the process
// has passed it.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>

namespace {

const DWORD kLimitMs = 10000;

// Threads that have begun to run and not ended, the process's first
// thread not counted.
volatile LONG g_runningThreads;

void NTAPI CountRunningThreads(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_THREAD_ATTACH)
        InterlockedIncrement(&g_runningThreads);
    else if (reason == DLL_THREAD_DETACH)
        InterlockedDecrement(&g_runningThreads);
}

// The threads of this process other than the calling one, begun or not.
LONG OtherThreads()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    LONG count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId())
            ++count;
    CloseHandle(snapshot);
    return count;
}

// Whichever thread ends the program, the first thread and the calling one
// cancel out: the first is among the others but not counted, the caller
// counted but not among the others.
void WaitUntilEveryThreadRuns()
{
    const DWORD start = GetTickCount();
    LONG starting;
    while ((starting = OtherThreads() - g_runningThreads) > 0) {
        if (GetTickCount() - start >= kLimitMs) {
            fprintf(stderr, "test kit: %ld thread(s) had not begun to run %lu ms after the program began to end\n",
                    starting, kLimitMs);
            return;
        }
        Sleep(1);
    }
}

const int g_waitAtExit = atexit(WaitUntilEveryThreadRuns);

} // namespace

// The loader calls the callbacks of the .CRT$XL* sections for every thread
// that begins or ends.
extern "C" __attribute__((used, section(".CRT$XLF"))) const PIMAGE_TLS_CALLBACK qfw_countRunningThreads =
    CountRunningThreads;
