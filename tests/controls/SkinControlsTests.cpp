// The skinned check box, button and slider in a skinned window, driven by
// real clicks and drags and checked by what shows on the screen.
#include "SkinTestIds.h"

#include <CClientDC.h>
#include <CPaintDC.h>
#include <MemoryDC.h>
#include <SkinButton.h>
#include <SkinCheckBox.h>
#include <SkinDialog.h>
#include <SkinSlider.h>

#include <GuiPump.h>
#include <ProgramFolderFixture.h>
#include <RealInput.h>
#include <TestScreens.h>

#include "../foundation/TempFolder.h"
#include <SkinCanvas.h>
#include <SkinPieces.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

const int WIDTH = 320;
const int HEIGHT = 240;
const POINT ORIGIN = {150, 120};
const RECT CHECK_RECT = {10, 10, 200, 30};
const POINT BUTTON_AT = {10, 40};
const POINT MASKED_AT = {120, 40};
const RECT SLIDER_RECT = {30, 80, 70, 180};
const COLORREF GREY = RGB(100, 100, 100);
const COLORREF BLACK = RGB(0, 0, 0);

// A skinned window whose background is a skin picture stretched over it,
// holding one of each control, and noting what its controls tell it.
class CControlsWindow : public CSkinDialog
{
public:
    // Only keeps the picture's path; the picture itself is loaded in OnInitDialog, once the dialog
    // and its items exist.
    explicit CControlsWindow(const CString &background)
        : CSkinDialog(IDD_SKIN_CONTROLS, NULL, "controls"), m_backgroundFile(background)
    {
    }

    BOOL OnInitDialog() override
    {
        // The base set-up runs first, so that the dialog's items are there to be subclassed below.
        CSkinDialog::OnInitDialog();
        // m_clientFill comes from CSkinDialog; it takes the background picture from the file
        // passed to the constructor.
        m_clientFill.Load(m_backgroundFile);
        m_check.SubclassDlgItem(IDC_SKIN_CHECK, this);
        m_button.SubclassDlgItem(IDC_SKIN_BUTTON, this);
        m_masked.SubclassDlgItem(IDC_SKIN_MASKED, this);
        // The two buttons are not moved here: their size comes from their strip, which the fixture
        // sets only after Create, and PlaceButton then sizes them.
        m_slider.SubclassDlgItem(IDC_SKIN_SLIDER, this);
        // Gives the check box 190 x 20 pixels; the room for its text right of the 16-pixel box is
        // 190 - 16 = 174, as the text-fit test expects.
        m_check.MoveWindow(&CHECK_RECT);
        m_slider.MoveWindow(&SLIDER_RECT);
        // With 0 to 100 over a slider 100 pixels tall, a drag of 40 pixels from position 20 should
        // pass position 40.
        m_slider.SetRange(0, 100);
        return TRUE;
    }

    // Sizes a button to one cell of its strip, or wider.
    void PlaceButton(CSkinButton &button, POINT at, int extraWidth = 0)
    {
        // Width is one state cell plus the extra, height one cell; with 30 x 20 cells and extra 10
        // the button is 40 x 20, so x 30 to 39 shows the next cell. Invalidate repaints the window
        // where the button was.
        button.MoveWindow(at.x, at.y, button.m_nStateWidth + extraWidth, button.m_nStateHeight);
        Invalidate();
    }

    void Show()
    {
        // Places the window at ORIGIN on screen, at WIDTH x HEIGHT.
        SetWindowPos(&CWnd::wndTop, ORIGIN.x, ORIGIN.y, WIDTH, HEIGHT, SWP_SHOWWINDOW);
        SetWindowRegion();
        // Real clicks and pointer moves only reach the window when it is on top; the pump lets the
        // first paint finish before any screenshot.
        BringToFront(m_hWnd);
        PumpFor(100);
    }

