/*
 * Implements the grid list's cells: the base cell draws an optional image from its owner list's
 * normal image list and then its text, while the picture cells draw one of seven shared skin
 * pictures chosen by their value. The pictures live in a file-scope table that
 * LoadGridCellPictures fills and ReleaseGridCellPictures empties, and DrawPicture skips an empty
 * slot, so drawing before loading or after release shows no picture. The action cell maps a
 * click's cell-relative point to one of three boxes, then passes the notify window's answer to
 * Settle from CStoredValue.
 */
#include "GridCell.h"

#include "GridList.h"
#include "SkinBitmap.h"

#include <commctrl.h>

#include <memory>

IMPLEMENT_DYNAMIC(CJBaseCell, CObject)
IMPLEMENT_DYNCREATE(CJActionCell, CJBaseCell)
IMPLEMENT_DYNCREATE(CJActiveCell, CJBaseCell)
IMPLEMENT_DYNCREATE(CJKeyCell, CJBaseCell)
IMPLEMENT_DYNCREATE(CJOptionCell, CJBaseCell)

int CJBaseCell::s_liveCount = 0;

namespace {

// Pass, Query and Deny must stay at 0, 1 and 2, so that an action cell's value added to Pass picks
// its picture; each entry also indexes kPictureFiles and s_pictures.
enum CellPicture { Pass, Query, Deny, Idle, Active, Key, Option, PictureCount };

// One file name per picture, in CellPicture order; LoadGridCellPictures appends each to the skin
// folder.
const char *const kPictureFiles[PictureCount] = {
    "PassCell.bmp", "QueryCell.bmp", "DenyCell.bmp", "Act1.bmp", "Act2.bmp", "KeyCell.bmp",
    "OptionButCell.bmp",
};

// Made on first use and gone at ReleaseGridCellPictures, so no picture
// outlives the picture library.
std::unique_ptr<CSkinBitmap> s_pictures[PictureCount];

// Drawn at the rectangle's top-left corner, so the picture's own size decides how much of the cell
// it covers.
void DrawPicture(CellPicture picture, CDC *pDC, const RECT &rect)
{
    if (s_pictures[picture])
        s_pictures[picture]->DrawMasked(rect.left, rect.top, pDC);
}

// The action boxes, relative to the cell, right and bottom excluded.
struct ActionBox
{
    RECT box;
    int value;
};
// The boxes do not overlap, so at most one matches: a click at (25, 5) lies in the second box and
// chooses 1, while a click at (21, 5) falls between boxes and changes nothing.
const ActionBox kActionBoxes[] = {
    {{11, 2, 20, 12}, 0},
    {{24, 2, 32, 12}, 1},
    {{37, 2, 47, 12}, 2},
};

} // namespace

// Every load is attempted even after one fails. Reset deletes any bitmap from an earlier load
// before the new one takes the slot.
BOOL LoadGridCellPictures(LPCTSTR skinFolder)
{
    BOOL all = TRUE;
    for (int i = 0; i < PictureCount; ++i) {
        s_pictures[i].reset(new CSkinBitmap);
        all &= s_pictures[i]->Load(CString(skinFolder) + kPictureFiles[i]);
    }
    return all;
}

void ReleaseGridCellPictures()
{
    for (auto &picture : s_pictures)
        picture.reset();
}

// SetCellType uses this to carry a cell's content into a replacement of another class.
void CJBaseCell::Copy(const CJBaseCell &other)
{
    if (&other == this)
        return;
    m_text = other.m_text;
    m_value = other.m_value;
}

// The list is asked for again on every call; NULL when the cell has no image (-1), has no owner,
// or the owner returns none.
HIMAGELIST CJBaseCell::OwnerImages() const
{
    if (m_image == -1 || !m_pOwner)
        return NULL;
    return reinterpret_cast<HIMAGELIST>(m_pOwner->SendMessage(LVM_GETIMAGELIST, LVSIL_NORMAL));
}

