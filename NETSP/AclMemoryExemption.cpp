// Which processes the provider leaves alone: the registered console, the
// other processes of its program file, and a few programs of the system.
// The console is its own process (ConsoleIdentity.h); the rest are known by
// the program's name, named as the program's own path is (see
// ProgramName.h), so that a path that the code page cannot hold compares by
// the same name, and one that has no such name matches none.
#include "AclMemory.h"
#include "ConsoleIdentity.h"
#include "PathEquals.h"
#include "ProviderProcess.h"
#include <OsVersion.h>
#include <ProgramName.h>
#include <cstring>

namespace {

// The listed programs, in the system folder ("system" of the Windows folder
// on Windows 9x, "system32" on the others).
const char *const kWin9xExempt[] = {
    "icsmgr.exe",
    "DLLHOST.EXE",
};

const char *const kNtExempt[] = {
    "services.exe",
    "svchost.exe",
    "dllhost.exe",
    "dllcache\\svchost.exe",
    "dllcache\\dllhost.exe",
};

enum { SYSTEM_FOLDER_COUNT = 2 };

// The folders that the system's own programs run from, as the system names
// them, whatever a process's environment says: the system folder, and on
// 64-bit Windows the WoW64 system folder, from which a 32-bit process runs
// the system's 32-bit programs. Systems without the WoW64 folder lack its
// function, so it is looked up. Gives how many were found.
int SystemFolders(wchar_t (&folders)[SYSTEM_FOLDER_COUNT][MAX_PATH])
{
    typedef UINT(WINAPI * FolderFunction)(LPWSTR, UINT);
    FolderFunction wow64Folder = reinterpret_cast<FolderFunction>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetSystemWow64DirectoryW")));
    const FolderFunction functions[SYSTEM_FOLDER_COUNT] = {GetSystemDirectoryW, wow64Folder};
    int count = 0;
    for (FolderFunction folder : functions) {
        UINT length = folder ? folder(folders[count], MAX_PATH) : 0;
        if (length != 0 && length < MAX_PATH)
            ++count;
    }
    return count;
}

// Another process of the console's program file, by the name registered.
bool RunsConsoleProgram(const char *consolePath, const char *programPath)
{
    return consolePath[0] && !IsUnheldProgramName(consolePath) &&
           strncmp(programPath, consolePath, CONSOLE_PATH_SIZE) == 0;
}

} // namespace

int IsConsoleProcess()
{
    return IsRegisteredConsoleProcess(ControlBlock(), ProcessId(), ProcessStartedAt());
}

void CAclMemory::DetectPlatform()
{
    m_win9x = IsWin9x();
    m_listedExempt = -1;
}

BOOL CAclMemory::IsConsoleProcess()
{
    return IsRegisteredConsoleProcess(*m_control, GetCurrentProcessId(), m_startTime);
}

BOOL CAclMemory::IsExemptProcess()
{
    if (IsConsoleProcess() || RunsConsoleProgram(m_consolePath, m_programPath))
        return TRUE;
    if (m_listedExempt < 0) {
        m_listedExempt = m_win9x ? MatchExemptList(kWin9xExempt, m_programPath, ARRAYSIZE(kWin9xExempt))
                                 : MatchExemptList(kNtExempt, m_programPath, ARRAYSIZE(kNtExempt));
    }
    return m_listedExempt != 0;
}

BOOL CAclMemory::MatchExemptList(const char *const *list, const char *path, int count)
{
    wchar_t folders[SYSTEM_FOLDER_COUNT][MAX_PATH];
    const int folderCount = SystemFolders(folders);
    for (int i = 0; i < count; ++i) {
        wchar_t entry[MAX_PATH];
        if (MultiByteToWideChar(CP_ACP, 0, list[i], -1, entry, MAX_PATH) == 0)
            continue;
        for (int f = 0; f < folderCount; ++f) {
            if (lstrlenW(folders[f]) + 1 + lstrlenW(entry) >= MAX_PATH)
                continue;
            wchar_t full[MAX_PATH];
            wsprintfW(full, L"%s\\%s", folders[f], entry);
            char name[MAX_PATH];
            ProgramNameOfPath(full, name, sizeof name);
            if (PathEqualsNoCase(name, path))
                return TRUE;
        }
    }
    return FALSE;
}
