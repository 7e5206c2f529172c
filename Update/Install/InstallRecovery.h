// The state an install leaves in the program folder while it runs, and the
// putting back of one that was cut short. The updater backs the files it
// replaces up into UpdateBack, then marks the install as under way until it
// is done or undone; an updater ended meanwhile leaves the mark. Whichever
// program starts next in the folder, the updater or the console, puts the
// back-up back before it uses the folder.
#pragma once

#include "CString.h"

#include <windows.h>

// The back-up folder and the mark, below the program folder.
extern const char UPDATE_BACKUP_FOLDER[];
extern const char UPDATE_INSTALL_MARK[];

// Held by the one program that backs up, installs or puts back in the
// folder, so that an updater and a console starting never do so at once. A
// holder that ends without letting go leaves it to the next taker.
class CInstallLock
{
public:
    // Waits for the lock at most the time given, and no longer than until
    // the event, when one is given, is set.
    explicit CInstallLock(DWORD milliseconds, HANDLE giveUp = nullptr);
    ~CInstallLock();
    CInstallLock(const CInstallLock &) = delete;
    CInstallLock &operator=(const CInstallLock &) = delete;

    bool Held() const { return m_held; }

private:
    HANDLE m_mutex;
    bool m_held = false;
};

// How long a start waits for an install or a putting back in another
// program to end.
const DWORD INSTALL_LOCK_WAIT = 60000;

// Writes the mark of an install under way, on the disk before the first
// file is replaced; false when it could not.
bool MarkInstallUnderWay(const CString &folder);
// The install is done: the mark goes, the back-up stays.
void EndInstall(const CString &folder);

// Puts every file of UpdateBack back; true when all are back, and then the
// back-up and the mark go. The caller holds the lock.
bool RestoreBackUp(const CString &folder);

enum InstallRecovery {
    INSTALL_NOTHING_TO_RECOVER,  // no install was cut short
    INSTALL_PUT_BACK,            // the back-up of one that was is back
    INSTALL_MARK_ALONE,          // a mark without its back-up was removed
    INSTALL_NOT_PUT_BACK,        // the back-up could not be put back whole; it stays, with the mark
    INSTALL_BUSY,                // another program installs or puts back now
};

// Before a program uses the folder (with its backslash): removes what
// earlier installs left beside the program files, and puts back the
// back-up of an install cut short. A mark without its back-up is left when
// the back-up went but the mark did not, or when it was removed by hand:
// there is nothing to put back, and the mark goes. Waiting for another
// program's install ends early, as INSTALL_BUSY, once the event, when one
// is given, is set.
InstallRecovery RecoverUnfinishedInstall(const CString &folder, HANDLE giveUp = nullptr);
