// What a process holds of the system: its memory, its thread-local slots
// and its handles, counted the same way before and after work that must give
// back all it takes, so that a leak of any of them shows as a difference
// that grows with the times the work ran.
#pragma once

#include <windows.h>

struct ProcessFootprint {
    SIZE_T Committed;    // bytes committed: private memory, mapped views and images
    SIZE_T Mapped;       // bytes of mapped views, committed or reserved
    DWORD FreeTlsSlots;  // thread-local slots that TlsAlloc can still give
    DWORD Handles;       // open handles; 0 when the system tells none
};

// The current process's footprint. The slots are counted by taking every
// free one and giving them all back: no other thread of the process may
// take or give one meanwhile.
ProcessFootprint CurrentFootprint();

// The open handles of a process (its id given too: the system's handle
// table is searched where the process's own count is not kept, as Wine
// answers 0 for it); 0 when neither tells.
DWORD ProcessHandleCount(HANDLE process, DWORD processId);
