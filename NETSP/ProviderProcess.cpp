#include "ProviderProcess.h"

#include "AclMemory.h"
#include "ConsoleIdentity.h"
#include "DriverInterface.h"
#include "ProgramName.h"
#include "ProcessTable.h"
#include "ProviderControlBlock.h"
#include "SocketFilter.h"
#include "StaticRuntime.h"

namespace {

CRITICAL_SECTION g_startupLock;
char g_programPath[MAX_PATH];
DWORD g_processId;
ULONGLONG g_startedAt;

} // namespace

void ReadProgramPath(char (&path)[MAX_PATH])
{
    ModuleProgramName(nullptr, path, sizeof path);
}

const char *ProcessProgramPath()
{
    return g_programPath;
}

DWORD ProcessId()
{
    return g_processId;
}

ULONGLONG ProcessStartedAt()
{
    return g_startedAt;
}

CStartupLock::CStartupLock()
{
    EnterCriticalSection(&g_startupLock);
}

CStartupLock::~CStartupLock()
{
    LeaveCriticalSection(&g_startupLock);
}

void AttachProcess()
{
    OpenDriver();
    InitializeCriticalSection(&g_startupLock);
    ReadProgramPath(g_programPath);
    g_processId = GetCurrentProcessId();
    g_startedAt = CurrentProcessStartTime();
    CStartupLock hold;
    // Other processes attach at the same time under their own locks.
    InterlockedIncrement(&ControlBlock().AttachCount);
    AddProcessEntry();
}

namespace {

// The library leaves a process that goes on: everything it took there is
// given back, so that no number of loads and unloads exhausts the process.
// Winsock unloads it after its last clean-up, so no thread is inside it.
void ReleaseProcess()
{
    SocketFilter().Release();
    ReleaseDriverModule();
    DeleteCriticalSection(&g_startupLock);
    ReleaseStaticRuntime();
}

} // namespace

// At the end of the process the socket filter's destructor, which runs
// after this, closes the process's records, and the system takes back the
// rest: a thread that the end of the process cut short may hold any lock.
void DetachProcess(bool processEnds)
{
    if (IsConsoleProcess())
        SocketFilter().SetWorkMode(WORK_MODE_OFF);
    {
        CStartupLock hold;
        InterlockedDecrement(&ControlBlock().AttachCount);
        RemoveProcessEntry(g_processId, !processEnds);
    }
    if (!processEnds)
        ReleaseProcess();
}
