// Finding, asking to quit, ending and starting the programs of the program
// folder. A program is known by its file name and its place: only a
// process whose program file lies in the program folder (or a folder below
// it) and whose file name equals the name, in any letter case, is one of
// them. The updater's own process never is.
#pragma once

#include <windows.h>

#include "CString.h"
#include "InstallRecovery.h"

// True when one of the folder's programs of this file name runs, or a
// process of this file name whose program file cannot be told runs. An
// empty name names no program.
BOOL IsProgramRunning(const CString &folder, LPCSTR fileName);

// Ends the first running program of the folder of this file name: up to
// ten tries a second apart, fewer when the event, if any, is set meanwhile.
// TRUE when it has ended or none runs; FALSE when no process list can be
// made, a process of the name whose program file cannot be told runs, or
// the process cannot be opened or outlives the tries.
BOOL EndProgram(const CString &folder, LPCSTR fileName, HANDLE giveUp = nullptr);

// Asks a program of the folder that holds the named mutex to quit: the
// first top-level window with a property of that name, of a process that
// runs the folder's program of the file name, is restored (without waiting
// for it), brought to the front and sent the message, waiting at most ten
// seconds for the answer. TRUE when such a window was found.
BOOL AskToQuit(const CString &folder, LPCSTR fileName, LPCSTR name, UINT message);

// The console runs: its mutex is held and a top-level window carries its
// property.
BOOL IsConsoleRunning();

// How long a console asked to quit may take to go before it is ended.
const DWORD CONSOLE_QUIT_WAIT = 20000;

// After the console was asked to quit: sees a console running. The console
// still runs when it holds its mutex and its marked window answers (it
// declined the request, or was never asked). Otherwise it is on its way
// out, or hung: it is waited for until its mutex goes, then started again;
// one that still holds its mutex after CONSOLE_QUIT_WAIT is ended, as the
// stop step ends a program that does not quit, and started again. TRUE
// when a console runs at the end.
BOOL BringConsoleBack(const CString &folder);

// How long a console that has begun to start may take to run: its start
// waits for an install or a putting back in another program to end, then
// puts back an install cut short itself.
const DWORD CONSOLE_START_WAIT = INSTALL_LOCK_WAIT + 30000;

// Starts folder + "QFW.exe" and waits for the console to run: as long as a
// console is starting (it holds its single-instance mutex, its window not
// made yet), up to CONSOLE_START_WAIT. A start that shows no sign of a
// console within a few seconds is made once more. TRUE when it runs.
BOOL RestartMainProgram(const CString &folder);
