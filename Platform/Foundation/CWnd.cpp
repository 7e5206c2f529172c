// The CWnd members that are more than one call.
#include "CWnd.h"

#include "CWinApp.h"
#include "DataExchange.h"
#include "ModalLoops.h"
#include "WindowThreadState.h"

// Constant wrappers around the special insert-after handles of SetWindowPos.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

// --- style -------------------------------------------------------------------

static BOOL ModifyWindowLong(HWND hWnd, int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    if (hWnd == NULL)
        return FALSE;
    const DWORD dwStyle = static_cast<DWORD>(::GetWindowLongA(hWnd, nIndex));
    const DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
    // An unchanged value returns FALSE without calling SetWindowLongA or SetWindowPos, so TRUE
    // means the bits really changed.
    if (dwStyle == dwNewStyle)
        return FALSE;
    ::SetWindowLongA(hWnd, nIndex, static_cast<LONG>(dwNewStyle));
    // With nFlags 0, no SetWindowPos is made; otherwise it is called with size, position, z-order
    // and activation held, so only the given flags, for example SWP_FRAMECHANGED, take effect.
    if (nFlags != 0)
    {
        ::SetWindowPos(hWnd, NULL, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    }
    return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyWindowLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyWindowLong(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

// --- geometry ----------------------------------------------------------------

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    // On a NULL handle or a failed call the rectangle is made empty, so callers never read an
    // unset value.
    if (m_hWnd == NULL || !::GetWindowRect(m_hWnd, lpRect))
        ::SetRectEmpty(lpRect);
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    if (m_hWnd == NULL || !::GetClientRect(m_hWnd, lpRect))
        ::SetRectEmpty(lpRect);
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    // A RECT is two POINTs, so both corners are mapped; with no window the rectangle is left
    // unchanged.
    if (m_hWnd != NULL)
        ::MapWindowPoints(NULL, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    if (m_hWnd != NULL)
        ::MapWindowPoints(m_hWnd, NULL, reinterpret_cast<LPPOINT>(lpRect), 2);
}

// Moves a span of the given length so that it lies inside [low, high) where
// it can.
static int KeepInside(int nStart, int nLength, int nLow, int nHigh)
{
    // A span that would run past high is pulled back, and low then wins. For example, start 900,
    // length 200, high 1000 gives 800, while length 200 in [0, 100) gives -100 and then 0, keeping
    // the left or top edge visible.
    if (nStart + nLength > nHigh)
        nStart = nHigh - nLength;
    return nStart < nLow ? nLow : nStart;
}

void CWnd::CenterWindow(CWnd *pAlternateOwner)
{
    if (m_hWnd == NULL)
        return;
    const BOOL bChild = (GetStyle() & WS_CHILD) != 0;
    HWND hWndCenter = NULL;
    if (pAlternateOwner != NULL)
    {
        hWndCenter = pAlternateOwner->m_hWnd;
    }
    else
    {
        // A child centres on its parent and a top-level window on its owner; a hidden or minimised
        // one is ignored, and centring then uses the area itself.
        hWndCenter = bChild ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
        if (hWndCenter != NULL && (!::IsWindowVisible(hWndCenter) || ::IsIconic(hWndCenter)))
            hWndCenter = NULL;
    }

    // A child is placed in its parent's client area, a top-level window in
    // the work area, both in screen coordinates here.
    CRect rcArea;
    if (bChild)
    {
        // The parent's client rectangle is mapped to the screen so that all the rectangles share
        // coordinates.
        HWND hWndParent = ::GetParent(m_hWnd);
        ::GetClientRect(hWndParent, &rcArea);
        ::MapWindowPoints(hWndParent, NULL, reinterpret_cast<LPPOINT>(&rcArea), 2);
    }
    else
    {
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcArea, 0);
    }
    CRect rcCenter = rcArea;
    if (hWndCenter != NULL)
        ::GetWindowRect(hWndCenter, &rcCenter);

    CRect rcWindow;
    GetWindowRect(&rcWindow);
    const int cx = rcWindow.right - rcWindow.left;
    const int cy = rcWindow.bottom - rcWindow.top;
    // The start is the midpoint less half the size: a centre window spanning 0..1000 and a width
    // of 200 give (0 + 1000 - 200) / 2 = 400, before KeepInside.
    POINT pt = {KeepInside((rcCenter.left + rcCenter.right - cx) / 2, cx, rcArea.left, rcArea.right),
                KeepInside((rcCenter.top + rcCenter.bottom - cy) / 2, cy, rcArea.top, rcArea.bottom)};
    // SetWindowPos takes a child's position in its parent's client coordinates, so the screen
    // point is converted back.
    if (bChild)
        ::ScreenToClient(::GetParent(m_hWnd), &pt);
    ::SetWindowPos(m_hWnd, NULL, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- text and icon -----------------------------------------------------------

static void GetTextOf(HWND hWnd, CString &rString)
{
    const int nLength = hWnd != NULL ? ::GetWindowTextLengthA(hWnd) : 0;
    // A length of 0, for empty text or a failed call, empties the string without allocating.
    if (nLength <= 0)
    {
        rString.Empty();
        return;
    }
    ::GetWindowTextA(hWnd, rString.GetBuffer(nLength), nLength + 1);
    rString.ReleaseBuffer();
}

void CWnd::GetWindowText(CString &rString) const
{
    GetTextOf(m_hWnd, rString);
}

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const
{
    if (m_hWnd != NULL)
        return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
    // Without a window, the buffer is made empty when it has room for the terminator.
    if (nMaxCount > 0)
        lpszStringBuf[0] = '\0';
    return 0;
}

int CWnd::GetDlgItemText(int nID, CString &rString) const
{
    // A missing dialog item gives a NULL handle and thus the empty string; the result is the
    // text's length in bytes.
    GetTextOf(m_hWnd != NULL ? ::GetDlgItem(m_hWnd, nID) : NULL, rString);
    return rString.GetLength();
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    // WM_SETICON returns the window's previous icon of that size.
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL,
                                               reinterpret_cast<LPARAM>(hIcon)));
}

// --- family ------------------------------------------------------------------

CWnd *CWnd::GetOwner() const
{
    if (m_hWnd == NULL)
        return NULL;
    HWND hWndOwner = ::GetWindow(m_hWnd, GW_OWNER);
    // The owner is preferred and the parent used only when there is none.
    return FromHandle(hWndOwner != NULL ? hWndOwner : ::GetParent(m_hWnd));
}

// --- dialogs -----------------------------------------------------------------

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    if (m_hWnd == NULL)
        return FALSE;
    AfxWindowThreadState &state = AfxGetWindowThreadState();
    // The previous lockout window is saved and restored around the exchange, so a nested
    // UpdateData leaves the outer setting as it found it.
    const HWND hWndOuterLockout = state.hWndLockoutNotify;
    state.hWndLockoutNotify = m_hWnd;
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    state.hWndLockoutNotify = hWndOuterLockout;
    // TRUE unless the exchange recorded a failure.
    return !dx.HasFailed();
}

void CWnd::DoDataExchange(CDataExchange *)
{
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    if (m_hWnd == NULL)
        return 0;
    // Without a window, no box is shown and the result is 0; a NULL caption becomes the
    // application name.
    return AfxModalMessageBox(m_hWnd, lpszText, lpszCaption != NULL ? lpszCaption : AfxGetAppName(), nType);
}

BOOL CWnd::PreTranslateMessage(MSG *)
{
    // The base class declines every message.
    return FALSE;
}

// --- default handlers --------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// These base handlers, like OnCreate above, hand the message to Default() and cast its LRESULT to
// the handler's return type.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC *) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSizing(UINT, LPRECT) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnTimer(UINT) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnSetCursor(CWnd *, UINT, UINT) { return static_cast<BOOL>(Default()); }
UINT CWnd::OnNcHitTest(CPoint) { return static_cast<UINT>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd *) { Default(); }
void CWnd::OnKillFocus(CWnd *) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
