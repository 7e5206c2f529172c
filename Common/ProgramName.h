// How every part names a program or a folder: the provider to find its rule
// and to know the console, the question, the rule store, the log, the
// monitor and the updater. The rule store, the rule image, the connection
// table and the logs all hold the name.
//
// A path the system's code page holds (it converts there and back
// unchanged) is named by its code-page bytes, as it always was. Any other
// is named by its whole path in UTF-8 behind the UTF-8 byte-order mark: a
// name never begins so in the code page (a path begins with a drive letter
// or a backslash), so no other file can take it. A path is named in its
// long form: a part given by its short name ("PROGRA~1") is named by the
// long name it stands for, as a short name is not the file's own (under
// Wine it is a hash, shared by folders that begin alike; on Windows a
// deleted folder's short name goes to the next one made there). The short
// path may be shown and may open a file, but never names one: a path whose
// long form is not found is named with '?' for each '~', as below.
//
// A path that cannot be read or does not fit is named by its code-page form
// with '?' in place of what it lost: '?' is a letter no file name holds, so
// that name names no file, no rule is ever taken for it and none is kept;
// the program is asked about every time.
#pragma once

#include <windows.h>

// The mark before the UTF-8 of a path that the code page cannot hold.
#define WHOLE_PATH_MARK "\xEF\xBB\xBF"

// The path of a module's file (null: the program's) so named, in a buffer
// of size bytes, always terminated.
void ModuleProgramName(HMODULE module, char *name, DWORD size);

// A path so named; the path need not be that of an existing file.
void ProgramNameOfPath(const wchar_t *path, char *name, DWORD size);

// True for a name that no file has: see above.
bool IsUnheldProgramName(const char *name);

// True for the name of a path that the code page cannot hold.
bool IsWholePathName(const char *name);

// The path a name stands for, as the wide calls take it; false for a name
// that names no file or a path that does not fit.
bool PathOfProgramName(const char *name, wchar_t *path, DWORD size);

// A path of the named file that the code-page calls open and that is shown
// to the user: the name itself where the code page holds the path, else
// the file's short path where the code page holds that, else the code-page
// form with '?'. Never to be compared with a name.
void ShownPathOfProgramName(const char *name, char *shown, DWORD size);

// The same for a path: what GetModuleDir gives and what a folder is opened by.
void ShownPathOfPath(const wchar_t *path, char *shown, DWORD size);
