#include "ProcessEnd.h"

#include <tlhelp32.h>

#include "LoggedOn.h"
#include "ProgramName.h"

#include <cwchar>
#include <string>

namespace {

// File names are compared in characters: in the code page a letter it
// lacks reads '?'.
std::wstring FileNameOf(const wchar_t *path)
{
    const wchar_t *separator = wcsrchr(path, L'\\');
    return separator ? separator + 1 : path;
}

// The executable's file name of a running process, "" when it does not run.
std::wstring RunningProgramName(DWORD processId)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return std::wstring();
    std::wstring name;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == processId) {
            name = FileNameOf(entry.szExeFile);
            break;
        }
    }
    CloseHandle(snapshot);
    return name;
}

// The file name of the program the name names (ProgramName.h), "" for a
// name of no file.
std::wstring NamedFileName(LPCTSTR programName)
{
    wchar_t path[MAX_PATH * 2] = L"";
    return PathOfProgramName(programName, path, MAX_PATH * 2) ? FileNameOf(path) : std::wstring();
}

} // namespace

BOOL EndProgramProcess(DWORD processId, LPCTSTR programPath)
{
    if (processId == 0 || processId == GetCurrentProcessId())
        return FALSE;
    const std::wstring running = RunningProgramName(processId);
    const std::wstring expected = NamedFileName(programPath);
    if (running.empty() || expected.empty() || lstrcmpiW(running.c_str(), expected.c_str()) != 0)
        return FALSE;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, processId);
    if (!process)
        return FALSE;
    const BOOL ended = TerminateProcess(process, 1);
    CloseHandle(process);
    return ended;
}

BOOL ConfirmAndEndProcess(CWnd *page, const CLanguageText &texts, DWORD processId, LPCTSTR programPath)
{
    if (processId == GetCurrentProcessId())
        return FALSE;
    const CString caption = texts.GetAppName();
    if (!LoggedOn) {
        page->MessageBox(texts.GetText("LOG_DONT", "APP"), caption, MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (page->MessageBox(texts.GetText("WARN_KillProcess"), caption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return FALSE;
    return EndProgramProcess(processId, programPath);
}
