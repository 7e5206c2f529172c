// The checks on what a downloaded update description may name. The server
// copy comes from the network, and its file names become paths under the
// program folder, so each must stay inside it and reach none of the files
// and folders kept there.
//
// A name is judged as the file system will take it: in characters of the
// code page the file functions use, compared with the system's own case
// folding. A byte string that is not text in that code page is refused, as
// the system would change it (a lead byte that ends a name is dropped, so
// "Config.dat\x81" would open Config.dat under code page 936).
#pragma once

#include "CString.h"

// True for a path relative to the program folder made of plain names
// joined by backslashes: text of the file functions' code page that reads
// back unchanged, not empty, no '/' or ':', no empty, "." or ".." part, no
// part ending in a dot or a blank, no device name (with or without an
// extension), no control character and none of *?"<>|, and no part of the
// shape of a generated short name (8.3 with a '~': "PROGRA~1.DAT",
// "UPDA~PWQ"), which may reach a file of another long name.
bool IsSafeReleasePath(const CString &path);

// True for a path the updater or the console keeps for itself, whatever
// the letter case: one whose first part names UpdateTemp or UpdateBack, the
// installed QfwUpdate.ini or its working copy's temporary file, the mark of
// an install under way, one of the four databases or their journals and
// other side files ("Config.dat-wal"), or an error log; and one with a part
// named as what an install leaves beside a program file. A release that
// wrote there would replace a folder of the updater's or the user's rules
// and records, or make a folder in place of one of their files.
bool IsReservedReleasePath(const CString &path);

// True when the file an install would write at the path below the folder
// (with its backslash) is, by its long name as the file system resolves
// it now, still a safe path that is not reserved. Checked again just before
// the install writes: a name may reach a folder that was made after the
// description was judged.
bool IsSoundInstallTarget(const CString &folder, const CString &path);

// True for a file an install may write at the path below the folder: a
// sound install target, or the release's description, which takes the
// installed one's place.
bool IsInstallTarget(const CString &folder, const CString &path);

// True for the file name of a program the release may stop: one safe name
// with no folder, ending in ".exe".
bool IsProgramFileName(const CString &name);

// True for an address the updater may ask: http:// or https:// and a host,
// with no blank or control character.
bool IsUpdateAddress(const CString &url);
