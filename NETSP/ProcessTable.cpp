/*
 * A fixed table of 1024 process entries in this module's data, searched linearly by process id; an
 * id of 0 marks a free slot.
 */
#include "ProcessTable.h"

#include <cstring>

namespace {

ProcessEntry g_processTable[PROCESS_TABLE_SIZE];

} // namespace

int AddProcessEntry()
{
    DWORD processId = GetCurrentProcessId();
    int found = FindProcessEntry(processId);
    if (found >= 0)
        return found;
    // Looking up id 0 finds the first free slot, which is zeroed before its lock is initialised.
    int free = FindProcessEntry(0);
    if (free < 0)
        return -1;
    ProcessEntry &entry = g_processTable[free];
    memset(&entry, 0, sizeof entry);
    InitializeCriticalSection(&entry.DecisionLock);
    entry.ProcessId = processId;
    return free;
}

int FindProcessEntry(DWORD processId)
{
    for (int i = 0; i < PROCESS_TABLE_SIZE; ++i) {
        if (g_processTable[i].ProcessId == processId)
            return i;
    }
    return -1;
}

int RemoveProcessEntry(DWORD processId, bool deleteLock)
{
    int index = FindProcessEntry(processId);
    // Id 0 would match a free slot, so it is refused even when found.
    if (index < 0 || processId == 0)
        return -1;
    if (deleteLock)
        DeleteCriticalSection(&g_processTable[index].DecisionLock);
    memset(&g_processTable[index], 0, sizeof g_processTable[index]);
    return 0;
}

ProcessEntry *GetCurrentProcessEntry()
{
    int index = FindProcessEntry(GetCurrentProcessId());
    return index < 0 ? nullptr : &g_processTable[index];
}
