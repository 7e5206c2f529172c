#include "FetchProcess.h"
#include "PathText.h"

#include <cstdlib>

const char FETCH_SWITCH[] = "/fetch";

namespace {

// What the fetch process writes into the pipe at each step of the fetch.
struct ProgressRecord {
    ULONG received;
    ULONG announced;
};

// How often the download thread looks at the fetch process, and how long it
// waits for one it has ended to be gone: well within the second the steps
// give the thread.
const DWORD kLookPeriod = 50;
const DWORD kEndWait = 500;

HANDLE InheritableCopy(HANDLE handle, DWORD access = 0, DWORD options = DUPLICATE_SAME_ACCESS)
{
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, access, TRUE, options);
    return copy;
}

void CloseIfOpen(HANDLE handle)
{
    if (handle)
        CloseHandle(handle);
}

bool ReadRecord(HANDLE pipe, ProgressRecord &record)
{
    DWORD available = 0, read = 0;
    return PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) &&
           available >= sizeof record &&
           ReadFile(pipe, &record, sizeof record, &read, nullptr) && read == sizeof record;
}

FetchResult EndProcess(HANDLE process, FetchResult result)
{
    TerminateProcess(process, FETCH_FAILED);
    WaitForSingleObject(process, kEndWait);
    return result;
}

// Relays the fetch process's progress until it ends, is stopped or given up,
// or outlives the fetch's deadline.
FetchResult WatchFetch(HANDLE process, HANDLE pipe, const FetchLimits &limits,
                       const FetchProgress &progress, HANDLE giveUp)
{
    DWORD start = GetTickCount();
    // Until the head has come, the base time.
    DWORD deadline = limits.baseTime;
    for (;;) {
        HANDLE waits[2] = {process, giveUp};
        DWORD woken = WaitForMultipleObjects(giveUp ? 2 : 1, waits, FALSE, kLookPeriod);
        ProgressRecord record;
        while (ReadRecord(pipe, record)) {
            deadline = FetchDeadline(limits, record.announced > 0 ? record.announced : -1);
            if (!progress(record.received, record.announced))
                return EndProcess(process, FETCH_STOPPED);
        }
        if (woken == WAIT_OBJECT_0) {
            DWORD code = FETCH_FAILED;
            GetExitCodeProcess(process, &code);
            return code == FETCH_DONE ? FETCH_DONE : FETCH_FAILED;
        }
        if (woken == WAIT_OBJECT_0 + 1 || GetTickCount() - start >= deadline)
            return EndProcess(process, FETCH_FAILED);
    }
}

DWORD WINAPI EndWithParent(LPVOID parent)
{
    WaitForSingleObject(parent, INFINITE);
    ExitProcess(FETCH_FAILED);
}

} // namespace

FetchResult FetchInOwnProcess(const CString &url, HANDLE file, const FetchLimits &limits,
                              const FetchProgress &progress, HANDLE giveUp)
{
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0))
        return FETCH_FAILED;
    // The process gets its own handles to the file, the pipe and this
    // process, and nothing else of this one.
    HANDLE childWrite = InheritableCopy(writeEnd);
    HANDLE childFile = InheritableCopy(file);
    HANDLE parent = InheritableCopy(GetCurrentProcess(), SYNCHRONIZE, 0);
    CloseHandle(writeEnd);

    CString program = GetModuleDir(nullptr, false) + "Update.exe";
    CString commandLine;
    commandLine.Format("\"%s\" %s %lu %lu %lu %lu %lu %lu %lu %s", static_cast<LPCSTR>(program),
                       FETCH_SWITCH, HandleToUlong(parent), HandleToUlong(childFile),
                       HandleToUlong(childWrite), limits.maxBytes, limits.quietLimit,
                       limits.baseTime, limits.slowestRate, static_cast<LPCSTR>(url));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    BOOL started = childWrite && childFile && parent &&
                   CreateProcessA(program, commandLine.GetBuffer(commandLine.GetLength()), nullptr,
                                  nullptr, TRUE, 0, nullptr, nullptr, &startup, &child);
    commandLine.ReleaseBuffer();
    CloseIfOpen(childWrite);
    CloseIfOpen(childFile);
    CloseIfOpen(parent);
    if (!started) {
        CloseHandle(readEnd);
        return FETCH_FAILED;
    }
    CloseHandle(child.hThread);
    FetchResult result = WatchFetch(child.hProcess, readEnd, limits, progress, giveUp);
    CloseHandle(child.hProcess);
    CloseHandle(readEnd);
    return result;
}

int RunFetchProcess(LPCSTR arguments)
{
    char *next = const_cast<char *>(arguments);
    auto number = [&next]() { return std::strtoul(next, &next, 10); };
    HANDLE parent = ULongToHandle(number());
    HANDLE file = ULongToHandle(number());
    HANDLE pipe = ULongToHandle(number());
    FetchLimits limits;
    limits.maxBytes = number();
    limits.quietLimit = number();
    limits.baseTime = number();
    limits.slowestRate = number();
    while (*next == ' ')
        ++next;
    if (!parent || !file || !pipe || limits.slowestRate == 0)
        return FETCH_FAILED;
    // An updater that has ended leaves nothing to fetch for.
    CloseHandle(CreateThread(nullptr, 0, EndWithParent, parent, 0, nullptr));
    auto progress = [pipe](ULONG received, ULONG announced) {
        ProgressRecord record = {received, announced};
        DWORD written = 0;
        return WriteFile(pipe, &record, sizeof record, &written, nullptr) &&
               written == sizeof record;
    };
    return FetchUrl(next, file, limits, progress);
}
