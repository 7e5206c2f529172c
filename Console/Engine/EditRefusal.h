// The boxes of a refused edit: the rule store or the rule image did not take
// a change the user made (a store locked past its retries, a name the list
// holds already), or the store did not give the values an edit starts
// from. A window that tells a refused change keeps the change on screen, so
// that the user may try again or drop it; one that tells a refused read
// opens no edit on values it did not read, so that blanks shown as stored
// values are never written back.
#pragma once

#include <windows.h>

class CLanguageText;

// The text of key in the window's own section, captioned APP_NAME.
void TellEditRefused(HWND owner, const CLanguageText &texts, LPCTSTR key);
// The APP text ERR_NotRead, captioned APP_NAME: one text for every window.
void TellReadRefused(HWND owner, const CLanguageText &texts);
