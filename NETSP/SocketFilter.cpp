#include "SocketFilter.h"

#include <mswsock.h>
#include "ProviderProcess.h"
#include "ReadableMemory.h"
#include "Sniffers.h"

namespace {

CSocketFilter g_filter;

// The IPv4 address of a name the application passed, or null when the name
// is missing, too short, cannot be read or is of another family.
const sockaddr_in *Inet(const sockaddr *name, int length)
{
    if (length < static_cast<int>(sizeof(sockaddr_in)) || !IsReadableMemory(name, sizeof(sockaddr_in)) ||
        name->sa_family != AF_INET)
        return nullptr;
    return reinterpret_cast<const sockaddr_in *>(name);
}

// True for an IPv4 socket, by its local name.
bool IsInetSocket(SOCKET s)
{
    sockaddr_storage name = {};
    int length = sizeof name;
    return getsockname(s, reinterpret_cast<sockaddr *>(&name), &length) == 0 && name.ss_family == AF_INET;
}

// False while a socket given to AcceptEx has no connection yet; a socket
// that cannot tell counts as connected.
bool IsConnected(SOCKET s)
{
    DWORD seconds = 0;
    int length = sizeof seconds;
    return getsockopt(s, SOL_SOCKET, SO_CONNECT_TIME, reinterpret_cast<char *>(&seconds), &length) != 0 ||
           seconds != 0xFFFFFFFF;
}

BYTE ProtocolKindOf(int type, int protocol)
{
    if (protocol == IPPROTO_TCP)
        return PROTO_TCP;
    if (protocol == IPPROTO_UDP)
        return PROTO_UDP;
    if (protocol != 0)
        return PROTO_OTHER;
    if (type == SOCK_STREAM)
        return PROTO_TCP;
    return type == SOCK_DGRAM ? PROTO_UDP : PROTO_OTHER;
}

} // namespace

CSocketFilter &SocketFilter()
{
    return g_filter;
}

// The records first: closing one withdraws its port through the driver,
// whose handle the image's release closes.
void CSocketFilter::Release()
{
    m_sessions.Teardown();
    m_acl.Release();
}

// A socket given to AcceptEx is decided as accepted first, whatever call
// comes, once its connection has come: a verdict stored before would stand
// for whatever peer came later. One of an unknown family is never left
// undecided for want of a direction.
BYTE CSocketFilter::Decide(OwnSocket &own)
{
    const bool accepting = own.AcceptPending;
    if (accepting && !IsConnected(own.Socket))
        return VERDICT_NOT_CONNECTED;
    if (accepting)
        FillInbound(own);
    else if (own.FamilyUnknown && own.Record.Direction == DIR_UNKNOWN)
        own.Record.Direction = DIR_OUTBOUND;
    m_sessions.Mirror(own.Record, own.SharedIndex, own.Socket);
    SessionRecord *shared = m_sessions.OwnedRecord(own.SharedIndex, own.Socket);
    BYTE verdict = BYTE(m_acl.Evaluate(own.Record, shared));
    if (accepting && own.Record.Decided)
        own.AcceptPending = false;
    return verdict;
}

// The own record starts as the shared one was made, and is never copied
// from it: a decision on the entry of a closed socket with the same value
// may still be writing its verdict into the record this socket has just
// claimed. Every live record of the process has an entry here, so the
// table is looked through only for a free record; the record of a socket
// whose close is returning is closed by that close.
void CSocketFilter::Track(SOCKET s, BYTE kind, bool familyUnknown)
{
    OwnSocketRef previous = m_own.Find(s);
    int index = previous && !previous->BeingClosed() && m_sessions.OwnedRecord(previous->SharedIndex, s)
                    ? int(SESSION_ERR_EXISTS)
                    : m_sessions.RegisterUnrecorded(s, kind, ProcessProgramPath());
    if (index < 0)
        index = -1;
    SessionRecord record = {};
    CSessionTable::Initialise(record, index, s, kind, ProcessProgramPath());
    OwnSocketRef own = m_own.Add(s, index, record);
    if (own)
        own->FamilyUnknown = familyUnknown;
}

// A socket of another family may have the value of a closed one.
void CSocketFilter::OnSocket(SOCKET s, int af, int type, int protocol)
{
    if (af == AF_INET || af == AF_UNSPEC)
        Track(s, ProtocolKindOf(type, protocol), af == AF_UNSPEC);
    else
        m_own.AddUnfiltered(s);
}