    CSkinCheckBox m_check;
    CSkinButton m_button;
    CSkinButton m_masked;
    CSkinSlider m_slider;
    // When TRUE, OnPaint hands the slider the freshly drawn client under SLIDER_RECT; the test of
    // a slider without a saved background turns it off.
    BOOL m_saveSliderBackground = TRUE;
    // Makes OnCtlColorStatic answer the slider with the black stock brush.
    BOOL m_blackUnderSlider = FALSE;

    std::vector<BOOL> m_checkSeen;  // the mark as the click's handler read it
    // These counters are only ever raised by the handlers below; tests reset m_customDraws
    // themselves before counting.
    int m_buttonClicks = 0;
    int m_releasedCaptures = 0;
    int m_customDraws = 0;

protected:
    afx_msg void OnPaint()
    {
        // The whole client is drawn into a memory DC, so the slider's background is cut from the
        // same picture that is shown.
        CPaintDC dc(this);
        CMemoryDC memory(&dc);
        DrawClient(&memory);
        // The slider receives the rectangle SLIDER_RECT as left, top, right and bottom, 40 x 100
        // pixels; the first save fixes its BackgroundSize.
        if (m_saveSliderBackground)
            m_slider.SaveBackground(&memory, SLIDER_RECT.left, SLIDER_RECT.top, SLIDER_RECT.right,
                                    SLIDER_RECT.bottom);
    }
    // Returning TRUE skips the separate erase, since OnPaint covers the whole client anyway.
    afx_msg BOOL OnEraseBkgnd(CDC *) { return TRUE; }
    // Records m_bChecked as it stands when the click is reported; the tests expect it already
    // toggled.
    afx_msg void OnCheckClicked() { m_checkSeen.push_back(m_check.m_bChecked); }
    afx_msg void OnButtonClicked() { ++m_buttonClicks; }
    afx_msg void OnSliderReleased(NMHDR *, LRESULT *) { ++m_releasedCaptures; }
    // Counts NM_CUSTOMDRAW the slider passes up; the drag test expects none to reach the owner.
    afx_msg void OnSliderCustomDraw(NMHDR *, LRESULT *) { ++m_customDraws; }
    afx_msg LRESULT OnCtlColorStatic(WPARAM wParam, LPARAM lParam)
    {
        // For WM_CTLCOLORSTATIC, lParam is the control's window; only the slider gets the black
        // brush, and only while the flag is set.
        if (m_blackUnderSlider && reinterpret_cast<HWND>(lParam) == m_slider.m_hWnd)
            return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
        // Every other control, and the slider with the flag off, gets the default answer.
        return DefWindowProc(WM_CTLCOLORSTATIC, wParam, lParam);
    }

private:
    CString m_backgroundFile;

    DECLARE_MESSAGE_MAP()
};

// The check box is a static control, so its clicks come as STN_CLICKED, which needs SS_NOTIFY; the
// button's come as BN_CLICKED.
BEGIN_MESSAGE_MAP(CControlsWindow, CSkinDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_STN_CLICKED(IDC_SKIN_CHECK, OnCheckClicked)
    ON_BN_CLICKED(IDC_SKIN_BUTTON, OnButtonClicked)
    ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_SKIN_SLIDER, OnSliderReleased)
    ON_NOTIFY(NM_CUSTOMDRAW, IDC_SKIN_SLIDER, OnSliderCustomDraw)
    ON_MESSAGE(WM_CTLCOLORSTATIC, OnCtlColorStatic)
END_MESSAGE_MAP()

// A test strip: 4 columns of 30 x 20 cells, 2 rows, one colour per cell; the
// masked one covers only the cell's middle, (6, 5)-(24, 15).
const int CELL_W = 30;
const int CELL_H = 20;
// Relative to a cell; 18 x 10 pixels, so 30 x 20 - 18 x 10 = 420 pixels per cell are left
// uncovered in the masked strip.
const RECT COVERED = {6, 5, 24, 15};

