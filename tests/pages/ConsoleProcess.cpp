/*
 * Helpers for tests that run the console program QFW.exe from a program folder. InstallConsole
 * copies the provider (as QFW.DLL) and the programs into the folder, writes the base catalog, then
 * runs the console's own -fzinstall. UninstallConsole removes the driver service, turns off auto
 * start and clears the catalog. CConsoleProcess starts the program, waits for its exit or its
 * marked window, and kills it on destruction if it is still running.
 */
#include "ConsoleProcess.h"

#include <CatalogFixture.h>
#include <ConsoleInstance.h>
#include <Installer.h>

namespace {

const DWORD kWaitMs = 30000;

} // namespace

std::string BinFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    // If there is no backslash, rfind gives npos, npos + 1 wraps to 0, and the result is an empty
    // string.
    return folder.substr(0, folder.rfind('\\') + 1);
}

bool InstallConsole(const CString &folder, const std::string &provider)
{
    if (!CopyFileA(provider.c_str(), folder + "QFW.DLL", FALSE))
        return false;
    for (const char *file : {"QFW.exe", "TcpipBase.dll"})
        if (!CopyFileA((BinFolder() + file).c_str(), folder + file, FALSE))
            return false;
    if (!CCatalogFixture::WriteBaseCatalog("TcpipBase.dll"))
        return false;
    CConsoleProcess install(folder, "-fzinstall");
    // A timeout makes WaitForExit return STILL_ACTIVE, which is nonzero, so an install that hangs
    // counts as failed.
    return install.Started() && install.WaitForExit() == 0;
}

void UninstallConsole()
{
    CInstaller installer;
    installer.UninstallDriverService();
    installer.SetAutoStart(FALSE);
    CCatalogFixture::Clear();
}

bool ConsoleMutexExists()
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, CONSOLE_INSTANCE_MARKER);
    if (!mutex)
        return false;
    CloseHandle(mutex);
    return true;
}

// Started by the folder's long path, as the shell starts a program, in
// whatever form the folder is given.
CConsoleProcess::CConsoleProcess(const CString &folder, const char *arguments)
{
    wchar_t given[MAX_PATH] = L"", longFolder[MAX_PATH] = L"", wideArguments[MAX_PATH] = L"";
    MultiByteToWideChar(CP_ACP, 0, folder, -1, given, MAX_PATH);
    // If the long form cannot be found, the folder is used in the form it was given.
    if (GetLongPathNameW(given, longFolder, MAX_PATH) == 0)
        lstrcpyW(longFolder, given);
    MultiByteToWideChar(CP_ACP, 0, arguments ? arguments : "", -1, wideArguments, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(longFolder) + L"QFW.exe\"";
    if (*wideArguments)
        line += std::wstring(L" ") + wideArguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // The working directory is the folder, and no handles are inherited.
    m_started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, longFolder, &startup,
                               &m_info) != FALSE;
}

CConsoleProcess::~CConsoleProcess()
{
    // m_info is only filled in when CreateProcessW succeeded.
    if (!m_started)
        return;
    Kill();
    CloseHandle(m_info.hThread);
    CloseHandle(m_info.hProcess);
}

DWORD CConsoleProcess::WaitForExit(DWORD ms)
{
    // STILL_ACTIVE is returned whenever the wait does not see the process end.
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(m_info.hProcess, ms) == WAIT_OBJECT_0)
        GetExitCodeProcess(m_info.hProcess, &code);
    return code;
}

HWND CConsoleProcess::WaitForMarkedWindow(DWORD ms)
{
    const DWORD start = GetTickCount();
    // The unsigned subtraction stays correct across a GetTickCount wrap.
    while (GetTickCount() - start < ms) {
        HWND window = FindMarkedConsoleWindow();
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // The owner check skips a marked window that belongs to another console process.
        if (window && owner == Id())
            return window;
        // This also paces the loop at 100 ms, and it stops early once the process has exited.
        if (WaitForSingleObject(m_info.hProcess, 100) == WAIT_OBJECT_0)
            return nullptr;
    }
    return nullptr;
}

void CConsoleProcess::Kill()
{
    // Only a process that is still running is terminated, with exit code 99.
    if (m_started && WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_info.hProcess, 99);
        WaitForSingleObject(m_info.hProcess, kWaitMs);
    }
}
