// The program page under Xvfb, hosted in the kit's dialog over real rule
// databases and a publisher on the emulated driver: its views, layout and
// level slider, driven by real clicks and keys.
#include "LevelSteps.h"
#include "ProgramPageFixture.h"

#include <commctrl.h>

namespace {

// --- views -------------------------------------------------------------------

TEST_F(ProgramPage, OpensOnTheProgramView)
{
    // Each test opens the page through the fixture, which hosts it in the kit's dialog over the
    // rule databases and publisher that the fixture prepares.
    OpenPage();
    EXPECT_EQ(CProgramFrame::VIEW_PROGRAM, m_page->CurrentView());
    EXPECT_FALSE(IsShown(IDC_VIEW_GENERAL));
    EXPECT_TRUE(IsShown(IDC_VIEW_PROGRAM));
    EXPECT_TRUE(IsShown(IDC_VIEW_TIME));
    // The pressed button of the current view cannot be clicked.
    EXPECT_FALSE(IsEnabled(IDC_VIEW_PROGRAM));
    EXPECT_TRUE(IsEnabled(IDC_VIEW_TIME));
    EXPECT_TRUE(IsShown(IDC_RULE_GRID));
    // Controls of the general and time views are created with the page but stay hidden while the
    // program view is current.
    for (UINT id : {IDC_LEVEL_SLIDER, IDC_LEVEL_TEXT, IDC_SCHEDULE_1, IDC_WEEKDAY_SUNDAY,
                    IDC_START_TIME, IDC_SCHEDULE_APPLY})
        EXPECT_FALSE(IsShown(id)) << id;
    CDib shot = Shot("program-view");
    // The pressed view button shows its checked face, the other its normal one.
    EXPECT_EQ(SkinPalette::SlateBlue, PixelIn(shot, IDC_VIEW_PROGRAM, POINT{3, 3}));
    EXPECT_EQ(SkinPalette::Accent, PixelIn(shot, IDC_VIEW_TIME, POINT{3, 3}));
}

// Clicking the time button leaves the rule grid hidden. It selects schedule 1, whose own button is
// then disabled as the pressed one, and Apply also starts disabled.
TEST_F(ProgramPage, TheTimeButtonShowsScheduleOne)
{
    OpenPage();
    ClickControl(Control(IDC_VIEW_TIME));
    EXPECT_EQ(CProgramFrame::VIEW_TIME, m_page->CurrentView());
    EXPECT_EQ(1, m_page->CurrentSchedule());
    EXPECT_FALSE(IsShown(IDC_RULE_GRID));
    for (UINT id : {IDC_SCHEDULE_1, IDC_SCHEDULE_7, IDC_SCHEDULE_APPLY, IDC_WEEK_CAPTION,
                    IDC_WEEKDAY_SUNDAY, IDC_WEEKDAY_FRIDAY, IDC_START_TIME, IDC_END_TIME,
                    IDC_TIME_CAPTION, IDC_START_CAPTION, IDC_END_CAPTION})
        EXPECT_TRUE(IsShown(id)) << id;
    EXPECT_FALSE(IsEnabled(IDC_SCHEDULE_1));
    EXPECT_FALSE(IsEnabled(IDC_SCHEDULE_APPLY));
    EXPECT_FALSE(IsEnabled(IDC_VIEW_TIME));
    EXPECT_TRUE(IsEnabled(IDC_VIEW_PROGRAM));
    Shot("time-view");

    ClickControl(Control(IDC_VIEW_PROGRAM));
    EXPECT_EQ(CProgramFrame::VIEW_PROGRAM, m_page->CurrentView());
    // Leaving the time view resets the current schedule to 0, so 0 means that no schedule is
    // selected.
    EXPECT_EQ(0, m_page->CurrentSchedule());
    EXPECT_TRUE(IsShown(IDC_RULE_GRID));
    EXPECT_FALSE(IsShown(IDC_SCHEDULE_1));
}

TEST_F(ProgramPage, CommandGeneralShowsTheLevelWithItsButtonStillHidden)
{
    OpenPage();
    // The general view is reached by a command, not a click, because its view button stays hidden
    // in every view. Both other view buttons are then enabled.
    ShowGeneralView();
    EXPECT_EQ(CProgramFrame::VIEW_GENERAL, m_page->CurrentView());
    EXPECT_FALSE(IsShown(IDC_VIEW_GENERAL));
    for (UINT id : {IDC_LEVEL_GROUP, IDC_LEVEL_SLIDER, IDC_LEVEL_HIGH, IDC_LEVEL_MIDDLE,
                    IDC_LEVEL_LOW, IDC_LEVEL_TEXT})
        EXPECT_TRUE(IsShown(id)) << id;
    EXPECT_FALSE(IsShown(IDC_RULE_GRID));
    EXPECT_FALSE(IsShown(IDC_SCHEDULE_1));
    EXPECT_TRUE(IsEnabled(IDC_VIEW_PROGRAM));
    EXPECT_TRUE(IsEnabled(IDC_VIEW_TIME));
    // LanguageText reads the same section and key the page uses, so the label is compared with the
    // language file rather than a fixed string.
    EXPECT_EQ(LanguageText("FRAME_PROGRAM", "L_LevHigh"), Text(IDC_LEVEL_HIGH));
    Shot("general-view");
}

TEST_F(ProgramPage, EnterAndEscCloseNothing)
{
    OpenPage();
    ShowGeneralView();
    SetFocus(Control(IDC_LEVEL_SLIDER));
    // Enter and Escape on the focused slider, then IDOK and IDCANCEL sent as commands, must all
    // leave the page open and on the general view.
    PressKey(VK_RETURN);
    PressKey(VK_ESCAPE);
    m_page->SendMessage(WM_COMMAND, IDOK);
    m_page->SendMessage(WM_COMMAND, IDCANCEL);
    PumpFor(100);
    ASSERT_TRUE(IsWindow(m_page->m_hWnd));
    EXPECT_TRUE(m_page->IsWindowVisible());
    EXPECT_EQ(CProgramFrame::VIEW_GENERAL, m_page->CurrentView());
    // The command no menu carries is taken and does nothing.
    m_page->SendMessage(WM_COMMAND, 32780);
    EXPECT_TRUE(m_page->IsWindowVisible());
    // No message box was raised by any of these commands.
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(ProgramPage, WithoutTextsOrPicturesThePageShowsBlankAndWorks)
{
    // Both kinds of miss are declared as expected for the missing folder, so the asset checker
    // accepts them instead of failing the test.
    m_assets.ExpectMiss(KIT_MISSING_TEXT, "NoSuchFolder");
    m_assets.ExpectMiss(KIT_PICTURE_NOT_LOADED, "NoSuchFolder");
    StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    // The language file and the picture folder both point into a folder that does not exist, so
    // every text and picture lookup misses.
    const std::string folder = static_cast<LPCTSTR>(m_assets.File("NoSuchFolder\\"));
    OpenPage((folder + "Language.ini").c_str(), folder.c_str());
    // The stored rule still fills the grid without texts or pictures.
    EXPECT_EQ(1, ListView_GetItemCount(Control(IDC_RULE_GRID)));
    Shot("program-view-bare");
    for (UINT view : {IDC_VIEW_TIME, IDC_VIEW_GENERAL, IDC_VIEW_PROGRAM}) {
        // Commands are sent the way a real button sends them, with BN_CLICKED and the control's
        // handle, because the zero-sized buttons cannot be clicked.
        m_page->SendMessage(WM_COMMAND, MAKEWPARAM(view, BN_CLICKED), reinterpret_cast<LPARAM>(Control(view)));
        PumpFor(100);
        EXPECT_TRUE(::IsWindow(m_page->m_hWnd));
    }
    ShowGeneralView();
    EXPECT_EQ("", Text(IDC_LEVEL_TEXT));
    EXPECT_EQ("", Text(IDC_LEVEL_GROUP));
    Shot("general-view-bare");
    // Without their pictures the view buttons have no size to click.
    m_page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_VIEW_TIME, BN_CLICKED),
                        reinterpret_cast<LPARAM>(Control(IDC_VIEW_TIME)));
    PumpFor(100);
    // Schedule 1 being current shows the time view was reached by the command alone.
    EXPECT_EQ(1, m_page->CurrentSchedule());
    EXPECT_EQ("", Text(IDC_WEEKDAY_MONDAY));
    Shot("time-view-bare");
    // At least one miss was recorded, so the bare run really lacked its assets.
    EXPECT_FALSE(m_assets.Misses().empty());
}

