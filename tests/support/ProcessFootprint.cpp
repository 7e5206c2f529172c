#include "ProcessFootprint.h"

#include <vector>

namespace {

// The system's handle table.
struct SystemHandle {
    ULONG OwnerPid;
    BYTE ObjectType;
    BYTE Flags;
    USHORT Value;
    PVOID Object;
    ULONG Access;
};
struct SystemHandles {
    ULONG Count;
    SystemHandle Handles[1];
};
typedef LONG(WINAPI *QuerySystemInformation)(ULONG, PVOID, ULONG, PULONG);

DWORD CountTableHandles(DWORD processId)
{
    auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return 0;
    std::vector<BYTE> buffer(1 << 20);
    ULONG needed = 0;
    const ULONG kSystemHandleInformation = 16;
    while (query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed) < 0) {
        if (buffer.size() >= (64u << 20))
            return 0;
        buffer.resize(buffer.size() * 2);
    }
    const SystemHandles &table = *reinterpret_cast<const SystemHandles *>(buffer.data());
    DWORD count = 0;
    for (ULONG i = 0; i < table.Count; ++i)
        count += table.Handles[i].OwnerPid == processId;
    return count;
}

DWORD CountFreeTlsSlots()
{
    std::vector<DWORD> taken;
    taken.reserve(2048);
    for (DWORD slot; (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        taken.push_back(slot);
    for (DWORD slot : taken)
        TlsFree(slot);
    return static_cast<DWORD>(taken.size());
}

} // namespace

DWORD ProcessHandleCount(HANDLE process, DWORD processId)
{
    DWORD count = 0;
    if (GetProcessHandleCount(process, &count) && count)
        return count;
    return CountTableHandles(processId);
}

ProcessFootprint CurrentFootprint()
{
    ProcessFootprint footprint = {};
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const BYTE *end = static_cast<const BYTE *>(system.lpMaximumApplicationAddress);
    MEMORY_BASIC_INFORMATION region;
    for (const BYTE *at = static_cast<const BYTE *>(system.lpMinimumApplicationAddress);
         at < end && VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const BYTE *>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT)
            footprint.Committed += region.RegionSize;
        if (region.State != MEM_FREE && region.Type == MEM_MAPPED)
            footprint.Mapped += region.RegionSize;
    }
    footprint.FreeTlsSlots = CountFreeTlsSlots();
    footprint.Handles = ProcessHandleCount(GetCurrentProcess(), GetCurrentProcessId());
    return footprint;
}
