// What the compiler run-time, linked into QFW.DLL, keeps in the process, and
// how the library has it given back when it unloads. A program may load and
// unload the provider any number of times (Winsock does at its first start
// and last clean-up); nothing the run-time takes may stay behind.
#pragma once

// Frees the run-time's reserve for exceptions thrown without memory, which
// it never frees itself. For an unload only: no exception may be thrown in
// the library after it.
void ReleaseStaticRuntime();
