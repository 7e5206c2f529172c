// The replaced global operator new and delete of the quarantine. The list
// of kept blocks lives in nodes of the process heap, never through
// operator new, so that keeping a block frees nothing and allocates
// nothing of its own kind.
#include "QuarantiningDelete.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace {

struct KeptBlock {
    KeptBlock *next;
    void *block;
};

CRITICAL_SECTION &Lock()
{
    static CRITICAL_SECTION lock;
    static const bool made = [] {
        ::InitializeCriticalSection(&lock);
        return true;
    }();
    (void)made;
    return lock;
}

bool g_quarantining = false;
KeptBlock *g_kept = nullptr;
size_t g_keptCount = 0;

void *Allocate(size_t size)
{
    void *block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void Release(void *block)
{
    if (!block)
        return;
    ::EnterCriticalSection(&Lock());
    if (g_quarantining) {
        std::memset(block, 0xDD, _msize(block));
        KeptBlock *node = static_cast<KeptBlock *>(::HeapAlloc(::GetProcessHeap(), 0, sizeof(KeptBlock)));
        if (node) {
            node->next = g_kept;
            node->block = block;
            g_kept = node;
            ++g_keptCount;
            ::LeaveCriticalSection(&Lock());
            return;
        }
    }
    ::LeaveCriticalSection(&Lock());
    std::free(block);
}

} // namespace

CQuarantine::CQuarantine()
{
    ::EnterCriticalSection(&Lock());
    g_quarantining = true;
    g_keptCount = 0;
    ::LeaveCriticalSection(&Lock());
}

CQuarantine::~CQuarantine()
{
    ::EnterCriticalSection(&Lock());
    g_quarantining = false;
    KeptBlock *kept = g_kept;
    g_kept = nullptr;
    ::LeaveCriticalSection(&Lock());
    while (kept) {
        KeptBlock *next = kept->next;
        std::free(kept->block);
        ::HeapFree(::GetProcessHeap(), 0, kept);
        kept = next;
    }
}

size_t CQuarantine::Kept()
{
    return g_keptCount;
}

void *operator new(size_t size)
{
    return Allocate(size);
}

void *operator new[](size_t size)
{
    return Allocate(size);
}

void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    return std::malloc(size ? size : 1);
}

void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
    return std::malloc(size ? size : 1);
}

void operator delete(void *block) noexcept
{
    Release(block);
}

void operator delete[](void *block) noexcept
{
    Release(block);
}

void operator delete(void *block, size_t) noexcept
{
    Release(block);
}

void operator delete[](void *block, size_t) noexcept
{
    Release(block);
}

void operator delete(void *block, const std::nothrow_t &) noexcept
{
    Release(block);
}

void operator delete[](void *block, const std::nothrow_t &) noexcept
{
    Release(block);
}
