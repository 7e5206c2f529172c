// The program page's Time view: the seven schedules shown, edited by real
// clicks and keys, and stored through the publisher into the rule store and
// the rule image.
#include "ProgramPageFixture.h"

#include <commctrl.h>
#include <sqlite3.h>

#include <algorithm>

namespace {

// The cells in week-day order, Sunday first.
const UINT DAY_CELLS[7] = {IDC_WEEKDAY_SUNDAY,   IDC_WEEKDAY_MONDAY, IDC_WEEKDAY_TUESDAY,
                           IDC_WEEKDAY_WEDNESDAY, IDC_WEEKDAY_THURSDAY, IDC_WEEKDAY_FRIDAY,
                           IDC_WEEKDAY_SATURDAY};

// Fixture over ProgramPage that drives the Time view by real input and reads the result three
// ways: marks off screenshots, rows from the rule store, and entries from the publisher's image.
// The only state it adds is the count of day clicks.
class Schedule : public ProgramPage
{
protected:
    // The page must be open before its Time view button exists. The 50 ms pump lets the view
    // handle the click before a test checks it.
    void OpenTimeView()
    {
        OpenPage();
        ClickControl(Control(IDC_VIEW_TIME));
        PumpFor(50);
    }

    // Schedules are numbered from 1 and the button IDs are consecutive, so schedule 3 clicks
    // IDC_SCHEDULE_1 + 2.
    void ClickSchedule(int schedule)
    {
        ClickControl(Control(IDC_SCHEDULE_1 + schedule - 1));
        PumpFor(50);
    }

    // A click on the cell's box or, every second time, on its text, as a
    // person ticks a day; a second click at the same place would be a
    // double click.
    void ClickDay(int day)
    {
        // The count starts at 0, so a test's first day click lands on the box at x 6 and its
        // second on the text at x 40, alternating from there. Two clicks in a row on one cell
        // therefore never hit the same point.
        const bool onText = (m_dayClicks++ % 2) == 1;
        ClickControlAt(Control(DAY_CELLS[day]), onText ? POINT{40, 9} : POINT{6, 9});
        PumpFor(50);
    }
    // Counts every day click of one test, whatever the cell, since gtest builds a fresh fixture
    // for each test.
    int m_dayClicks = 0;

    // Whether the cell shows its mark: black strokes inside its box.
    bool ShowsMark(const CDib &shot, int day) const
    {
        // Assumes a 12-pixel box centred in the cell's height. The checked square is 8 by 8 and
        // sits 3 pixels inside the box: for a 20-pixel cell, boxTop is (20 - 12) / 2 = 4, so rows
        // top+7 to top+15 are read.
        const RECT cell = RectOf(DAY_CELLS[day]);
        RECT inside = {cell.left + 3, cell.top + 6, cell.left + 11, cell.top + 14};
        const int boxTop = (cell.bottom - cell.top - 12) / 2;
        OffsetRect(&inside, 0, boxTop - 3);
        // More than 4 black pixels are needed, so a stray dark pixel in the square does not read
        // as a tick.
        return shot.CountColour(RGB(0, 0, 0), inside) > 4;
    }

    // Returns day indices in ascending order, 0 for Sunday to 6 for Saturday, so tests can compare
    // it with a literal vector. The state names the shot.
    std::vector<int> MarkedDays(const char *state)
    {
        CDib shot = Shot(state);
        std::vector<int> days;
        for (int day = 0; day < 7; ++day) {
            if (ShowsMark(shot, day))
                days.push_back(day);
        }
        return days;
    }

