/*
 * Starts a child process with CreateProcessW and waits for it within a time limit or until a
 * cancel event, optionally capturing its standard output (and error) through an anonymous pipe.
 * With a pipe, ReadToEnd drains what is waiting every 10 ms until every writer has closed it, then
 * waits for the process; without one, WaitToEnd waits on the process and the cancel event
 * together. Both measure time from one GetTickCount start, and a wait that runs out terminates the
 * child and reports -1. EnvironmentBlock and QuotedCommand build the inputs a ChildRun carries.
 */
#include "ChildRun.h"

#include <cstdio>
#include <cstring>

namespace {

// Owns one handle: it cannot be copied, it is closed once, and it is nulled so the destructor does
// not close it again.
class CHandle {
public:
    CHandle() = default;
    ~CHandle() { Close(); }
    CHandle(const CHandle &) = delete;
    CHandle &operator=(const CHandle &) = delete;
    // Returns the handle's address, so CreatePipe can write straight into the owned member.
    HANDLE *operator&() { return &m_handle; }
    operator HANDLE() const { return m_handle; }
    void Close()
    {
        if (m_handle)
            CloseHandle(m_handle);
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
};

bool Expired(DWORD start, const ChildRun &run)
{
    // Unsigned subtraction survives the tick counter wrapping: start 0xFFFFFF00 and now 0x100 give
    // 512 ms.
    return GetTickCount() - start >= run.LimitMs ||
           (run.Cancel && WaitForSingleObject(run.Cancel, 0) == WAIT_OBJECT_0);
}

// Reads what waits in the pipe; false once every writer has closed it.
bool ReadWaiting(HANDLE pipe, std::string &output)
{
    DWORD waiting = 0;
    // Only what is already waiting is read, so ReadFile never blocks; a failed peek, as on a pipe
    // whose writers have all closed, ends the reading.
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr))
        return false;
    char buffer[4096];
    while (waiting > 0) {
        DWORD got = 0;
        if (!ReadFile(pipe, buffer, waiting < sizeof buffer ? waiting : sizeof buffer, &got, nullptr) || !got)
            return false;
        output.append(buffer, got);
        waiting -= got;
    }
    return true;
}

// Reads until every writer has closed the pipe (the child and whatever it
// handed the pipe on to) and the child has ended; false at the limit.
bool ReadToEnd(HANDLE pipe, HANDLE process, std::string &output, DWORD start, const ChildRun &run)
{
    bool open = true;
    // Keeps going while the pipe is open or the process is still running; once the pipe closes,
    // each turn waits up to 50 ms on the process instead of sleeping.
    while (open || WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
        if (Expired(start, run))
            return false;
        if (open)
            open = ReadWaiting(pipe, output);
        if (open)
            Sleep(10);
        else
            WaitForSingleObject(process, 50);
    }
    return true;
}

bool WaitToEnd(HANDLE process, const ChildRun &run)
{
    HANDLE waits[] = {process, run.Cancel};
    // WAIT_OBJECT_0 means the process ended first; the cancel event (index 1) or a timeout both
    // give false.
    return WaitForMultipleObjects(run.Cancel ? 2 : 1, waits, FALSE, run.LimitMs) == WAIT_OBJECT_0;
}

// A text of the code page as the wide calls take it.
std::wstring Wide(const char *text)
{
    // The length counts the terminating null, so the text keeps it; a failed conversion gives a
    // single null, an empty command.
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(length > 0 ? length : 1, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    return wide;
}

bool Replaced(const char *line, const std::vector<std::string> &lines)
{
    for (const std::string &own : lines) {
        // The name is compared together with its '=', so "PATH=C:\x" replaces "Path=..." but not
        // "PATHEXT=...".
        size_t name = own.find('=') + 1;
        if (_strnicmp(line, own.c_str(), name) == 0)
            return true;
    }
    return false;
}

} // namespace

// An ANSI block: kept lines, then the new ones, each null-terminated, with one more null at the
// end; CreateProcessW, called without CREATE_UNICODE_ENVIRONMENT, reads it as ANSI.
std::string EnvironmentBlock(const std::vector<std::string> &lines)
{
    std::string block;
    char *strings = GetEnvironmentStringsA();
    for (const char *line = strings; *line; line += strlen(line) + 1)
        if (!Replaced(line, lines))
            block.append(line).push_back('\0');
    FreeEnvironmentStringsA(strings);
    for (const std::string &own : lines)
        block.append(own).push_back('\0');
    block.push_back('\0');
    return block;
}

std::string QuotedCommand(const std::string &program, const std::string &arguments)
{
    // For example "C:\a b\t.exe" with "-v" gives "\"C:\a b\t.exe\" -v", so a path with spaces
    // stays one argument.
    return "\"" + program + "\" " + arguments;
}

int RunToEnd(const ChildRun &run)
{
    CHandle readEnd, writeEnd;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (run.Output) {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
            return -1;
        // The child inherits only the write end; a read end held by the child would keep the pipe
        // open.
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = writeEnd;
        startup.hStdError = run.ErrorToo ? static_cast<HANDLE>(writeEnd) : GetStdHandle(STD_ERROR_HANDLE);
    }
    std::wstring command = Wide(run.CommandLine.c_str());
    const std::wstring folder = run.Folder ? Wide(run.Folder) : std::wstring();
    std::string environment = run.Environment.empty() ? std::string() : EnvironmentBlock(run.Environment);
    PROCESS_INFORMATION process = {};
    const DWORD start = GetTickCount();
    // Inheriting, so that a child without a pipe writes where this one does.
    const BOOL started = CreateProcessW(run.Program.empty() ? nullptr : run.Program.c_str(), &command[0], nullptr,
                                        nullptr, TRUE, 0, environment.empty() ? nullptr : &environment[0],
                                        run.Folder ? folder.c_str() : nullptr, &startup,
                                        &process);
    // This process's copy of the write end must close, or the pipe never reports that every writer
    // is gone and the read runs to the limit.
    writeEnd.Close();
    if (!started)
        return -1;
    CloseHandle(process.hThread);
    bool ended = run.Output ? ReadToEnd(readEnd, process.hProcess, *run.Output, start, run) : WaitToEnd(process.hProcess, run);
    DWORD code = static_cast<DWORD>(-1);
    // A finished read also needs the process to have ended and its exit code to be readable.
    if (ended)
        ended = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0 &&
                GetExitCodeProcess(process.hProcess, &code);
    if (!ended) {
        fprintf(stderr, "stopped waiting after %lu ms for %s to end (and close its output); ended it\n",
                static_cast<unsigned long>(GetTickCount() - start), run.CommandLine.c_str());
        fflush(stderr);
        // The exit code given to TerminateProcess is never reported; the caller gets -1.
        TerminateProcess(process.hProcess, 9);
        code = static_cast<DWORD>(-1);
    }
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
