#include "OwnSockets.h"

#include <new>

namespace {

// Holds the list's lock for a scope.
class CHold {
public:
    explicit CHold(CRITICAL_SECTION &lock) : m_lock(lock) { EnterCriticalSection(&m_lock); }
    ~CHold() { LeaveCriticalSection(&m_lock); }
    CHold(const CHold &) = delete;
    CHold &operator=(const CHold &) = delete;

private:
    CRITICAL_SECTION &m_lock;
};

} // namespace

COwnSockets::COwnSockets()
{
    m_closed.Socket = INVALID_SOCKET;
    m_closed.SharedIndex = -1;
    m_closed.Closes = 1;
    InitializeCriticalSection(&m_lock);
}

COwnSockets::~COwnSockets()
{
    DeleteCriticalSection(&m_lock);
}

OwnSocketRef COwnSockets::Add(SOCKET s, int sharedIndex, const SessionRecord &record)
{
    return List(s, sharedIndex, record, false);
}

OwnSocketRef COwnSockets::AddUnfiltered(SOCKET s)
{
    return List(s, -1, SessionRecord(), true);
}

// A socket call must never fail for the provider's own bookkeeping: without
// memory the socket has no entry, and its value is known as closed (or not
// at all), so that its calls are refused rather than decided on an entry
// that its value had before.
OwnSocketRef COwnSockets::List(SOCKET s, int sharedIndex, const SessionRecord &record, bool unfiltered)
{
    try {
        OwnSocketRef entry = std::make_shared<OwnSocket>();
        entry->Socket = s;
        entry->SharedIndex = sharedIndex;
        entry->Record = record;
        entry->Unfiltered = unfiltered;
        CHold hold(m_lock);
        m_sockets[s] = entry;
        return entry;
    } catch (const std::bad_alloc &) {
        CHold hold(m_lock);
        auto found = m_sockets.find(s);
        if (found != m_sockets.end())
            found->second = Closed();
        return nullptr;
    }
}

OwnSocketRef COwnSockets::Find(SOCKET s)
{
    CHold hold(m_lock);
    auto found = m_sockets.find(s);
    return found == m_sockets.end() ? nullptr : found->second;
}

OwnSocketRef COwnSockets::BeginClose(SOCKET s)
{
    CHold hold(m_lock);
    auto found = m_sockets.find(s);
    if (found == m_sockets.end() || found->second.get() == &m_closed)
        return nullptr;
    InterlockedIncrement(&found->second->Closes);
    return found->second;
}

bool COwnSockets::EndClose(const OwnSocketRef &entry, bool closed)
{
    CHold hold(m_lock);
    auto found = m_sockets.find(entry->Socket);
    const bool listed = found != m_sockets.end() && found->second == entry;
    if (!closed) {
        InterlockedDecrement(&entry->Closes);
        return listed;
    }
    if (listed)
        found->second = Closed();
    return false;
}