    // Opens the rule store directly and deletes the Times row, so the page finds no row for that
    // ID when it loads.
    void DeleteStoredSchedule(int id)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(RulesPath().c_str(), &db));
        const std::string sql = "delete from Times where ID=" + std::to_string(id) + ";";
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
        sqlite3_close(db);
    }

    bool ApplyIsOn() const { return IsEnabled(IDC_SCHEDULE_APPLY); }

    // A missing ID records a failure and returns a zeroed rule, so the expectations that follow
    // fail instead of reading garbage.
    TimeRule ImageSchedule(DWORD id)
    {
        for (const TimeRule &rule : TimeRules(*m_publisher)) {
            if (rule.ID == id)
                return rule;
        }
        ADD_FAILURE() << "no schedule " << id << " in the image";
        return TimeRule{};
    }

    // The start picker's hour goes up by one: a click on its hour field,
    // the first, then the Up key.
    void RaiseStartHour()
    {
        // (9, 10) falls on the first field, the hour. Up then raises it by one and wraps 23 to 0.
        ClickControlAt(Control(IDC_START_TIME), POINT{9, 10});
        PressKey(VK_UP);
        PumpFor(50);
    }
    void LowerStartHour()
    {
        // Relies on the hour field still having focus from RaiseStartHour, so it only lowers the
        // hour when called after it.
        PressKey(VK_DOWN);
        PumpFor(50);
    }
    SYSTEMTIME PickerTime(UINT id) const
    {
        // If the picker reports no time, the zeroed struct is returned.
        SYSTEMTIME time = {};
        ::SendMessageA(Control(id), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
        return time;
    }
};

// --- loading -----------------------------------------------------------------

