// A fetch run in a process of its own: the updater started again with
// FETCH_SWITCH fetches one address into a file handed down to it and writes
// its progress into a pipe. The HTTP client of this system cannot be made
// to give up a request from outside: a server that sends header lines
// without end keeps it reading, and growing, for as long as the server
// likes, and closing its handles does not stop it. Ending the process
// does: its thread, its connection and its memory go with it. So the
// download thread waits for the fetch process, never for the network, and
// the process is ended as soon as the download is stopped or given up.
#pragma once

#include "HttpFetch.h"

// The first word of the command line of the fetch process.
extern const char FETCH_SWITCH[];

// Fetches the url into the file in a new fetch process, relaying its
// progress. Ends the process when the progress callback returns FALSE
// (FETCH_STOPPED) or the give-up event is set (FETCH_FAILED), and in both
// cases returns within a fraction of a second.
FetchResult FetchInOwnProcess(const CString &url, HANDLE file, const FetchLimits &limits,
                              const FetchProgress &progress, HANDLE giveUp);

// The fetch process's work, given the rest of its command line; its exit
// code. It ends also when the updater that started it has ended.
int RunFetchProcess(LPCSTR arguments);
