#include "DownloadJob.h"
#include "ConsoleMessages.h"
#include "DownloadProgress.h"
#include "FetchProcess.h"

#include <urlmon.h>

DownloadJob::DownloadJob(HWND window, HANDLE stopEvent, const CString &url, ULONG maxBytes,
                         UINT serial)
    : window(window), stopEvent(nullptr), giveUpEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      url(url), maxBytes(maxBytes), serial(serial)
{
    // The steps' event may be gone before a download that was let go ends.
    DuplicateHandle(GetCurrentProcess(), stopEvent, GetCurrentProcess(), &this->stopEvent, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
}

DownloadJob::~DownloadJob()
{
    if (!result.IsEmpty())
        DeleteFileA(result);
    if (stopEvent)
        CloseHandle(stopEvent);
    if (giveUpEvent)
        CloseHandle(giveUpEvent);
}

void DownloadJob::GiveUp()
{
    if (giveUpEvent)
        SetEvent(giveUpEvent);
}

namespace {

// A new empty file in the temporary folder, made here and so known to be
// the job's own; empty when none can be made.
CString NewCopy()
{
    char folder[MAX_PATH + 1] = {}, path[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder || !GetTempFileNameA(folder, "upd", 0, path))
        return CString();
    return CString(path);
}

// Marks the open file to go when its handle closes, or takes the mark back.
bool MarkForDeletion(HANDLE file, bool remove)
{
    FILE_DISPOSITION_INFO disposition = {remove};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != FALSE;
}

} // namespace

void DownloadJob::Run()
{
    CString copy = NewCopy();
    if (copy.IsEmpty())
        return;
    HANDLE file = CreateFileA(copy, GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                              TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileA(copy);
        return;
    }
    MarkForDeletion(file, true);
    // Each chunk is reported synchronously, and a stop is seen between two.
    auto progress = [this](ULONG received, ULONG announced) {
        DownloadProgress record = {received, announced, BINDSTATUS_DOWNLOADINGDATA, L""};
        SendMessageA(window, WM_DOWNLOAD_PROGRESS, serial, reinterpret_cast<LPARAM>(&record));
        if (stopEvent && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0) {
            SendMessageA(window, WM_DOWNLOAD_PROGRESS, serial, 0);
            return false;
        }
        return true;
    };
    FetchLimits limits = {maxBytes, DOWNLOAD_QUIET_LIMIT, DOWNLOAD_BASE_TIME,
                          DOWNLOAD_SLOWEST_RATE};
    bool whole = FetchInOwnProcess(url, file, limits, progress, giveUpEvent) == FETCH_DONE &&
                 MarkForDeletion(file, false);
    CloseHandle(file);
    if (whole)
        result = copy;
    else
        DeleteFileA(copy);
}

UINT __cdecl DownloadWorker(LPVOID parameter)
{
    std::unique_ptr<std::shared_ptr<DownloadJob>> held(
        static_cast<std::shared_ptr<DownloadJob> *>(parameter));
    DownloadJob &job = **held;
    job.Run();
    PostMessageA(job.window, WM_DOWNLOAD_DONE, job.serial, 0);
    return 0;
}

CWinThread *CreateDownloadThread(const std::shared_ptr<DownloadJob> &job)
{
    auto *parameter = new std::shared_ptr<DownloadJob>(job);
    CWinThread *thread =
        AfxBeginThread(DownloadWorker, parameter, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread) {
        delete parameter;
        return nullptr;
    }
    thread->m_bAutoDelete = FALSE;
    return thread;
}
