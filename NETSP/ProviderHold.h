// Keeps QFW.DLL loaded while the base holds a pointer into it that it will
// call later: a completion routine of the provider's own, handed to the next
// provider in place of the application's. Winsock unloads the provider at the
// process's last clean-up whether or not such a call is still to come, and a
// call into the unloaded library ends the program.
//
// Each such hand-over takes a reference on the library (HoldProvider); the
// reference is given back either at once, when the base refused the call and
// will never call back (ReleaseHold), or by the routine itself as the last
// thing it does (ReleaseHoldAfterRoutine). That last release cannot be a
// plain FreeLibrary: were it the last reference, FreeLibrary would return
// into code that is no longer there. Instead the routine queues FreeLibrary
// itself as an APC to its own thread. A completion routine runs as an APC of
// the thread that posted the call, so the queued one runs after the routine
// has returned to the system's APC dispatcher, and FreeLibrary returns there
// too: no instruction of the library runs after its last reference is gone.
// A thread that ends without waiting alertably again keeps the library
// loaded for the rest of the process, which is safe.
#pragma once

#include <windows.h>

// The library's module.
HMODULE ThisLibrary();
// A reference on the library; false when none could be taken.
bool HoldProvider();
// Gives back a reference from inside a call that a holder of another
// reference made (a socket procedure): it is never the last.
void ReleaseHold();
// Gives back a reference from a completion routine, once it has returned.
void ReleaseHoldAfterRoutine();
