// The provider's own socket procedures, which stand in the procedure table
// that Winsock receives in place of the next provider's that decide, record
// or count. Each forwards the call to the next provider and lets the socket
// filter record and decide it; a refused call returns a Winsock error. The
// steps the procedures share are offered here to the extension functions
// (ExtensionFunctions.h), which decide as the plain calls do.
#pragma once

#include <winsock2.h>
#include <ws2spi.h>
#include "PendingRecvList.h"

// Puts the filtering procedures into the table.
void InstallFilterProcedures(WSPPROC_TABLE &table);

// The provider's close: the next provider's, then the socket's record.
int WSPAPI FilterCloseSocket(SOCKET s, LPINT lpErrno);
// The error of a refused call: a call on a socket that is being closed
// fails as on a closed socket.
int RefusalError(BYTE verdict, int error);
// Closes a refused socket (unless a close has it already) and fails the
// call with the error: SOCKET_ERROR.
int Refuse(SOCKET s, BYTE verdict, int error, LPINT lpErrno);

// The count a call reports, 0 without a place for it.
DWORD CountOf(LPDWORD count);
// The first buffer of a call, or an empty one when the call has none or
// its array cannot be read (the next provider answers that call).
WSABUF FirstBuffer(LPWSABUF buffers, DWORD count);

// Puts the provider's hook in place of the application's routine when the
// receive is overlapped with a routine; the routine to pass on.
LPWSAOVERLAPPED_COMPLETION_ROUTINE HookRecv(const PendingRecv &pending);
// What a receive is decided on before it is posted: a pending AcceptEx
// accept, and a receive that will complete unseen (overlapped, without a
// routine). ACTION_PASS when it may be posted.
BYTE DecideBeforeRecv(SOCKET s, LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion);
// The receive's call has returned the result with the routine HookRecv
// gave: a hooked receive that failed at once gives back its entry and its
// hold, and one received at once is decided now. The call's result.
int SettleReturnedRecv(const PendingRecv &pending, LPWSAOVERLAPPED_COMPLETION_ROUTINE routine, int result,
                       LPINT lpErrno);
