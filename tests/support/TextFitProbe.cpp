// Runs the text-fit check in the process that owns a window: the probe DLL
// is loaded there on a thread of its own, called with a block made in that
// process's memory, and unloaded again (see TextFitProbe.h).
#include "TextFitProbe.h"

#include <tlhelp32.h>

#include <algorithm>
#include <string>

namespace {

// A call in the owner waits for the owner's windows, which answer within
// this on any machine that runs the tests at all.
const DWORD kCallMs = 60000;

std::string ErrorText(const char *what)
{
    return std::string(what) + " (error " + std::to_string(GetLastError()) + ")";
}

// The probe DLL beside this program.
std::string ProbePath()
{
    char path[MAX_PATH];
    std::string folder(path, GetModuleFileNameA(nullptr, path, sizeof path));
    folder.erase(folder.find_last_of('\\') + 1);
    return folder + TEXT_FIT_PROBE_LIBRARY;
}

// Where the process has loaded the module of that file name; NULL where it
// has not.
BYTE *ModuleBaseIn(DWORD processId, const char *name)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, processId);
    if (snapshot == INVALID_HANDLE_VALUE)
        return nullptr;
    BYTE *base = nullptr;
    MODULEENTRY32 module = {};
    module.dwSize = sizeof module;
    for (BOOL more = Module32First(snapshot, &module); more && !base; more = Module32Next(snapshot, &module))
        if (lstrcmpiA(module.szModule, name) == 0)
            base = module.modBaseAddr;
    CloseHandle(snapshot);
    return base;
}

// The address in the owner of a function that lies at the same place in
// its module as it does here.
LPTHREAD_START_ROUTINE AddressIn(BYTE *remoteBase, HMODULE localModule, FARPROC localFunction)
{
    const BYTE *local = reinterpret_cast<const BYTE *>(localFunction);
    return reinterpret_cast<LPTHREAD_START_ROUTINE>(remoteBase + (local - reinterpret_cast<const BYTE *>(localModule)));
}

class COwnerCall
{
public:
    explicit COwnerCall(HWND window)
    {
        GetWindowThreadProcessId(window, &m_processId);
        m_process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                                    PROCESS_VM_READ | PROCESS_VM_WRITE | SYNCHRONIZE,
                                FALSE, m_processId);
        if (!m_process)
            m_why = ErrorText("the window's process could not be opened");
    }

    ~COwnerCall()
    {
        // A block whose call may still run is left to the owner.
        if (m_block && m_why.empty())
            VirtualFreeEx(m_process, m_block, 0, MEM_RELEASE);
        if (m_process)
            CloseHandle(m_process);
    }

    bool Check(HWND window, TextFitProbeBlock &block)
    {
        lstrcpynA(block.library, ProbePath().c_str(), sizeof block.library);
        block.window = window;
        if (!m_why.empty() || !Place(block))
            return false;
        HMODULE kernel = GetModuleHandleA("kernel32.dll");
        BYTE *remoteKernel = ModuleBaseIn(m_processId, "kernel32.dll");
        HMODULE localProbe = LoadLibraryExA(block.library, nullptr, DONT_RESOLVE_DLL_REFERENCES);
        if (!remoteKernel || !localProbe) {
            m_why = ErrorText(localProbe ? "kernel32 was not found in the window's process"
                                         : "the probe DLL could not be read here");
            if (localProbe)
                FreeLibrary(localProbe);
            return false;
        }
        FARPROC localEntry = GetProcAddress(localProbe, TEXT_FIT_PROBE_ENTRY);
        bool done = Call(AddressIn(remoteKernel, kernel, GetProcAddress(kernel, "LoadLibraryA")), m_block->library);
        BYTE *remoteProbe = done ? ModuleBaseIn(m_processId, TEXT_FIT_PROBE_LIBRARY) : nullptr;
        if (done && !remoteProbe) {
            m_why = "the probe DLL could not be loaded in the window's process";
            done = false;
        }
        if (done) {
            done = Call(AddressIn(remoteProbe, localProbe, localEntry), m_block) &&
                   Call(AddressIn(remoteKernel, kernel, GetProcAddress(kernel, "FreeLibrary")), remoteProbe) &&
                   ReadProcessMemory(m_process, m_block, &block, sizeof block, nullptr);
            if (!done && m_why.empty())
                m_why = ErrorText("the faults could not be read back");
        }
        FreeLibrary(localProbe);
        return done;
    }

    const std::string &Why() const { return m_why; }

private:
    // The block, made in the owner's memory with the library and window.
    bool Place(const TextFitProbeBlock &block)
    {
        m_block = static_cast<TextFitProbeBlock *>(
            VirtualAllocEx(m_process, nullptr, sizeof block, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!m_block || !WriteProcessMemory(m_process, m_block, &block, sizeof block, nullptr)) {
            m_why = ErrorText("no block could be made in the window's process");
            return false;
        }
        return true;
    }

    // One call of a function of the owner on a thread of its own there.
    bool Call(LPTHREAD_START_ROUTINE function, LPVOID parameter)
    {
        HANDLE thread = CreateRemoteThread(m_process, nullptr, 0, function, parameter, 0, nullptr);
        if (!thread) {
            m_why = ErrorText("no thread could be started in the window's process");
            return false;
        }
        const bool ended = WaitForSingleObject(thread, kCallMs) == WAIT_OBJECT_0;
        CloseHandle(thread);
        if (!ended)
            m_why = "a call in the window's process did not end within " + std::to_string(kCallMs / 1000) + " s";
        return ended;
    }

    DWORD m_processId = 0;
    HANDLE m_process = nullptr;
    TextFitProbeBlock *m_block = nullptr;
    std::string m_why;
};

} // namespace

std::vector<TextFitFault> FindTextFitFaultsInItsProcess(HWND window)
{
    static TextFitProbeBlock block; // too large for a test thread's stack
    block = TextFitProbeBlock();
    COwnerCall call(window);
    if (!call.Check(window, block))
        return {{"the text-fit check in the window's process", call.Why(), "", "", {}, {}}};
    std::vector<TextFitFault> faults;
    const LONG carried = std::min<LONG>(block.count, sizeof block.faults / sizeof block.faults[0]);
    for (LONG i = 0; i < carried; ++i) {
        const TextFitProbeFault &record = block.faults[i];
        faults.push_back({record.window, record.control, record.text, record.key, record.need, record.room});
    }
    return faults;
}
