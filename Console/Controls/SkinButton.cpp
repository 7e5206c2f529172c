/*
 * Draws an owner-drawn button from a picture strip. SetBitmap cuts the strip into an image layer
 * and, for a masked file, a mask layer, and sets the cell size. DrawItem then copies the cell
 * picked by the state column and by SetRow's row. The column follows the checked flag set by
 * SetCheck and a hover flag kept by mouse moves under the capture and by the focus. Nothing is
 * drawn before SetBitmap has made the image, and SetRows must come after SetBitmap because it
 * divides the height SetBitmap set.
 */
#include "SkinButton.h"

#include "SingleClicks.h"

#include <CClientDC.h>

namespace {

// The one tool the tool tip holds, covering the client area; SetToolTipText updates it through
// this ID.
const UINT_PTR TOOL_ID = 1;

// The strip's state columns from left to right; DrawState multiplies the button width by one of
// them to find the cell.
enum Column { NORMAL, HOVER, PRESSED, CHECKED };

// The style bits an owner-drawn button keeps from its template.
const DWORD KEPT_STYLE = 0xF4;

} // namespace

BEGIN_MESSAGE_MAP(CSkinButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CSkinButton::~CSkinButton() = default;

void CSkinButton::PreSubclassWindow()
{
    m_toolTip.Create(this, 0);
    CRect client;
    GetClientRect(&client);
    m_toolTip.AddTool(this, m_toolTipText, &client, TOOL_ID);
    // Only the template's KEPT_STYLE bits survive, with owner-draw added so that DrawItem paints
    // the whole button; TRUE redraws it.
    SendMessage(BM_SETSTYLE, (GetStyle() & KEPT_STYLE) | BS_OWNERDRAW, TRUE);
    CButton::PreSubclassWindow();
}

BOOL CSkinButton::PreTranslateMessage(MSG *pMsg)
{
    if (m_toolTip.GetSafeHwnd())
        m_toolTip.RelayEvent(pMsg);
    return CButton::PreTranslateMessage(pMsg);
}

void CSkinButton::SetToolTipText(const CString &text)
{
    m_toolTipText = text;
    // Before the window and its tool tip exist, the text is only kept; PreSubclassWindow adds the
    // tool with it later.
    if (m_hWnd && m_toolTip.GetSafeHwnd())
        m_toolTip.UpdateTipText(m_toolTipText, this, TOOL_ID);
}

void CSkinButton::CreateLayer(CBitmapLayer &layer, CSkinBitmap &picture, const RECT &part)
{
    CClientDC client(this);
    // The button's client DC makes the layer compatible with the display it is drawn on; without
    // one a NULL reference is passed.
    CDC *reference = client.GetSafeHdc() ? &client : NULL;
    const int width = part.right - part.left, height = part.bottom - part.top;
    if (!layer.Create(reference, width, height))
        return;

    CDC source;
    source.CreateCompatibleDC(reference);
    CBitmap *oldSource = source.SelectObject(&picture.m_bitmap);
    // The part's top-left corner lands at the layer's origin, so the layer holds exactly the part.
    layer.DC().BitBlt(0, 0, width, height, &source, part.left, part.top, SRCCOPY);
    source.SelectObject(oldSource);
}

void CSkinButton::SetBitmap(const CString &path, int states, BOOL hasMask)
{
    CSkinBitmap picture;
    if (!picture.Load(path))
        return;
    const int width = picture.m_size.cx, height = picture.m_size.cy;
    // A masked file has the image in its top half and the mask in its bottom half: a 400 by 60
    // file with four states gives a 400 by 30 image and mask, and cells of 100 by 30.
    const int imageHeight = hasMask ? height / 2 : height;
    CreateLayer(m_image, picture, RECT{0, 0, width, imageHeight});
    // Without a mask the old mask is freed, or DrawState would still blend with it.
    if (hasMask)
        CreateLayer(m_mask, picture, RECT{0, height / 2, width, height});
    else
        m_mask.Free();
    m_nStateWidth = width / (states < 1 ? 1 : states);
    m_nStateHeight = imageHeight;
}

void CSkinButton::SetRows(int rows)
{
    // Divides the height SetBitmap set, so it belongs once after each SetBitmap: a 30-pixel strip
    // with 2 rows gives cells 15 high.
    m_nStateHeight /= rows < 1 ? 1 : rows;
}

void CSkinButton::SetRow(int row)
{
    m_nRow = row;
    Invalidate();
}

void CSkinButton::SetCheck(BOOL check)
{
    m_bChecked = check;
    // The window is disabled so that it refuses clicks; SetCheck(FALSE) enables it again.
    EnableWindow(!check);
    Invalidate();
}

BOOL CSkinButton::EnableButton(BOOL enable)
{
    SetCheck(!enable);
    return TRUE;
}

LRESULT CSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CButton::WindowProc(AsSingleClick(message), wParam, lParam);
}

void CSkinButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    DrawState(CDC::FromHandle(lpDrawItemStruct->hDC), CString(), &lpDrawItemStruct->rcItem,
              (lpDrawItemStruct->itemState & ODS_SELECTED) != 0,
              (lpDrawItemStruct->itemState & ODS_DISABLED) != 0);
}

void CSkinButton::DrawState(CDC *pDC, const CString & /*text*/, RECT *rect, BOOL selected,
                            BOOL /*disabled*/)
{
    if (!m_image.IsMade())
        return;
    // A checked button always shows the checked column. A press shows the pressed column only
    // while the hover flag is set, so a press dragged off the button shows the normal one.
    int column = NORMAL;
    if (m_bChecked)
        column = CHECKED;
    else if (m_bHover)
        column = selected ? PRESSED : HOVER;
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    // The cell is the button's own size: a 100 by 30 button in the hover column of row 1 copies
    // from (100, 30).
    const int sourceX = width * column, sourceY = height * m_nRow;
    if (m_mask.IsMade()) {
        // The mask is ANDed into the background, then the image is XORed over it, so the
        // background shows where the mask and image leave it.
        pDC->BitBlt(0, 0, width, height, &m_mask.DC(), sourceX, sourceY, SRCAND);
        pDC->BitBlt(0, 0, width, height, &m_image.DC(), sourceX, sourceY, SRCINVERT);
    } else {
        pDC->BitBlt(0, 0, width, height, &m_image.DC(), sourceX, sourceY, SRCCOPY);
    }
}

void CSkinButton::InvalidateUnderneath()
{
    CWnd *parent = GetParent();
    if (!parent)
        return;
    CRect rect;
    GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    parent->InvalidateRect(&rect, TRUE);
}

void CSkinButton::OnMouseMove(UINT nFlags, CPoint point)
{
    CButton::OnMouseMove(nFlags, point);
    const bool leftDown = (nFlags & MK_LBUTTON) != 0;
    // A drag begun elsewhere does not light the button.
    if (leftDown && !m_bHover)
        return;
    // Without the capture, this is the pointer's first move onto the button; taking the capture
    // lets the move that leaves it arrive here too.
    if (::GetCapture() != m_hWnd) {
        if (GetOwner()) {
            m_bHover = TRUE;
            SetCapture();
            InvalidateUnderneath();
        }
        return;
    }
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point))
        return;
    // A focused button with m_bFocusHover keeps its hover look after the pointer leaves.
    if (!(m_bHover && m_bHasFocus && m_bFocusHover)) {
        m_bHover = FALSE;
        InvalidateUnderneath();
    }
    // The capture stays while the left button is down, so the press goes on to its release.
    if (!leftDown)
        ::ReleaseCapture();
}

void CSkinButton::OnSetFocus(CWnd *pOldWnd)
{
    CButton::OnSetFocus(pOldWnd);
    m_bHasFocus = TRUE;
    if (m_bFocusHover) {
        m_bHover = TRUE;
        Invalidate();
    }
}

void CSkinButton::OnKillFocus(CWnd *pNewWnd)
{
    CButton::OnKillFocus(pNewWnd);
    m_bHasFocus = FALSE;
    m_bHover = FALSE;
    Invalidate();
}

BOOL CSkinButton::OnEraseBkgnd(CDC * /*pDC*/)
{
    // With a mask it reports the background as erased without drawing it, so the parent's
    // background under the button stays visible.
    return m_mask.IsMade();
}
