#include "UpdateSteps.h"
#include "ConsoleMessages.h"
#include "FolderTree.h"
#include "InstallRecovery.h"
#include "ProgramControl.h"
#include "ReleasePath.h"
#include "UpdateFileInfo.h"

#include <urlmon.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

// What entering a step shows.
enum DisplayKind { SHOW_NOTHING, SHOW_TEXT, SHOW_BOX };

struct StepDisplay {
    int step;
    DisplayKind kind;
    LPCSTR key;
};

const StepDisplay kDisplays[] = {
    {2, SHOW_TEXT, "MINFOR_CHECK"},
    {4, SHOW_BOX, "ERR_CHECK_FAILED"},
    {5, SHOW_TEXT, "STEP_DOWNLOAD"},
    {6, SHOW_BOX, "INF_NO_NEW_VERSION"},
    {7, SHOW_TEXT, "STEP_STOP_EXX"},
    {10, SHOW_TEXT, "STEP_DOWNLOAD"},
    {12, SHOW_BOX, "ERR_DOWNLOAD_FAILED"},
    {16, SHOW_TEXT, "STEP_STOP_EXX"},
    {18, SHOW_BOX, "ERR_STOP_FAILED"},
    {19, SHOW_TEXT, "STEP_BACK"},
    {20, SHOW_TEXT, "STEP_BACK"},
    {21, SHOW_TEXT, "STEP_UPDATE"},
    {22, SHOW_BOX, "ERR_INSTALL_FAILED"},
    {23, SHOW_TEXT, "STEP_CLEAR"},
    {24, SHOW_TEXT, "STEP_RESTART"},
    {26, SHOW_BOX, "ERR_RESTART_FAILED"},
    {27, SHOW_TEXT, "STEP_RESTART_OK"},
};

const char kWorkingCopy[] = "UpdateTemp\\QfwUpdate.ini";

// The longest a description may be: it lists files, not their bytes.
const ULONG kDescriptionMaxBytes = 4 * 1024 * 1024;
// How long a stopped download may take to end before it is let go, and how
// often a running one is looked at.
const DWORD kDownloadStopWait = 1000;
// How long a close waits for a worker that has been told of it.
const DWORD kWorkerCloseWait = 1000;
// How long the program's end waits for the run's last worker: one still
// asking the console to quit, then seeing it back, which may mean waiting
// for a console to go and another to start.
const DWORD kWorkerExitWait = 60000 + CONSOLE_QUIT_WAIT + CONSOLE_START_WAIT;
const UINT kDownloadWatchPeriod = 250;

