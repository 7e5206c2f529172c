#include "ExtensionFunctions.h"

#include <mswsock.h>
#include <cstring>
#include "FilterProcedures.h"
#include "NextProvider.h"
#include "ReadableMemory.h"
#include "SocketFilter.h"

namespace {

// The next provider's functions as it last handed them out, one of each
// kind for the process, as its procedure table is.
enum { CONNECT_EX, ACCEPT_EX, TRANSMIT_FILE, TRANSMIT_PACKETS, SEND_MSG, RECV_MSG, EXTENSION_COUNT };
typedef void (*AnyFunction)();
AnyFunction g_next[EXTENSION_COUNT];

template <class Function> Function Next(int kind)
{
    return reinterpret_cast<Function>(g_next[kind]);
}

// The program called the function itself: its error goes to the thread.
BOOL Failed(int error)
{
    WSASetLastError(error);
    return FALSE;
}

// A call refused as the plain call of its kind is (the socket closed, unless
// a close has it already); the error goes to the thread.
void Refused(SOCKET s, BYTE verdict, int error)
{
    int refusal = 0;
    Refuse(s, verdict, error, &refusal);
    WSASetLastError(refusal);
}

// A refused send closes the socket, as the plain send's refusal does.
BOOL RefusedSend(SOCKET s, BYTE verdict)
{
    Refused(s, verdict, WSAECONNABORTED);
    return FALSE;
}

// A connect, and a send of the data that goes with it. A refused connect
// leaves the socket open, as the plain connect's refusal does.
BOOL PASCAL OwnConnectEx(SOCKET s, const sockaddr *name, int namelen, PVOID sendBuffer, DWORD sendLength,
                         LPDWORD sent, LPOVERLAPPED overlapped)
{
    CSocketFilter &filter = SocketFilter();
    BYTE verdict = filter.OnConnect(s, name, namelen);
    if (verdict != ACTION_PASS)
        return Failed(RefusalError(verdict, WSAECONNREFUSED));
    OwnSocketRef entry;
    if (sendBuffer && sendLength > 0) {
        WSABUF data = {sendLength, static_cast<char *>(sendBuffer)};
        verdict = filter.OnSend(s, data, &entry);
        if (verdict != ACTION_PASS)
            return RefusedSend(s, verdict);
    }
    BOOL done = Next<LPFN_CONNECTEX>(CONNECT_EX)(s, name, namelen, sendBuffer, sendLength, sent, overlapped);
    if (done)
        filter.CountSent(entry, CountOf(sent));
    return done;
}

// An accept that completes at once is decided at once, with the data that
// came with it; one that completes later is decided at the accepted
// socket's next call (SocketFilter.h). A refused connection is closed.
BOOL PASCAL OwnAcceptEx(SOCKET listener, SOCKET accepted, PVOID buffer, DWORD receiveLength, DWORD localLength,
                        DWORD remoteLength, LPDWORD received, LPOVERLAPPED overlapped)
{
    CSocketFilter &filter = SocketFilter();
    filter.ExpectAccept(accepted, true);
    if (!Next<LPFN_ACCEPTEX>(ACCEPT_EX)(listener, accepted, buffer, receiveLength, localLength, remoteLength,
                                       received, overlapped)) {
        const int error = WSAGetLastError();
        if (error != ERROR_IO_PENDING)
            filter.ExpectAccept(accepted, false);
        return Failed(error);
    }
    BYTE verdict = filter.SettleAccept(accepted);
    if (verdict == ACTION_PASS && receiveLength > 0) {
        WSABUF data = {receiveLength, static_cast<char *>(buffer)};
        verdict = filter.OnRecv(accepted, data, CountOf(received));
    }
    if (verdict == ACTION_PASS)
        return TRUE;
    Refused(accepted, verdict, WSAECONNREFUSED);
    return FALSE;
}

// The bytes of the file that a send of it takes: those asked for, else the
// rest of the file from where the send starts.
DWORD FileBytes(HANDLE file, DWORD asked, LARGE_INTEGER from)
{
    LARGE_INTEGER size = {};
    if (asked || !file || !GetFileSizeEx(file, &size) || size.QuadPart <= from.QuadPart)
        return asked;
    return static_cast<DWORD>(size.QuadPart - from.QuadPart);
}

LARGE_INTEGER FilePosition(HANDLE file, LPOVERLAPPED overlapped)
{
    LARGE_INTEGER position = {};
    if (overlapped && IsReadableMemory(overlapped, sizeof *overlapped)) {
        position.LowPart = overlapped->Offset;
        position.HighPart = static_cast<LONG>(overlapped->OffsetHigh);
    } else if (file) {
        LARGE_INTEGER none = {};
        SetFilePointerEx(file, none, &position, FILE_CURRENT);
    }
    return position;
}

// A send: its head buffer is the data the sniffers see.
BOOL PASCAL OwnTransmitFile(SOCKET s, HANDLE file, DWORD toWrite, DWORD perSend, LPOVERLAPPED overlapped,
                            LPTRANSMIT_FILE_BUFFERS buffers, DWORD flags)
{
    TRANSMIT_FILE_BUFFERS parts = {};
    if (buffers && IsReadableMemory(buffers, sizeof *buffers))
        parts = *buffers;
    WSABUF head = {parts.HeadLength, static_cast<char *>(parts.Head)};
    OwnSocketRef entry;
    CSocketFilter &filter = SocketFilter();
    BYTE verdict = filter.OnSend(s, head, &entry);
    if (verdict != ACTION_PASS)
        return RefusedSend(s, verdict);
    const DWORD total = parts.HeadLength + FileBytes(file, toWrite, FilePosition(file, overlapped)) +
                        parts.TailLength;
    BOOL done = Next<LPFN_TRANSMITFILE>(TRANSMIT_FILE)(s, file, toWrite, perSend, overlapped, buffers, flags);
    if (done)
        filter.CountSent(entry, total);
    return done;
}

// The bytes of the elements.
DWORD PacketBytes(const TRANSMIT_PACKETS_ELEMENT *elements, DWORD count)
{
    DWORD total = 0;
    for (DWORD i = 0; i < count; ++i) {
        const TRANSMIT_PACKETS_ELEMENT &element = elements[i];
        if (element.dwElFlags & TP_ELEMENT_FILE)
            total += FileBytes(element.hFile, element.cLength, element.nFileOffset);
        else if (element.dwElFlags & TP_ELEMENT_MEMORY)
            total += element.cLength;
    }
    return total;
}

// A send: its first element, when it lies in memory, is the data the
// sniffers see.
BOOL PASCAL OwnTransmitPackets(SOCKET s, LPTRANSMIT_PACKETS_ELEMENT elements, DWORD count, DWORD sendSize,
                               LPOVERLAPPED overlapped, DWORD flags)
{
    const DWORD kMostElements = 0x10000;
    const bool readable = count > 0 && count <= kMostElements &&
                          IsReadableMemory(elements, count * sizeof *elements);
    WSABUF first = {};
    if (readable && (elements[0].dwElFlags & TP_ELEMENT_MEMORY))
        first = WSABUF{elements[0].cLength, static_cast<char *>(elements[0].pBuffer)};
    OwnSocketRef entry;
    CSocketFilter &filter = SocketFilter();
    BYTE verdict = filter.OnSend(s, first, &entry);
    if (verdict != ACTION_PASS)
        return RefusedSend(s, verdict);
    const DWORD total = readable ? PacketBytes(elements, count) : 0;
    BOOL done = Next<LPFN_TRANSMITPACKETS>(TRANSMIT_PACKETS)(s, elements, count, sendSize, overlapped, flags);
    if (done)
        filter.CountSent(entry, total);
    return done;
}

// A send-to, to the message's name when it has one.
INT WSAAPI OwnSendMsg(SOCKET s, LPWSAMSG message, DWORD flags, LPDWORD sent, LPWSAOVERLAPPED overlapped,
                      LPWSAOVERLAPPED_COMPLETION_ROUTINE completion)
{
    WSAMSG parts = {};
    if (IsReadableMemory(message, sizeof *message))
        parts = *message;
    OwnSocketRef entry;
    CSocketFilter &filter = SocketFilter();
    BYTE verdict = filter.OnSendTo(s, parts.name, parts.namelen, FirstBuffer(parts.lpBuffers, parts.dwBufferCount),
                                   &entry);
    if (verdict != ACTION_PASS) {
        Refused(s, verdict, WSAECONNABORTED);
        return SOCKET_ERROR;
    }
    int result = Next<LPFN_WSASENDMSG>(SEND_MSG)(s, message, flags, sent, overlapped, completion);
    if (result == 0)
        filter.CountSent(entry, CountOf(sent));
    return result;
}

// A receive-from, by the receive path of the plain calls.
INT WSAAPI OwnRecvMsg(SOCKET s, LPWSAMSG message, LPDWORD received, LPWSAOVERLAPPED overlapped,
                      LPWSAOVERLAPPED_COMPLETION_ROUTINE completion)
{
    BYTE verdict = DecideBeforeRecv(s, overlapped, completion);
    if (verdict != ACTION_PASS) {
        Refused(s, verdict, WSAECONNABORTED);
        return SOCKET_ERROR;
    }
    LPFN_WSARECVMSG next = Next<LPFN_WSARECVMSG>(RECV_MSG);
    if (!IsReadableMemory(message, sizeof *message))
        return next(s, message, received, overlapped, completion);
    PendingRecv pending = {s, FirstBuffer(message->lpBuffers, message->dwBufferCount), message->dwBufferCount,
                           received, &message->dwFlags, overlapped, completion, message->name,
                           &message->namelen, 1, 0, 0};
    LPWSAOVERLAPPED_COMPLETION_ROUTINE routine = HookRecv(pending);
    int result = next(s, message, received, overlapped, routine);
    int error = result == 0 ? 0 : WSAGetLastError();
    result = SettleReturnedRecv(pending, routine, result, &error);
    if (result != 0)
        WSASetLastError(error);
    return result;
}

struct Extension {
    GUID Id;
    int Kind;
    AnyFunction Own;
};

const Extension kExtensions[] = {
    {WSAID_CONNECTEX, CONNECT_EX, reinterpret_cast<AnyFunction>(OwnConnectEx)},
    {WSAID_ACCEPTEX, ACCEPT_EX, reinterpret_cast<AnyFunction>(OwnAcceptEx)},
    {WSAID_TRANSMITFILE, TRANSMIT_FILE, reinterpret_cast<AnyFunction>(OwnTransmitFile)},
    {WSAID_TRANSMITPACKETS, TRANSMIT_PACKETS, reinterpret_cast<AnyFunction>(OwnTransmitPackets)},
    {WSAID_WSASENDMSG, SEND_MSG, reinterpret_cast<AnyFunction>(OwnSendMsg)},
    {WSAID_WSARECVMSG, RECV_MSG, reinterpret_cast<AnyFunction>(OwnRecvMsg)},
};

// Once the program holds a pointer into the library, the library stays
// until the process ends (ExtensionFunctions.h).
void PinThisLibrary()
{
    static volatile LONG pinned = 0;
    if (InterlockedExchange(&pinned, 1))
        return;
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&kExtensions), &self);
}