TEST_F(Schedule, StoredWeekDaysTickTheirCells)
{
    // WeekDay keeps one bit per day, Sunday in 0x80 down to Saturday in 0x02: 0x7C is Monday to
    // Friday (0x40+0x20+0x10+0x08+0x04), 0x80 is Sunday and 0x02 is Saturday. 255 also sets bit
    // 0x01, which is no day.
    StoreSchedule(2, 0x7C, 0, 0);
    StoreSchedule(3, 0x80, 0, 0);
    StoreSchedule(4, 0x02, 0, 0);
    StoreSchedule(5, 255, 0, 0);
    OpenTimeView();
    struct Case { int schedule; std::vector<int> days; };
    const Case cases[] = {
        {2, {1, 2, 3, 4, 5}},
        {3, {0}},
        {4, {6}},
        {5, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case &c : cases) {
        ClickSchedule(c.schedule);
        EXPECT_EQ(c.schedule, m_page->CurrentSchedule());
        // The button of the schedule being shown is disabled. Loading alone must not turn Apply
        // on.
        EXPECT_FALSE(IsEnabled(IDC_SCHEDULE_1 + c.schedule - 1));
        EXPECT_FALSE(ApplyIsOn());
        const std::string state = "schedule-" + std::to_string(c.schedule);
        EXPECT_EQ(c.days, MarkedDays(state.c_str())) << c.schedule;
    }
    // Loading any of these schedules shows no message box.
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(Schedule, PickersShowTheLocalTimeOfDay)
{
    // 08:30:00 and 17:45:10 of a local day.
    CTime start(2024, 3, 5, 8, 30, 0), end(2024, 3, 5, 17, 45, 10);
    // Stored times are the CTime's seconds, and the pickers must show their local hour, minute and
    // second.
    StoreSchedule(2, 0x7C, static_cast<DWORD>(start.GetTime()), static_cast<DWORD>(end.GetTime()));
    OpenTimeView();
    ClickSchedule(2);
    const SYSTEMTIME shownStart = PickerTime(IDC_START_TIME), shownEnd = PickerTime(IDC_END_TIME);
    EXPECT_EQ(8, shownStart.wHour);
    EXPECT_EQ(30, shownStart.wMinute);
    EXPECT_EQ(17, shownEnd.wHour);
    EXPECT_EQ(45, shownEnd.wMinute);
    EXPECT_EQ(10, shownEnd.wSecond);
    EXPECT_FALSE(ApplyIsOn());
}

// Schedule 1 is fixed: its pickers are disabled, a day click leaves its marks as they were, and
// leaving it asks nothing.
TEST_F(Schedule, ScheduleOneCannotBeChangedAndNeverAsks)
{
    OpenTimeView();
    EXPECT_EQ(1, m_page->CurrentSchedule());
    EXPECT_FALSE(IsEnabled(IDC_START_TIME));
    EXPECT_FALSE(IsEnabled(IDC_END_TIME));
    const std::vector<int> before = MarkedDays("schedule-1");
    ClickDay(3);
    EXPECT_EQ(before, MarkedDays("schedule-1-clicked"));
    EXPECT_FALSE(ApplyIsOn());
    ClickSchedule(2);
    ClickControl(Control(IDC_VIEW_PROGRAM));
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(255, StoredSchedule(1).WeekDay);
}

TEST_F(Schedule, AScheduleTheStoreLacksShowsNoDayAndTimesZero)
{
    // With no row the view ticks no day, and the pickers show the local time of 0, which depends
    // on the run's zone.
    DeleteStoredSchedule(6);
    OpenTimeView();
    ClickSchedule(6);
    EXPECT_EQ(6, m_page->CurrentSchedule());
    EXPECT_TRUE(MarkedDays("missing-schedule").empty());
    const SYSTEMTIME shown = PickerTime(IDC_START_TIME);
    const CTime zero(static_cast<__time64_t>(0));
    EXPECT_EQ(zero.GetHour(), shown.wHour);
    EXPECT_EQ(zero.GetMinute(), shown.wMinute);
    EXPECT_FALSE(ApplyIsOn());
}

// --- changing and reverting -----------------------------------------------------

TEST_F(Schedule, ACellClickTurnsApplyOnAndItsReversalOff)
{
    // Ticking Sunday on 0x7C shows days 0 to 5. Ticking it again returns to the stored value, so
    // Apply goes off and nothing is asked.
    StoreSchedule(2, 0x7C, 0, 0);
    OpenTimeView();
    ClickSchedule(2);
    ClickDay(0);
    EXPECT_TRUE(ApplyIsOn());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), MarkedDays("sunday-ticked"));
    ClickDay(0);
    EXPECT_FALSE(ApplyIsOn());
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(Schedule, AllDaysStoredStayChangedAfterAReversalAndStore254)
{
    // Ticking Thursday off and on shows all seven days, which is 0xFE, not the stored 255 with its
    // extra 0x01 bit. Apply therefore stays on, and applying stores 254.
    StoreSchedule(2, 255, 0, 0);
    OpenTimeView();
    ClickSchedule(2);
    ClickDay(4);
    ClickDay(4);
    EXPECT_TRUE(ApplyIsOn());
    ClickControl(Control(IDC_SCHEDULE_APPLY));
    PumpFor(50);
    EXPECT_FALSE(ApplyIsOn());
    EXPECT_EQ(254, StoredSchedule(2).WeekDay);
    EXPECT_EQ(254, ImageSchedule(2).WeekDay);
}

TEST_F(Schedule, APickerEditTurnsApplyOnAndItsReversalOff)
{
    StoreSchedule(3, 0x7C, 0, 0);
    OpenTimeView();
    ClickSchedule(3);
    const SYSTEMTIME before = PickerTime(IDC_START_TIME);
    RaiseStartHour();
    // % 24 covers a stored hour of 23, which wraps to 0.
    EXPECT_EQ((before.wHour + 1) % 24, PickerTime(IDC_START_TIME).wHour);
    EXPECT_TRUE(ApplyIsOn());
    Shot("start-hour-raised");
    LowerStartHour();
    EXPECT_EQ(before.wHour, PickerTime(IDC_START_TIME).wHour);
    EXPECT_FALSE(ApplyIsOn());
}

TEST_F(Schedule, ApplyStoresRowAndImageAndEmptiesTheMemo)
{
    CTime start(2024, 3, 5, 8, 0, 0);
    // Start and end are both 08:00. Ticking Saturday gives 0x7C | 0x02 = 0x7E and raising the
    // start makes it 09:00. The end stays as stored and the memo is emptied. In the image, times
    // are seconds after local midnight: 9 * 3600 and 8 * 3600.
    StoreSchedule(2, 0x7C, static_cast<DWORD>(start.GetTime()), static_cast<DWORD>(start.GetTime()),
                  "office hours");
    OpenTimeView();
    ClickSchedule(2);
    ClickDay(6);
    RaiseStartHour();
    ClickControl(Control(IDC_SCHEDULE_APPLY));
    PumpFor(50);
    EXPECT_FALSE(ApplyIsOn());
    const TimeRecord stored = StoredSchedule(2);
    EXPECT_EQ(0x7E, stored.WeekDay);
    EXPECT_EQ(9, StoredTime(stored.StartTime).GetHour());
    EXPECT_EQ(start.GetTime(), StoredTime(stored.EndTime).GetTime());
    EXPECT_EQ("", std::string(stored.Memo));
    const TimeRule image = ImageSchedule(2);
    EXPECT_EQ(0x7E, image.WeekDay);
    EXPECT_EQ(9u * 3600u, image.StartTime);
    EXPECT_EQ(8u * 3600u, image.EndTime);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(Schedule, ApplyLoggedOffRefusesAndStaysOn)
{
    StoreSchedule(2, 0x7C, 0, 0, "kept");
    OpenTimeView();
    ClickSchedule(2);
    ClickDay(0);
    // LoggedOn is set to 0 here. The refusal box is answered in advance, and the store keeps its
    // days and memo.
    LoggedOn = 0;
    m_boxes.AnswerNextBox(IDOK);
    ClickControl(Control(IDC_SCHEDULE_APPLY));
    PumpFor(50);
    ASSERT_EQ(1u, m_boxes.Boxes().size());
    ExpectRefusal(m_boxes.Boxes()[0], "APP", "LOG_DONT");
    EXPECT_TRUE(ApplyIsOn());
    EXPECT_EQ(0x7C, StoredSchedule(2).WeekDay);
    EXPECT_EQ("kept", std::string(StoredSchedule(2).Memo));
}

TEST_F(Schedule, ApplyRefusedByALockedStoreSaysSoAndKeepsTheChange)
{
    StoreSchedule(2, 0x7C, 0, 0, "kept");
    OpenTimeView();
    ClickSchedule(2);
    ClickDay(0);
    // WhileRulesLocked runs the clicks while the store is locked. Apply is refused with
    // ERR_ScheduleNotSaved, and the view still shows the unsaved Sunday tick.
    WhileRulesLocked([&] {
        m_boxes.AnswerNextBox(IDOK);
        ClickControl(Control(IDC_SCHEDULE_APPLY));
        PumpFor(50);
    });
    ASSERT_EQ(1u, m_boxes.Boxes().size());
    ExpectRefusal(m_boxes.Boxes()[0], "FRAME_PROGRAM", "ERR_ScheduleNotSaved");
    EXPECT_TRUE(ApplyIsOn());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), MarkedDays("apply-refused"));
    EXPECT_EQ(0x7C, StoredSchedule(2).WeekDay);
    EXPECT_EQ("kept", std::string(StoredSchedule(2).Memo));
    EXPECT_EQ(0x7C, ImageSchedule(2).WeekDay);

    // Once the store is free again the same Apply saves the change.
    ClickControl(Control(IDC_SCHEDULE_APPLY));
    // The lock has ended, so the same Apply stores 0x7C | 0x80 = 0xFC. The box count stays 1: this
    // Apply shows no box.
    PumpFor(50);
    EXPECT_FALSE(ApplyIsOn());
    EXPECT_EQ(0xFC, StoredSchedule(2).WeekDay);
    EXPECT_EQ(0xFC, ImageSchedule(2).WeekDay);
    EXPECT_EQ(1u, m_boxes.Boxes().size());
}