// --- layout --------------------------------------------------------------------

TEST_F(ProgramPage, ControlsStandAtTheirPlaces)
{
    OpenPage();
    // The three view buttons are laid right to left from 5 pixels inside the right edge, with
    // widths taken from their pictures. Time comes first, then program to its left, then general,
    // and all three use the general picture's height.
    const int W = PAGE_SIZE.cx, H = PAGE_SIZE.cy;
    const SIZE view = CellOf("But_Prgm_Time.bmp"), program = CellOf("But_Prgm_Program.bmp");
    const SIZE general = CellOf("But_Prgm_General.bmp");
    const SIZE schedule = CellOf("But_Time_1.bmp"), apply = CellOf("But_Time_Apply.bmp");
    struct Place { UINT id; RECT rect; };
    // Schedule buttons form a column from y 35, each cell schedule.cy high. Ids 1021, 1024 and
    // 1027 are expected in rows 0, 3 and 6 of that column. The rule grid keeps a 10-pixel margin
    // on the left, right and bottom, and starts at y 35.
    const Place places[] = {
        {IDC_VIEW_TIME, {W - 5 - view.cx, 1, W - 5, 1 + general.cy}},
        {IDC_VIEW_PROGRAM, {W - 5 - view.cx - program.cx, 1, W - 5 - view.cx, 1 + general.cy}},
        {IDC_VIEW_GENERAL,
         {W - 5 - view.cx - program.cx - general.cx, 1, W - 5 - view.cx - program.cx, 1 + general.cy}},
        {IDC_LEVEL_GROUP, {10, 40, W - 12, 160}},
        {IDC_LEVEL_SLIDER, {30, 60, 70, 140}},
        {IDC_LEVEL_HIGH, {70, 66, 86, 82}},
        {IDC_LEVEL_MIDDLE, {70, 93, 86, 109}},
        {IDC_LEVEL_LOW, {70, 119, 86, 135}},
        {IDC_LEVEL_TEXT, {100, 65, 500, 135}},
        {1021, {10, 35, 10 + schedule.cx, 35 + schedule.cy}},
        {1024, {10, 35 + 3 * schedule.cy, 10 + schedule.cx, 35 + 4 * schedule.cy}},
        {1027, {10, 35 + 6 * schedule.cy, 10 + schedule.cx, 35 + 7 * schedule.cy}},
        {IDC_WEEK_CAPTION, {120, 50, 220, 68}},
        {IDC_WEEKDAY_SUNDAY, {140, 80, 216, 98}},
        {IDC_WEEKDAY_MONDAY, {220, 80, 296, 98}},
        {IDC_WEEKDAY_TUESDAY, {300, 80, 376, 98}},
        {IDC_WEEKDAY_WEDNESDAY, {380, 80, 470, 98}},
        {IDC_WEEKDAY_THURSDAY, {140, 105, 216, 123}},
        {IDC_WEEKDAY_FRIDAY, {220, 105, 296, 123}},
        {IDC_WEEKDAY_SATURDAY, {300, 105, 376, 123}},
        {IDC_TIME_CAPTION, {120, 150, 370, 168}},
        {IDC_START_CAPTION, {140, 180, 200, 196}},
        {IDC_START_TIME, {205, 177, 305, 197}},
        {IDC_END_CAPTION, {140, 207, 200, 223}},
        {IDC_END_TIME, {205, 204, 305, 224}},
        {IDC_SCHEDULE_APPLY, {400, 254, 400 + apply.cx, 254 + apply.cy}},
        {IDC_RULE_GRID, {10, 35, W - 10, H - 10}},
    };
    for (const Place &place : places) {
        const RECT at = RectOf(place.id);
        // On a mismatch the actual rectangle is printed next to the id.
        EXPECT_TRUE(EqualRect(&at, &place.rect))
            << place.id << ": " << at.left << "," << at.top << "," << at.right << "," << at.bottom;
    }
}