// Waits for a thread while answering the messages other threads send to
// this one: the download thread sends its progress to the dialog. TRUE
// when the thread ended within the time.
bool WaitAnsweringSends(HANDLE thread, DWORD milliseconds)
{
    DWORD start = GetTickCount();
    for (;;) {
        DWORD spent = GetTickCount() - start;
        DWORD left = spent < milliseconds ? milliseconds - spent : 0;
        DWORD woken = MsgWaitForMultipleObjects(1, &thread, FALSE, left, QS_SENDMESSAGE);
        if (woken != WAIT_OBJECT_0 + 1)
            return woken == WAIT_OBJECT_0;
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

bool IsValidUrl(const CString &url)
{
    int length = MultiByteToWideChar(CP_ACP, 0, url, -1, nullptr, 0);
    if (length <= 0)
        return false;
    WCHAR *wide = new WCHAR[length];
    MultiByteToWideChar(CP_ACP, 0, url, -1, wide, length);
    bool valid = IsValidURL(nullptr, wide, 0) == S_OK;
    delete[] wide;
    return valid;
}

// The steps at which a run ends, or goes on only to see back the console it
// stopped, having installed nothing.
bool EndsWithNothingInstalled(int step)
{
    switch (step) {
    case 1:
    case 4:
    case 6:
    case 7:
    case 12:
    case 18:
    case 22:
        return true;
    default:
        return false;
    }
}

// The relative path a file of UpdateTemp is installed at.
CString InstalledPath(const CString &relative)
{
    int slash = relative.ReverseFind('\\');
    return relative.Left(slash + 1) + InstalledName(relative.Mid(slash + 1));
}

} // namespace

CUpdateSteps::CUpdateSteps(HWND window, IUpdateView &view) : m_window(window), m_view(view) {}

CUpdateSteps::~CUpdateSteps()
{
    StopDownloadAndWait();
    // A worker that holds the steps last ends them itself.
    if (GetCurrentThreadId() != m_workerId)
        WaitForWorker(kWorkerExitWait);
    if (m_worker)
        CloseHandle(m_worker);
}

void CUpdateSteps::Begin(const CString &folder)
{
    m_dir = folder;
    m_step = 0;
    Post(WM_UPDATE_STEP);
}

void CUpdateSteps::Post(UINT message) { PostMessageA(m_window, message, 0, 0); }

void CUpdateSteps::RunStep()
{
    // Nothing runs once the dialog closes, nor while a thread owns the next
    // step: DM_SETDEFID shares this message's number.
    if (m_closing || m_downloadThread || m_workerBusy)
        return;
    if (EndsWithNothingInstalled(m_step))
        DiscardFetched();
    switch (m_step) {
    case 0:
        // The put-back may wait for another program's install: a worker
        // waits, and the dialog answers meanwhile.
        if (!m_recovered) {
            StartWorker(&CUpdateSteps::RecoverWorker);
            break;
        }
        if (!ReportRecovery() || !PrepareWorkingCopy())
            return;
        m_step = 2;
        ShowStep();
        StartDownload(m_manifest.m_strCheckVeisionUrl, kDescriptionMaxBytes);
        break;
    case 1:
        EndRun();
        break;
    case 2: {
        ShowStep();
        CString fetched = DownloadResult();
        m_step = !fetched.IsEmpty() && m_manifest.ReadDownloaded(fetched) ? 3 : 4;
        m_job.reset();
        Post(WM_UPDATE_STEP);
        break;
    }
    case 3: {
        m_tally.StartRun(m_manifest.TotalSize());
        m_ok = TRUE;
        BOOL leftovers = ListUpdateTemp();
        // Files of no size are still files to fetch: the list decides.
        m_step = !m_manifest.m_downloadList.empty() ? 5 : leftovers ? 7 : 6;
        Post(WM_UPDATE_STEP);
        break;
    }
    case 4:
    case 12:
        ShowStep();
        break;
    case 5:
        ShowStep();
        m_step = 8;
        Post(WM_UPDATE_STEP);
        break;
    case 6:
        ShowStep();
        break;
    case 7:
        ShowStep();
        EndRun();
        break;
    case 8:
        ShowStep();
        if (m_manifest.m_mirrors.empty()) {
            m_ok = FALSE;
            m_step = 12;
            Post(WM_UPDATE_STEP);
        } else {
            StartWorker(&CUpdateSteps::PickMirrorWorker);
        }
        break;
    case 9:
        FetchNextOrFinish();
        break;
    case 10:
        PlaceFetchedFile();
        m_job.reset();
        FetchNextOrFinish();
        break;
    case 11:
        m_manifest.m_strVersion = m_manifest.m_strServerVersion;
        m_manifest.m_strSWVersion = m_manifest.m_strServerSWVersion;
        m_manifest.m_strCheckVeisionUrl = m_manifest.m_strServerCheckVeisionUrl;
        m_manifest.m_strUpdateTime = m_manifest.m_strServerUpdateTime;
        // A description that cannot be written must never be installed.
        if (!m_manifest.WriteLocal()) {
            m_ok = FALSE;
            m_step = 12;
        } else {
            m_step = IsProgramRunning(m_dir, "qfw.exe") ? 14 : 15;
        }
        Post(WM_UPDATE_STEP);
        break;
    case 14:
        m_step = 16;
        Post(WM_UPDATE_STEP);
        break;
    case 15:
        m_step = 19;
        ShowStep();
        Post(WM_UPDATE_STEP);
        break;
    case 16:
        ShowStep();
        m_programsAsked = true;
        StartWorker(&CUpdateSteps::StopProgramsWorker);
        break;
    case 17:
        m_step = 19;
        Post(WM_UPDATE_STEP);
        break;
    case 18:
    case 22:
        // The box waits for the console the run stopped, which is started
        // again off this thread: the dialog answers meanwhile.
        if (ClaimConsoleReturn()) {
            StartWorker(&CUpdateSteps::RestartWorker);
        } else {
            ShowStep();
        }
        break;
    case 19:
        ShowStep();
        if (m_ok)
            StartWorker(&CUpdateSteps::BackupInstallWorker);
        else
            EndRun();
        break;
    case 23:
        ShowStep();
        StartWorker(&CUpdateSteps::ClearWorker);
        break;
    case 24:
        ShowStep();
        // The release is in and nothing is left to cut short: the console
        // is started and looked for off this thread, and a close, even one
        // that waited for the install, ends the window while it comes up.
        InterlockedExchange(&m_installPhase, INSTALL_ENDED);
        ClaimConsoleReturn();
        StartWorker(&CUpdateSteps::RestartWorker);
        if (m_closePending)
            Post(WM_UPDATE_CLOSE);
        break;
    default:
        break;
    }
}

void CUpdateSteps::ShowStep()
{
    int step = m_step;
    if (step == m_lastShown)
        return;
    m_lastShown = step;
    for (const StepDisplay &display : kDisplays) {
        if (display.step != step)
            continue;
        if (display.kind == SHOW_TEXT) {
            m_view.ShowStepText(display.key);
            if (step == 27) {
                m_runEnded = true;
                Post(WM_UPDATE_CLOSE);
            }
        } else {
            m_runEnded = true;
            // The user must know where the old files wait when the
            // install could not put them all back.
            if (step == 22 && m_backupKept)
                m_view.ShowBoxNaming("ERR_RESTORE_FAILED", m_dir + UPDATE_BACKUP_FOLDER);
            else
                m_view.ShowBox(display.key, MB_OK);
            Post(WM_UPDATE_CLOSE);
        }
    }
}

void CUpdateSteps::EndRun()
{
    m_runEnded = true;
    if (m_closePending)
        Post(WM_UPDATE_CLOSE);
}

bool CUpdateSteps::ReportRecovery()
{
    switch (m_recovery) {
    case INSTALL_NOTHING_TO_RECOVER:
        return true;
    case INSTALL_MARK_ALONE:
        m_view.ShowBox("INF_INSTALL_NOT_RESTORED", MB_OK);
        return true;
    case INSTALL_PUT_BACK:
        m_view.ShowBox("INF_INSTALL_RESTORED", MB_OK);
        return true;
    case INSTALL_NOT_PUT_BACK:
        EndRunInBox("ERR_RESTORE_FAILED", m_dir + UPDATE_BACKUP_FOLDER);
        return false;
    case INSTALL_BUSY:
        // Another program installs or puts back in the folder meanwhile:
        // nothing is installed over it.
        break;
    }
    EndRunInBox("ERR_INSTALL_FAILED");
    return false;
}

void CUpdateSteps::EndRunInBox(LPCSTR key, const CString &name)
{
    m_runEnded = true;
    DiscardFetched();
    if (name.IsEmpty())
        m_view.ShowBox(key, MB_OK);
    else
        m_view.ShowBoxNaming(key, name);
    m_view.DestroyDialog();
}

BOOL CUpdateSteps::PrepareWorkingCopy()
{
    // Every run removes UpdateTemp at its end: whatever is found there was
    // left by a run that was cut short, and its working copy may list files
    // as fetched that were never installed. Every run starts
    // again from the installed description. A leftover that cannot be
    // removed would be installed with this release.
    if (!DeleteTree(m_dir + "UpdateTemp")) {
        EndRunInBox("ERR_INSTALL_FAILED");
        return FALSE;
    }
    CString installed = m_dir + "QfwUpdate.ini";
    CString working = m_dir + kWorkingCopy;
    if (!FileExists(installed)) {
        EndRunInBox("ERROR_BAD_LOCAL_CONFIG_FILE");
        return FALSE;
    }
    // A folder the updater may not write in is no damaged installation.
    if (!CreateDirectoryA(m_dir + "UpdateTemp", nullptr)) {
        EndRunInBox("ERR_FOLDER_NOT_WRITABLE", m_dir);
        return FALSE;
    }
    m_fetchFolderMade = true;
    if (!CopyFileA(installed, working, FALSE) || !m_manifest.ReadLocal(working)) {
        EndRunInBox("ERROR_BAD_LOCAL_CONFIG_FILE");
        return FALSE;
    }
    return TRUE;
}

void CUpdateSteps::DiscardFetched()
{
    m_job.reset();
    if (m_fetchFolderMade)
        DeleteTree(m_dir + "UpdateTemp");
}

BOOL CUpdateSteps::ListUpdateTemp()
{
    m_manifest.m_updateTempFiles.clear();
    for (const CString &relative : ListTreeFiles(m_dir + "UpdateTemp")) {
        CString name = relative.Mid(relative.ReverseFind('\\') + 1);
        name.MakeLower();
        if (name == "qfwupdate.ini")
            continue;
        ManifestFile entry;
        entry.file = relative;
        m_manifest.m_updateTempFiles.push_back(entry);
    }
    return !m_manifest.m_updateTempFiles.empty();
}

BOOL CUpdateSteps::NextDownload(CString &url)
{
    if (m_nextDownload >= m_manifest.m_downloadList.size())
        return FALSE;
    m_current = m_manifest.m_downloadList[m_nextDownload++];
    CString path = m_current.file;
    path.Replace('\\', '/');
    url = m_mirror + "/" + path;
    return TRUE;
}

void CUpdateSteps::FetchNextOrFinish()
{
    CString url;
    if (NextDownload(url)) {
        m_step = 10;
        ShowStep();
        StartDownload(url, static_cast<ULONG>(m_current.size));
    } else {
        m_step = m_ok ? 11 : 12;
        Post(WM_UPDATE_STEP);
    }
}

// The size of a fetched file, or -1 when it cannot be read; the file is
// closed again, so that it can be deleted.
static long long FetchedSize(const CString &path)
{
    CUpdateFileInfo info;
    return info.Read(path) == 0 ? static_cast<long long>(info.GetSize()) : -1;
}

void CUpdateSteps::PlaceFetchedFile()
{
    CString fetched = DownloadResult();
    if (fetched.IsEmpty()) {
        m_ok = FALSE;
        return;
    }
    bool placed = false;
    if (FetchedSize(fetched) == m_current.size) {
        CreatePathFolders(m_dir + "UpdateTemp", m_current.file);
        CString destination = m_dir + "UpdateTemp\\" + m_current.file;
        DeleteFileA(destination);
        placed = CopyFileA(fetched, destination, FALSE) != FALSE;
    }
    // A file that did not reach UpdateTemp whole is not fetched: the run
    // fails, and the next one fetches it again.
    if (!placed) {
        m_ok = FALSE;
        return;
    }
    ManifestFile entry = m_current;
    entry.rar_size = 0;
    m_manifest.RefreshEntry(entry);
}

bool CUpdateSteps::ClaimConsoleReturn()
{
    return m_programsAsked && InterlockedExchange(&m_consoleReturnClaimed, TRUE) == FALSE;
}

// Downloads.

BOOL CUpdateSteps::StartDownload(const CString &url, ULONG maxBytes)
{
    if (m_downloadThread) {
        m_stopEvent.SetEvent();
        m_stopAskedAt = GetTickCount();
        m_stopAsked = true;
        return TRUE;
    }
    m_tally.StartFile();
    m_view.SetCurrentPercent(0);
    if (url.IsEmpty() || !IsValidUrl(url))
        return FALSE;
    m_view.ShowDownloadName(url.Mid(url.ReverseFind('/') + 1));

    m_stopEvent.ResetEvent();
    m_job = std::make_shared<DownloadJob>(m_window, m_stopEvent, url, maxBytes, ++m_downloadSerial);
    m_view.SetCurrentPercent(0);

    CWinThread *thread = CreateDownloadThread(m_job);
    if (!thread) {
        m_view.ShowBox("INF_ERROR_CREATE_THREAD", MB_ICONERROR);
        return TRUE;
    }
    m_downloadThread = thread;
    m_lastDownloadNews = GetTickCount();
    SetTimer(m_window, DOWNLOAD_WATCH_TIMER, kDownloadWatchPeriod, nullptr);
    thread->ResumeThread();
    return TRUE;
}

void CUpdateSteps::OnDownloadProgress(WPARAM serial, LPARAM lParam)
{
    // What a download that was let go still sends is not news.
    if (serial != m_downloadSerial)
        return;
    m_lastDownloadNews = GetTickCount();
    if (lParam == 0) {
        m_stopNoted = TRUE;
        return;
    }
    int current = 0, total = 0;
    if (m_tally.Take(*reinterpret_cast<const DownloadProgress *>(lParam), current, total)) {
        m_view.SetCurrentPercent(current);
        m_view.SetTotalPercent(total);
    }
}

void CUpdateSteps::OnDownloadDone(WPARAM serial)
{
    // A close may have waited the thread out already, or it was let go.
    if (!m_downloadThread || serial != m_downloadSerial)
        return;
    // Its end message is the thread's last act.
    ReleaseDownloadThread(kDownloadStopWait);
    if (m_stopNoted)
        m_step = 1;
    Post(WM_UPDATE_STEP);
}

void CUpdateSteps::OnTimer(UINT_PTR id)
{
    if (id != DOWNLOAD_WATCH_TIMER || !m_downloadThread)
        return;
    DWORD now = GetTickCount();
    // A stop is seen only at the download's next report, which may never
    // come.
    bool stopOverdue = m_stopAsked && now - m_stopAskedAt >= kDownloadStopWait;
    if (!stopOverdue && now - m_lastDownloadNews < DOWNLOAD_STALL_LIMIT)
        return;
    // A download whose own limits have not ended it: it fails as any other,
    // and the step that waited for it goes on without it; or it ends as
    // stopped.
    m_stopEvent.SetEvent();
    ReleaseDownloadThread(kDownloadStopWait);
    m_job.reset();
    if (stopOverdue) {
        m_stopNoted = TRUE;
        m_step = 1;
    }
    Post(WM_UPDATE_STEP);
}

void CUpdateSteps::ReleaseDownloadThread(DWORD milliseconds)
{
    KillTimer(m_window, DOWNLOAD_WATCH_TIMER);
    // Whatever it still does is given up: its thread ends at once.
    if (m_job)
        m_job->GiveUp();
    m_stopAsked = false;
    CWinThread *thread = m_downloadThread;
    m_downloadThread = nullptr;
    // Nothing it still sends is taken for the next download's.
    ++m_downloadSerial;
    if (WaitAnsweringSends(thread->m_hThread, milliseconds)) {
        delete thread;
        return;
    }
    // Its object goes with it; it only touches its own job meanwhile.
    InterlockedExchange(reinterpret_cast<volatile LONG *>(&thread->m_bAutoDelete), TRUE);
}

// Workers.

namespace {

// The entries of a list, each once.
std::vector<ManifestProgram> DistinctPrograms(const std::vector<ManifestProgram> &programs)
{
    std::vector<ManifestProgram> distinct;
    std::vector<CString> seen;
    for (const ManifestProgram &program : programs) {
        CString key;
        key.Format("%s|%s|%d", static_cast<LPCSTR>(program.FileName),
                   static_cast<LPCSTR>(program.MName), program.MID);
        key.MakeLower();
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(key);
        distinct.push_back(program);
    }
    return distinct;
}

} // namespace

// What a worker thread is started with.
struct CUpdateSteps::WorkerStart {
    std::shared_ptr<CUpdateSteps> steps;
    Work work;
};

void CUpdateSteps::StartWorker(Work work)
{
    // One worker at a time: the last one is past its final post already.
    WaitForWorker(kWorkerCloseWait);
    auto *start = new WorkerStart{shared_from_this(), work};
    CWinThread *thread =
        AfxBeginThread(RunWorker, start, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread) {
        delete start;
        return;
    }
    if (m_worker)
        CloseHandle(m_worker);
    // The thread object deletes itself; this handle lets a close wait for it.
    DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &m_worker, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    m_workerId = thread->m_nThreadID;
    m_workerBusy = TRUE;
    thread->ResumeThread();
}

UINT __cdecl CUpdateSteps::RunWorker(LPVOID parameter)
{
    std::unique_ptr<WorkerStart> start(static_cast<WorkerStart *>(parameter));
    CUpdateSteps &steps = *start->steps;
    (steps.*start->work)();
    // A close that came while it worked, once the close no longer waits for
    // it, leaves the console the run stopped to this thread.
    if (steps.WaitForClose(0) && steps.ClaimConsoleReturn())
        BringConsoleBack(steps.m_dir);
    return 0;
}

bool CUpdateSteps::WaitForClose(DWORD milliseconds) const
{
    return WaitForSingleObject(m_closeEvent, milliseconds) == WAIT_OBJECT_0;
}

void CUpdateSteps::FinishWorker(int nextStep)
{
    InterlockedExchange(&m_step, nextStep);
    InterlockedExchange(&m_workerBusy, FALSE);
    Post(WM_UPDATE_STEP);
}

void CUpdateSteps::RecoverWorker()
{
    m_recovery = RecoverUnfinishedInstall(m_dir, m_closeEvent);
    if (WaitForClose(0))
        return;
    InterlockedExchange(&m_recovered, TRUE);
    FinishWorker(0);
}

void CUpdateSteps::PickMirrorWorker()
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    m_mirror = m_manifest.m_mirrors[std::rand() % m_manifest.m_mirrors.size()];
    FinishWorker(9);
}

