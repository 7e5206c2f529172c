// What the process itself keeps of each filtered socket: the socket's record
// as this process wrote it, and the index of the shared record that mirrors
// it for the console. Decisions read the process's own record only, so that
// what another process writes into the shared table (which every process may
// write) never changes them, and a socket that got no shared record (the
// table full or not mapped) is decided all the same.
//
// One list per process, shared by its threads. An entry is handed out as a
// counted reference: a thread still working on a socket that another thread
// closes keeps its entry until it is done.
//
// A close keeps the socket's entry in the list, marked, until the next
// provider's close has returned: until then the handle value is still this
// socket's, and a call that another thread makes on it meanwhile must find
// it being closed, not find nothing and pass unfiltered. Once closed, the
// value stays known as closed until a new socket gets it: the next provider
// may hand it out again before the new socket's entry is made, and a call
// of a thread that still holds the old value must not pass in that moment.
//
// A socket of a family that is not filtered has an entry too, marked so:
// its value is then known as closed once it is closed, like any other.
#pragma once

#include <winsock2.h>
#include <memory>
#include <unordered_map>
#include "SessionRecord.h"

struct OwnSocket {
    SOCKET Socket;
    int SharedIndex;      // the record in the connection table, or -1
    SessionRecord Record; // this process's own copy, the one decided on
    // Bound, connected or accepted: a TCP socket has a local name only then.
    bool MayHaveName = false;
    // Neither the call that made it nor the socket itself told its address
    // family: it is decided all the same, as a socket of an unknown peer.
    bool FamilyUnknown = false;
    // Given to AcceptEx: its accept is decided, as an accept's, before
    // anything else is (AcceptEx may complete where the provider never
    // sees it). Cleared once the decision is stored.
    volatile bool AcceptPending = false;
    // Of a family that is not filtered: its calls pass undecided.
    bool Unfiltered = false;
    // Closes of the socket under way; it stays raised once one succeeded.
    // Changed by interlocked steps under the list's lock; an aligned read
    // of it is whole.
    volatile LONG Closes = 0;

    bool BeingClosed() const { return Closes != 0; }
};

typedef std::shared_ptr<OwnSocket> OwnSocketRef;

class COwnSockets {
public:
    COwnSockets();
    ~COwnSockets();
    COwnSockets(const COwnSockets &) = delete;
    COwnSockets &operator=(const COwnSockets &) = delete;

    // A new entry for the socket, replacing one that its handle value had
    // before; null when there is no memory for it, the value then known as
    // closed.
    OwnSocketRef Add(SOCKET s, int sharedIndex, const SessionRecord &record);
    // The same for a socket of a family that is not filtered.
    OwnSocketRef AddUnfiltered(SOCKET s);
    // The socket's entry; for a value whose socket was closed, the entry
    // that stands for every closed socket (being closed for good); null for
    // a value that names no socket of the list.
    OwnSocketRef Find(SOCKET s);
    // Marks the socket's entry as being closed; the entry, or null for a
    // value whose socket is closed or not in the list.
    OwnSocketRef BeginClose(SOCKET s);
    // The next provider's close of the entry's socket returned. Closed, the
    // entry leaves the list for good and its value is known as closed; not
    // closed, the socket lives on, and its entry with it, unless a close
    // that succeeded meanwhile took it.
    // True while the list holds the entry for its value; false once another
    // socket holds the value, or the entry left.
    bool EndClose(const OwnSocketRef &entry, bool closed);

private:
    // Stands for every closed socket; it is never listed under a socket of
    // its own, and handed out without owning it.
    OwnSocket m_closed;
    OwnSocketRef Closed() { return OwnSocketRef(OwnSocketRef(), &m_closed); }
    // Add's and AddUnfiltered's work.
    OwnSocketRef List(SOCKET s, int sharedIndex, const SessionRecord &record, bool unfiltered);

    CRITICAL_SECTION m_lock;
    std::unordered_map<SOCKET, OwnSocketRef> m_sockets;
};
