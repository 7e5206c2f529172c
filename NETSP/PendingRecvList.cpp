/*
 * Keeps the process's overlapped receives in a vector keyed by their WSAOVERLAPPED pointer, with
 * one instance per process reached through PendingRecvs. Each public operation holds the critical
 * section for its whole span. IndexOf takes no lock and relies on its caller's hold. Add and
 * SetVerdict change entries in place, and Take copies and erases under a single hold.
 */
#include "PendingRecvList.h"

#include <new>

namespace {

// Holds the list's lock for a scope.
class CListLock {
public:
    explicit CListLock(CRITICAL_SECTION &lock) : m_lock(lock) { EnterCriticalSection(&m_lock); }
    ~CListLock() { LeaveCriticalSection(&m_lock); }
    CListLock(const CListLock &) = delete;
    CListLock &operator=(const CListLock &) = delete;

private:
    CRITICAL_SECTION &m_lock;
};

// Made as the library loads, so that no first use has to make it; the
// run-time's guard of a first use would leave a lock of its own behind at
// each unload.
CPendingRecvList g_pendingRecvs;

} // namespace

CPendingRecvList &PendingRecvs()
{
    return g_pendingRecvs;
}

CPendingRecvList::CPendingRecvList()
{
    InitializeCriticalSection(&m_lock);
}

CPendingRecvList::~CPendingRecvList()
{
    DeleteCriticalSection(&m_lock);
}

// Linear search that returns the first entry whose key matches; the caller must already hold
// m_lock.
int CPendingRecvList::IndexOf(LPWSAOVERLAPPED overlapped) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].Overlapped == overlapped)
            return static_cast<int>(i);
    }
    return -1;
}

int CPendingRecvList::Add(const PendingRecv &entry)
{
    CListLock hold(m_lock);
    int index = IndexOf(entry.Overlapped);
    // A key posted again keeps its place and takes the new description, so a key never has two
    // entries.
    if (index >= 0) {
        m_entries[index] = entry;
        return 1;
    }
    try {
        m_entries.push_back(entry);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return 1;
}

int CPendingRecvList::Find(LPWSAOVERLAPPED overlapped)
{
    CListLock hold(m_lock);
    return IndexOf(overlapped);
}

void CPendingRecvList::Remove(int index)
{
    CListLock hold(m_lock);
    // An index below 0 or past the end, such as Find's -1, is ignored.
    if (index >= 0 && index < static_cast<int>(m_entries.size()))
        m_entries.erase(m_entries.begin() + index);
}

bool CPendingRecvList::Take(LPWSAOVERLAPPED overlapped, PendingRecv &entry)
{
    CListLock hold(m_lock);
    int index = IndexOf(overlapped);
    if (index < 0)
        return false;
    entry = m_entries[index];
    m_entries.erase(m_entries.begin() + index);
    return true;
}

void CPendingRecvList::SetVerdict(LPWSAOVERLAPPED overlapped, BYTE verdict)
{
    CListLock hold(m_lock);
    int index = IndexOf(overlapped);
    // With no entry for the key, nothing is marked.
    if (index < 0)
        return;
    m_entries[index].Decided = 1;
    m_entries[index].Verdict = verdict;
}

int CPendingRecvList::Count()
{
    CListLock hold(m_lock);
    return static_cast<int>(m_entries.size());
}
