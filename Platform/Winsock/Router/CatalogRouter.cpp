/*
 * Stands in for Winsock's provider dispatch. Load copies the catalog items into m_entries, none of
 * them started yet. Socket picks the first entry that serves the requested family, type and
 * protocol, starts its provider once through WSPStartup, and records each new handle in m_sockets
 * with its entry index and a serial. Every later call finds the socket's entry through EntryOf and
 * calls that provider's procedure, moving the provider's error out-parameter into WSASetLastError.
 * m_lock guards m_entries and m_sockets; Socket runs the start and WSPSocket under it, while the
 * other calls reach the provider unlocked.
 */
#include "CatalogRouter.h"

#include <cstring>
#include "RouterUpcalls.h"
#include "WinsockCatalog.h"

namespace {

// Turns a provider's (result, error) pair into Winsock's convention.
int Reported(int result, int error)
{
    // The error is set only on failure, so a successful call leaves the thread's last error as it
    // was.
    if (result == SOCKET_ERROR)
        WSASetLastError(error);
    return result;
}

SOCKET ReportedSocket(SOCKET s, int error)
{
    if (s == INVALID_SOCKET)
        WSASetLastError(error);
    return s;
}

WSATHREADID CallingThread()
{
    // Uses the current thread's pseudo-handle, with the reserved field zero.
    WSATHREADID thread = {GetCurrentThread(), 0};
    return thread;
}

} // namespace

CCatalogRouter::~CCatalogRouter()
{
    for (Entry &entry : m_entries) {
        int error = 0;
        // Only providers whose WSPStartup returned 0 get WSPCleanup. A library that loaded but
        // failed to start is still freed.
        if (entry.Started && entry.StartError == 0)
            entry.Procedures.lpWSPCleanup(&error);
        if (entry.Library)
            FreeLibrary(entry.Library);
    }
}

bool CCatalogRouter::Load()
{
    std::vector<PackedCatalogItem> items;
    // Reads the registry before taking the lock. A failed read leaves the current entries as they
    // are.
    if (!ReadWinsockCatalog(items))
        return false;
    std::lock_guard<std::mutex> hold(m_lock);
    m_entries.clear();
    for (const PackedCatalogItem &item : items) {
        // Zero-initialised: not started, no library, no procedures.
        Entry entry = {};
        entry.Item = item;
        m_entries.push_back(entry);
    }
    return true;
}

int CCatalogRouter::Start(Entry &entry)
{
    // Started is set before the attempt, so a failed start is tried only once. Each later call
    // gets the stored error without loading the library again.
    if (entry.Started)
        return entry.StartError;
    entry.Started = true;
    // Preset so that every early return below reports WSAEPROVIDERFAILEDINIT.
    entry.StartError = WSAEPROVIDERFAILEDINIT;

    char path[MAX_PATH];
    DWORD length = ExpandEnvironmentStringsA(entry.Item.LibraryPath, path, sizeof path);
    // The return value counts the NUL. A value above the buffer size means the expanded path did
    // not fit, and 0 means failure.
    if (length == 0 || length > sizeof path)
        return entry.StartError;
    entry.Library = LoadLibraryA(path);
    if (!entry.Library)
        return entry.StartError;
    // void (*)() is the type that any procedure address may pass through.
    LPWSPSTARTUP startup = reinterpret_cast<LPWSPSTARTUP>(
        reinterpret_cast<void (*)()>(GetProcAddress(entry.Library, "WSPStartup")));
    if (!startup)
        return entry.StartError;

    WSPDATA data = {};
    // Asks for version 2.2 and discards the WSPDATA. The provider fills Procedures, which every
    // routed call uses from then on.
    entry.StartError = startup(MAKEWORD(2, 2), &data, &entry.Item.ProtocolInfo, RouterUpcalls(),
                               &entry.Procedures);
    return entry.StartError;
}

// The caller holds m_lock. Only the first matching entry in catalog order is tried: if it fails to
// start, the call fails with that error instead of falling through to a later entry. No match
// gives WSAEAFNOSUPPORT.
CCatalogRouter::Entry *CCatalogRouter::EntryFor(int af, int type, int protocol, int &error)
{
    for (Entry &entry : m_entries) {
        if (CatalogItemServes(entry.Item, af, type, protocol)) {
            error = Start(entry);
            return error == 0 ? &entry : nullptr;
        }
    }
    error = WSAEAFNOSUPPORT;
    return nullptr;
}

