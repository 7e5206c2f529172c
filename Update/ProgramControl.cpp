#include "ProgramControl.h"
#include "ProgramName.h"
#include "UpdateMarkers.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <cwchar>
#include <string>

namespace {

const DWORD kQuitAnswerWait = 10000;
// How long a console's window may take to answer when asked whether it runs,
// and how often a console on its way out is looked at.
const DWORD kRunningAnswerWait = 1000;
const DWORD kQuitLookPeriod = 100;
// How long a console just started may take to show that it starts (its
// single-instance mutex), and how often a starting one is looked at.
const DWORD kStartSignWait = 5300;
const DWORD kStartLookPeriod = 100;

enum Place { OUTSIDE, INSIDE, UNKNOWN };

CString Lower(CString text)
{
    text.MakeLower();
    return text;
}

// A path as every part names it (ProgramName.h), given back in characters:
// whole, a short part in its long form. Empty when it has no such name.
std::wstring NamedPath(const wchar_t *path)
{
    char name[MAX_PATH * 8] = {};
    wchar_t named[MAX_PATH * 2] = {};
    ProgramNameOfPath(path, name, sizeof name);
    return PathOfProgramName(name, named, MAX_PATH * 2) ? named : L"";
}

// The folder so named, with its trailing backslash, in whatever form it is
// given.
std::wstring FolderPath(const CString &folder)
{
    wchar_t path[MAX_PATH * 2] = {};
    if (MultiByteToWideChar(CP_ACP, 0, folder, -1, path, MAX_PATH * 2) == 0)
        return L"";
    size_t length = wcslen(path);
    if (length > 0 && path[length - 1] == L'\\')
        path[length - 1] = 0;
    std::wstring named = NamedPath(path);
    return named.empty() ? named : named + L"\\";
}

// Where the process's program file lies, seen from the folder, both named
// alike and compared in characters, in any letter case: the system's image
// path in the code page would give '?' for each letter the code page lacks.
Place PlaceOf(DWORD processId, const std::wstring &folder)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return UNKNOWN;
    wchar_t image[MAX_PATH * 2] = {};
    DWORD length = MAX_PATH * 2;
    BOOL read = QueryFullProcessImageNameW(process, 0, image, &length);
    CloseHandle(process);
    const std::wstring path = read ? NamedPath(image) : L"";
    if (path.empty() || folder.empty())
        return UNKNOWN;
    const int folderLength = static_cast<int>(folder.size());
    return path.size() >= folder.size() &&
                   CompareStringOrdinal(path.c_str(), folderLength, folder.c_str(), folderLength, TRUE) == CSTR_EQUAL
               ? INSIDE
               : OUTSIDE;
}

// Each other process whose executable file name equals the name, with the
// place of its program file, until the visitor returns true; FALSE when no
// process list can be made.
template <class Visitor>
BOOL ForEachProgram(const CString &folder, LPCSTR fileName, Visitor visit)
{
    if (!*fileName)
        return TRUE;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return FALSE;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    DWORD self = GetCurrentProcessId();
    CString wanted = Lower(fileName);
    const std::wstring folderPath = FolderPath(folder);
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID == self || Lower(entry.szExeFile) != wanted)
            continue;
        Place place = PlaceOf(entry.th32ProcessID, folderPath);
        if (place != OUTSIDE && visit(entry.th32ProcessID, place))
            break;
    }
    CloseHandle(snapshot);
    return TRUE;
}

// The first top-level window with the property that the test accepts.
template <class Accept> HWND FindWindowWithProperty(LPCSTR name, Accept accept)
{
    for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window && IsWindow(window);
         window = GetWindow(window, GW_HWNDNEXT)) {
        if (GetPropA(window, name) && accept(window))
            return window;
    }
    return nullptr;
}

// Whether the window belongs to a process that runs the folder's program.
bool IsWindowOfProgram(HWND window, const CString &folder, LPCSTR fileName)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    bool ours = false;
    ForEachProgram(folder, fileName,
                   [&](DWORD id, Place place) { return ours = id == owner && place == INSIDE; });
    return ours;
}

void Start(const CString &program)
{
    ShellExecuteA(nullptr, "open", program, "", "", SW_SHOWNORMAL);
}

// Waits the time; TRUE when the event, if any, is set meanwhile.
bool WaitUnlessGivenUp(HANDLE giveUp, DWORD milliseconds)
{
    if (!giveUp) {
        Sleep(milliseconds);
        return false;
    }
    return WaitForSingleObject(giveUp, milliseconds) == WAIT_OBJECT_0;
}

// Some console holds its single-instance mutex: it runs, starts or quits.
bool ConsoleMutexExists()
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, CONSOLE_INSTANCE_MARKER);
    if (!mutex)
        return false;
    CloseHandle(mutex);
    return true;
}

