// The download job of the update dialog and the thread that runs it: one
// file fetched into a copy of the job's own, its progress relayed, its end
// posted. The job is shared by the steps and the thread, so that the steps
// can let a download that hangs go: its thread then finishes on its own
// copy, and what it still sends carries a serial the steps no longer answer
// to.
//
// The fetch itself runs in a process of its own (FetchProcess.h), so that a
// download the steps give up ends at once, its connection with it.
//
// The job owns the copy it fetches: it makes it, and it deletes it when the
// job goes, whatever became of the download. Until the copy is whole it is
// marked for deletion with its handle, so that even a process that ends
// mid-download leaves no part of a body behind.
#pragma once

#include <windows.h>

#include "CString.h"
#include "CWinThread.h"

#include <memory>

struct DownloadJob {
    DownloadJob(HWND window, HANDLE stopEvent, const CString &url, ULONG maxBytes, UINT serial);
    // Deletes the fetched copy.
    ~DownloadJob();
    DownloadJob(const DownloadJob &) = delete;
    DownloadJob &operator=(const DownloadJob &) = delete;

    // Fetches the url into a new copy; on success the result names it.
    void Run();
    // Ends the fetch at once, as failed; its thread then ends within a
    // fraction of a second.
    void GiveUp();

    HWND window;        // receives the progress and the end
    HANDLE stopEvent;   // the job's own handle to the event that aborts it
    HANDLE giveUpEvent; // set once the job is given up
    CString url;
    ULONG maxBytes;     // a longer body fails the download
    UINT serial;        // the wParam of every message the download sends
    CString result;     // the whole copy; empty until success and after failure
};

// How long a download may go without a byte, and the deadline of a whole
// download: a base time plus the time its bytes take at the slowest rate
// worth waiting for.
const DWORD DOWNLOAD_QUIET_LIMIT = 30000;
const DWORD DOWNLOAD_BASE_TIME = 30000;
const DWORD DOWNLOAD_SLOWEST_RATE = 16 * 1024;

// The download thread's procedure; its parameter is a new shared pointer to
// the job, which the thread deletes when it ends.
UINT __cdecl DownloadWorker(LPVOID job);

// Makes the thread of a job, suspended and not deleting itself; NULL when
// it cannot be made.
CWinThread *CreateDownloadThread(const std::shared_ptr<DownloadJob> &job);
