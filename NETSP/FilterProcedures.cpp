#include "FilterProcedures.h"

#include "ExtensionFunctions.h"
#include "NextProvider.h"
#include "PendingRecvList.h"
#include "ProviderHold.h"
#include "ReadableMemory.h"
#include "SocketFilter.h"

// While the next provider closes the socket, calls of other threads on it
// are refused; once it has closed it, another thread may get its handle
// value at once, and the socket that has it then keeps its own entry.
int WSPAPI FilterCloseSocket(SOCKET s, LPINT lpErrno)
{
    CSocketFilter &filter = SocketFilter();
    const CSocketFilter::Closing closing = filter.BeginClose(s);
    int result = g_nextProcedures.lpWSPCloseSocket(s, lpErrno);
    filter.EndClose(closing, result == 0);
    if (result != 0)
        WSASetLastError(*lpErrno);
    return result;
}

// The error of a refused call: a call on a socket that is being closed
// fails as on a closed socket, one on a socket whose accept is still to
// come as on a socket not connected.
int RefusalError(BYTE verdict, int error)
{
    if (verdict == VERDICT_CLOSING)
        return WSAENOTSOCK;
    return verdict == VERDICT_NOT_CONNECTED ? WSAENOTCONN : error;
}

// A refused socket is closed like any other, record included; one that is
// being closed already is left to that close, and one whose accept is still
// to come to that accept.
int Refuse(SOCKET s, BYTE verdict, int error, LPINT lpErrno)
{
    int ignored = 0;
    if (verdict != VERDICT_CLOSING && verdict != VERDICT_NOT_CONNECTED)
        FilterCloseSocket(s, &ignored);
    *lpErrno = RefusalError(verdict, error);
    return SOCKET_ERROR;
}

namespace {

// The handle of a refused connection never reaches the application: the
// accept fails, and says that the connection was refused.
SOCKET WSPAPI FilterAccept(SOCKET s, sockaddr *addr, LPINT addrlen, LPCONDITIONPROC condition,
                           DWORD_PTR callbackData, LPINT lpErrno)
{
    SOCKET accepted = g_nextProcedures.lpWSPAccept(s, addr, addrlen, condition, callbackData, lpErrno);
    if (accepted == INVALID_SOCKET)
        return accepted;
    BYTE verdict = SocketFilter().OnAccept(s, accepted);
    if (verdict == ACTION_PASS)
        return accepted;
    Refuse(accepted, verdict, WSAECONNREFUSED, lpErrno);
    return INVALID_SOCKET;
}

int WSPAPI FilterBind(SOCKET s, const sockaddr *name, int namelen, LPINT lpErrno)
{
    int result = g_nextProcedures.lpWSPBind(s, name, namelen, lpErrno);
    if (result != 0)
        return result;
    BYTE verdict = SocketFilter().OnBind(s, name, namelen);
    return verdict == ACTION_PASS ? result : Refuse(s, verdict, WSAENOTSOCK, lpErrno);
}

int WSPAPI FilterCleanup(LPINT lpErrno)
{
    return g_nextProcedures.lpWSPCleanup(lpErrno);
}

// A refused connect leaves the socket open; the next provider never sees it.
int WSPAPI FilterConnect(SOCKET s, const sockaddr *name, int namelen, LPWSABUF callerData,
                         LPWSABUF calleeData, LPQOS sqos, LPQOS gqos, LPINT lpErrno)
{
    BYTE verdict = SocketFilter().OnConnect(s, name, namelen);
    if (verdict != ACTION_PASS) {
        *lpErrno = RefusalError(verdict, WSAECONNREFUSED);
        return SOCKET_ERROR;
    }
    return g_nextProcedures.lpWSPConnect(s, name, namelen, callerData, calleeData, sqos, gqos, lpErrno);
}

int WSPAPI FilterListen(SOCKET s, int backlog, LPINT lpErrno)
{
    int result = g_nextProcedures.lpWSPListen(s, backlog, lpErrno);
    if (result != 0)
        return result;
    BYTE verdict = SocketFilter().OnListen(s);
    return verdict == ACTION_PASS ? result : Refuse(s, verdict, WSAENOTSOCK, lpErrno);
}

} // namespace

