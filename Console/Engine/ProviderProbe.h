// Whether a library would start as a catalog entry's base provider, proven
// by starting it: a library that maps and exports WSPStartup may still fail
// to start (the provider beneath it broken, a file that only looks like
// one), and an entry that names it fails every socket. The start runs in a
// child process, a copy of the running program started with
// kProviderProbeSwitch, so that whatever the library does on loading and
// starting stays out of the installer's process; the child plays Winsock's
// part for that one library: it starts it with the entry's protocol
// information, makes one socket of the entry's kind, closes it and cleans
// up. A program that uses the installer must hand that switch to
// ProbeBaseProvider before anything else (the console does, in
// HandleInstallSwitches).
#pragma once

#include <windows.h>

extern const char kProviderProbeSwitch[]; // "-fzprobe"

// True when the library at path (environment variables expanded) started
// as the base provider of the catalog entry with the ID, in a child process
// that ended within its time limit.
bool StartsAsBaseProvider(LPCSTR path, DWORD catalogEntryId);

// The child's side. argument: "<catalog entry ID>:<path>". The child's exit
// code: 0 when the library started and made a socket.
int ProbeBaseProvider(LPCSTR argument);
