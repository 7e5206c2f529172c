// The socket filter of one process: it keeps each filtered socket's record
// in the connection table up to date as the socket is used, and asks the
// decision whether a call may pass. One instance per process, constructed
// when the provider is loaded and destroyed when it is unloaded; its
// destructor destroys the decision object and then runs the connection
// table's teardown, which an unload from a process that goes on runs
// before, with the release of the image (Release).
//
// Every AF_INET socket has a record of the process's own, which the calls
// update and the decision reads; its record in the connection table mirrors
// it for the console (a socket that got none there, because the table is
// full or not mapped, is decided all the same). The deciding methods return
// ACTION_PASS for a socket of another family, VERDICT_CLOSING for a socket
// that a close has taken and for a value that names no socket the provider
// knows (the call fails as on a closed socket, and the socket is not closed
// again: its value may name another socket by the time),
// VERDICT_NOT_CONNECTED for a socket given to AcceptEx whose accept has not
// completed (the call fails as on a socket not connected, and the socket
// stays for the accept), and otherwise the decision: ACTION_PASS lets the
// call through, any other value refuses it.
// Socket addresses are used only when they are long enough and AF_INET;
// data is the first buffer of the call, of which the sniffers read sends
// whole and receives as far as bytes arrived.
#pragma once

#include <winsock2.h>
#include "AclMemory.h"
#include "OwnSockets.h"
#include "SessionTable.h"

const BYTE VERDICT_CLOSING = 0xFF;
const BYTE VERDICT_NOT_CONNECTED = 0xFE;

class CSocketFilter {
public:
    CSocketFilter() = default;
    virtual ~CSocketFilter() = default;
    CSocketFilter(const CSocketFilter &) = delete;
    CSocketFilter &operator=(const CSocketFilter &) = delete;

    CSessionTable &Sessions() { return m_sessions; }
    CAclMemory &Acl() { return m_acl; }

    // Registers an AF_INET socket, and one whose family is unknown (AF_UNSPEC
    // here), which is decided as a socket whose peer is unknown; one of
    // another family is known as unfiltered, and not recorded.
    void OnSocket(SOCKET s, int af, int type, int protocol);

    // A close, in two steps around the next provider's: from the first on,
    // every call on the socket is refused as a call on a closed socket, and
    // the second, once the next provider's close has returned, closes the
    // socket's record and forgets it (closed), or lets the socket live on
    // (not closed). A socket that gets the value meanwhile starts an entry
    // of its own, which the end of the close leaves alone.
    struct Closing {
        SOCKET Socket;
        OwnSocketRef Own;
        int SharedIndex; // its record in the connection table, or below 0
    };
    Closing BeginClose(SOCKET s);
    void EndClose(const Closing &closing, bool closed);
    BYTE OnBind(SOCKET s, const sockaddr *name, int namelen);
    BYTE OnListen(SOCKET s);
    BYTE OnConnect(SOCKET s, const sockaddr *name, int namelen);
    BYTE OnAccept(SOCKET listener, SOCKET accepted);
    // AcceptEx: the socket given for the connection is decided as an
    // accepted one at its first call after the accept, or at once by
    // SettleAccept (when AcceptEx completed, when the program updates the
    // socket's accept context, and before any receive on it). A call before
    // the accept has completed decides nothing: the peer is not known yet.
    // expected false: the AcceptEx failed at once, and the socket is free.
    void ExpectAccept(SOCKET accepted, bool expected);
    BYTE SettleAccept(SOCKET s);
    // The send path finds the socket's entry once: the deciding call hands
    // it out (null for a socket without one) for CountSent.
    BYTE OnSend(SOCKET s, const WSABUF &data, OwnSocketRef *entry = nullptr);
    BYTE OnSendTo(SOCKET s, const sockaddr *to, int tolen, const WSABUF &data, OwnSocketRef *entry = nullptr);
    BYTE OnRecv(SOCKET s, const WSABUF &data, DWORD count);
    BYTE OnRecvFrom(SOCKET s, const sockaddr *from, const int *fromlen, const WSABUF &data, DWORD count);
    // A receive about to be posted that will complete where the filter
    // cannot see it (through an event, a completion port or a wait for its
    // result): decided before it is posted, a datagram socket that has no
    // direction yet as a served one, as it is when bound to a port.
    BYTE OnUnseenRecv(SOCKET s);
    // Adds what the next provider reports as sent to the socket's record;
    // a socket of another family has none.
    void CountSent(const OwnSocketRef &entry, DWORD count);

    void SetWorkMode(BYTE mode) { m_acl.SetWorkMode(mode); }

    // The provider unloads from a process that goes on: the process's
    // records are closed, and the table's and the image's views given back.
    void Release();

private:
    // Registers the socket in the table and keeps its own record.
    void Track(SOCKET s, BYTE kind, bool familyUnknown = false);
    // An accepted connection's record: inbound, from its peer.
    static void FillInbound(OwnSocket &own);
    // Whether a call on the socket of the entry found is decided; when not,
    // its verdict in verdict.
    static bool Decidable(const OwnSocketRef &own, BYTE &verdict);
    // Mirrors the socket's own record, then decides on it.
    BYTE Decide(OwnSocket &own);
    BYTE SendDecision(OwnSocket &own, const WSABUF &data);
    BYTE RecvDecision(OwnSocket &own, const WSABUF &data, DWORD count);

    void CloseRecord(const Closing &closing);

    CSessionTable m_sessions;
    CAclMemory m_acl;
    COwnSockets m_own;
};

// The process's filter.
CSocketFilter &SocketFilter();