DWORD CountOf(LPDWORD count)
{
    return count ? *count : 0;
}

WSABUF FirstBuffer(LPWSABUF buffers, DWORD count)
{
    WSABUF first = {};
    if (count > 0 && IsReadableMemory(buffers, sizeof *buffers))
        first = buffers[0];
    return first;
}

namespace {

// Whether a receive has received: whole, or a datagram longer than its
// buffers, which fills them and ends the call with WSAEMSGSIZE. Such a
// receive completes as any other does: its data is in the buffers, and an
// overlapped one comes to its routine, event or port all the same.
bool Received(int result, const int *lpErrno)
{
    return result == 0 || *lpErrno == WSAEMSGSIZE;
}

// The verdict on a receive as it completes; one that completed at once and
// was refused as its call returned (which closed its socket) hands its
// routine that refusal.
BYTE CompletedRecvVerdict(const PendingRecv &pending, DWORD transferred, int &error)
{
    if (pending.Decided && pending.Verdict != ACTION_PASS) {
        error = RefusalError(pending.Verdict, WSAECONNABORTED);
        return ACTION_PASS;
    }
    CSocketFilter &filter = SocketFilter();
    return pending.IsRecvFrom ? filter.OnRecvFrom(pending.Socket, pending.From, pending.FromLength,
                                                  pending.FirstBuffer, transferred)
                              : filter.OnRecv(pending.Socket, pending.FirstBuffer, transferred);
}

// Filters an overlapped receive as it completes, then hands the completion
// on to the application's routine. The entry is taken out of the list
// before the routine runs, so a receive that the routine posts again with
// the same OVERLAPPED keeps its own entry. Each hooked receive holds the
// library loaded until its hook has run (ProviderHold.h): the process may
// have cleaned up, and Winsock unloaded the provider, while it was pending.
void CALLBACK RecvCompletionHook(DWORD completionError, DWORD transferred, LPWSAOVERLAPPED overlapped, DWORD flags)
{
    PendingRecv pending;
    if (PendingRecvs().Take(overlapped, pending)) {
        int error = static_cast<int>(completionError);
        BYTE verdict = CompletedRecvVerdict(pending, transferred, error);
        // A receive that the close of its socket ended keeps the error it
        // ended with; one that a refusal ends gets the refusal's.
        if (verdict != ACTION_PASS && !(verdict == VERDICT_CLOSING && error != 0)) {
            int refusal = 0;
            Refuse(pending.Socket, verdict, WSAECONNABORTED, &refusal);
            error = refusal;
        }
        if (pending.Completion)
            pending.Completion(error, transferred, overlapped, flags);
    }
    ReleaseHoldAfterRoutine();
}

// A hooked receive that failed at once never completes: its entry and its
// hold go.
void ForgetFailedRecv(int result, LPWSAOVERLAPPED overlapped, const int *lpErrno)
{
    PendingRecv unused;
    if (!Received(result, lpErrno) && *lpErrno != WSA_IO_PENDING) {
        PendingRecvs().Take(overlapped, unused);
        ReleaseHold();
    }
}

// What a call that returned at once adds to its socket's record: what the
// next provider reports as received (a truncated datagram reports nothing),
// or nothing while its routine is still to run, since the hook adds the
// receive as it completes.
DWORD ReceivedCount(int result, LPDWORD received, LPWSAOVERLAPPED_COMPLETION_ROUTINE routine)
{
    return result == 0 && routine != RecvCompletionHook ? CountOf(received) : 0;
}

} // namespace

// Puts the hook in place of the application's routine when the receive is
// overlapped with a routine; the routine to pass to the next provider. A
// receive that cannot be hooked keeps the application's routine.
LPWSAOVERLAPPED_COMPLETION_ROUTINE HookRecv(const PendingRecv &pending)
{
    if (!pending.Overlapped || !pending.Completion || !HoldProvider())
        return pending.Completion;
    if (!PendingRecvs().Add(pending)) {
        ReleaseHold();
        return pending.Completion;
    }
    return RecvCompletionHook;
}

