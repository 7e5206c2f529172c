#include "Standin.h"
#include "PathText.h"
#include "UpdateMarkers.h"
#include "UpdateTestFolder.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

// m_path is a plain concatenation, so folder must already end in a backslash, as the header asks.
ProgramCopy::ProgramCopy(const std::string &folder, const std::string &name, const char *source)
    : m_path(folder + name)
{
    // The source is taken from the folder of the running test program, and an existing file at
    // m_path is overwritten (bFailIfExists FALSE); with a null source nothing is copied and the
    // file already there is started.
    if (source)
        CopyFileA(GetModuleDir(nullptr, false) + source, m_path.c_str(), FALSE);
}

ProgramCopy::~ProgramCopy()
{
    // m_process starts zeroed, so hProcess is set only after a successful CreateProcessW. The
    // process is ended with exit code 1 whether or not it has already quit, and the wait of up to
    // five seconds lets it finish ending before both handles are closed.
    if (m_process.hProcess) {
        TerminateProcess(m_process.hProcess, 1);
        WaitForSingleObject(m_process.hProcess, 5000);
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }
}

// Started by its long path, as the shell starts a program, whatever form
// the path was given in.
bool ProgramCopy::Launch()
{
    wchar_t given[MAX_PATH] = L"", path[MAX_PATH] = L"";
    // The narrow path is converted through the ANSI code page, so it must be a path that code page
    // can spell, such as a short 8.3 form of a folder with other letters.
    MultiByteToWideChar(CP_ACP, 0, m_path.c_str(), -1, given, MAX_PATH);
    // GetLongPathNameW expands short components such as those with '~' and returns 0 when it
    // fails, for example on a missing file; then the path is used as given.
    if (GetLongPathNameW(given, path, MAX_PATH) == 0)
        lstrcpyW(path, given);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // CreateProcessW may write into its command-line buffer, so the quoted path is built in a
    // writable std::wstring rather than passed as a literal; the quotes keep a path with blanks as
    // one argument.
    std::wstring commandLine = L"\"" + std::wstring(path) + L"\"";
    return CreateProcessW(path, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &m_process) != FALSE;
}

HWND ProgramCopy::WindowWithProperty(const char *property) const
{
    // Walks all top-level windows in z-order, from the desktop's first child through GW_HWNDNEXT,
    // and returns the first one that both belongs to this process and carries a non-null value
    // under the property.
    for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window;
         window = GetWindow(window, GW_HWNDNEXT)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == m_process.dwProcessId && GetPropA(window, property))
            return window;
    }
    return nullptr;
}

bool ProgramCopy::Start(const char *property)
{
    if (!Launch())
        return false;
    // With no property given it waits for the console's marker, for at most ten seconds, and only
    // on windows of the process just launched.
    return WaitForWindowWithProperty(property ? property : CONSOLE_INSTANCE_MARKER, 10000,
                                     m_process.dwProcessId);
}

// A running process has the exit code STILL_ACTIVE; one never launched gives 0 from WaitForExit
// and so counts as not running.
bool ProgramCopy::Running() const { return WaitForExit(0) == STILL_ACTIVE; }

DWORD ProgramCopy::WaitForExit(DWORD milliseconds) const
{
    // Without a launched process the result is 0, the same value a clean exit gives.
    if (!m_process.hProcess)
        return 0;
    // The wait's own result is not looked at: after a timeout GetExitCodeProcess still reports
    // STILL_ACTIVE, which is how callers tell a running process from an ended one.
    WaitForSingleObject(m_process.hProcess, milliseconds);
    DWORD code = 0;
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

std::string StandinLog(const std::string &folder)
{
    std::istringstream lines(UpdateTestFolder::Read(folder + "standin.log"));
    std::map<std::string, char> letters;
    std::string text, line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The id is everything after the last blank, so lines without a blank are skipped and a
        // word with blanks in it stays whole.
        size_t blank = line.rfind(' ');
        if (blank == std::string::npos)
            continue;
        std::string id = line.substr(blank + 1);
        // Letters go by order of first appearance: the first id gets 'A', the next new one 'B'.
        // For example the lines "start 412", "exit-request 412", "quit 412", "start 980" give
        // "start A, exit-request A, quit A, start B".
        if (!letters.count(id))
            letters[id] = static_cast<char>('A' + letters.size());
        text += (text.empty() ? "" : ", ") + line.substr(0, blank) + " " + letters[id];
    }
    return text;
}

::testing::AssertionResult StandinLogReads(const std::string &folder, const std::string &expected,
                                           DWORD milliseconds)
{
    return StandinLogReadsOneOf(folder, {expected}, milliseconds);
}

::testing::AssertionResult StandinLogReadsOneOf(const std::string &folder,
                                                const std::vector<std::string> &expected,
                                                DWORD milliseconds)
{
    // GetTickCount differences are unsigned, so the elapsed time stays right across a wrap of the
    // counter.
    DWORD start = GetTickCount();
    std::string log = StandinLog(folder);
    auto expectedOne = [&] { return std::find(expected.begin(), expected.end(), log) != expected.end(); };
    // The whole log is read again every 50 ms, because a console the updater starts writes its
    // lines a moment after the updater acts.
    while (!expectedOne() && GetTickCount() - start < milliseconds) {
        Sleep(50);
        log = StandinLog(folder);
    }
    // The check after the loop uses the last read, so a log that matches at the very end of the
    // time still passes.
    if (expectedOne())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    // The failure message shows the log as last read and then every text it might have matched,
    // each in quotes.
    failure << "standin.log reads \"" << log << "\", not";
    for (const std::string &text : expected)
        failure << " \"" << text << "\"";
    return failure;
}

void EndProcessesNamed(const char *text)
{
    // At most five rounds; each takes a fresh snapshot, and the function returns as soon as a
    // round finds no matching process.
    for (int round = 0; round < 5; ++round) {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE)
            return;
        bool found = false;
        PROCESSENTRY32 entry;
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot, &entry); more;
             more = Process32Next(snapshot, &entry)) {
            // Only the executable's file name is compared, after lower-casing, so the text must be
            // lower case, as in "qfw.exe", to match anything.
            std::string name = entry.szExeFile;
            for (char &c : name)
                c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            // The test process itself is never ended, even when its own name contains the text.
            if (entry.th32ProcessID == GetCurrentProcessId() || name.find(text) == std::string::npos)
                continue;
            found = true;
            // A process that cannot be opened still counts as found, so the next round tries
            // again; after five rounds the function gives up.
            if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                             entry.th32ProcessID)) {
                TerminateProcess(process, 1);
                WaitForSingleObject(process, 5000);
                CloseHandle(process);
            }
        }
        CloseHandle(snapshot);
        if (!found)
            return;
    }
}

// A processId of 0 accepts a window of any process.
bool WaitForWindowWithProperty(const char *property, DWORD milliseconds, DWORD processId)
{
    DWORD start = GetTickCount();
    // The do-while scans at least once, so a time of 0 still finds a window that already exists.
    do {
        for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window;
             window = GetWindow(window, GW_HWNDNEXT)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (GetPropA(window, property) && (!processId || owner == processId))
                return true;
        }
        Sleep(50);
    } while (GetTickCount() - start < milliseconds);
    return false;
}