TEST_F(ProgramPage, ASecondSizeOfTheSameSizeMovesNothing)
{
    OpenPage();
    ::MoveWindow(Control(IDC_RULE_GRID), 3, 4, 50, 60, TRUE);
    RECT client;
    ::GetClientRect(m_page->m_hWnd, &client);
    // WM_SIZE with the unchanged client size must not lay out again, so the grid keeps 3,4 with
    // width 50 and height 60, that is {3,4,53,64}.
    m_page->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    PumpFor(100);
    const RECT moved = {3, 4, 53, 64}, at = RectOf(IDC_RULE_GRID);
    EXPECT_TRUE(EqualRect(&moved, &at));
    // Another size lays everything out again.
    SizePage(SIZE{PAGE_SIZE.cx + 40, PAGE_SIZE.cy + 20});
    // A page 40 wider and 20 taller puts the grid's right edge at cx+40-10 = cx+30 and its bottom
    // at cy+20-10 = cy+10.
    const RECT again = {10, 35, PAGE_SIZE.cx + 30, PAGE_SIZE.cy + 10};
    const RECT now = RectOf(IDC_RULE_GRID);
    EXPECT_TRUE(EqualRect(&again, &now));
}

// --- the level -----------------------------------------------------------------

struct LevelCase {
    // Raw ProgramLevel value as written to the config store before the page opens.
    const char *stored;
    // Expected slider position, where 0 is the top (high) and 2 is the bottom (low).
    int position;
    // Language key in FRAME_PROGRAM that the level text must match.
    const char *textKey;
};

