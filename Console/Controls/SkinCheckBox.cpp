/*
 * Draws a check box on a static control: its own box, tick and text, painted transparently in the
 * parent's font. It checks or toggles its flag on a click according to m_nMode, and shows a stored
 * value through ShowValue. Clicks arrive as STN_CLICKED reflected from the static and then go on
 * to the parent. Text changes and enable changes repaint the box, and a text change also repaints
 * the parent's background under it.
 */
#include "SkinCheckBox.h"

#include <CPaintDC.h>
#include <CPen.h>

#include "SingleClicks.h"
#include "TextRoom.h"

namespace {

const COLORREF ENABLED_COLOUR = RGB(0, 0, 0);
const COLORREF DISABLED_COLOUR = RGB(100, 100, 100);
// The text starts right of the box, which ends at x 13.
const int TEXT_LEFT = 16;

} // namespace

BEGIN_MESSAGE_MAP(CSkinCheckBox, CStatic)
    ON_WM_PAINT()
    ON_MESSAGE(WM_ENABLE, OnEnableChanged)
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_CONTROL_REFLECT_EX(STN_CLICKED, OnClicked)
END_MESSAGE_MAP()

void CSkinCheckBox::PreSubclassWindow()
{
    // A static sends STN_CLICKED only with SS_NOTIFY, and OnClicked relies on it.
    ModifyStyle(0, SS_NOTIFY);
    CStatic::PreSubclassWindow();
}

void CSkinCheckBox::EnableCheck(BOOL enable)
{
    // m_bEnabled picks the drawn colour; a window enabled or disabled by other means keeps its old
    // colour.
    m_bEnabled = enable;
    EnableWindow(enable);
}

LRESULT CSkinCheckBox::OnEnableChanged(WPARAM, LPARAM)
{
    Invalidate(TRUE);
    return 0;
}

LRESULT CSkinCheckBox::OnSetText(WPARAM wParam, LPARAM lParam)
{
    // The default window procedure stores the text; the repaint that follows clears the old text.
    LRESULT result = ::DefWindowProcA(m_hWnd, WM_SETTEXT, wParam, lParam);
    RepaintWithBackground();
    return result;
}

// The box and text are drawn transparently over what lies behind: the old
// text goes only when the parent paints its background there again.
void CSkinCheckBox::RepaintWithBackground()
{
    if (CWnd *parent = GetParent()) {
        CRect rect;
        GetWindowRect(&rect);
        parent->ScreenToClient(&rect);
        parent->InvalidateRect(&rect, TRUE);
    }
    Invalidate(TRUE);
}

BOOL CSkinCheckBox::OnClicked()
{
    BeginEdit();
    // Mode 0 toggles, mode 1 only checks, and any other mode leaves the flag as it is.
    if (m_nMode == 0)
        m_bChecked = !m_bChecked;
    else if (m_nMode == 1)
        m_bChecked = TRUE;
    Invalidate(TRUE);
    // FALSE lets the reflected STN_CLICKED go on to the parent as well.
    return FALSE;
}

void CSkinCheckBox::ShowValue(int value)
{
    m_bChecked = value != 0;
    Invalidate(TRUE);
    UpdateWindow();
}

HFONT CSkinCheckBox::ParentFont() const
{
    CWnd *parent = GetParent();
    return parent ? reinterpret_cast<HFONT>(parent->SendMessage(WM_GETFONT)) : NULL;
}

CRect CSkinCheckBox::TextArea() const
{
    CRect area;
    GetClientRect(&area);
    area.left = TEXT_LEFT;
    area.top += 2;
    return area;
}

LRESULT CSkinCheckBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Any other message goes to the static, a double click as a press, so each click counts.
    if (message != TextRoomMessage())
        return CStatic::WindowProc(AsSingleClick(message), wParam, lParam);
    TextRoom *request = WindowTextRoom(m_hWnd, wParam, lParam);
    // A request that WindowTextRoom does not accept is answered with TEXT_ROOM_END.
    if (!request)
        return TEXT_ROOM_END;
    TextRoom &room = *request;
    room.room = TextArea();
    room.format = 0;
    room.font = ParentFont();
    return TEXT_ROOM_FILLED;
}

void CSkinCheckBox::OnPaint()
{
    CPaintDC dc(this);
    const COLORREF colour = m_bEnabled ? ENABLED_COLOUR : DISABLED_COLOUR;
    dc.SetBkMode(TRANSPARENT);
    HFONT parentFont = ParentFont();
    HGDIOBJ oldFont = parentFont ? ::SelectObject(dc, parentFont) : NULL;

    // The box; its inside takes the context's own brush, white.
    CPen border(PS_SOLID, 2, colour);
    CPen *oldPen = dc.SelectObject(&border);
    // A 12 by 12 box from (1, 4) with a 2-pixel border.
    dc.Rectangle(1, 4, 13, 16);

    CPen stroke(PS_SOLID, 1, colour);
    dc.SelectObject(&stroke);
    if (m_bChecked) {
        // Three one-pixel strokes, each a pixel lower than the last, make a 3-pixel tick from (3,
        // 8) down to (5, 10) and up to (10, 5).
        for (int i = 0; i < 3; ++i) {
            dc.MoveTo(3, 8 + i);
            dc.LineTo(5, 10 + i);
            dc.LineTo(10, 5 + i);
        }
    }
    dc.SelectObject(oldPen);

    CString text;
    GetWindowText(text);
    CRect area = TextArea();
    COLORREF oldColour = dc.SetTextColor(colour);
    dc.DrawText(text, &area, 0);
    dc.SetTextColor(oldColour);
    // The old font is put back only when the parent's font was selected.
    if (parentFont)
        ::SelectObject(dc, oldFont);
}