// ProgramsRule.dat is held locked as another schedule is chosen: the
// schedule it could not read is never shown as stored. The refusal is told
// once and the view keeps the schedule it showed, so that a tick and Apply
// once the lock has gone change that one, and the chosen one stays whole.
TEST_F(Schedule, AScheduleTheStoreDoesNotGiveIsNotShown)
{
    // Schedule 2 is Sunday only and schedule 3 is a full working day, so any leak of 3 into 2, or
    // of 2 into 3, shows in the rows checked below.
    const CTime start(2024, 3, 4, 8, 0, 0), end(2024, 3, 4, 17, 0, 0);
    StoreSchedule(2, 0x80, 0, 0);
    StoreSchedule(3, 0x7C, static_cast<DWORD>(start.GetTime()), static_cast<DWORD>(end.GetTime()), "work");
    OpenTimeView();
    ClickSchedule(2);
    // Saves a screen while the refusal box stands. The hook is removed once the lock ends.
    m_boxes.LookAtBoxes([](HWND) { SaveTestScreen(NULL, "read-refused"); });
    WhileRulesLocked([&] {
        m_boxes.AnswerNextBox(IDOK);
        ClickSchedule(3);
        // Waits up to 15 s for the read to give up and show its box.
        PumpUntil([&] { return !m_boxes.Boxes().empty(); }, 15000);
    });
    m_boxes.LookAtBoxes(nullptr);
    EXPECT_EQ(1u, m_boxes.Boxes().size());
    if (!m_boxes.Boxes().empty())
        ExpectRefusal(m_boxes.Boxes()[0], "APP", "ERR_NotRead");
    EXPECT_EQ(2, m_page->CurrentSchedule());
    EXPECT_FALSE(IsEnabled(IDC_SCHEDULE_1 + 1)) << "schedule 2 is still the one shown";
    EXPECT_TRUE(IsEnabled(IDC_SCHEDULE_1 + 2));
    EXPECT_EQ((std::vector<int>{0}), MarkedDays("read-refused-kept"));

    // Still on schedule 2, ticking Monday gives 0x80 | 0x40 = 0xC0, while schedule 3 keeps every
    // field.
    ClickDay(1);
    ClickControl(Control(IDC_SCHEDULE_APPLY));
    PumpFor(50);
    EXPECT_EQ(0xC0, StoredSchedule(2).WeekDay);
    const TimeRecord kept = StoredSchedule(3);
    EXPECT_EQ(0x7C, kept.WeekDay);
    EXPECT_EQ(static_cast<DWORD>(start.GetTime()), kept.StartTime);
    EXPECT_EQ(static_cast<DWORD>(end.GetTime()), kept.EndTime);
    EXPECT_EQ("work", std::string(kept.Memo));
    EXPECT_EQ(1u, m_boxes.Boxes().size());
}

