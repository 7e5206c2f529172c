/*
 * Reads process creation times and keeps the console's identity in the control block as a process
 * id paired with its start time. Registration writes that pair, and the check matches a caller
 * against it.
 */
#include "ConsoleIdentity.h"

ULONGLONG ProcessStartTime(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    // The two halves of the creation FILETIME are joined into one 64-bit count of 100-nanosecond
    // units.
    return ULONGLONG(created.dwHighDateTime) << 32 | created.dwLowDateTime;
}

ULONGLONG CurrentProcessStartTime()
{
    return ProcessStartTime(GetCurrentProcess());
}

HANDLE OpenProcessForStartTime(DWORD access, DWORD processId)
{
    const DWORD kQueryLimited = 0x1000; // PROCESS_QUERY_LIMITED_INFORMATION, from Vista on
    HANDLE process = OpenProcess(access | kQueryLimited, FALSE, processId);
    // ERROR_INVALID_PARAMETER means no process has this id, so a retry cannot help. Any other
    // failure retries with the full query right.
    if (!process && GetLastError() != ERROR_INVALID_PARAMETER)
        process = OpenProcess(access | PROCESS_QUERY_INFORMATION, FALSE, processId);
    return process;
}

namespace {

// 0 for a process that cannot be opened: such a registration names no
// process, and no process is taken for it.
ULONGLONG StartTimeOfProcess(DWORD processId)
{
    // The process's own pseudo-handle needs no open or close.
    if (processId == GetCurrentProcessId())
        return CurrentProcessStartTime();
    HANDLE process = OpenProcessForStartTime(0, processId);
    if (!process)
        return 0;
    ULONGLONG started = ProcessStartTime(process);
    CloseHandle(process);
    return started;
}

} // namespace

void RegisterConsoleProcess(ProviderControlBlock &control, DWORD processId)
{
    control.ConsoleProcessId = 0;
    control.ConsoleStartTime = processId ? StartTimeOfProcess(processId) : 0;
    control.ConsoleProcessId = processId;
}

bool IsRegisteredConsoleProcess(const ProviderControlBlock &control, DWORD processId, ULONGLONG startTime)
{
    // A zero start time never matches, so a registration whose process could not be opened matches
    // no process.
    return processId != 0 && control.ConsoleProcessId == processId && startTime != 0 &&
           control.ConsoleStartTime == startTime;
}
