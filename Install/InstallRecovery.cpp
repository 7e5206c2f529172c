#include "InstallRecovery.h"
#include "FolderTree.h"
#include "ReleasePath.h"

#include <string>

const char UPDATE_BACKUP_FOLDER[] = "UpdateBack";
const char UPDATE_INSTALL_MARK[] = "UpdateInstalling";
const char UPDATE_SETTLED_BACKUP_FOLDER[] = "UpdateBack.qfwold";

namespace {

const char kInstallLockName[] = "{AA258B15-BF14-4e81-FA12-08E782806064}-install";

// The mark's first and last lines, between which it lists the paths backed
// up, one a line. A file without both is no mark of the updater's: one cut
// short in its writing, or one made by anything else.
const char kMarkFirstLine[] = "{AA258B15-BF14-4e81-FA12-08E782806064} install under way";
const char kMarkLastLine[] = "{AA258B15-BF14-4e81-FA12-08E782806064} end";
// No install lists more than this.
const DWORD kMarkMaxBytes = 4 * 1024 * 1024;

bool IsFile(const CString &path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WriteMark(const CString &folder, const std::vector<CString> &backedUp)
{
    std::string text = std::string(kMarkFirstLine) + "\r\n";
    for (const CString &path : backedUp) {
        if (path.Find('\r') >= 0 || path.Find('\n') >= 0)
            return false;
        text += std::string(path) + "\r\n";
    }
    text += std::string(kMarkLastLine) + "\r\n";
    HANDLE mark = CreateFileA(folder + UPDATE_INSTALL_MARK, GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mark == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool whole = WriteFile(mark, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                 written == text.size() && FlushFileBuffers(mark);
    return CloseHandle(mark) && whole;
}

enum MarkFound {
    MARK_NONE,    // no mark of the updater's: none, or a file it did not write whole
    MARK_LISTED,  // the updater's, with the paths it lists
    MARK_HELD,    // a file another program holds so that it cannot be read now
};

MarkFound ReadMark(const CString &folder, std::vector<CString> &backedUp)
{
    backedUp.clear();
    CString path = folder + UPDATE_INSTALL_MARK;
    if (!IsFile(path))
        return MARK_NONE;
    HANDLE mark = CreateFileA(path, GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (mark == INVALID_HANDLE_VALUE)
        return MARK_HELD;
    DWORD size = GetFileSize(mark, nullptr);
    std::string text(size != INVALID_FILE_SIZE && size <= kMarkMaxBytes ? size : 0, '\0');
    DWORD read = 0;
    bool whole = !text.empty() && ReadFile(mark, &text[0], size, &read, nullptr) && read == size;
    CloseHandle(mark);
    if (!whole)
        return MARK_NONE;
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            return MARK_NONE;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (lines.size() < 2 || lines.front() != kMarkFirstLine || lines.back() != kMarkLastLine)
        return MARK_NONE;
    for (size_t i = 1; i + 1 < lines.size(); ++i)
        backedUp.push_back(CString(lines[i].c_str()));
    return MARK_LISTED;
}

bool RemoveMark(const CString &folder)
{
    CString mark = folder + UPDATE_INSTALL_MARK;
    return RemoveFile(mark) || !FileExists(mark);
}

} // namespace

CInstallLock::CInstallLock(DWORD milliseconds, HANDLE giveUp)
    : m_mutex(CreateMutexA(nullptr, FALSE, kInstallLockName))
{
    if (!m_mutex)
        return;
    HANDLE waits[2] = {m_mutex, giveUp};
    DWORD result = WaitForMultipleObjects(giveUp ? 2 : 1, waits, FALSE, milliseconds);
    m_held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0;
}

CInstallLock::~CInstallLock()
{
    if (m_held)
        ReleaseMutex(m_mutex);
    if (m_mutex)
        CloseHandle(m_mutex);
}

bool BackUpAndMarkInstall(const CString &folder, const std::vector<CString> &targets)
{
    // Only this install's files: a back-up of an older one would restore
    // files of two releases. The mark of an earlier install that another
    // program still holds open would take the new back-up for its own: it
    // is settled first, and what keeps it harmless stays until the new mark
    // has replaced it.
    CString back = folder + UPDATE_BACKUP_FOLDER + "\\";
    if (!DeleteTree(back) || !SettleInstall(folder))
        return false;
    CreateDirectoryA(back, nullptr);
    std::vector<CString> backedUp;
    for (const CString &target : targets) {
        if (!FileExists(folder + target))
            continue;
        CreatePathFolders(back, target);
        // A power loss after the mark must find each copy whole.
        if (!CopyFileToDisk(folder + target, back + target))
            return false;
        backedUp.push_back(target);
    }
    // Until the back-up put aside goes, the new mark is taken for a settled
    // one; nothing is installed yet.
    return WriteMark(folder, backedUp) && DeleteTree(folder + UPDATE_SETTLED_BACKUP_FOLDER);
}

bool SettleInstall(const CString &folder)
{
    if (RemoveMark(folder))
        return true;
    // The mark is held open by another program (a scanner, a back-up
    // agent) that does not let it be deleted. Once the back-up is put aside
    // in one rename, the mark puts nothing back.
    CString back = folder + UPDATE_BACKUP_FOLDER;
    CString aside = folder + UPDATE_SETTLED_BACKUP_FOLDER;
    if (FileExists(back))
        return MoveFileA(back, aside) != FALSE;
    return CreateDirectoryA(aside, nullptr) || FileExists(aside);
}

bool RestoreBackUp(const CString &folder)
{
    std::vector<CString> backedUp;
    if (ReadMark(folder, backedUp) != MARK_LISTED)
        return false;
    // Only what the install backed up, and only names an install may
    // write: a back-up folder holds whatever was put there.
    CString back = folder + UPDATE_BACKUP_FOLDER + "\\";
    std::vector<CString> names;
    for (const CString &path : backedUp) {
        if (!IsInstallTarget(folder, path))
            continue;
        // The back-up is the only copy of the old files: it is put back
        // whole or not at all.
        if (!IsFile(back + path))
            return false;
        names.push_back(path);
    }
    BOOL restored = TRUE;
    for (const CString &path : names) {
        CreatePathFolders(folder, path);
        CopyFileInPlace(back + path, folder + path, &restored);
    }
    if (!restored)
        return false;
    // Unsettled, the back-up stays whole: a later start puts back the same
    // files again.
    if (SettleInstall(folder))
        DeleteTree(back);
    return true;
}

InstallRecovery RecoverUnfinishedInstall(const CString &folder, HANDLE giveUp)
{
    CInstallLock lock(INSTALL_LOCK_WAIT, giveUp);
    if (!lock.Held())
        return INSTALL_BUSY;
    RemoveFilesLeftBeside(folder);
    // A mark that cannot be read now may be the updater's: its back-up is
    // kept for a later start, which puts it back.
    std::vector<CString> backedUp;
    if (ReadMark(folder, backedUp) == MARK_NONE) {
        DeleteTree(folder + UPDATE_SETTLED_BACKUP_FOLDER);
        return INSTALL_NOTHING_TO_RECOVER;
    }
    // An install settled while its mark was held: done, or undone already.
    if (FileExists(folder + UPDATE_SETTLED_BACKUP_FOLDER)) {
        if (RemoveMark(folder))
            DeleteTree(folder + UPDATE_SETTLED_BACKUP_FOLDER);
        return INSTALL_NOTHING_TO_RECOVER;
    }
    if (!FileExists(folder + UPDATE_BACKUP_FOLDER)) {
        RemoveMark(folder);
        return INSTALL_MARK_ALONE;
    }
    return RestoreBackUp(folder) ? INSTALL_PUT_BACK : INSTALL_NOT_PUT_BACK;
}
