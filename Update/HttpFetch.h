// Fetching one http or https address into an open file. The body is read
// here, chunk by chunk, so that every byte is counted where it is written:
// a server cannot make the fetch write more than its limit, whatever length
// it announces and however fast it sends. Redirects are followed by hand, a
// few at most and only to http or https addresses, and the whole fetch has
// a deadline, so that no server holds it for ever.
#pragma once

#include <windows.h>

#include "CString.h"

#include <functional>

enum FetchResult {
    FETCH_DONE,      // the whole body is in the file
    FETCH_FAILED,    // the server, the network, the disk, or a limit
    FETCH_STOPPED,   // the caller asked it to stop
};

struct FetchLimits {
    ULONG maxBytes;        // a longer body fails the fetch
    DWORD quietLimit;      // the longest wait for the server's next bytes (ms)
    DWORD baseTime;        // the deadline: this (ms), plus
    DWORD slowestRate;     // the time the body takes at this many bytes a second
};

// Called between chunks with the bytes so far and the announced length (0
// when there is none); FALSE stops the fetch.
typedef std::function<bool(ULONG received, ULONG announced)> FetchProgress;

FetchResult FetchUrl(const CString &url, HANDLE file, const FetchLimits &limits,
                     const FetchProgress &progress);

// The time a fetch may take once the answer's head has come, in
// milliseconds from its start: the base time (all the head may take) plus
// the time the body needs at the slowest rate, for the announced length or,
// with none (-1), for the most it may be.
DWORD FetchDeadline(const FetchLimits &limits, long long announced);

// Whether the address is one a fetch follows: http or https with a host.
bool IsFetchableAddress(const CString &url);

// How many redirects a fetch follows before it fails.
const int FETCH_MAX_REDIRECTS = 5;