// Every socket made or accepted through the provider has an entry, and
// keeps its value known as closed once closed, so a value without one names
// no socket the provider knows: one whose entry could not be made, or a
// value the program never had a socket of, which the next provider may
// have just given to a new socket whose entry is not made yet. Its call is
// refused as one on a closed socket, never passed as a socket of another
// family.
bool CSocketFilter::Decidable(const OwnSocketRef &own, BYTE &verdict)
{
    if (own && !own->BeingClosed() && !own->Unfiltered)
        return true;
    verdict = own && !own->BeingClosed() ? BYTE(ACTION_PASS) : VERDICT_CLOSING;
    return false;
}

// The record is found while the value is still this socket's: a socket
// without an entry of its own (no memory for one) may still have a record.
CSocketFilter::Closing CSocketFilter::BeginClose(SOCKET s)
{
    Closing closing = {s, m_own.BeginClose(s), -1};
    closing.SharedIndex = closing.Own ? closing.Own->SharedIndex : m_sessions.Find(s);
    return closing;
}

// A socket that failed to close, but that the list no longer holds, was
// closed after all by another thread: its record is closed too.
void CSocketFilter::EndClose(const Closing &closing, bool closed)
{
    const bool listed = closing.Own && m_own.EndClose(closing.Own, closed);
    if (closed || (closing.Own && !listed))
        CloseRecord(closing);
}

// A record is claimed by one socket until it is closed, so the index still
// names the closed socket's record, whatever socket has the value now.
void CSocketFilter::CloseRecord(const Closing &closing)
{
    if (closing.Own)
        m_sessions.Mirror(closing.Own->Record, closing.SharedIndex, closing.Socket);
    if (SessionRecord *shared = m_sessions.OwnedRecord(closing.SharedIndex, closing.Socket))
        m_sessions.CloseRecord(shared);
}

// Only a datagram socket is decided at bind: bound to a port it serves.
BYTE CSocketFilter::OnBind(SOCKET s, const sockaddr *name, int namelen)
{
    OwnSocketRef own = m_own.Find(s);
    BYTE verdict;
    if (!Decidable(own, verdict))
        return verdict;
    own->MayHaveName = true;
    if (own->Record.Protocol != PROTO_UDP)
        return ACTION_PASS;
    const sockaddr_in *address = Inet(name, namelen);
    BYTE direction = address && address->sin_port != 0 ? DIR_LISTEN : DIR_UNKNOWN;
    CSessionTable::UpdateAddress(own->Record, direction, 0, 0, true);
    return Decide(*own);
}

BYTE CSocketFilter::OnListen(SOCKET s)
{
    OwnSocketRef own = m_own.Find(s);
    BYTE verdict;
    if (!Decidable(own, verdict))
        return verdict;
    if (own->Record.Protocol != PROTO_TCP)
        return ACTION_PASS;
    // The record's own local port names the service; no other is needed.
    CSessionTable::UpdateAddress(own->Record, DIR_LISTEN, 0, 0, true, own->MayHaveName);
    return Decide(*own);
}

BYTE CSocketFilter::OnConnect(SOCKET s, const sockaddr *name, int namelen)
{
    OwnSocketRef own = m_own.Find(s);
    BYTE verdict;
    if (!Decidable(own, verdict))
        return verdict;
    // A TCP socket's local name is learnt at its next call, bound or not, as
    // an unbound one gets its name only as it connects: the decision of an
    // outbound connection needs none.
    const sockaddr_in *address = Inet(name, namelen);
    if (address)
        CSessionTable::UpdateAddress(own->Record, DIR_OUTBOUND, ntohs(address->sin_port),
                                     address->sin_addr.s_addr, false, false);
    // The next provider connects the socket once the call passes.
    own->MayHaveName = true;
    return Decide(*own);
}

// The accepted socket's record names the local service port as its remote
// port, so that an inbound connection is known by the service it reached.
// The accepted socket is a socket of its own: filtered whenever it is an
// IPv4 one, whether the listener is still known as one (another thread may
// be closing it, or have closed it by now) or not.
BYTE CSocketFilter::OnAccept(SOCKET listener, SOCKET accepted)
{
    OwnSocketRef listening = m_own.Find(listener);
    if ((!listening || listening->Unfiltered) && !IsInetSocket(accepted)) {
        m_own.AddUnfiltered(accepted);
        return ACTION_PASS;
    }
    Track(accepted, PROTO_TCP);
    OwnSocketRef own = m_own.Find(accepted);
    BYTE verdict;
    if (!Decidable(own, verdict))
        return verdict;
    FillInbound(*own);
    return Decide(*own);
}

void CSocketFilter::FillInbound(OwnSocket &own)
{
    own.MayHaveName = true;
    sockaddr_in peer = {};
    int length = sizeof peer;
    if (getpeername(own.Socket, reinterpret_cast<sockaddr *>(&peer), &length) != 0 || peer.sin_family != AF_INET)
        peer.sin_addr.s_addr = 0;
    WORD localPort = CSessionTable::FillLocalPort(own.Record);
    CSessionTable::UpdateAddress(own.Record, DIR_INBOUND, localPort, peer.sin_addr.s_addr, false);
}