// --- leaving ------------------------------------------------------------------

TEST_F(Schedule, LeavingAChangedScheduleAsksOnceAndYesStoresItFirst)
{
    StoreSchedule(2, 0x7C, 0, 0, "note");
    StoreSchedule(3, 0x80, 0, 0);
    OpenTimeView();
    ClickSchedule(2);
    ClickDay(6);
    // The Yes is queued before the click that asks. Saying Yes stores 0x7E, empties the memo, and
    // only then moves to schedule 3, which shows its own Sunday.
    m_boxes.AnswerNextBox(IDYES);
    ClickSchedule(3);
    ASSERT_EQ(1u, m_boxes.Boxes().size());
    const BoxRecord &box = m_boxes.Boxes()[0];
    EXPECT_EQ(LanguageText("FRAME_PROGRAM", "Time_Save_Warning"), box.text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), box.icon);
    EXPECT_EQ((std::vector<int>{IDYES, IDNO}), box.buttons);
    EXPECT_EQ(0x7E, StoredSchedule(2).WeekDay);
    EXPECT_EQ("", std::string(StoredSchedule(2).Memo));
    EXPECT_EQ(0x7E, ImageSchedule(2).WeekDay);
    EXPECT_EQ(3, m_page->CurrentSchedule());
    EXPECT_EQ((std::vector<int>{0}), MarkedDays("after-yes"));
    EXPECT_FALSE(ApplyIsOn());
}

TEST_F(Schedule, NoToTheQuestionStoresNothing)
{
    StoreSchedule(2, 0x7C, 0, 0, "note");
    OpenTimeView();
    ClickSchedule(2);
    ClickDay(6);
    // No drops the Saturday tick: store, memo and image all keep 0x7C.
    m_boxes.AnswerNextBox(IDNO);
    ClickSchedule(4);
    EXPECT_EQ(1u, m_boxes.Boxes().size());
    EXPECT_EQ(0x7C, StoredSchedule(2).WeekDay);
    EXPECT_EQ("note", std::string(StoredSchedule(2).Memo));
    EXPECT_EQ(0x7C, ImageSchedule(2).WeekDay);
    // Back on schedule 2 the stored days show again.
    ClickSchedule(2);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), MarkedDays("dropped"));
}

TEST_F(Schedule, LeavingTheViewAsksTooAndYesStores)
{
    StoreSchedule(5, 0x7C, 0, 0);
    OpenTimeView();
    ClickSchedule(5);
    ClickDay(0);
    Shot("changed-before-leaving");
    m_boxes.AnswerNextBox(IDYES);
    ClickControl(Control(IDC_VIEW_PROGRAM));
    // Leaving the view with Yes stores 0xFC. After leaving, CurrentSchedule reads 0.
    PumpFor(50);
    ASSERT_EQ(1u, m_boxes.Boxes().size());
    EXPECT_EQ(0xFC, StoredSchedule(5).WeekDay);
    EXPECT_EQ(0xFC, ImageSchedule(5).WeekDay);
    EXPECT_EQ(0, m_page->CurrentSchedule());
    // An unchanged schedule asks nothing on leaving.
    ClickControl(Control(IDC_VIEW_TIME));
    ClickSchedule(5);
    ClickControl(Control(IDC_VIEW_PROGRAM));
    EXPECT_EQ(1u, m_boxes.Boxes().size());
}

