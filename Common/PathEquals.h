// Program paths compared as the file system names them: equal length, and
// equal without regard to case. A double-byte character is compared whole,
// so that a trail byte that looks like an ASCII letter is never folded. A
// path that names no file (see IsUnheldProgramName) equals none, not even
// itself: it reads like the paths of other files. A name in UTF-8 (see
// IsWholePathName) has no double-byte characters: its longer letters have
// no byte that could be taken for an ASCII letter.
#pragma once

#include <windows.h>

BOOL PathEqualsNoCase(const char *a, const char *b, UINT codePage = CP_ACP);

// The code page in which a name's bytes are read: UTF-8 for a name in
// UTF-8, else the one given.
UINT CodePageOfName(const char *name, UINT codePage);
