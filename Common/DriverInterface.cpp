/*
 * Wraps the device seam in per-process calls that open one device handle on first use and reuse it
 * for every control code. Globals cache the handle, the block's size and mapped address, the
 * host-name list address and the last u32 control result. ForgetDevice clears all of these except
 * the kept result whenever the device handle closes. The block calls stand in for a file mapping:
 * CreateDriverBlock has the driver create the block and returns the device handle, MapDriverBlock
 * asks for its address once, and ReleaseDriverBlock unmaps, sends the two block controls, frees
 * and closes, in that order.
 */
#include "DriverInterface.h"
#include "Address32.h"
#include "DeviceSeam.h"
#include <cstring>

namespace {

// Per process, all zero at start. Plain data, so that the provider library
// needs no dynamic initialisation.
HANDLE g_device;
HANDLE g_blockHandle;
DWORD g_blockSize;
LPVOID g_blockAddress;
DWORD g_nameList;
// Result of the last DriverIoctlDword call; ForgetDevice leaves it as it is, so it outlives a
// closed handle.
BOOL g_keptResult;

// Only clears the caches and closes nothing; callers close the handle before calling it.
void ForgetDevice()
{
    g_device = nullptr;
    g_blockHandle = nullptr;
    g_blockSize = 0;
    g_blockAddress = nullptr;
    g_nameList = 0; // it lives in memory the driver gave for this handle
}

BOOL Control(HANDLE device, DWORD code, const void *input, DWORD inputSize, void *output,
             DWORD outputSize, DWORD *bytesReturned = nullptr)
{
    DWORD returned = 0;
    BOOL ok = DeviceControl(device, code, const_cast<void *>(input), inputSize, output,
                            outputSize, &returned, nullptr);
    // A failed call reports 0 bytes, so callers never read bytes the driver did not return.
    if (bytesReturned)
        *bytesReturned = ok ? returned : 0;
    return ok;
}

BOOL SendWord(DWORD code, WORD value)
{
    HANDLE device = OpenDriver();
    return device ? Control(device, code, &value, sizeof value, nullptr, 0) : FALSE;
}

BOOL SendDword(DWORD code, DWORD value)
{
    HANDLE device = OpenDriver();
    return device ? Control(device, code, &value, sizeof value, nullptr, 0) : FALSE;
}

} // namespace

