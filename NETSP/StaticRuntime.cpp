// The run-time's once-only calls, taken over for QFW.DLL (its link wraps
// pthread_once, see CMakeLists.txt), and the release of its exception
// reserve.
//
// The run-time registers the library's unwind tables as the library loads,
// and that registration, like the first use of each of its other once-only
// initialisations, goes through the threads library's pthread_once. That
// pthread_once makes the calling thread known to the threads library: it
// takes a thread-local slot for the library's copy of the threads library,
// a copy of the thread's handle and a record, and gives none of them back
// when the library unloads. A program that loads and unloads the provider
// would lose a slot at each load, until none is left and the threads
// library ends the program. The once below needs none of them.
#include "StaticRuntime.h"

#include <windows.h>
#include <pthread.h>

namespace __gnu_cxx {
// The C++ library's own release of its exception reserve.
void __freeres() noexcept;
} // namespace __gnu_cxx

namespace {

// The states of a once-only flag: 0 is the threads library's initial value
// and 1 its value once done, so that both agree on a flag.
enum : LONG { ONCE_NOT_RUN = 0, ONCE_DONE = 1, ONCE_RUNNING = 2 };

LONG Load(volatile LONG *flag)
{
    return InterlockedCompareExchange(flag, 0, 0);
}

} // namespace

// A caller that finds the function running on another thread waits for it
// to end, as pthread_once does. The run-time's functions neither fail nor
// come back to their own flag.
extern "C" int __wrap_pthread_once(pthread_once_t *once, void (*function)(void))
{
    volatile LONG *flag = reinterpret_cast<volatile LONG *>(once);
    if (Load(flag) == ONCE_DONE)
        return 0;
    if (InterlockedCompareExchange(flag, ONCE_RUNNING, ONCE_NOT_RUN) == ONCE_NOT_RUN) {
        function();
        InterlockedExchange(flag, ONCE_DONE);
        return 0;
    }
    while (Load(flag) != ONCE_DONE)
        Sleep(0);
    return 0;
}

void ReleaseStaticRuntime()
{
    __gnu_cxx::__freeres();
}