// The socket was made by the program, so it has its entry already.
void CSocketFilter::ExpectAccept(SOCKET accepted, bool expected)
{
    if (OwnSocketRef own = m_own.Find(accepted))
        own->AcceptPending = expected;
}

BYTE CSocketFilter::SettleAccept(SOCKET s)
{
    OwnSocketRef own = m_own.Find(s);
    if (!own || !own->AcceptPending)
        return ACTION_PASS;
    BYTE verdict;
    return Decidable(own, verdict) ? Decide(*own) : verdict;
}

BYTE CSocketFilter::SendDecision(OwnSocket &own, const WSABUF &data)
{
    CSessionTable::AddTraffic(own.Record, DIR_UNKNOWN, nullptr, 0, true, own.MayHaveName);
    SniffData(own.Record, data.buf, static_cast<int>(data.len), true);
    return Decide(own);
}

BYTE CSocketFilter::OnSend(SOCKET s, const WSABUF &data, OwnSocketRef *entry)
{
    OwnSocketRef own = m_own.Find(s);
    if (entry)
        *entry = own;
    BYTE verdict;
    return Decidable(own, verdict) ? SendDecision(*own, data) : verdict;
}

BYTE CSocketFilter::OnSendTo(SOCKET s, const sockaddr *to, int tolen, const WSABUF &data, OwnSocketRef *entry)
{
    OwnSocketRef own = m_own.Find(s);
    if (entry)
        *entry = own;
    BYTE verdict;
    if (!Decidable(own, verdict))
        return verdict;
    const sockaddr_in *target = Inet(to, tolen);
    if (target && own->Record.Protocol == PROTO_UDP) {
        BYTE direction = target->sin_addr.s_addr == INADDR_BROADCAST ? DIR_BROADCAST : DIR_OUTBOUND;
        CSessionTable::UpdateAddress(own->Record, direction, ntohs(target->sin_port), target->sin_addr.s_addr,
                                     false, own->MayHaveName);
    }
    return SendDecision(*own, data);
}

// Only the bytes that arrived are sniffed, never what the buffer held before.
BYTE CSocketFilter::RecvDecision(OwnSocket &own, const WSABUF &data, DWORD count)
{
    CSessionTable::AddTraffic(own.Record, DIR_UNKNOWN, nullptr, static_cast<int>(count), false, own.MayHaveName);
    DWORD received = count < data.len ? count : data.len;
    SniffData(own.Record, data.buf, static_cast<int>(received), false);
    return Decide(own);
}

BYTE CSocketFilter::OnRecv(SOCKET s, const WSABUF &data, DWORD count)
{
    OwnSocketRef own = m_own.Find(s);
    BYTE verdict;
    return Decidable(own, verdict) ? RecvDecision(*own, data, count) : verdict;
}

// The sender's length is read after the receive, when it holds the length
// of the address written.
BYTE CSocketFilter::OnRecvFrom(SOCKET s, const sockaddr *from, const int *fromlen, const WSABUF &data,
                               DWORD count)
{
    OwnSocketRef own = m_own.Find(s);
    BYTE verdict;
    if (!Decidable(own, verdict))
        return verdict;
    const sockaddr_in *sender = IsReadableMemory(fromlen, sizeof *fromlen) ? Inet(from, *fromlen) : nullptr;
    if (sender && own->Record.Protocol == PROTO_UDP)
        CSessionTable::UpdateAddress(own->Record, DIR_INBOUND, ntohs(sender->sin_port), sender->sin_addr.s_addr,
                                     false, own->MayHaveName);
    return RecvDecision(*own, data, count);
}

BYTE CSocketFilter::OnUnseenRecv(SOCKET s)
{
    OwnSocketRef own = m_own.Find(s);
    BYTE verdict;
    if (!Decidable(own, verdict))
        return verdict;
    if (own->Record.Protocol == PROTO_UDP && own->Record.Direction == DIR_UNKNOWN)
        CSessionTable::UpdateAddress(own->Record, DIR_LISTEN, 0, 0, true, own->MayHaveName);
    return Decide(*own);
}

void CSocketFilter::CountSent(const OwnSocketRef &entry, DWORD count)
{
    if (!entry || entry->Unfiltered)
        return;
    CSessionTable::AddTraffic(entry->Record, DIR_UNKNOWN, nullptr, static_cast<int>(count), true,
                              entry->MayHaveName);
    m_sessions.Mirror(entry->Record, entry->SharedIndex, entry->Socket);
}