CCatalogRouter::Entry *CCatalogRouter::EntryOf(SOCKET s)
{
    // The returned pointer into m_entries is used after the lock is released.
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_sockets.find(s);
    if (found == m_sockets.end()) {
        WSASetLastError(WSAENOTSOCK);
        return nullptr;
    }
    return &m_entries[found->second.Entry];
}

void CCatalogRouter::Note(SOCKET s, const Entry *entry)
{
    // The caller holds m_lock. The index is the entry's offset in m_entries; for m_entries[1] it
    // is 1. Each socket gets a new serial, and a record for the same handle value is overwritten.
    m_sockets[s] = Made{static_cast<size_t>(entry - m_entries.data()), ++m_serial};
}

SOCKET CCatalogRouter::Socket(int af, int type, int protocol, DWORD flags)
{
    std::lock_guard<std::mutex> hold(m_lock);
    int error = 0;
    Entry *entry = EntryFor(af, type, protocol, error);
    if (!entry)
        return ReportedSocket(INVALID_SOCKET, error);
    // The entry's own protocol info goes to the provider, with group 0.
    SOCKET s = entry->Procedures.lpWSPSocket(af, type, protocol, &entry->Item.ProtocolInfo, 0, flags,
                                             &error);
    if (s != INVALID_SOCKET)
        Note(s, entry);
    return ReportedSocket(s, error);
}

int CCatalogRouter::Bind(SOCKET s, const sockaddr *name, int namelen)
{
    Entry *entry = EntryOf(s);
    if (!entry)
        return SOCKET_ERROR;
    int error = 0;
    int result = entry->Procedures.lpWSPBind(s, name, namelen, &error);
    return Reported(result, error);
}

int CCatalogRouter::Listen(SOCKET s, int backlog)
{
    Entry *entry = EntryOf(s);
    if (!entry)
        return SOCKET_ERROR;
    int error = 0;
    int result = entry->Procedures.lpWSPListen(s, backlog, &error);
    return Reported(result, error);
}

SOCKET CCatalogRouter::Accept(SOCKET s, sockaddr *address, int *addressLength)
{
    Entry *entry = EntryOf(s);
    if (!entry)
        return INVALID_SOCKET;
    int error = 0;
    // No condition function is passed, and the lock is taken only to record the accepted socket.
    SOCKET accepted = entry->Procedures.lpWSPAccept(s, address, addressLength, nullptr, 0, &error);
    if (accepted != INVALID_SOCKET) {
        std::lock_guard<std::mutex> hold(m_lock);
        Note(accepted, entry);
    } else if (error == 0) {
        // A provider that refuses a connection closes it and may leave no code.
        error = WSAECONNABORTED;
    }
    return ReportedSocket(accepted, error);
}

int CCatalogRouter::Connect(SOCKET s, const sockaddr *name, int namelen)
{
    Entry *entry = EntryOf(s);
    if (!entry)
        return SOCKET_ERROR;
    int error = 0;
    int result = entry->Procedures.lpWSPConnect(s, name, namelen, nullptr, nullptr, nullptr, nullptr, &error);
    return Reported(result, error);
}

int CCatalogRouter::Send(SOCKET s, const char *data, int length)
{
    // A null target makes SendBuffers call WSPSend rather than WSPSendTo.
    return SendTo(s, data, length, nullptr, 0);
}

int CCatalogRouter::SendTo(SOCKET s, const char *data, int length, const sockaddr *to, int toLength)
{
    WSABUF buffer = {static_cast<ULONG>(length), const_cast<char *>(data)};
    return SendBuffers(s, &buffer, 1, to, toLength);
}

int CCatalogRouter::SendBuffers(SOCKET s, WSABUF *buffers, DWORD count, const sockaddr *to, int toLength)
{
    Entry *entry = EntryOf(s);
    if (!entry)
        return SOCKET_ERROR;
    DWORD sent = 0;
    int error = 0;
    WSATHREADID thread = CallingThread();
    // Neither branch passes an overlapped structure or a completion routine, and the flags are 0.
    int result = to ? entry->Procedures.lpWSPSendTo(s, buffers, count, &sent, 0, to, toLength, nullptr, nullptr,
                                                    &thread, &error)
                    : entry->Procedures.lpWSPSend(s, buffers, count, &sent, 0, nullptr, nullptr, &thread, &error);
    // On success this returns the count of bytes sent, not the provider's result of 0.
    return result == SOCKET_ERROR ? Reported(result, error) : static_cast<int>(sent);
}