// A socket whose accept (AcceptEx) is still to be decided is decided
// first; an overlapped receive without a routine of the application's
// completes where the filter never sees it, so it is decided now.
BYTE DecideBeforeRecv(SOCKET s, LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion)
{
    BYTE verdict = SocketFilter().SettleAccept(s);
    if (verdict == ACTION_PASS && overlapped && !completion)
        verdict = SocketFilter().OnUnseenRecv(s);
    return verdict;
}

// A receive that the program sees received as its call returns, whole or
// truncated, is decided then, even one whose routine is still to run: the
// program may take the data on the call's result, and its routine is
// handed the refusal. One that fails, or is still pending, passes.
int SettleReturnedRecv(const PendingRecv &pending, LPWSAOVERLAPPED_COMPLETION_ROUTINE routine, int result,
                       LPINT lpErrno)
{
    if (routine == RecvCompletionHook)
        ForgetFailedRecv(result, pending.Overlapped, lpErrno);
    if (!Received(result, lpErrno))
        return result;
    const DWORD count = ReceivedCount(result, pending.NumberOfBytesRecvd, routine);
    CSocketFilter &filter = SocketFilter();
    BYTE verdict = pending.IsRecvFrom
                       ? filter.OnRecvFrom(pending.Socket, pending.From, pending.FromLength, pending.FirstBuffer, count)
                       : filter.OnRecv(pending.Socket, pending.FirstBuffer, count);
    if (verdict == ACTION_PASS)
        return result;
    if (routine == RecvCompletionHook)
        PendingRecvs().SetVerdict(pending.Overlapped, verdict);
    return Refuse(pending.Socket, verdict, WSAECONNABORTED, lpErrno);
}

