// How the provider and the console name a program: by its file's path in
// the system's code page, which the rule store, the rule image, the
// connection table and the logs all hold. The code page cannot hold every
// letter that a file name may have; converted, each such letter becomes '?',
// and two programs in folders named in another script read alike. So a
// path is named by itself where it converts to the code page and back
// unchanged, else by its short path where that does; its short path is a
// path of the same file, unique, and opens, shows and compares like any
// other. A path that has neither keeps its converted form: its '?' is a
// letter that no file name can hold, so it names no file and no rule is
// ever taken for it; the program is asked about every time.
#pragma once

#include <windows.h>

// The path of a module's file (null: the program's) so named, in a buffer
// of size bytes, always terminated (a path that does not fit is cut).
void ModuleProgramName(HMODULE module, char *name, DWORD size);

// A path so named; the path need not be a module's, but the short path is
// that of an existing file or folder only.
void ProgramNameOfPath(const wchar_t *path, char *name, DWORD size);

// True for a name that no file has: the converted form of a path that the
// code page cannot hold.
bool IsUnheldProgramName(const char *name);