// Yes to saving, refused by the store: the box says so and the changed
// schedule stays on screen, whether another schedule or another view was
// chosen.
TEST_F(Schedule, YesRefusedByALockedStoreKeepsTheScheduleOnScreen)
{
    StoreSchedule(2, 0x7C, 0, 0);
    OpenTimeView();
    ClickSchedule(2);
    ClickDay(0);
    WhileRulesLocked([&] {
        // Two Yes and OK pairs are queued, one for choosing schedule 3 and one for the Program
        // view. Boxes 0 and 2 are the questions and boxes 1 and 3 the refusals. After both
        // refusals the Time view still shows schedule 2 with its change.
        m_boxes.AnswerNextBox(IDYES);
        m_boxes.AnswerNextBox(IDOK);
        ClickSchedule(3);
        m_boxes.AnswerNextBox(IDYES);
        m_boxes.AnswerNextBox(IDOK);
        ClickControl(Control(IDC_VIEW_PROGRAM));
        PumpFor(50);
    });
    ASSERT_EQ(4u, m_boxes.Boxes().size());
    ExpectRefusal(m_boxes.Boxes()[1], "FRAME_PROGRAM", "ERR_ScheduleNotSaved");
    ExpectRefusal(m_boxes.Boxes()[3], "FRAME_PROGRAM", "ERR_ScheduleNotSaved");
    EXPECT_EQ(2, m_page->CurrentSchedule());
    EXPECT_EQ(static_cast<int>(CProgramFrame::VIEW_TIME), m_page->CurrentView());
    EXPECT_TRUE(IsShown(IDC_SCHEDULE_APPLY));
    EXPECT_FALSE(IsShown(IDC_RULE_GRID));
    EXPECT_FALSE(IsEnabled(IDC_SCHEDULE_1 + 1));
    EXPECT_TRUE(IsEnabled(IDC_SCHEDULE_1 + 2));
    EXPECT_FALSE(IsEnabled(IDC_VIEW_TIME));
    EXPECT_TRUE(ApplyIsOn());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), MarkedDays("leaving-refused"));
    EXPECT_EQ(0x7C, StoredSchedule(2).WeekDay);

    // The lock has ended, so a fifth box, this Yes, saves 0xFC and moves on to schedule 3.
    m_boxes.AnswerNextBox(IDYES);
    ClickSchedule(3);
    EXPECT_EQ(5u, m_boxes.Boxes().size());
    EXPECT_EQ(3, m_page->CurrentSchedule());
    EXPECT_EQ(0xFC, StoredSchedule(2).WeekDay);
    EXPECT_EQ(0xFC, ImageSchedule(2).WeekDay);
}

TEST_F(Schedule, YesWhileLoggedOffRefusesAndDropsTheChanges)
{
    StoreSchedule(2, 0x7C, 0, 0);
    OpenTimeView();
    ClickSchedule(2);
    ClickDay(0);
    LoggedOn = 0;
    // Logged off, Yes brings a LOG_DONT box answered with OK. The move to schedule 3 still happens
    // and the change is dropped.
    m_boxes.AnswerNextBox(IDYES);
    m_boxes.AnswerNextBox(IDOK);
    ClickSchedule(3);
    ASSERT_EQ(2u, m_boxes.Boxes().size());
    EXPECT_EQ(LanguageText("APP", "LOG_DONT"), m_boxes.Boxes()[1].text);
    EXPECT_EQ(3, m_page->CurrentSchedule());
    EXPECT_EQ(0x7C, StoredSchedule(2).WeekDay);
}