// Example: with an image, left 10 becomes 32 (10 + 18 + 4), right loses 2 and top gains 1. The
// rectangle is narrowed even when the text is empty.
BOOL CJBaseCell::TextArea(RECT *rect) const
{
    // The text keeps its place beside the image whether the image fitted or not.
    if (OwnerImages())
        rect->left += 18;
    rect->left += 4;
    rect->right -= 2;
    rect->top += 1;
    return !m_text.IsEmpty();
}

void CJBaseCell::Draw(CDC *pDC, RECT *rect, UINT itemState, UINT format, COLORREF textColor,
                      COLORREF backColor)
{
    (void)itemState;
    // Stored first so that OnClick's relative coordinates refer to the rectangle just drawn, even
    // when no text follows.
    StoreRect(*rect);
    IMAGEINFO info;
    if (HIMAGELIST images = OwnerImages()) {
        if (ImageList_GetImageInfo(images, m_image, &info)) {
            const int width = info.rcImage.right - info.rcImage.left;
            const int height = info.rcImage.bottom - info.rcImage.top;
            // Example: a 16-pixel-wide image fits when right minus left is at least 15; otherwise
            // it is skipped, but the text still keeps its inset.
            if (rect->left + width + 1 <= rect->right + 2 && rect->top + height + 1 <= rect->bottom + 2)
                ImageList_Draw(images, m_image, pDC->GetSafeHdc(), rect->left + 2, rect->top,
                               ILD_TRANSPARENT);
        }
    }
    // TextArea narrows *rect in place, so the caller gets back the narrowed rectangle.
    if (!TextArea(rect))
        return;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(textColor);
    pDC->SetBkColor(backColor);
    pDC->DrawText(m_text, rect, format);
}

void CJBaseCell::OnClick(int item, int subItem, int x, int y)
{
    (void)item, (void)subItem, (void)x, (void)y;
}

void CJActionCell::Draw(CDC *pDC, RECT *rect, UINT, UINT, COLORREF, COLORREF)
{
    StoreRect(*rect);
    // Values 0, 1 and 2 pick the Pass, Query and Deny pictures; any other value draws nothing.
    if (m_value >= 0 && m_value <= 2)
        DrawPicture(static_cast<CellPicture>(Pass + m_value), pDC, *rect);
}

// Without a notify window the new value is nobody's to store: it stays.
void CJActionCell::OnClick(int item, int subItem, int x, int y)
{
    BeginEdit();
    const POINT point = {x, y};
    for (const ActionBox &action : kActionBoxes) {
        if (PtInRect(&action.box, point)) {
            m_value = action.value;
            break;
        }
    }
    // Nothing is sent when Edited reports no change, for example after a click between the boxes.
    if (!Edited())
        return;
    // Any answer other than ACTION_CELL_REFUSED, 0 included, counts as kept.
    const BOOL stored =
        !m_pNotifyWnd || m_pNotifyWnd->SendMessage(m_notifyMessage, item, subItem) != ACTION_CELL_REFUSED;
    Settle(stored);
}

void CJActionCell::ShowValue(int value)
{
    m_value = value;
    // A cell without an owner only changes its value.
    if (m_pOwner)
        m_pOwner->RedrawCellOf(this);
}

void CJActiveCell::Draw(CDC *pDC, RECT *rect, UINT, UINT, COLORREF, COLORREF)
{
    StoreRect(*rect);
    DrawPicture(m_value != 0 ? Active : Idle, pDC, *rect);
}

void CJKeyCell::Draw(CDC *pDC, RECT *rect, UINT, UINT, COLORREF, COLORREF)
{
    StoreRect(*rect);
    if (m_value == 0)
        DrawPicture(Key, pDC, *rect);
}

void CJOptionCell::Draw(CDC *pDC, RECT *rect, UINT, UINT, COLORREF, COLORREF)
{
    StoreRect(*rect);
    DrawPicture(Option, pDC, *rect);
}