// Red is set by the column (40, 90, 140, 190) and green by the row (60 or 180), so all eight cells
// differ; CellColour(1, 0) is RGB(90, 60, 180) and CellColour(3, 1) is RGB(190, 180, 100).
COLORREF CellColour(int column, int row)
{
    return RGB(40 + 50 * column, 60 + 120 * row, 220 - 40 * column);
}

class SkinControls : public ::testing::Test
{
protected:
    // Members are built in declaration order, so m_folder exists before m_window's initialiser
    // asks it for the skin file.
    SkinControls()
        : m_strips("qfw-button-strips"),
          m_window(m_folder.SkinFile("SubTitle_Left_Firewall.bmp"))
    {
        // The plain strip: 120 x 40 pixels, each cell filled whole with its colour.
        EXPECT_TRUE(SkinPieces::StateStrip(Strip(false).c_str(), CELL_W, CELL_H, 4, 2, false,
                                           [](SkinCanvas &c, const RECT &cell, int state, int row) {
                                               c.Fill(cell, CellColour(state, row));
                                           }));
        // The masked strip: only COVERED in each cell is drawn, so the rest of the button should
        // show the window behind.
        EXPECT_TRUE(SkinPieces::StateStrip(Strip(true).c_str(), CELL_W, CELL_H, 4, 2, true,
                                           [](SkinCanvas &c, const RECT &cell, int state, int row) {
                                               RECT inner = {cell.left + COVERED.left, cell.top + COVERED.top,
                                                             cell.left + COVERED.right, cell.top + COVERED.bottom};
                                               c.Fill(inner, CellColour(state, row));
                                           }));
        EXPECT_TRUE(m_window.Create(IDD_SKIN_CONTROLS));
        // Four states across the strip with the mask flag off; SetRows splits it into two rows,
        // giving 30 x 20 cells.
        m_window.m_button.SetBitmap(Strip(false).c_str(), 4, FALSE);
        m_window.m_button.SetRows(2);
        m_window.m_masked.SetBitmap(Strip(true).c_str(), 4, TRUE);
        m_window.m_masked.SetRows(2);
        // Placing comes after SetBitmap and SetRows, since the size is read from m_nStateWidth and
        // m_nStateHeight.
        m_window.PlaceButton(m_window.m_button, BUTTON_AT);
        m_window.PlaceButton(m_window.m_masked, MASKED_AT);
        m_window.Show();
    }

    std::string Strip(bool masked) const { return m_strips.File(masked ? "masked.bmp" : "plain.bmp"); }

    // Saves the window's screenshot under the given state name and returns it; pixels are read in
    // the window's client coordinates.
    CDib Shot(const char *state) { return SaveTestScreen(m_window, state); }

    // The screen point of a client point of the window.
    POINT At(POINT client)
    {
        // Real input needs screen coordinates, and the window sits at ORIGIN.
        m_window.ClientToScreen(&client);
        return client;
    }
    // The middle of the button's first cell, client (25, 50).
    POINT ButtonCentre() { return At(POINT{BUTTON_AT.x + CELL_W / 2, BUTTON_AT.y + CELL_H / 2}); }
    COLORREF ButtonPixel(const CDib &shot) { return shot.Pixel(BUTTON_AT.x + CELL_W / 2, BUTTON_AT.y + CELL_H / 2); }

    CProgramFolderFixture m_folder;
    TempFolder m_strips;
    CControlsWindow m_window;
};

// --- check box ----------------------------------------------------------------

int CountIn(const CDib &shot, COLORREF colour, RECT area)
{
    // Areas are given relative to the check box; box {0, 3, 15, 18} becomes {10, 13, 25, 28} in
    // the window.
    OffsetRect(&area, CHECK_RECT.left, CHECK_RECT.top);
    return shot.CountColour(colour, area);
}

