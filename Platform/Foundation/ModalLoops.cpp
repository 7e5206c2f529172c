// The registry of a thread's modal loops and their ending as Cancel.
#include "ModalLoops.h"

#include "CDialog.h"

namespace
{
struct ModalLoopState
{
    CModalLoopScope *pInnermost = NULL;
    BOOL bEnding = FALSE;   // from AfxEndModalLoops until the last loop returned
};

// Plain data: safe as thread_local with this tool chain.
ModalLoopState &GetModalLoopState()
{
    static thread_local ModalLoopState state;
    return state;
}
} // namespace

CModalLoopScope::CModalLoopScope(CDialog *pDialog) : m_pDialog(pDialog)
{
    ModalLoopState &state = GetModalLoopState();
    m_pOuter = state.pInnermost;
    state.pInnermost = this;
    // A loop registered while AfxEndModalLoops is ending the loops starts as ended, so its caller
    // returns IDCANCEL without showing anything.
    m_bEnded = state.bEnding;
    if (m_pDialog == NULL && !m_bEnded)
        m_hBoxHook = ::SetWindowsHookExA(WH_CBT, BoxCreationHook, NULL, ::GetCurrentThreadId());
}

CModalLoopScope::~CModalLoopScope()
{
    if (m_hBoxHook != NULL)
        ::UnhookWindowsHookEx(m_hBoxHook);
    ModalLoopState &state = GetModalLoopState();
    // Unlinks this loop. Scopes live on the stack of nested modal calls, so the innermost one is
    // always the one destroyed first.
    state.pInnermost = m_pOuter;
    // When the outermost loop returns, the ending is over and new loops may run again.
    if (state.pInnermost == NULL)
        state.bEnding = FALSE;
}

// The first dialog window made while a message box is innermost is the box.
LRESULT CALLBACK CModalLoopScope::BoxCreationHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    CModalLoopScope *pLoop = GetModalLoopState().pInnermost;
    // The m_hWndBox test keeps only the first dialog window created while this box is innermost.
    if (nCode == HCBT_CREATEWND && pLoop != NULL && pLoop->m_pDialog == NULL && pLoop->m_hWndBox == NULL)
    {
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        char szClass[16] = "";
        ::GetClassNameA(hWnd, szClass, sizeof szClass);
        // "#32770" is the system's dialog class, which message boxes use.
        if (lstrcmpA(szClass, "#32770") == 0)
            pLoop->m_hWndBox = hWnd;
    }
    return ::CallNextHookEx(NULL, nCode, wParam, lParam);
}

void CModalLoopScope::End()
{
    if (m_bEnded)
        return;
    // Marked before the loop is ended, so a second End on the same loop does nothing.
    m_bEnded = TRUE;
    if (m_pDialog != NULL)
        m_pDialog->EndDialog(IDCANCEL);
    else if (m_hWndBox != NULL && ::IsWindow(m_hWndBox))
        ::EndDialog(m_hWndBox, IDCANCEL);
}

int AfxModalMessageBox(HWND hWndOwner, LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    CModalLoopScope loop(NULL);
    if (loop.IsEnded())
        return IDCANCEL;
    const int nResult = ::MessageBoxA(hWndOwner, lpszText, lpszCaption, nType);
    // If the box was closed by End, any button result is replaced by IDCANCEL.
    return loop.IsEnded() ? IDCANCEL : nResult;
}

BOOL AfxInModalLoop()
{
    return GetModalLoopState().pInnermost != NULL;
}

void AfxEndModalLoops()
{
    ModalLoopState &state = GetModalLoopState();
    if (state.pInnermost == NULL)
        return;
    // Set before any loop is ended, so a loop that starts while ending refuses at once.
    state.bEnding = TRUE;
    for (CModalLoopScope *pLoop = state.pInnermost; pLoop != NULL; pLoop = pLoop->m_pOuter)
        pLoop->End();
}
