#include "ProviderProbe.h"

#include <winsock2.h>
#include <ws2spi.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "RouterUpcalls.h"
#include "WinsockCatalog.h"

const char kProviderProbeSwitch[] = "-fzprobe";

namespace {

// A start that hangs is no start.
const DWORD kProbeLimitMs = 30000;

enum ProbeResult {
    PROBE_STARTED = 0,
    PROBE_BAD_ARGUMENT = 1,
    PROBE_NO_ENTRY = 2,
    PROBE_NOT_LOADED = 3,
    PROBE_NOT_A_BASE = 4,
    PROBE_START_FAILED = 5,
    PROBE_NO_SOCKET = 6,
};

bool FindCatalogItem(DWORD catalogEntryId, PackedCatalogItem &found)
{
    std::vector<PackedCatalogItem> items;
    if (!ReadWinsockCatalog(items))
        return false;
    for (const PackedCatalogItem &item : items) {
        if (item.ProtocolInfo.dwCatalogEntryId == catalogEntryId) {
            found = item;
            return true;
        }
    }
    return false;
}

// A socket of the entry's own kind, made and closed again.
bool MakesSocket(const WSPPROC_TABLE &procedures, WSAPROTOCOL_INFOW &info)
{
    int error = 0;
    SOCKET s = procedures.lpWSPSocket(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                                      WSA_FLAG_OVERLAPPED, &error);
    if (s == INVALID_SOCKET)
        return false;
    procedures.lpWSPCloseSocket(s, &error);
    return true;
}

// A copy of this provider exports SpiIoControl too; started, it would chain
// through the provider key, not be a base of its own.
int Probe(LPCSTR path, DWORD catalogEntryId)
{
    PackedCatalogItem item;
    if (!FindCatalogItem(catalogEntryId, item))
        return PROBE_NO_ENTRY;
    char expanded[MAX_PATH];
    const DWORD length = ExpandEnvironmentStringsA(path, expanded, sizeof expanded);
    if (length == 0 || length > sizeof expanded)
        return PROBE_NOT_LOADED;
    HMODULE library = LoadLibraryA(expanded);
    if (!library)
        return PROBE_NOT_LOADED;
    // void (*)() is the type that any procedure address may pass through.
    LPWSPSTARTUP startup = reinterpret_cast<LPWSPSTARTUP>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "WSPStartup")));
    if (!startup || GetProcAddress(library, "SpiIoControl"))
        return PROBE_NOT_A_BASE;
    WSPDATA data = {};
    WSPPROC_TABLE procedures = {};
    if (startup(MAKEWORD(2, 2), &data, &item.ProtocolInfo, RouterUpcalls(), &procedures) != 0)
        return PROBE_START_FAILED;
    const bool made = procedures.lpWSPSocket && procedures.lpWSPCloseSocket && MakesSocket(procedures, item.ProtocolInfo);
    int error = 0;
    if (procedures.lpWSPCleanup)
        procedures.lpWSPCleanup(&error);
    return made ? PROBE_STARTED : PROBE_NO_SOCKET;
}

} // namespace

int ProbeBaseProvider(LPCSTR argument)
{
    char *end = nullptr;
    const unsigned long catalogEntryId = strtoul(argument, &end, 10);
    if (end == argument || *end != ':' || end[1] == '\0')
        return PROBE_BAD_ARGUMENT;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    return Probe(end + 1, catalogEntryId);
}

// The child is started by the program's own wide path: a folder whose name
// the code page cannot hold has no narrow path that starts it. The library's
// path came from the registry in the code page and goes back into it
// unchanged in the child's narrow command line.
bool StartsAsBaseProvider(LPCSTR path, DWORD catalogEntryId)
{
    std::vector<wchar_t> program(32768);
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), DWORD(program.size()));
    if (length == 0 || length >= program.size())
        return false;
    const std::string argument = std::to_string(catalogEntryId) + ":" + path;
    const int argumentLength = MultiByteToWideChar(CP_ACP, 0, argument.c_str(), -1, nullptr, 0);
    if (argumentLength == 0)
        return false;
    std::vector<wchar_t> wideArgument(argumentLength);
    MultiByteToWideChar(CP_ACP, 0, argument.c_str(), -1, wideArgument.data(), argumentLength);
    std::wstring command = L"\"" + std::wstring(program.data(), length) + L"\" " +
                           std::wstring(kProviderProbeSwitch, kProviderProbeSwitch + strlen(kProviderProbeSwitch)) +
                           L" \"" + wideArgument.data() + L"\"";
    STARTUPINFOW startupInfo = {};
    startupInfo.cb = sizeof startupInfo;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startupInfo, &process))
        return false;
    CloseHandle(process.hThread);
    DWORD exitCode = PROBE_NOT_LOADED;
    if (WaitForSingleObject(process.hProcess, kProbeLimitMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &exitCode);
    else
        TerminateProcess(process.hProcess, PROBE_NOT_LOADED);
    CloseHandle(process.hProcess);
    return exitCode == PROBE_STARTED;
}