TEST_F(SkinControls, CheckBoxModeZeroTogglesEachClick)
{
    CSkinCheckBox &check = m_window.m_check;
    // Without SS_NOTIFY the static would send no STN_CLICKED and m_checkSeen would stay empty.
    EXPECT_TRUE(check.GetStyle() & SS_NOTIFY);
    const RECT box = {0, 3, 15, 18}, inside = {3, 6, 11, 14}, text = {16, 0, 190, 20};
    CDib unchecked = Shot("check-unchecked");
    EXPECT_GT(CountIn(unchecked, BLACK, box), 20);
    EXPECT_EQ(0, CountIn(unchecked, BLACK, inside));
    EXPECT_GT(CountIn(unchecked, BLACK, text), 20);
    // Columns 14 and 15 hold no black, separating the box from the text.
    EXPECT_EQ(0, CountIn(unchecked, BLACK, RECT{14, 0, 16, 20}));

    // A click inside the box.
    ClickAt(At(POINT{CHECK_RECT.left + 6, CHECK_RECT.top + 10}));
    PumpFor(50);
    EXPECT_TRUE(check.m_bChecked);
    CDib checked = Shot("check-checked");
    EXPECT_GT(CountIn(checked, BLACK, inside), 8);

    // A click on the text, far enough from the first that it cannot make a double click.
    ClickAt(At(POINT{CHECK_RECT.left + 60, CHECK_RECT.top + 8}));
    PumpFor(50);
    EXPECT_FALSE(check.m_bChecked);
    // The owner read the mark already changed, each time.
    EXPECT_EQ((std::vector<BOOL>{TRUE, FALSE}), m_window.m_checkSeen);
    EXPECT_EQ(0, CountIn(Shot("check-unchecked-again"), BLACK, inside));
}

// Two clicks at one place in quick succession are two clicks, not a
// double click that the owner never hears of.
TEST_F(SkinControls, CheckBoxClickedTwiceQuicklyTogglesTwice)
{
    // Both clicks fall on the same point within the double-click time.
    DoubleClickAt(At(POINT{CHECK_RECT.left + 6, CHECK_RECT.top + 10}));
    PumpFor(50);
    EXPECT_EQ((std::vector<BOOL>{TRUE, FALSE}), m_window.m_checkSeen);
    EXPECT_FALSE(m_window.m_check.m_bChecked);
    Shot("check-clicked-twice");
}

TEST_F(SkinControls, CheckBoxModeOneStaysChecked)
{
    CSkinCheckBox &check = m_window.m_check;
    // In mode 1 a click only sets the mark; the owner is still told of each click.
    check.m_nMode = 1;
    // Apart, so that the second click is no double click.
    ClickAt(At(POINT{CHECK_RECT.left + 6, CHECK_RECT.top + 10}));
    ClickAt(At(POINT{CHECK_RECT.left + 60, CHECK_RECT.top + 8}));
    PumpFor(50);
    EXPECT_TRUE(check.m_bChecked);
    EXPECT_EQ((std::vector<BOOL>{TRUE, TRUE}), m_window.m_checkSeen);
    Shot("radio-checked");
}

// Drawn in its own look only: the box, the text, and around them the window
// behind (as it shows with the check box hidden).
void ExpectOwnLook(const CDib &shot, const CDib &behind, COLORREF colour)
{
    // The box's left edge and the text must show the colour; the points at the top-right, just
    // right of the box and at the bottom-right must match the window with the check box hidden.
    EXPECT_GT(CountIn(shot, colour, RECT{0, 4, 3, 16}), 5);
    EXPECT_GT(CountIn(shot, colour, RECT{16, 0, 190, 20}), 20);
    const POINT clear[] = {{CHECK_RECT.right - 3, CHECK_RECT.top + 2},
                           {CHECK_RECT.left + 15, CHECK_RECT.top + 1},
                           {CHECK_RECT.right - 3, CHECK_RECT.bottom - 2}};
    for (const POINT &p : clear)
        EXPECT_EQ(behind.Pixel(p.x, p.y), shot.Pixel(p.x, p.y)) << p.x << ", " << p.y;
}

