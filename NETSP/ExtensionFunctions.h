// The extension functions that a program gets from WSAIoctl with
// SIO_GET_EXTENSION_FUNCTION_POINTER, as the asynchronous socket layers of
// most runtimes do for every connection: ConnectEx, AcceptEx, TransmitFile,
// TransmitPackets, WSASendMsg and WSARecvMsg. The provider hands out its
// own, each of which records and decides as the plain call of its kind does
// (a connect, an accept, a send, a send-to, a receive-from) and then calls
// the next provider's; the others (GetAcceptExSockaddrs, DisconnectEx...)
// are the next provider's own.
//
// The program may keep such a pointer, which points into this library, and
// call it after its last WSACleanup, when Winsock unloads the provider: the
// library pins itself in the process before it hands one out, so that
// the call still finds its code (and the next provider's, which the provider
// never unloads) instead of freed memory.
#pragma once

#include <winsock2.h>
#include <ws2spi.h>

// Puts the provider's WSPIoctl, which hands out the extension functions,
// and its WSPSetSockOpt, which sees an accepted socket's accept context
// updated, into the table.
void InstallExtensionProcedures(WSPPROC_TABLE &table);