enum StartOutcome { START_RUNNING, START_NO_SIGN, START_STILL_STARTING };

// Starts the console and waits while it starts. A console that puts itself
// aside for the old program file starts again as a new process: a moment
// without the mutex is no end of the start.
StartOutcome StartAndWait(const CString &program)
{
    Start(program);
    DWORD start = GetTickCount(), lastSign = start;
    for (;;) {
        Sleep(kStartLookPeriod);
        if (IsConsoleRunning())
            return START_RUNNING;
        DWORD now = GetTickCount();
        if (ConsoleMutexExists())
            lastSign = now;
        if (now - lastSign >= kStartSignWait)
            return START_NO_SIGN;
        if (now - start >= CONSOLE_START_WAIT)
            return START_STILL_STARTING;
    }
}

} // namespace

BOOL IsProgramRunning(const CString &folder, LPCSTR fileName)
{
    bool found = false;
    ForEachProgram(folder, fileName, [&](DWORD, Place) { return found = true; });
    return found;
}

BOOL EndProgram(const CString &folder, LPCSTR fileName, HANDLE giveUp)
{
    DWORD target = 0;
    Place place = OUTSIDE;
    if (!ForEachProgram(folder, fileName, [&](DWORD id, Place found) {
            target = id;
            place = found;
            return true;
        }))
        return FALSE;
    if (!target)
        return TRUE;
    // A process that cannot be told from another program is never ended.
    if (place != INSIDE)
        return FALSE;
    HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                 target);
    if (!process)
        return FALSE;
    DWORD code = STILL_ACTIVE;
    for (int i = 0; i < 10 && code == STILL_ACTIVE; ++i) {
        TerminateProcess(process, 1);
        bool givenUp = WaitUnlessGivenUp(giveUp, 1000);
        if (!GetExitCodeProcess(process, &code))
            code = STILL_ACTIVE;
        if (givenUp)
            break;
    }
    CloseHandle(process);
    return code != STILL_ACTIVE;
}

BOOL AskToQuit(const CString &folder, LPCSTR fileName, LPCSTR name, UINT message)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    BOOL asked = FALSE;
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        HWND window = FindWindowWithProperty(
            name, [&](HWND found) { return IsWindowOfProgram(found, folder, fileName); });
        if (window) {
            // Shown without waiting for it: a program that hangs must not
            // hold the updater before the answer's time limit even starts.
            if (IsIconic(window) || !IsWindowVisible(window))
                ShowWindowAsync(window, SW_RESTORE);
            SetForegroundWindow(window);
            DWORD_PTR answer = 0;
            SendMessageTimeoutA(window, message, 0, 0, SMTO_NORMAL, kQuitAnswerWait, &answer);
            asked = TRUE;
        }
    }
    if (mutex) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    return asked;
}

BOOL IsConsoleRunning()
{
    if (!ConsoleMutexExists())
        return FALSE;
    return FindWindowWithProperty(CONSOLE_INSTANCE_MARKER, [](HWND) { return true; }) != nullptr;
}

BOOL RestartMainProgram(const CString &folder)
{
    CString program = folder + "QFW.exe";
    // A console still starting is not started twice.
    StartOutcome outcome = StartAndWait(program);
    if (outcome == START_NO_SIGN)
        outcome = StartAndWait(program);
    return outcome == START_RUNNING;
}

namespace {

enum ConsoleState { CONSOLE_GONE, CONSOLE_QUITTING, CONSOLE_RUNNING };

// A console that still holds its mutex but whose marked window is gone or
// does not answer is quitting: a console started now would find the mutex
// and end at once.
ConsoleState ConsoleStateNow()
{
    if (!ConsoleMutexExists())
        return CONSOLE_GONE;
    HWND window = FindWindowWithProperty(CONSOLE_INSTANCE_MARKER, [](HWND) { return true; });
    DWORD_PTR answer = 0;
    if (window && SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                      kRunningAnswerWait, &answer))
        return CONSOLE_RUNNING;
    return CONSOLE_QUITTING;
}

} // namespace

BOOL BringConsoleBack(const CString &folder)
{
    DWORD start = GetTickCount();
    for (;;) {
        ConsoleState state = ConsoleStateNow();
        if (state == CONSOLE_RUNNING)
            return TRUE;
        if (state == CONSOLE_GONE)
            return RestartMainProgram(folder);
        if (GetTickCount() - start >= CONSOLE_QUIT_WAIT) {
            EndProgram(folder, "qfw.exe");
            return RestartMainProgram(folder);
        }
        Sleep(kQuitLookPeriod);
    }
}