CDib BehindCheck(CControlsWindow &window)
{
    // Hides the check box so the capture shows only the window behind it, then shows it again
    // before returning.
    window.m_check.ShowWindow(SW_HIDE);
    PumpFor(100);
    CDib behind = CaptureWindow(window);
    window.m_check.ShowWindow(SW_SHOW);
    PumpFor(100);
    return behind;
}

TEST_F(SkinControls, CheckBoxTextChangedWhileShown)
{
    CDib behind = BehindCheck(m_window);
    m_window.m_check.SetWindowText("Ask me again");
    PumpFor(100);
    CDib shot = Shot("check-text-changed");
    ExpectOwnLook(shot, behind, BLACK);
    CString text;
    m_window.m_check.GetWindowText(text);
    EXPECT_STREQ("Ask me again", text);
}

// The check box draws its text on one line, however long: the text-fit
// check measures that line whole, not word by word, so a text longer than
// the room right of the box is a fault even when each of its words fits.
TEST_F(SkinControls, TheTextFitCheckMeasuresTheCheckBoxsOneLine)
{
    CSkinCheckBox &check = m_window.m_check;
    check.SetWindowText("Update automatically");
    PumpFor(100);
    EXPECT_TRUE(FindTextFitFaults(m_window.m_hWnd).empty());
    Shot("check-text-fits");

    const char lengthened[] = "Update automatically whenever a new version is out";
    check.SetWindowText(lengthened);
    PumpFor(100);
    const std::vector<TextFitFault> faults = FindTextFitFaults(m_window.m_hWnd);
    ASSERT_EQ(1u, faults.size());
    EXPECT_EQ(lengthened, faults[0].text);
    EXPECT_NE(std::string::npos, faults[0].control.find(std::to_string(IDC_SKIN_CHECK))) << faults[0].control;
    EXPECT_EQ(CHECK_RECT.right - CHECK_RECT.left - 16, faults[0].room.cx);
    EXPECT_GT(faults[0].need.cx, faults[0].room.cx);
    SaveScreen(CaptureWindow(m_window.m_hWnd), TestScreenName("check-text-cut"));
}

TEST_F(SkinControls, DisabledCheckBoxIsGreyAndDeaf)
{
    CSkinCheckBox &check = m_window.m_check;
    CDib behind = BehindCheck(m_window);
    // Checked first, so the disabled look is checked with the mark present.
    check.m_bChecked = TRUE;
    check.Invalidate();
    PumpFor(50);
    check.EnableCheck(FALSE);
    PumpFor(50);
    EXPECT_FALSE(check.IsWindowEnabled());
    CDib grey = Shot("check-disabled");
    EXPECT_GT(CountIn(grey, GREY, RECT{0, 3, 15, 18}), 20);
    EXPECT_GT(CountIn(grey, GREY, RECT{16, 0, 190, 20}), 20);
    // Nothing in the whole check box may stay black once disabled.
    EXPECT_EQ(0, CountIn(grey, BLACK, RECT{0, 0, 190, 20}));
    ExpectOwnLook(grey, behind, GREY);

    // A click on a disabled box neither toggles it nor tells the owner.
    ClickAt(At(POINT{CHECK_RECT.left + 6, CHECK_RECT.top + 10}));
    PumpFor(50);
    EXPECT_TRUE(check.m_bChecked);
    EXPECT_TRUE(m_window.m_checkSeen.empty());
}

// --- button -------------------------------------------------------------------