class ProgramLevel : public ProgramPage, public ::testing::WithParamInterface<LevelCase>
{
};

TEST_P(ProgramLevel, StoredLevelGivesThumbAndText)
{
    StoreConfig("ProgramLevel", GetParam().stored);
    OpenPage();
    ShowGeneralView();
    EXPECT_EQ(GetParam().position, SliderPos());
    EXPECT_EQ(LanguageText("FRAME_PROGRAM", GetParam().textKey), Text(IDC_LEVEL_TEXT));
    // An empty stored value is named "empty" so that its screenshot still gets a distinct name.
    std::string state = std::string("stored-") + (*GetParam().stored ? GetParam().stored : "empty");
    Shot(state.c_str());
}

// For "0" to "2" the position is 2 minus the level, so "1" gives 1 and "2" gives 0. Empty and
// "255" show low at position 2, and "258" shows high at position 0.
INSTANTIATE_TEST_SUITE_P(Stored, ProgramLevel,
                         ::testing::Values(LevelCase{"", 2, "LEV_PROGRAM_L"},
                                           LevelCase{"0", 2, "LEV_PROGRAM_L"},
                                           LevelCase{"1", 1, "LEV_PROGRAM_M"},
                                           LevelCase{"2", 0, "LEV_PROGRAM_H"},
                                           LevelCase{"255", 2, "LEV_PROGRAM_L"},
                                           LevelCase{"258", 0, "LEV_PROGRAM_H"}));

