// Which process is the console. The console registers its own process; the
// provider knows it by the process id together with the time the process
// started, a pair that no other process has, neither one that runs the same
// program file nor one that is given the id once the console has ended. So
// only the console's own end counts as the console's end.
#pragma once

#include "ProviderControlBlock.h"

// When the process started, in the system's file-time units; 0 when it
// cannot be told.
ULONGLONG ProcessStartTime(HANDLE process);
ULONGLONG CurrentProcessStartTime();
// Opens the process for its start time and the access given: with the
// limited query right where the system has it, which a process may be
// given over another account's or an elevated process where the full one
// is refused. Null when it cannot be opened.
HANDLE OpenProcessForStartTime(DWORD access, DWORD processId);

// Registers the process with the id as the console, or none for 0. The id
// is cleared while the start time changes, so that a reader never pairs one
// console's id with another's start time.
void RegisterConsoleProcess(ProviderControlBlock &control, DWORD processId);

// True when the process with this id and start time is the registered one.
bool IsRegisteredConsoleProcess(const ProviderControlBlock &control, DWORD processId, ULONGLONG startTime);