TEST_F(SkinControls, ButtonFollowsThePointerAndClicks)
{
    CSkinButton &button = m_window.m_button;
    // 120 pixels across four states give 30 per state; 40 over two rows give 20.
    EXPECT_EQ(CELL_W, button.m_nStateWidth);
    EXPECT_EQ(CELL_H, button.m_nStateHeight);
    EXPECT_EQ(CellColour(0, 0), ButtonPixel(Shot("button-away")));

    MovePointerTo(ButtonCentre());
    PumpFor(50);
    EXPECT_EQ(CellColour(1, 0), ButtonPixel(Shot("button-hover")));
    // The button holds the capture while the pointer is over it.
    EXPECT_EQ(button.m_hWnd, GetCapture());

    PressMouseAt(ButtonCentre());
    PumpFor(50);
    EXPECT_EQ(CellColour(2, 0), ButtonPixel(Shot("button-pressed")));
    ReleaseMouseAt(ButtonCentre());
    PumpFor(50);
    EXPECT_EQ(1, m_window.m_buttonClicks);

    // Two moves away from the button, so that it notices the pointer leave; it then shows column 0
    // and gives up the capture.
    MovePointerTo(At(POINT{200, 200}));
    MovePointerTo(At(POINT{210, 200}));
    PumpFor(50);
    EXPECT_EQ(CellColour(0, 0), ButtonPixel(Shot("button-left")));
    EXPECT_NE(button.m_hWnd, GetCapture());
}

TEST_F(SkinControls, ButtonClickedTwiceQuicklyClicksTwice)
{
    DoubleClickAt(ButtonCentre());
    PumpFor(50);
    EXPECT_EQ(2, m_window.m_buttonClicks);
    Shot("button-clicked-twice");
}

TEST_F(SkinControls, MovingInWithTheButtonDownShowsNoHover)
{
    // The press starts outside the button; entering with it held shows no hover, and the release
    // over the button is no click.
    MovePointerTo(At(POINT{200, 200}));
    PressMouseAt(At(POINT{200, 200}));
    MovePointerTo(ButtonCentre());
    PumpFor(50);
    EXPECT_EQ(CellColour(0, 0), ButtonPixel(Shot("button-entered-pressed")));
    ReleaseMouseAt(ButtonCentre());
    PumpFor(50);
    EXPECT_EQ(0, m_window.m_buttonClicks);
}

TEST_F(SkinControls, CheckedOrSwitchedOffButtonShowsColumnThreeAndSendsNothing)
{
    CSkinButton &button = m_window.m_button;
    struct Case { const char *state; bool check; };
    // Both a checked and a switched-off button show column 3 and ignore a click; each case is
    // undone and the pointer moved away before the next.
    for (const Case &c : {Case{"button-checked", true}, Case{"button-switched-off", false}}) {
        if (c.check)
            button.SetCheck(TRUE);
        else
            EXPECT_TRUE(button.EnableButton(FALSE));
        PumpFor(50);
        EXPECT_EQ(CellColour(3, 0), ButtonPixel(Shot(c.state))) << c.state;
        ClickAt(ButtonCentre());
        PumpFor(50);
        EXPECT_EQ(CellColour(3, 0), ButtonPixel(Shot(c.state))) << c.state;
        EXPECT_EQ(0, m_window.m_buttonClicks) << c.state;
        button.SetCheck(FALSE);
        MovePointerTo(At(POINT{200, 200}));
        MovePointerTo(At(POINT{210, 200}));
    }
    PumpFor(50);
    EXPECT_EQ(CellColour(0, 0), ButtonPixel(Shot("button-enabled-again")));
}

TEST_F(SkinControls, ButtonRowAndWidth)
{
    CSkinButton &button = m_window.m_button;
    // Row 1 shows the strip's second row, CellColour(0, 1).
    button.SetRow(1);
    PumpFor(50);
    EXPECT_EQ(CellColour(0, 1), ButtonPixel(Shot("button-row-1")));
    button.SetRow(0);
    // A window wider than a cell shows the next cell beyond the first.
    m_window.PlaceButton(button, BUTTON_AT, 10);
    PumpFor(100);
    CDib wide = Shot("button-wider");
    EXPECT_EQ(CellColour(0, 0), wide.Pixel(BUTTON_AT.x + 5, BUTTON_AT.y + 5));
    EXPECT_EQ(CellColour(1, 0), wide.Pixel(BUTTON_AT.x + CELL_W + 5, BUTTON_AT.y + 5));
}

