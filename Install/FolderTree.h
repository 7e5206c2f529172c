// Whole folders of files: listed, copied over the program folder, removed.
// Shared by the updater, which installs with them, and the console, which
// puts back an install cut short before it starts.
#pragma once

#include <windows.h>

#include "CString.h"

#include <vector>

// The file written under its name followed by "_" when installed, compared
// in lower case; empty when no file is treated so. A build setting.
extern const char UPDATE_RENAMED_FILE[];

// What a copy leaves beside a file of the destination: the old file put
// aside while it is in use ("name.qfwold"), and the new one while it is
// written ("name.qfwnew"), before one rename puts it in place.
extern const char INSTALL_ASIDE_SUFFIX[];
extern const char INSTALL_WRITING_SUFFIX[];

// The files below a folder, as paths relative to it ("sub\name"), folders
// first found first; "." and ".." skipped.
std::vector<CString> ListTreeFiles(const CString &folder);

// The name a file of the source gets in the destination: its own, or with
// "_" appended for the renamed file.
CString InstalledName(const CString &name, LPCSTR renamedFile = UPDATE_RENAMED_FILE);

// Removes every file and folder below the folder, then the folder itself,
// read-only ones too. Failures are passed over; the result tells whether
// the folder is gone.
bool DeleteTree(const CString &folder);

// Copies the source's files over the destination's, making folders as
// needed. A file that holds the source's bytes already is left alone. Each
// new file is written whole beside its target and put in place by one
// rename, so that a copy cut short at any point leaves every file of the
// destination whole, old or new. A file in use that cannot be replaced is
// renamed aside in its folder (name.qfwold), made writable, and removed
// once free. A file that cannot be replaced or copied clears *ok, and the
// old one keeps its name; copying goes on. A held "idlewatch.dll" is left as it is without
// failure, and its path added to *leftAlone when given.
void CopyTree(const CString &source, const CString &destination, BOOL *ok,
              LPCSTR renamedFile = UPDATE_RENAMED_FILE,
              std::vector<CString> *leftAlone = nullptr);

// Copies one file over the target as CopyTree does: written whole beside
// it, put in place by one rename, a target in use renamed aside. A copy
// that fails clears *ok and leaves the target as it was.
void CopyFileInPlace(const CString &file, const CString &target, BOOL *ok);

// Copies the file to a new path and puts its bytes on the disk; false when
// either failed.
bool CopyFileToDisk(const CString &file, const CString &copy);

// Removes what copies left beside the files below the folder and is free
// now, read-only or not: old files put aside, and new ones whose writing
// was cut short.
void RemoveFilesLeftBeside(const CString &folder);

// Makes the folders of a relative path below root ("a\b\c.dll": a, a\b).
void CreatePathFolders(const CString &root, const CString &relative);

bool FileExists(const CString &path);

// Clears the read-only attribute: such a file can be neither deleted nor
// overwritten.
void ClearReadOnly(const CString &path);
// Deletes a file, read-only or not.
bool RemoveFile(const CString &path);