int CCatalogRouter::Recv(SOCKET s, char *data, int length)
{
    return RecvFrom(s, data, length, nullptr, nullptr);
}

int CCatalogRouter::RecvFrom(SOCKET s, char *data, int length, sockaddr *from, int *fromLength)
{
    WSABUF buffer = {static_cast<ULONG>(length), data};
    DWORD received = 0;
    DWORD flags = 0;
    // Received flags start at 0. On failure, the overlapped method has already set the last error.
    int result = from ? RecvFromOverlapped(s, &buffer, 1, &received, &flags, from, fromLength, nullptr, nullptr)
                      : RecvOverlapped(s, &buffer, 1, &received, &flags, nullptr, nullptr);
    // On success this returns the count of bytes received.
    return result == SOCKET_ERROR ? result : static_cast<int>(received);
}

int CCatalogRouter::RecvOverlapped(SOCKET s, WSABUF *buffers, DWORD count, DWORD *received, DWORD *flags,
                                   WSAOVERLAPPED *overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion)
{
    Entry *entry = EntryOf(s);
    if (!entry)
        return SOCKET_ERROR;
    int error = 0;
    WSATHREADID thread = CallingThread();
    int result = entry->Procedures.lpWSPRecv(s, buffers, count, received, flags, overlapped, completion,
                                             &thread, &error);
    // Returns the provider's result unchanged: 0, or SOCKET_ERROR with the error set.
    return Reported(result, error);
}

int CCatalogRouter::RecvFromOverlapped(SOCKET s, WSABUF *buffers, DWORD count, DWORD *received,
                                       DWORD *flags, sockaddr *from, int *fromLength,
                                       WSAOVERLAPPED *overlapped,
                                       LPWSAOVERLAPPED_COMPLETION_ROUTINE completion)
{
    Entry *entry = EntryOf(s);
    if (!entry)
        return SOCKET_ERROR;
    int error = 0;
    WSATHREADID thread = CallingThread();
    int result = entry->Procedures.lpWSPRecvFrom(s, buffers, count, received, flags, from, fromLength,
                                                 overlapped, completion, &thread, &error);
    return Reported(result, error);
}

// As Winsock does, the socket stays known while its provider closes it:
// another thread's call on it meanwhile reaches the provider. Once closed it
// is forgotten, unless the value names another socket made meanwhile.
int CCatalogRouter::CloseSocket(SOCKET s)
{
    Made made;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto found = m_sockets.find(s);
        if (found == m_sockets.end()) {
            WSASetLastError(WSAENOTSOCK);
            return SOCKET_ERROR;
        }
        // Copies the record, so the provider is called without holding the lock.
        made = found->second;
    }
    int error = 0;
    int result = m_entries[made.Entry].Procedures.lpWSPCloseSocket(s, &error);
    if (result == 0) {
        std::lock_guard<std::mutex> hold(m_lock);
        auto found = m_sockets.find(s);
        // If a socket noted with serial 5 is closed while another thread's Socket gets the same
        // handle value and notes serial 6, the serials differ and the new record stays. A failed
        // close keeps the record.
        if (found != m_sockets.end() && found->second.Serial == made.Serial)
            m_sockets.erase(found);
    }
    return Reported(result, error);
}

int CCatalogRouter::Ioctl(SOCKET s, DWORD code, void *in, DWORD inSize, void *out, DWORD outSize,
                          DWORD *returned)
{
    Entry *entry = EntryOf(s);
    if (!entry)
        return SOCKET_ERROR;
    int error = 0;
    WSATHREADID thread = CallingThread();
    // No overlapped structure or completion routine is passed, so the provider completes the call
    // before returning.
    int result = entry->Procedures.lpWSPIoctl(s, code, in, inSize, out, outSize, returned, nullptr, nullptr,
                                              &thread, &error);
    return Reported(result, error);
}

int CCatalogRouter::SetSockOpt(SOCKET s, int level, int option, const void *value, int length)
{
    Entry *entry = EntryOf(s);
    if (!entry)
        return SOCKET_ERROR;
    int error = 0;
    // WSPSetSockOpt takes the value as const char*.
    int result = entry->Procedures.lpWSPSetSockOpt(s, level, option, static_cast<const char *>(value), length,
                                                   &error);
    return Reported(result, error);
}