void CUpdateSteps::StopProgramsWorker()
{
    // A program named twice is asked once; and once the dialog closes, no
    // program is asked, waited for or ended any more.
    const std::vector<ManifestProgram> programs = DistinctPrograms(m_manifest.m_serverPrograms);
    for (const ManifestProgram &program : programs) {
        if (WaitForClose(0))
            return;
        if (!program.MName.IsEmpty())
            AskToQuit(m_dir, program.FileName, program.MName, program.MID);
    }
    // A program without a file name cannot be told from any other: it is
    // never waited for or ended.
    auto anyRunning = [&programs, this]() {
        for (const ManifestProgram &program : programs) {
            if (IsProgramRunning(m_dir, program.FileName))
                return true;
        }
        return false;
    };
    for (int i = 0; i < 10 && anyRunning(); ++i) {
        if (WaitForClose(1000))
            return;
    }
    for (const ManifestProgram &program : programs) {
        if (WaitForClose(0))
            return;
        if (IsProgramRunning(m_dir, program.FileName))
            EndProgram(m_dir, program.FileName, m_closeEvent);
    }
    FinishWorker(anyRunning() ? 18 : 17);
}

void CUpdateSteps::BackupInstallWorker()
{
    // Held until the install is done or undone. Without it another program
    // puts back in the folder: its back-up is left to it. Nothing has
    // changed while it is waited for, so a close meanwhile ends the run.
    CInstallLock lock(INSTALL_LOCK_WAIT, m_closeEvent);
    if (InterlockedCompareExchange(&m_installPhase, INSTALL_BEGUN, INSTALL_NOT_BEGUN) !=
        INSTALL_NOT_BEGUN)
        return;
    if (!lock.Held()) {
        FinishWorker(22);
        return;
    }
    InterlockedExchange(&m_step, 20);
    Post(WM_SHOW_STEP);
    if (!TargetsAreSound() || !BackUp()) {
        DeleteTree(m_dir + UPDATE_BACKUP_FOLDER);
        FinishWorker(22);
        return;
    }
    Sleep(1500);
    InterlockedExchange(&m_step, 21);
    Post(WM_SHOW_STEP);
    Install();
}