// In every zone a stored 0 reads back as 0: loading asks nothing and a
// day's change stores the times as they were.
TEST_F(Schedule, AStoredZeroTimeRoundTrips)
{
    // Stored times of 0 must not turn Apply on at load. After a day change they must store back as
    // exactly 0.
    StoreSchedule(2, 0x7C, 0, 0);
    OpenTimeView();
    ClickSchedule(2);
    EXPECT_FALSE(ApplyIsOn());
    ClickDay(0);
    ClickControl(Control(IDC_SCHEDULE_APPLY));
    PumpFor(50);
    EXPECT_EQ(0u, StoredSchedule(2).StartTime);
    EXPECT_EQ(0u, StoredSchedule(2).EndTime);
    ClickSchedule(3);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// The shipped schedules hold time 0, whose local date starts before 1970 UTC
// west of it: an hour set before the zone's offset is stored negative. Each
// target hour is reached from the one time 0 shows with the arrow keys,
// applied, and the schedule reopened, in whichever zone the run is set to.
TEST_F(Schedule, HoursEitherSideOfTheZonesOffsetReopenAsSet)
{
    // The local hour of time 0 in this zone. The targets are 0, one hour either side of it, and
    // 23, skipping any out of range or equal to it. At UTC-5, 19 gives targets 0, 18, 20 and 23;
    // at UTC only 1 and 23 remain.
    const int hourOfZero = CTime(static_cast<__time64_t>(0)).GetHour();
    OpenTimeView();
    for (int wanted : {0, hourOfZero - 1, hourOfZero + 1, 23}) {
        if (wanted < 0 || wanted > 23 || wanted == hourOfZero)
            continue;
        // Each pass restores zero times. Showing schedule 3 and then 2 makes the page reload 2
        // from the store.
        StoreSchedule(2, 0x7C, 0, 0);
        ClickSchedule(3);
        ClickSchedule(2);
        ClickControlAt(Control(IDC_START_TIME), POINT{9, 10});
        // One arrow press per hour, with no wrap: going from 19 to 0 takes 19 Down presses.
        for (int hour = hourOfZero; hour != wanted; hour += wanted > hour ? 1 : -1)
            PressKey(wanted > hour ? VK_UP : VK_DOWN);
        PumpFor(50);
        ASSERT_EQ(wanted, PickerTime(IDC_START_TIME).wHour);
        ClickControl(Control(IDC_SCHEDULE_APPLY));
        PumpFor(50);
        EXPECT_EQ(wanted, StoredTime(StoredSchedule(2).StartTime).GetHour()) << wanted;
        // The image holds seconds after local midnight, whatever the stored value's sign.
        EXPECT_EQ(DWORD(wanted) * 3600u, ImageSchedule(2).StartTime) << wanted;

        ClickSchedule(3);
        ClickSchedule(2);
        EXPECT_EQ(wanted, PickerTime(IDC_START_TIME).wHour) << wanted;
        EXPECT_EQ(0, PickerTime(IDC_START_TIME).wMinute) << wanted;
        EXPECT_FALSE(ApplyIsOn()) << wanted;
        Shot(("reopened-start-" + std::to_string(wanted)).c_str());

        // A later change of days keeps the time as set.
        const DWORD storedStart = StoredSchedule(2).StartTime;
        ClickDay(0);
        ClickControl(Control(IDC_SCHEDULE_APPLY));
        PumpFor(50);
        EXPECT_EQ(storedStart, StoredSchedule(2).StartTime) << wanted;
        EXPECT_EQ(DWORD(wanted) * 3600u, ImageSchedule(2).StartTime) << wanted;
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// A negative stored time opens on its local hour.
TEST_F(Schedule, ANegativeStoredTimeShowsItsLocalHour)
{
    // One hour before time 0. StoredTimeValue gives the form the store holds, and both pickers
    // must show that instant's local time.
    const CTime beforeEpoch(static_cast<__time64_t>(-3600));
    StoreSchedule(2, 0x7C, StoredTimeValue(beforeEpoch), StoredTimeValue(beforeEpoch));
    OpenTimeView();
    ClickSchedule(2);
    EXPECT_EQ(beforeEpoch.GetHour(), PickerTime(IDC_START_TIME).wHour);
    EXPECT_EQ(beforeEpoch.GetMinute(), PickerTime(IDC_START_TIME).wMinute);
    EXPECT_EQ(beforeEpoch.GetSecond(), PickerTime(IDC_END_TIME).wSecond);
    EXPECT_FALSE(ApplyIsOn());
}

} // namespace
