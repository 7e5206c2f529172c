// The state an install leaves in the program folder while it runs, and the
// putting back of one that was cut short. The updater backs the files it
// replaces up into UpdateBack, then marks the install as under way until it
// is done or undone; an updater ended meanwhile leaves the mark. Whichever
// program starts next in the folder, the updater or the console, puts the
// back-up back before it uses the folder.
#pragma once

#include "CString.h"

#include <windows.h>

#include <vector>

// The back-up folder and the mark, below the program folder, and the
// back-up put aside when an install ended while another program held its
// mark open.
extern const char UPDATE_BACKUP_FOLDER[];
extern const char UPDATE_INSTALL_MARK[];
extern const char UPDATE_SETTLED_BACKUP_FOLDER[];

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

// Backs up the files of the folder (with its backslash) that an install
// is about to replace, given by their paths below it; those it does not
// have yet are passed over. Every copy is on the disk before the mark of
// the install under way, which lists them, is written and flushed; false
// when any of it failed. The caller holds the lock.
bool BackUpAndMarkInstall(const CString &folder, const std::vector<CString> &targets);

// The install, done or undone, can no longer be put back: its mark goes;
// where another program holds the mark open, the back-up is put aside
// first, so that the mark names nothing to put back. False when neither
// could be done: the mark still has its back-up.
bool SettleInstall(const CString &folder);

// Puts back the files the mark lists, judged as a release's names are;
// true when all are back, and then the install is settled and the back-up
// goes. The caller holds the lock.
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
// back-up of an install cut short. A mark is a file the updater wrote and
// nothing else; one that another program keeps from being read may be
// such a file, and its back-up is kept for a later start. A mark without
// its back-up is left when the back-up went but the mark did not, or when
// it was removed by hand: there is nothing to put back, and the mark goes;
// so does one whose back-up was put aside when its install was settled.
// Waiting for another program's install ends early, as INSTALL_BUSY, once
// the event, when one is given, is set.
InstallRecovery RecoverUnfinishedInstall(const CString &folder, HANDLE giveUp = nullptr);
