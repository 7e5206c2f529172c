// Folders and file names of paths. Paths are split into drive, folder,
// name and extension without any fixed-size buffer, stepping over the
// double-byte characters of the code page (a trail byte may be '\\').
#pragma once

#include <windows.h>
#include "CString.h"

// A program's name (ProgramName.h) as it is shown and as the code-page
// calls open it; never compared with a name.
CString ShownProgramPath(LPCTSTR name);

// The folder of a module's file (null: the program) with a trailing
// backslash, or with fullPath the file's whole path.
CString GetModuleDir(HMODULE module, bool fullPath);

// Drive and folder of a path, with a trailing backslash.
CString GetDirFromPath(LPCTSTR path);

// The file name of a path, with or without its extension.
CString GetFileNameFromPath(LPCTSTR path, bool withExtension);

// True for a full path on a drive of this computer ("C:\..."): never a
// path on another machine (a UNC path or a network drive), a device path, a
// file named as a device ("C:\Temp\CON.exe") or a relative one. A path
// that another process reported, or that a rule or log row holds, is opened
// only so.
bool IsLocalAbsolutePath(LPCTSTR path);
