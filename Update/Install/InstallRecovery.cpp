/*
 * Recovers the program folder from an install that was cut short, using a named mutex and a mark
 * file. MarkInstallUnderWay writes the mark to disk and EndInstall deletes it.
 * RecoverUnfinishedInstall, holding the lock, looks for a leftover mark. It copies the back-up
 * folder over the program folder and clears the back-up and the mark only once every file is back.
 * Names are appended straight to folder, so folder must end with a backslash.
 */
#include "InstallRecovery.h"
#include "FolderTree.h"

const char UPDATE_BACKUP_FOLDER[] = "UpdateBack";
const char UPDATE_INSTALL_MARK[] = "UpdateInstalling";

namespace {

const char kInstallLockName[] = "{AA258B15-BF14-4e81-FA12-08E782806064}-install";

} // namespace

CInstallLock::CInstallLock(DWORD milliseconds, HANDLE giveUp)
    : m_mutex(CreateMutexA(nullptr, FALSE, kInstallLockName))
{
    if (!m_mutex)
        return;
    HANDLE waits[2] = {m_mutex, giveUp};
    DWORD result = WaitForMultipleObjects(giveUp ? 2 : 1, waits, FALSE, milliseconds);
    // An abandoned mutex counts as held; a timeout or the give-up event leaves the lock unheld.
    m_held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0;
}

CInstallLock::~CInstallLock()
{
    if (m_held)
        ReleaseMutex(m_mutex);
    if (m_mutex)
        CloseHandle(m_mutex);
}

bool MarkInstallUnderWay(const CString &folder)
{
    // CREATE_ALWAYS empties a mark left from before.
    HANDLE mark = CreateFileA(folder + UPDATE_INSTALL_MARK, GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mark == INVALID_HANDLE_VALUE)
        return false;
    // False when the flush or the close fails, so the caller knows the mark may not be on disk.
    bool written = FlushFileBuffers(mark) != FALSE;
    return CloseHandle(mark) && written;
}

void EndInstall(const CString &folder) { DeleteFileA(folder + UPDATE_INSTALL_MARK); }

bool RestoreBackUp(const CString &folder)
{
    BOOL restored = TRUE;
    // The empty renamed-file name copies each backed-up file under its own name.
    CopyTree(folder + UPDATE_BACKUP_FOLDER, folder, &restored, "");
    // The back-up is the only copy of the old files until all are back.
    if (!restored)
        return false;
    DeleteTree(folder + UPDATE_BACKUP_FOLDER);
    EndInstall(folder);
    return true;
}

InstallRecovery RecoverUnfinishedInstall(const CString &folder, HANDLE giveUp)
{
    CInstallLock lock(INSTALL_LOCK_WAIT, giveUp);
    if (!lock.Held())
        return INSTALL_BUSY;
    RemoveFilesLeftBeside(folder);
    if (!FileExists(folder + UPDATE_INSTALL_MARK))
        return INSTALL_NOTHING_TO_RECOVER;
    // A mark with no back-up has nothing to put back, so only the mark is cleared.
    if (!FileExists(folder + UPDATE_BACKUP_FOLDER)) {
        EndInstall(folder);
        return INSTALL_MARK_ALONE;
    }
    return RestoreBackUp(folder) ? INSTALL_PUT_BACK : INSTALL_NOT_PUT_BACK;
}