TEST_F(SkinControls, MissingStripKeepsTheOldPicture)
{
    CSkinButton &button = m_window.m_button;
    // The fixture is told to expect a KIT_PICTURE_NOT_LOADED report for this file.
    m_folder.ExpectMiss(KIT_PICTURE_NOT_LOADED, "NoSuchStrip.bmp");
    button.SetBitmap(m_strips.File("NoSuchStrip.bmp").c_str(), 2, FALSE);
    // After the failed load, the state size from the earlier strip stays.
    EXPECT_EQ(CELL_W, button.m_nStateWidth);
    button.Invalidate();
    PumpFor(50);
    EXPECT_EQ(CellColour(0, 0), ButtonPixel(Shot("button-after-missing-strip")));
}

// Zero or negative counts of states and rows count as one: no division by
// zero, the whole strip one cell.
TEST_F(SkinControls, StatesAndRowsBelowOneCountAsOne)
{
    CSkinButton &button = m_window.m_button;
    // Both 0 and -3 make one state and one row, so the cell is the whole 120 x 40 strip.
    for (int count : {0, -3}) {
        button.SetBitmap(Strip(false).c_str(), count, FALSE);
        EXPECT_EQ(4 * CELL_W, button.m_nStateWidth) << count;
        EXPECT_EQ(2 * CELL_H, button.m_nStateHeight) << count;
        button.SetRows(count);
        EXPECT_EQ(2 * CELL_H, button.m_nStateHeight) << count;
    }
    m_window.PlaceButton(button, BUTTON_AT);
    PumpFor(100);
    CDib whole = Shot("button-whole-strip");
    EXPECT_EQ(CellColour(0, 0), whole.Pixel(BUTTON_AT.x + 5, BUTTON_AT.y + 5));
    // The strip's bottom-right cell, at client (125, 75).
    EXPECT_EQ(CellColour(3, 1), whole.Pixel(BUTTON_AT.x + 4 * CELL_W - 5, BUTTON_AT.y + 2 * CELL_H - 5));
}

TEST_F(SkinControls, MaskedButtonShowsTheWindowBehind)
{
    CSkinButton &masked = m_window.m_masked;
    CDib shown = Shot("masked-button");
    masked.ShowWindow(SW_HIDE);
    PumpFor(100);
    CDib behind = Shot("masked-button-hidden");
    const POINT corner = {MASKED_AT.x + 2, MASKED_AT.y + 2};
    const POINT middle = {MASKED_AT.x + CELL_W / 2, MASKED_AT.y + CELL_H / 2};
    // (2, 2) lies outside COVERED, so it must match the window behind; the middle (15, 10) lies
    // inside it.
    EXPECT_EQ(behind.Pixel(corner.x, corner.y), shown.Pixel(corner.x, corner.y));
    EXPECT_EQ(CellColour(0, 0), shown.Pixel(middle.x, middle.y));
    int same = 0, outside = 0;
    // Compares the 420 pixels of the cell outside COVERED against the hidden-button shot.
    for (int y = 0; y < CELL_H; ++y) {
        for (int x = 0; x < CELL_W; ++x) {
            POINT p = {x, y};
            if (PtInRect(&COVERED, p))
                continue;
            ++outside;
            same += shown.Pixel(MASKED_AT.x + x, MASKED_AT.y + y) == behind.Pixel(MASKED_AT.x + x, MASKED_AT.y + y);
        }
    }
    EXPECT_EQ(outside, same);
}

// --- slider -------------------------------------------------------------------

POINT SliderPixel(int x, int y) { return POINT{SLIDER_RECT.left + x, SLIDER_RECT.top + y}; }