bool CUpdateSteps::BackUp()
{
    std::vector<CString> targets;
    for (const CString &relative : ListTreeFiles(m_dir + "UpdateTemp"))
        targets.push_back(InstalledPath(relative));
    return BackUpAndMarkInstall(m_dir, targets);
}

bool CUpdateSteps::TargetsAreSound() const
{
    for (const CString &relative : ListTreeFiles(m_dir + "UpdateTemp")) {
        if (!IsInstallTarget(m_dir, InstalledPath(relative)))
            return false;
    }
    return true;
}

void CUpdateSteps::Install()
{
    BOOL ok = TRUE;
    std::vector<CString> leftAlone;
    CopyTree(m_dir + "UpdateTemp", m_dir, &ok, UPDATE_RENAMED_FILE, &leftAlone);
    if (ok && !leftAlone.empty() && !ForgetFilesLeftAlone(leftAlone))
        ok = FALSE;
    Sleep(1500);
    // The install is done only once nothing can put it back: an install
    // whose mark keeps its back-up is undone here rather than at the next
    // start, after the run said it was done.
    if (ok && !SettleInstall(m_dir))
        ok = FALSE;
    InterlockedExchange(&m_ok, ok);
    if (ok) {
        FinishWorker(23);
        return;
    }
    m_backupKept = !RestoreBackUp(m_dir);
    FinishWorker(22);
}

