// CUpdateSteps: one update run as a chain of numbered steps, driven by the
// messages of the update dialog. Each WM_UPDATE_STEP runs the current step
// once; long steps run on a worker thread that sets the next step and posts
// WM_UPDATE_STEP again, and downloads end with WM_DOWNLOAD_DONE.
//
// The run fetches the server's description and the new and changed files
// into UpdateTemp, stops the running programs, backs up the files it will
// replace into UpdateBack, installs, cleans up and starts the console again.
#pragma once

#include "CEvent.h"
#include "CString.h"
#include "CWinThread.h"
#include "DownloadJob.h"
#include "InstallRecovery.h"
#include "ProgressTally.h"
#include "UpdateManifest.h"
#include "UpdateView.h"

#include <memory>

// Held by a shared pointer: a worker holds the steps too, so that a close
// that does not wait for its end leaves them to it.
class CUpdateSteps : public std::enable_shared_from_this<CUpdateSteps>
{
public:
    CUpdateSteps(HWND window, IUpdateView &view);
    ~CUpdateSteps();

    CUpdateSteps(const CUpdateSteps &) = delete;
    CUpdateSteps &operator=(const CUpdateSteps &) = delete;

    // Starts the run at step 0 on the program folder (with its backslash).
    void Begin(const CString &folder);

    // The handlers of the dialog's messages.
    void RunStep();
    void ShowStep();
    void OnDownloadDone(WPARAM serial);
    void OnDownloadProgress(WPARAM serial, LPARAM lParam);
    // The dialog's timer: a download that has reported nothing for
    // DOWNLOAD_STALL_LIMIT milliseconds, though its own quiet limit should
    // have ended it by then, fails, and one asked to stop that has not
    // within a second is let go as stopped.
    void OnTimer(UINT_PTR id);

    // Starts fetching a url on the download thread, accepting at most
    // maxBytes; while one runs, asks it to stop instead. FALSE when the url
    // is empty or not valid.
    BOOL StartDownload(const CString &url, ULONG maxBytes);

    // The dialog is asked to close. Stops a download and the worker of the
    // run, waiting for each a second at most while keeping the dialog's
    // sent messages moving, and removes what the run fetched; a worker
    // still busy then goes on alone and does nothing more but see back the
    // console the run stopped, which otherwise a worker of its own does.
    // Once the install has begun, and until the console of the new release
    // is started, the close waits instead (FALSE: the dialog stays and gets
    // WM_UPDATE_CLOSE then). TRUE: close now.
    bool RequestClose();

    // Before the program ends, once the dialog has gone: waits for the
    // run's last worker, which may still be seeing the console back (its
    // own waits are bounded; this one too).
    void WaitAtExit();

    static const DWORD DOWNLOAD_STALL_LIMIT = DOWNLOAD_QUIET_LIMIT + 5000;
    static const UINT_PTR DOWNLOAD_WATCH_TIMER = 0x5701;

    int Step() const { return m_step; }
    // The run has stopped or ended; only a close can follow.
    bool RunEnded() const { return m_runEnded; }
    BOOL Ok() const { return m_ok; }
    const CUpdateManifest &Manifest() const { return m_manifest; }
    const CString &Mirror() const { return m_mirror; }
    const CProgressTally &Tally() const { return m_tally; }
    CString DownloadResult() const { return m_job ? m_job->result : CString(); }
    BOOL StopNoted() const { return m_stopNoted; }
    bool DownloadRunning() const { return m_downloadThread != nullptr; }

private:
    // Step operations.
    // Says what the put-back before the run found: an install cut short put
    // back, or its mark without a back-up removed. FALSE when the back-up
    // could not be put back whole, or another program installs or puts
    // back meanwhile: the run ends in a box.
    bool ReportRecovery();
    // Before anything runs: shows the box (its text naming the name when
    // given), and the dialog goes.
    void EndRunInBox(LPCSTR key, const CString &name = CString());
    // The run ends without installing: what it fetched goes at once, the
    // folder it made for it and the copy of a download, so that a failed
    // run leaves the disk as it found it.
    void DiscardFetched();
    // Makes UpdateTemp afresh with a copy of the installed description, and
    // reads it. FALSE: the run has ended in a box saying why.
    BOOL PrepareWorkingCopy();
    BOOL ListUpdateTemp();
    BOOL NextDownload(CString &url);
    void FetchNextOrFinish();
    void PlaceFetchedFile();
    // TRUE once, for the one thread that is to see back the console the run
    // asked to quit.
    bool ClaimConsoleReturn();
    void EndRun();

