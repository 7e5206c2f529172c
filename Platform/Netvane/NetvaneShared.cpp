#include "NetvaneShared.h"

namespace {

// A named section of the state and this module's handle and view of it.
// The handle is kept with the view: under Wine a section's name lasts only
// as long as a handle of it does, and a view alone does not keep it.
struct SharedSection {
    const char *Name;
    DWORD Size;
    HANDLE Mapping;
    void *View;
};

enum { SECTION_CONTROL, SECTION_RING, SECTION_TABLES, SECTION_NAMES, SECTION_LOCK, SECTION_COUNT };

SharedSection g_shared[SECTION_COUNT] = {
    {"NetvaneEmulator.Control", sizeof(NetvaneControlState), nullptr, nullptr},
    {"NetvaneEmulator.Ring", sizeof(NetvaneRing), nullptr, nullptr},
    {"NetvaneEmulator.Tables", sizeof(NetvaneTables), nullptr, nullptr},
    {"NetvaneEmulator.Names", sizeof(NetvaneNames), nullptr, nullptr},
    {"NetvaneEmulator.Lock", sizeof(NetvaneLockState), nullptr, nullptr},
};

SRWLOCK g_mapLock = SRWLOCK_INIT;

// Maps the named section once, so that the state outlives any one caller,
// until the module gives its views back.
template <class T>
T *Section(int id)
{
    SharedSection &section = g_shared[id];
    AcquireSRWLockExclusive(&g_mapLock);
    if (!section.View) {
        HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            section.Size, section.Name);
        section.View = mapping ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, section.Size) : nullptr;
        if (section.View)
            section.Mapping = mapping;
        else if (mapping)
            CloseHandle(mapping);
    }
    void *view = section.View;
    ReleaseSRWLockExclusive(&g_mapLock);
    return static_cast<T *>(view);
}

} // namespace

NetvaneControlState *NetvaneControlSection()
{
    return Section<NetvaneControlState>(SECTION_CONTROL);
}

NetvaneRing *NetvaneRingSection()
{
    return Section<NetvaneRing>(SECTION_RING);
}

NetvaneTables *NetvaneTablesSection()
{
    return Section<NetvaneTables>(SECTION_TABLES);
}

NetvaneNames *NetvaneNamesSection()
{
    return Section<NetvaneNames>(SECTION_NAMES);
}

void ReleaseNetvaneSections()
{
    AcquireSRWLockExclusive(&g_mapLock);
    for (SharedSection &section : g_shared) {
        if (section.View) {
            UnmapViewOfFile(section.View);
            CloseHandle(section.Mapping);
        }
        section.View = nullptr;
        section.Mapping = nullptr;
    }
    ReleaseSRWLockExclusive(&g_mapLock);
}

namespace {

bool ThreadHasEnded(DWORD threadId)
{
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, threadId);
    if (!thread)
        return true;
    bool ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
}

} // namespace

CNetvaneLock::CNetvaneLock() : m_state(Section<NetvaneLockState>(SECTION_LOCK))
{
    if (!m_state)
        return;
    const LONG self = static_cast<LONG>(GetCurrentThreadId());
    volatile LONG *owner = &m_state->Owner;
    if (*owner == self) {
        ++m_state->Depth;
        return;
    }
    for (unsigned attempt = 1;; ++attempt) {
        LONG holder = InterlockedCompareExchange(owner, self, 0);
        if (holder == 0)
            break;
        if (attempt % 64 == 0 && ThreadHasEnded(static_cast<DWORD>(holder)) &&
            InterlockedCompareExchange(owner, self, holder) == holder)
            break;
        if (attempt < 16)
            SwitchToThread();
        else
            Sleep(1);
    }
    m_state->Depth = 1;
}

CNetvaneLock::~CNetvaneLock()
{
    if (m_state && --m_state->Depth == 0)
        InterlockedExchange(&m_state->Owner, 0);
}