bool CUpdateSteps::ForgetFilesLeftAlone(const std::vector<CString> &paths)
{
    // The installed description lists what is installed: a file the install
    // left as it was is left out, so that the next run fetches it again.
    for (const CString &path : paths) {
        CString relative = path.Mid(m_dir.GetLength());
        for (ManifestFile &entry : m_manifest.m_localFiles) {
            if (entry.file.CompareNoCase(relative) == 0)
                entry.state = FILE_UNCHECKED;
        }
    }
    m_manifest.m_strLocalPath = m_dir + "QfwUpdate.ini";
    return m_manifest.WriteLocal() != FALSE;
}

void CUpdateSteps::RestartWorker()
{
    // Step 24 starts the console of the new release and learns whether it
    // runs; a box step, or a close, sees back the one the run stopped.
    bool running = BringConsoleBack(m_dir) != FALSE;
    int step = m_step;
    if (step == 24)
        step = running ? 27 : 26;
    InterlockedExchange(&m_step, step);
    InterlockedExchange(&m_workerBusy, FALSE);
    Post(WM_SHOW_STEP);
}

void CUpdateSteps::ClearWorker()
{
    DeleteTree(m_dir + "UpdateTemp");
    Sleep(1500);
    FinishWorker(24);
}

// Closing.