namespace {

// A receive is decided before it is posted where it would complete unseen,
// as it returns where it completed at once, and in the hook where it
// completes through a routine.
int WSPAPI FilterRecv(SOCKET s, LPWSABUF buffers, DWORD count, LPDWORD received, LPDWORD flags,
                      LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion,
                      LPWSATHREADID thread, LPINT lpErrno)
{
    BYTE before = DecideBeforeRecv(s, overlapped, completion);
    if (before != ACTION_PASS)
        return Refuse(s, before, WSAECONNABORTED, lpErrno);
    PendingRecv pending = {s, FirstBuffer(buffers, count), count, received, flags, overlapped, completion,
                           nullptr, nullptr, 0, 0, 0};
    LPWSAOVERLAPPED_COMPLETION_ROUTINE routine = HookRecv(pending);
    int result = g_nextProcedures.lpWSPRecv(s, buffers, count, received, flags, overlapped, routine, thread,
                                            lpErrno);
    return SettleReturnedRecv(pending, routine, result, lpErrno);
}

int WSPAPI FilterRecvFrom(SOCKET s, LPWSABUF buffers, DWORD count, LPDWORD received, LPDWORD flags,
                          sockaddr *from, LPINT fromlen, LPWSAOVERLAPPED overlapped,
                          LPWSAOVERLAPPED_COMPLETION_ROUTINE completion, LPWSATHREADID thread, LPINT lpErrno)
{
    BYTE before = DecideBeforeRecv(s, overlapped, completion);
    if (before != ACTION_PASS)
        return Refuse(s, before, WSAECONNABORTED, lpErrno);
    PendingRecv pending = {s, FirstBuffer(buffers, count), count, received, flags, overlapped, completion,
                           from, fromlen, 1, 0, 0};
    LPWSAOVERLAPPED_COMPLETION_ROUTINE routine = HookRecv(pending);
    int result = g_nextProcedures.lpWSPRecvFrom(s, buffers, count, received, flags, from, fromlen, overlapped,
                                                routine, thread, lpErrno);
    return SettleReturnedRecv(pending, routine, result, lpErrno);
}

// The decision comes first, so that a refused send transmits nothing; the
// counter grows by what the next provider reports as sent.
int WSPAPI FilterSend(SOCKET s, LPWSABUF buffers, DWORD count, LPDWORD sent, DWORD flags,
                      LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion,
                      LPWSATHREADID thread, LPINT lpErrno)
{
    OwnSocketRef entry;
    BYTE verdict = SocketFilter().OnSend(s, FirstBuffer(buffers, count), &entry);
    if (verdict != ACTION_PASS)
        return Refuse(s, verdict, WSAECONNABORTED, lpErrno);
    int result = g_nextProcedures.lpWSPSend(s, buffers, count, sent, flags, overlapped, completion, thread,
                                            lpErrno);
    if (result == 0)
        SocketFilter().CountSent(entry, CountOf(sent));
    return result;
}

int WSPAPI FilterSendTo(SOCKET s, LPWSABUF buffers, DWORD count, LPDWORD sent, DWORD flags, const sockaddr *to,
                        int tolen, LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion,
                        LPWSATHREADID thread, LPINT lpErrno)
{
    OwnSocketRef entry;
    BYTE verdict = SocketFilter().OnSendTo(s, to, tolen, FirstBuffer(buffers, count), &entry);
    if (verdict != ACTION_PASS)
        return Refuse(s, verdict, WSAECONNABORTED, lpErrno);
    int result = g_nextProcedures.lpWSPSendTo(s, buffers, count, sent, flags, to, tolen, overlapped, completion,
                                              thread, lpErrno);
    if (result == 0)
        SocketFilter().CountSent(entry, CountOf(sent));
    return result;
}

// What a new socket is. A call may leave each number 0 (the first catalog
// entry that serves the others chose) or FROM_PROTOCOL_INFO: the entry's
// protocol information, which Winsock passes, says what it is.
struct SocketKind {
    int Family;
    int Type;
    int Protocol;
};

bool Known(int value)
{
    return value != 0 && value != FROM_PROTOCOL_INFO;
}

// Fills what the call left open from the protocol information (Winsock's
// own, not the application's); true when the family is known then.
bool LearnKind(SocketKind &kind, const WSAPROTOCOL_INFOW *info)
{
    if (info) {
        if (!Known(kind.Family))
            kind.Family = info->iAddressFamily;
        if (!Known(kind.Type))
            kind.Type = info->iSocketType;
        if (!Known(kind.Protocol))
            kind.Protocol = info->iProtocol;
    }
    return Known(kind.Family);
}

// Asks the new socket itself what it is; false when it cannot say.
bool AskKind(SocketKind &kind, SOCKET s)
{
    WSAPROTOCOL_INFOW info;
    int length = sizeof info;
    int error = 0;
    if (g_nextProcedures.lpWSPGetSockOpt(s, SOL_SOCKET, SO_PROTOCOL_INFOW, reinterpret_cast<char *>(&info),
                                         &length, &error) != 0)
        return false;
    return LearnKind(kind, &info);
}

SOCKET WSPAPI FilterSocket(int af, int type, int protocol, LPWSAPROTOCOL_INFOW info, GROUP group, DWORD flags,
                           LPINT lpErrno)
{
    SOCKET s = g_nextProcedures.lpWSPSocket(af, type, protocol, info, group, flags, lpErrno);
    if (s == INVALID_SOCKET)
        return s;
    SocketKind kind = {af, type, protocol};
    if (!LearnKind(kind, info) && !AskKind(kind, s))
        kind.Family = AF_UNSPEC;
    SocketFilter().OnSocket(s, kind.Family, kind.Type, kind.Protocol);
    return s;
}

} // namespace

void InstallFilterProcedures(WSPPROC_TABLE &table)
{
    table.lpWSPAccept = FilterAccept;
    table.lpWSPBind = FilterBind;
    table.lpWSPCleanup = FilterCleanup;
    table.lpWSPCloseSocket = FilterCloseSocket;
    table.lpWSPConnect = FilterConnect;
    table.lpWSPListen = FilterListen;
    table.lpWSPRecv = FilterRecv;
    table.lpWSPRecvFrom = FilterRecvFrom;
    table.lpWSPSend = FilterSend;
    table.lpWSPSendTo = FilterSendTo;
    table.lpWSPSocket = FilterSocket;
    InstallExtensionProcedures(table);
}
