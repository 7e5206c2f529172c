#include "ProviderHold.h"

namespace {

// Any object of the library names its module.
const char g_inThisLibrary = 0;

} // namespace

HMODULE ThisLibrary()
{
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       &g_inThisLibrary, &self);
    return self;
}

bool HoldProvider()
{
    HMODULE self = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, &g_inThisLibrary, &self) != FALSE;
}

void ReleaseHold()
{
    FreeLibrary(ThisLibrary());
}

// FreeLibrary takes one pointer-sized argument by the system's calling
// convention, as an APC routine does; its result is dropped. It is taken
// from the system's library, not through a stub of this one.
void ReleaseHoldAfterRoutine()
{
    HMODULE system = GetModuleHandleA("kernel32.dll");
    FARPROC freeLibrary = system ? GetProcAddress(system, "FreeLibrary") : nullptr;
    // void (*)() is the type that any procedure address may pass through.
    PAPCFUNC release = reinterpret_cast<PAPCFUNC>(reinterpret_cast<void (*)()>(freeLibrary));
    if (release)
        QueueUserAPC(release, GetCurrentThread(), reinterpret_cast<ULONG_PTR>(ThisLibrary()));
}
