#include "LevelSlider.h"

#include <commctrl.h>
#include <cstdlib>

namespace {

// The input that moves the thumb without the trackbar reporting an end.
bool MayEndAnEdit(UINT message)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

} // namespace

BYTE CLevelSlider::Level() const
{
    return static_cast<BYTE>(std::abs(2 - GetPos()));
}

void CLevelSlider::ShowValue(int level)
{
    SetRange(0, 2, FALSE);
    SetPos(std::abs(2 - static_cast<BYTE>(level)));
    Invalidate(TRUE);
    UpdateWindow();
}

// While the mouse holds the thumb the edit goes on; its release is the
// trackbar's own report.
LRESULT CLevelSlider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CSkinSlider::WindowProc(message, wParam, lParam);
    if (MayEndAnEdit(message) && m_hWnd && ::GetCapture() != m_hWnd && Edited())
        ReportEdit();
    return result;
}

void CLevelSlider::ReportEdit()
{
    CWnd *owner = GetParent();
    if (!owner)
        return;
    NMHDR notify = {};
    notify.hwndFrom = m_hWnd;
    notify.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    notify.code = static_cast<UINT>(NM_RELEASEDCAPTURE);
    owner->SendMessage(WM_NOTIFY, notify.idFrom, reinterpret_cast<LPARAM>(&notify));
}