TEST_F(ProgramPage, ADragOfTheThumbStoresTheLevelInStoreAndImage)
{
    StoreConfig("ProgramLevel", "0");
    OpenPage();
    ShowGeneralView();
    ASSERT_EQ(2, SliderPos());
    // The image's level is set to 77, so a 2 found there afterward can only have been written by
    // the page.
    m_publisher->GetHeader()->ProgramLevel = 77;
    const RECT thumb = ThumbRect();
    // The thumb's centre is turned into screen coordinates and dragged 200 pixels up, past the
    // top, so it ends at position 0, which is level 2.
    const POINT from = ScreenPointOf(Control(IDC_LEVEL_SLIDER),
                                     POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2});
    DragFromTo(from, POINT{from.x, from.y - 200});
    PumpFor(100);
    EXPECT_EQ(0, SliderPos());
    EXPECT_EQ("2", StoredConfig("ProgramLevel"));
    EXPECT_EQ(2, m_publisher->GetHeader()->ProgramLevel);
    EXPECT_EQ(LanguageText("FRAME_PROGRAM", "LEV_PROGRAM_H"), Text(IDC_LEVEL_TEXT));
    Shot("dragged-to-high");
}

TEST_F(ProgramPage, AReleaseWithoutAMoveStoresTheLevelAgain)
{
    // Stored "258" shows the thumb at 0. A click on the thumb that does not move it still writes
    // the level the thumb shows, so the store becomes "2" and the image gets 2.
    StoreConfig("ProgramLevel", "258");
    OpenPage();
    ShowGeneralView();
    ASSERT_EQ(0, SliderPos());
    m_publisher->GetHeader()->ProgramLevel = 77;
    const RECT thumb = ThumbRect();
    ClickControlAt(Control(IDC_LEVEL_SLIDER),
                   POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2});
    PumpFor(100);
    EXPECT_EQ(0, SliderPos());
    EXPECT_EQ("2", StoredConfig("ProgramLevel"));
    EXPECT_EQ(2, m_publisher->GetHeader()->ProgramLevel);
}

// A move that the locked store refuses puts the thumb back to the stored
// level while its box is up, leaves the text and the image as they were and
// says so once; free again, the same move is stored.
TEST_F(ProgramPage, ALevelRefusedByALockedStorePutsTheThumbBackAndSaysSo)
{
    StoreConfig("ProgramLevel", "1");
    OpenPage();
    ShowGeneralView();
    ASSERT_EQ(1, SliderPos());
    m_publisher->GetHeader()->ProgramLevel = 77;
    const RECT thumb = ThumbRect();
    const POINT from = ScreenPointOf(Control(IDC_LEVEL_SLIDER),
                                     POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2});
    const POINT to = {from.x, from.y - 200};
    // -1 stays if no box was ever seen.
    int positionInBox = -1;
    // The callback runs while the box is up, capturing the slider position at that moment and a
    // screenshot of the box.
    m_boxes.LookAtBoxes([&](HWND) {
        positionInBox = SliderPos();
        SaveTestScreen(NULL, "level-not-saved-box");
    });
    // The answer is queued before the drag so that the box the refused write raises is dismissed.
    // Pumping waits up to 15000 ms for every pending box to close.
    WhileRulesLocked([&] {
        m_boxes.AnswerNextBox(IDOK);
        DragFromTo(from, to);
        PumpUntil([&] { return m_boxes.Pending() == 0; }, 15000);
        PumpFor(100);
    });
    // The refusal is reported by exactly one box.
    ASSERT_EQ(1u, m_boxes.Boxes().size());
    ExpectRefusal(m_boxes.Boxes()[0], "FRAME_PROGRAM", "ERR_LevelNotSaved");
    EXPECT_EQ(1, positionInBox);
    EXPECT_EQ(1, SliderPos());
    EXPECT_EQ("1", StoredConfig("ProgramLevel"));
    EXPECT_EQ(77, m_publisher->GetHeader()->ProgramLevel);
    EXPECT_EQ(LanguageText("FRAME_PROGRAM", "LEV_PROGRAM_M"), Text(IDC_LEVEL_TEXT));

    // The callback is cleared, and the second drag runs with the store unlocked.
    m_boxes.LookAtBoxes(nullptr);
    DragFromTo(from, to);
    PumpFor(100);
    // Still one box: the stored move raises none.
    EXPECT_EQ(1u, m_boxes.Boxes().size());
    EXPECT_EQ(0, SliderPos());
    EXPECT_EQ("2", StoredConfig("ProgramLevel"));
    EXPECT_EQ(2, m_publisher->GetHeader()->ProgramLevel);
    EXPECT_EQ(LanguageText("FRAME_PROGRAM", "LEV_PROGRAM_H"), Text(IDC_LEVEL_TEXT));
}

