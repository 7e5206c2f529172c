// What the provider keeps about the process it is loaded into: the program
// path and process id taken when it attaches, and the start-up lock held by
// the attach and detach steps and for the whole of WSPStartup.
#pragma once

#include <windows.h>

// The program file of the current process, named as ModuleProgramName
// names it, always NUL-terminated (a path that does not fit is cut).
void ReadProgramPath(char (&path)[MAX_PATH]);

// The path, id and start time taken at attach.
const char *ProcessProgramPath();
DWORD ProcessId();
ULONGLONG ProcessStartedAt();

// Entry procedure steps, run by DllMain. processEnds tells a detach at the
// end of the process from the unload of the library from a process that
// goes on.
void AttachProcess();
void DetachProcess(bool processEnds);

// Held across WSPStartup.
class CStartupLock {
public:
    CStartupLock();
    ~CStartupLock();
    CStartupLock(const CStartupLock &) = delete;
    CStartupLock &operator=(const CStartupLock &) = delete;
};
