// What the emulated driver does for each control code.
#pragma once

#include "NetvaneHandle.h"
#include "NetvaneShared.h"

struct NetvaneRequest {
    NetvaneHandleState &Handle;
    NetvaneControlState &Control;
    const BYTE *Input;
    DWORD InputSize;
    BYTE *Output;
    DWORD OutputSize;
    DWORD Returned; // bytes written to Output
};

// Carries out one request under CNetvaneLock; the result is 0 or the Win32
// error of the failure, which leaves the driver's state as it was.
DWORD HandleNetvaneRequest(DWORD code, NetvaneRequest &request);

// Helpers for the handlers.
bool ReadInputDword(const NetvaneRequest &request, DWORD &value);
DWORD WriteOutput(NetvaneRequest &request, const void *bytes, DWORD size);

// The block requests (NetvaneBlocks.cpp).
DWORD CreateBlockRequest(NetvaneRequest &request);
DWORD MapBlockRequest(NetvaneRequest &request);
DWORD UnmapBlockRequest(NetvaneRequest &request);
DWORD FreeBlockRequest(NetvaneRequest &request);
// The request's handle gives its open of the block back, after a free or the
// second block control; the block itself ends for the driver when the handle
// mapped it as the console and it is the current one.
DWORD EndBlock(NetvaneRequest &request);

// Unmaps the module's views of blocks and closes its sections of them, for
// the module's unload, under CNetvaneLock.
void ReleaseNetvaneBlocks();

// The host-name requests (NetvaneNameList.cpp).
DWORD GetNameListRequest(NetvaneRequest &request);
DWORD LookupNameRequest(NetvaneRequest &request);
// Frees the module's chain of names, for the module's unload.
void ReleaseNetvaneNameList();