// Keys and the wheel move the thumb without a release of the mouse: the
// level the thumb then shows is stored all the same, in the store, the image
// and the text; one the locked store refuses puts the thumb back.
TEST_F(ProgramPage, KeysAndTheWheelStoreTheLevelTheThumbShows)
{
    StoreConfig("ProgramLevel", "0");
    OpenPage();
    ShowGeneralView();
    m_publisher->GetHeader()->ProgramLevel = 77;
    // The host is brought to the front and the slider focused so that the keys and the wheel from
    // MoveByStep reach it.
    BringToFront(m_host.Handle());
    SetFocus(Control(IDC_LEVEL_SLIDER));
    // Each step from kLevelSteps names itself for the trace, says whether the store is locked, and
    // gives the expected level, or a negative number when none is checked.
    for (const LevelStep &step : kLevelSteps) {
        SCOPED_TRACE(step.name);
        const size_t boxesBefore = m_boxes.Boxes().size();
        // Box count and image level are taken before the step so that a refused step can be shown
        // to change neither.
        const BYTE imageBefore = m_publisher->GetHeader()->ProgramLevel;
        auto input = [&] {
            MoveByStep(Control(IDC_LEVEL_SLIDER), step);
            PumpUntil([&] { return m_boxes.Pending() == 0; }, 15000);
            PumpFor(100);
        };
        if (step.locked) {
            WhileRulesLocked([&] {
                m_boxes.AnswerNextBox(IDOK);
                input();
            });
        } else {
            input();
        }
        // The level is derived from the thumb, which is 2 minus its position.
        const int level = 2 - SliderPos();
        if (step.level >= 0) {
            EXPECT_EQ(step.level, level);
        }
        // The store always matches the thumb. After a refusal the thumb has gone back to the
        // stored level.
        EXPECT_EQ(std::to_string(level), StoredConfig("ProgramLevel"));
        EXPECT_EQ(LanguageText("FRAME_PROGRAM", level == 0 ? "LEV_PROGRAM_L" : level == 1 ? "LEV_PROGRAM_M"
                                                                                          : "LEV_PROGRAM_H"),
                  Text(IDC_LEVEL_TEXT));
        // A locked step adds exactly one box, and a free step adds none.
        EXPECT_EQ(boxesBefore + (step.locked ? 1 : 0), m_boxes.Boxes().size());
        if (step.locked) {
            EXPECT_EQ(imageBefore, m_publisher->GetHeader()->ProgramLevel);
        } else if (step.level >= 0) {
            EXPECT_EQ(level, m_publisher->GetHeader()->ProgramLevel);
        }
    }
    Shot("keyed");
}

TEST_F(ProgramPage, WithoutAnImageTheLevelGoesToTheStoreOnly)
{
    StoreConfig("ProgramLevel", "0");
    OpenPage();
    ShowGeneralView();
    // Releasing the block leaves the publisher without a header, so the page has no image to
    // write.
    m_publisher->ReleaseBlock();
    ASSERT_EQ(nullptr, m_publisher->GetHeader());
    const RECT thumb = ThumbRect();
    ClickControlAt(Control(IDC_LEVEL_SLIDER),
                   POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2});
    PumpFor(100);
    EXPECT_EQ("0", StoredConfig("ProgramLevel"));
    // A value the page did not write is placed in the store. The next click on the thumb at level
    // 0 overwrites it with "0", the level the thumb shows.
    StoreConfig("ProgramLevel", "9");
    ClickControlAt(Control(IDC_LEVEL_SLIDER),
                   POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2});
    PumpFor(100);
    EXPECT_EQ("0", StoredConfig("ProgramLevel"));
}

} // namespace