// Puts the provider's function in place of the next provider's that the
// call got, for the kinds it decides.
void HandOutOwn(const GUID &asked, void *out)
{
    AnyFunction next = nullptr;
    for (const Extension &extension : kExtensions) {
        if (memcmp(&asked, &extension.Id, sizeof asked) != 0)
            continue;
        memcpy(&next, out, sizeof next);
        if (!next || next == extension.Own)
            return;
        PinThisLibrary();
        g_next[extension.Kind] = next;
        memcpy(out, &extension.Own, sizeof next);
        return;
    }
}

// The next provider answers the GUID as the provider read it: the program's
// buffer may be the one the answer is written to, or change meanwhile, and
// the function handed out must be the one of the kind it was asked for.
int WSPAPI FilterIoctl(SOCKET s, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                       LPDWORD returned, LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion,
                       LPWSATHREADID thread, LPINT lpErrno)
{
    GUID asked;
    if (code != SIO_GET_EXTENSION_FUNCTION_POINTER || inSize < sizeof asked ||
        !IsReadableMemory(in, sizeof asked))
        return g_nextProcedures.lpWSPIoctl(s, code, in, inSize, out, outSize, returned, overlapped, completion,
                                           thread, lpErrno);
    memcpy(&asked, in, sizeof asked);
    int result = g_nextProcedures.lpWSPIoctl(s, code, &asked, sizeof asked, out, outSize, returned, overlapped,
                                             completion, thread, lpErrno);
    if (result == 0 && outSize >= sizeof(AnyFunction))
        HandOutOwn(asked, out);
    return result;
}

// A program that accepted by AcceptEx updates the socket's accept context
// once the accept has completed: the accept is decided then at the latest.
int WSPAPI FilterSetSockOpt(SOCKET s, int level, int option, const char *value, int length, LPINT lpErrno)
{
    int result = g_nextProcedures.lpWSPSetSockOpt(s, level, option, value, length, lpErrno);
    if (result != 0 || level != SOL_SOCKET || option != SO_UPDATE_ACCEPT_CONTEXT)
        return result;
    BYTE verdict = SocketFilter().SettleAccept(s);
    return verdict == ACTION_PASS ? result : Refuse(s, verdict, WSAECONNREFUSED, lpErrno);
}

} // namespace

void InstallExtensionProcedures(WSPPROC_TABLE &table)
{
    table.lpWSPIoctl = FilterIoctl;
    table.lpWSPSetSockOpt = FilterSetSockOpt;
}