TEST_F(SkinControls, SliderShowsTheWindowBehindAroundItsThumb)
{
    CSkinSlider &slider = m_window.m_slider;
    // The size was fixed by the save in OnPaint during Show: the 40 x 100 of SLIDER_RECT.
    EXPECT_EQ((SIZE{40, 100}).cx, slider.BackgroundSize().cx);
    EXPECT_EQ(100, slider.BackgroundSize().cy);
    CDib shown = Shot("slider");
    slider.ShowWindow(SW_HIDE);
    PumpFor(100);
    CDib behind = Shot("slider-hidden");
    const POINT corners[] = {SliderPixel(0, 0), SliderPixel(39, 0), SliderPixel(0, 99), SliderPixel(39, 99)};
    for (const POINT &p : corners)
        EXPECT_EQ(behind.Pixel(p.x, p.y), shown.Pixel(p.x, p.y)) << p.x << ", " << p.y;
    int same = 0;
    for (int y = SLIDER_RECT.top; y < SLIDER_RECT.bottom; ++y)
        for (int x = SLIDER_RECT.left; x < SLIDER_RECT.right; ++x)
            same += shown.Pixel(x, y) == behind.Pixel(x, y);
    // More than half of the 4000 pixels show the window behind; fewer than all, since channel and
    // thumb are drawn.
    const int area = 40 * 100;
    EXPECT_GT(same, area / 2);
    EXPECT_LT(same, area);   // the channel and the thumb are drawn
}

TEST_F(SkinControls, PixelsDrawnBlackStayBlack)
{
    m_window.m_blackUnderSlider = TRUE;
    m_window.Invalidate();
    // Both repaint, so the slider asks again for its brush and is given the black one.
    m_window.m_slider.Invalidate();
    PumpFor(100);
    CDib shot = Shot("slider-over-black");
    POINT corner = SliderPixel(0, 0);
    EXPECT_EQ(BLACK, shot.Pixel(corner.x, corner.y));
}

TEST_F(SkinControls, DraggingTheThumbMovesItAndTellsTheOwnerOnlyOfTheRelease)
{
    CSkinSlider &slider = m_window.m_slider;
    slider.SetPos(20);
    PumpFor(50);
    // Reset after SetPos has been painted, so only notifications during the drag count.
    m_window.m_customDraws = 0;
    RECT thumb;
    // The thumb rectangle comes in the slider's client coordinates, hence ClientToScreen on the
    // slider and not on the window.
    slider.SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    POINT from = {(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    slider.ClientToScreen(&from);
    // Drags 40 pixels straight down from the thumb's centre.
    DragFromTo(from, POINT{from.x, from.y + 40});
    PumpFor(50);
    EXPECT_GT(slider.GetPos(), 40);
    EXPECT_GE(m_window.m_releasedCaptures, 1);
    EXPECT_EQ(0, m_window.m_customDraws);
    Shot("slider-dragged");
}

TEST_F(SkinControls, FirstSavedBackgroundFixesItsSize)
{
    CSkinSlider &slider = m_window.m_slider;
    CClientDC dc(&m_window);
    // Show has already saved a 40 x 100 background; this larger one must leave that size
    // unchanged.
    slider.SaveBackground(&dc, 0, 0, 120, 150);
    EXPECT_EQ(40, slider.BackgroundSize().cx);
    EXPECT_EQ(100, slider.BackgroundSize().cy);
}

TEST_F(SkinControls, SliderWithoutSavedBackgroundDraws)
{
    // With saving off, OnPaint never gives the new slider a background, so it must draw without
    // one.
    m_window.m_saveSliderBackground = FALSE;
    CSkinSlider bare;
    // A bare vertical trackbar at client (200, 80), 40 x 100, beside the window's own slider.
    HWND track = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE | TBS_VERT | TBS_BOTH | TBS_NOTICKS,
                                 200, 80, 40, 100, m_window, NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_TRUE(bare.SubclassWindow(track));
    bare.Invalidate();
    PumpFor(100);
    // No background was ever saved, so the size stays 0.
    EXPECT_EQ(0, bare.BackgroundSize().cx);
    CDib shot = Shot("slider-without-background");
    EXPECT_TRUE(IsWindow(track));
    bare.DestroyWindow();
}

} // namespace