HANDLE OpenDriver()
{
    if (g_device)
        return g_device;
    // CREATE_NEW, as the driver expects of its callers; it opens the device.
    HANDLE device = DeviceCreateFile(NETVANE_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, 0,
                                     nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // INVALID_HANDLE_VALUE becomes null, so callers test one value and the next call tries the
    // open again.
    g_device = device == INVALID_HANDLE_VALUE ? nullptr : device;
    return g_device;
}

void CloseDriver()
{
    if (g_device)
        CloseHandle(g_device);
    ForgetDevice();
}

void ReleaseDriverModule()
{
    CloseDriver();
    DeviceReleaseModule();
}

BOOL DriverAddPort(WORD port)
{
    return SendWord(IOCTL_NETVANE_ADD_PORT, port);
}

BOOL DriverRemovePort(WORD port)
{
    return SendWord(IOCTL_NETVANE_REMOVE_PORT, port);
}

BOOL DriverStartEvents()
{
    HANDLE device = OpenDriver();
    return device ? Control(device, IOCTL_NETVANE_START_EVENTS, nullptr, 0, nullptr, 0) : FALSE;
}

BOOL DriverSetAclReady(DWORD ready)
{
    return SendDword(IOCTL_NETVANE_SET_ACL_READY, ready);
}

BOOL DriverGetQueueView(DriverQueueView *view)
{
    HANDLE device = OpenDriver();
    return device ? Control(device, IOCTL_NETVANE_GET_QUEUE, nullptr, 0, view, sizeof *view)
                  : FALSE;
}

BOOL DriverGetTableView(DriverTableView *view)
{
    HANDLE device = OpenDriver();
    return device ? Control(device, IOCTL_NETVANE_GET_TABLES, nullptr, 0, view, sizeof *view)
                  : FALSE;
}

BOOL DriverTick()
{
    return SendDword(IOCTL_NETVANE_TICK, 0);
}

DWORD DriverGetNameList()
{
    HANDLE device = OpenDriver();
    if (!device)
        return 0;
    // Cached only after a successful call; a failure leaves 0, and the next call asks the driver
    // again.
    if (g_nameList)
        return g_nameList;
    DWORD list = 0;
    if (Control(device, IOCTL_NETVANE_GET_NAME_LIST, nullptr, 0, &list, sizeof list))
        g_nameList = list;
    return g_nameList;
}

BOOL DriverLookupName(DWORD address, char *out, DWORD outSize)
{
    HANDLE device = OpenDriver();
    if (!device || !out || outSize == 0)
        return FALSE;
    // The driver's answer carries no terminator of its own.
    char name[4] = {};
    DWORD returned = 0;
    BOOL ok = Control(device, IOCTL_NETVANE_LOOKUP_NAME, &address, sizeof address, name,
                      sizeof name, &returned);
    // Bounded by the 4-byte buffer and by outSize - 1 for the NUL; for example, returned 4 and
    // outSize 3 give length 2. outSize 0 was refused earlier, since outSize - 1 would wrap.
    DWORD length = returned < sizeof name ? returned : sizeof name;
    if (length > outSize - 1)
        length = outSize - 1;
    memcpy(out, name, length);
    // out is terminated even when the call failed, with length 0 in that case.
    out[length] = '\0';
    return ok;
}

BOOL DriverSendBuffer(const void *buffer, DWORD length)
{
    HANDLE device = OpenDriver();
    return device ? Control(device, IOCTL_NETVANE_SEND_BUFFER, buffer, length, nullptr, 0)
                  : FALSE;
}

DWORD DriverReadBuffer(void *buffer, DWORD length)
{
    HANDLE device = OpenDriver();
    DWORD returned = 0;
    if (device)
        Control(device, IOCTL_NETVANE_READ_BUFFER, nullptr, 0, buffer, length, &returned);
    return returned;
}

DWORD DriverQueryString(const char *text)
{
    HANDLE device = OpenDriver();
    DWORD value = 0;
    if (!device || !text)
        return 0;
    // The length counts the terminating NUL, so the driver receives it.
    DWORD length = static_cast<DWORD>(strlen(text)) + 1;
    if (!Control(device, IOCTL_NETVANE_QUERY_STRING, text, length, &value, sizeof value))
        return 0;
    return value;
}

HANDLE CreateDriverBlock(HANDLE, LPSECURITY_ATTRIBUTES, DWORD, DWORD, DWORD sizeLow, LPCSTR)
{
    // A provider instance takes this error as proof that the console made the block.
    SetLastError(ERROR_ALREADY_EXISTS);
    HANDLE device = OpenDriver();
    if (!device)
        return nullptr;
    // A repeated create of the same size, while a block handle is cached, reuses it without a
    // device call. Any other size creates a new block and drops the old address, so MapDriverBlock
    // asks again.
    if (!(g_blockHandle && g_blockSize == sizeLow)) {
        g_blockHandle = device;
        if (!Control(device, IOCTL_NETVANE_CREATE_BLOCK, &sizeLow, sizeof sizeLow, nullptr, 0))
            return nullptr;
        g_blockAddress = nullptr;
        g_blockSize = sizeLow;
    }
    // The device call may have reset the error.
    SetLastError(ERROR_ALREADY_EXISTS);
    return g_blockHandle;
}

LPVOID MapDriverBlock(HANDLE block, DWORD, DWORD, DWORD, SIZE_T, DWORD flag)
{
    if (!OpenDriver())
        return nullptr;
    // Later maps return the first address, whatever handle or flag they pass.
    if (g_blockAddress)
        return g_blockAddress;
    DWORD address = 0;
    if (Control(block, IOCTL_NETVANE_MAP_BLOCK, &flag, sizeof flag, &address, sizeof address))
        g_blockAddress = DwordToAddress<void>(address);
    return g_blockAddress;
}

void CloseDriverBlock(HANDLE block)
{
    if (!block)
        return;
    CloseHandle(block);
    // The block handle is the device handle, so the device caches go with it and are not reused
    // after the close.
    if (block == g_device || block == g_blockHandle)
        ForgetDevice();
}

void ReleaseDriverBlock(HANDLE block, const void *view)
{
    if (!block)
        return;
    const DWORD address = AddressToDword(view);
    // The unmap comes first, then the two controls; the result of the second control is what
    // DriverIoctlDword keeps for the free below.
    DriverIoctlDword(block, IOCTL_NETVANE_UNMAP_BLOCK, address);
    DriverIoctlDword(block, IOCTL_NETVANE_BLOCK_CONTROL, 1);
    DriverIoctlDword(block, IOCTL_NETVANE_BLOCK_CONTROL, 2);
    DriverIoctlDword(block, IOCTL_NETVANE_FREE_BLOCK, address);
    CloseDriverBlock(block);
}

BOOL DriverIoctlDword(HANDLE handle, DWORD code, DWORD value)
{
    if (!OpenDriver() || !handle)
        return FALSE;
    // The block's release ends with a free that the driver needs only when
    // the block controls before it did not succeed.
    if (g_keptResult && code == IOCTL_NETVANE_FREE_BLOCK)
        return g_keptResult;
    g_keptResult = Control(handle, code, &value, sizeof value, nullptr, 0);
    return g_keptResult;
}
