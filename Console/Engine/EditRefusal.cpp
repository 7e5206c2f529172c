/*
 * Shows the refused-edit and refused-read warnings as modal exclamation boxes over the owner,
 * captioned with the texts' program name.
 */
#include "EditRefusal.h"

#include "LanguageText.h"

#include <ModalLoops.h>

void TellEditRefused(HWND owner, const CLanguageText &texts, LPCTSTR key)
{
    AfxModalMessageBox(owner, texts.GetText(key), texts.GetAppName(), MB_ICONEXCLAMATION);
}

void TellReadRefused(HWND owner, const CLanguageText &texts)
{
    AfxModalMessageBox(owner, texts.GetText("ERR_NotRead", "APP"), texts.GetAppName(), MB_ICONEXCLAMATION);
}