bool CUpdateSteps::RequestClose()
{
    if (m_closing)
        return true;
    // An install half done is worse than a late close: once it has begun,
    // the run goes on until the new release is in and its console is
    // started (step 24), or to the box of a failed install.
    if (InterlockedCompareExchange(&m_installPhase, INSTALL_CLOSED_FIRST, INSTALL_NOT_BEGUN) ==
            INSTALL_BEGUN &&
        !m_runEnded) {
        m_closePending = true;
        return false;
    }
    m_closing = true;
    m_closeEvent.SetEvent();
    StopDownloadAndWait();
    DiscardFetched();
    // A console the run stopped is seen back off this thread, by a worker
    // still busy when it ends, or else by one of its own; the dialog goes
    // at once, and the program's end waits for it.
    if (WaitForWorker(kWorkerCloseWait) && ClaimConsoleReturn())
        StartWorker(&CUpdateSteps::RestartWorker);
    return true;
}

void CUpdateSteps::WaitAtExit() { WaitForWorker(kWorkerExitWait); }

void CUpdateSteps::StopDownloadAndWait()
{
    if (!m_downloadThread)
        return;
    m_stopEvent.SetEvent();
    ReleaseDownloadThread(kDownloadStopWait);
}

bool CUpdateSteps::WaitForWorker(DWORD milliseconds)
{
    return !m_worker || WaitAnsweringSends(m_worker, milliseconds);
}