    // Workers: each runs on a thread of its own that holds the steps until
    // it ends.
    typedef void (CUpdateSteps::*Work)();
    struct WorkerStart;
    // Before anything else: removes what earlier installs left beside the
    // program files, and puts back the back-up of an install cut short. It
    // may wait a minute for another program's install, so it runs here, and
    // a close ends the wait.
    void RecoverWorker();
    void PickMirrorWorker();
    void StopProgramsWorker();
    void BackupInstallWorker();
    void ClearWorker();
    // Sees the console running and shows the step that follows (steps 18,
    // 22, 24, and after a close).
    void RestartWorker();
    void StartWorker(Work work);
    static UINT __cdecl RunWorker(LPVOID start);
    // The worker's last act: the next step, and the message that runs it.
    void FinishWorker(int nextStep);
    // Backs up what the install replaces and marks it under way.
    bool BackUp();
    // Each file the install writes, by its long name as the folder holds it
    // now, is still one a release may write.
    bool TargetsAreSound() const;
    void Install();
    // False when the installed description could not be rewritten.
    bool ForgetFilesLeftAlone(const std::vector<CString> &paths);

    void StopDownloadAndWait();
    // The download thread is done with, waiting at most the time for its
    // end; one that outlives the wait is let go and deletes itself.
    void ReleaseDownloadThread(DWORD milliseconds);
    // TRUE when no worker runs, or it ended within the time.
    bool WaitForWorker(DWORD milliseconds);
    // A worker's wait: TRUE when the dialog closes within the time.
    bool WaitForClose(DWORD milliseconds) const;
    void Post(UINT message);

    HWND m_window;
    IUpdateView &m_view;
    CString m_dir;

    volatile LONG m_step = 0;
    volatile LONG m_ok = FALSE;
    CString m_mirror;
    ManifestFile m_current;
    CUpdateManifest m_manifest;
    size_t m_nextDownload = 0;
    int m_lastShown = -1;

    std::shared_ptr<DownloadJob> m_job;
    UINT m_downloadSerial = 0;
    DWORD m_lastDownloadNews = 0;      // when the running download last reported
    bool m_stopAsked = false;          // the running download was asked to stop
    DWORD m_stopAskedAt = 0;
    CWinThread *m_downloadThread = nullptr;
    CEvent m_stopEvent;
    CProgressTally m_tally;
    BOOL m_stopNoted = FALSE;

    HANDLE m_worker = nullptr;         // the running or last worker thread
    DWORD m_workerId = 0;
    volatile LONG m_workerBusy = FALSE;
    CEvent m_closeEvent{FALSE, TRUE};  // set once the dialog closes

    InstallRecovery m_recovery = INSTALL_NOTHING_TO_RECOVER;
    volatile LONG m_recovered = FALSE; // the put-back before the run is done
    bool m_fetchFolderMade = false;    // UpdateTemp is this run's own

    // Whether the install has begun, or a close came first: the one that
    // comes first decides, the other gives way. A close waits only while
    // the install has begun and not ended.
    enum InstallPhase { INSTALL_NOT_BEGUN, INSTALL_BEGUN, INSTALL_CLOSED_FIRST, INSTALL_ENDED };
    volatile LONG m_installPhase = INSTALL_NOT_BEGUN;

    bool m_programsAsked = false;      // step 16 has run
    volatile LONG m_consoleReturnClaimed = FALSE;
    bool m_backupKept = false;         // a failed install could not restore it all
    bool m_runEnded = false;
    bool m_closePending = false;
    bool m_closing = false;
};
