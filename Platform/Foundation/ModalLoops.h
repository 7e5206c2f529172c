// The modal loops of a thread: its message boxes and modal dialogs.
//
// A modal loop runs inside the handler that asked, over an owner window.
// When that owner must go while the loop runs (the console's exit), the
// loop is ended first as if the user had chosen Cancel, and the window goes
// only once every loop has returned: the code after each modal call then
// goes on with a Cancel, with its objects and windows still there, and no
// question is ever taken as answered by its box vanishing. A loop that
// would start while the loops are being ended returns Cancel at once.
#pragma once

#include <windows.h>

class CDialog;

// ::MessageBoxA as a registered loop; IDCANCEL when it was ended (whatever
// buttons the box has) or never shown because the loops are being ended.
int AfxModalMessageBox(HWND hWndOwner, LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType);

// Whether a modal loop runs on this thread.
BOOL AfxInModalLoop();
// Ends every modal loop of this thread as IDCANCEL; until the last of them
// has returned, new ones end at once.
void AfxEndModalLoops();

// One running modal loop, registered for its life, innermost first.
// Internal to the library: the message box above and CDialog::DoModal.
class CModalLoopScope
{
public:
    // A dialog's loop; NULL for a message box, which is found as the
    // system creates it.
    explicit CModalLoopScope(CDialog *pDialog);
    ~CModalLoopScope();
    CModalLoopScope(const CModalLoopScope &) = delete;
    CModalLoopScope &operator=(const CModalLoopScope &) = delete;

    // Ended as Cancel, or refused at its start.
    BOOL IsEnded() const { return m_bEnded; }

private:
    friend void AfxEndModalLoops();
    static LRESULT CALLBACK BoxCreationHook(int nCode, WPARAM wParam, LPARAM lParam);
    void End();

    CDialog *m_pDialog;
    HWND m_hWndBox = NULL;
    HHOOK m_hBoxHook = NULL;
    BOOL m_bEnded = FALSE;
    CModalLoopScope *m_pOuter;
};
