// The program page's rule grid over a real ProgramsRule.dat: the rows it
// shows, and the edits a person makes by clicks and context menus, checked
// in the rule store and the rule image.
#include "ProgramPageFixture.h"

#include <ConsoleMessages.h>
#include <FileInfo.h>
#include <FileOpenWatch.h>
#include <GridList.h>
#include <LockedDatabase.h>

#include <commctrl.h>

#include <fstream>
#include <functional>
#include <memory>

namespace {

// These are the column indexes of the rule grid in order. COL_OPTION also serves as the test for
// whether an options column exists.
enum { COL_ACTIVE, COL_NAME, COL_INET, COL_TNET, COL_MAIL, COL_LOCK, COL_OPTION };

// --- the open menu, met inside its own loop ------------------------------------

struct MenuSeen {
    // Set only when MeetMenu has found an open menu, so a test can tell a menu that never came
    // from one with no items.
    bool shown = false;
    std::vector<std::string> items;
    // Stays -1 until a menu is met; afterwards it holds the default item's position.
    int defaultItem = -1;
};

// These globals carry state from OnNextMenu to the timer callback MeetMenu, which gets no context
// argument.
MenuSeen g_menuSeen;
std::vector<WORD> g_menuKeys;
std::string g_menuShot;

// Each key becomes a press and then a release, all sent in one SendInput call so the menu's own
// loop reads them in order. For example, {VK_DOWN, VK_RETURN} gives four INPUT records.
void SendKeys(const std::vector<WORD> &keys)
{
    std::vector<INPUT> inputs;
    for (WORD vk : keys) {
        for (DWORD flags : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
            INPUT input = {};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = vk;
            // The scan code is filled in alongside the virtual key.
            input.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
            input.ki.dwFlags = flags;
            inputs.push_back(input);
        }
    }
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Notes the menu's items and default, saves the screen, then presses the
// keys. The keys go straight into the input queue: pumping here would take
// them away from the menu.
void CALLBACK MeetMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    ::KillTimer(NULL, timer);
    // MeetMenu runs from a thread timer that the menu's modal loop still dispatches. It finds the
    // popup menu window and asks that window for its HMENU.
    HWND window = ::FindWindowA("#32768", NULL);
    HMENU menu = window ? reinterpret_cast<HMENU>(::SendMessageA(window, MN_GETHMENU, 0, 0)) : NULL;
    // If no menu is open yet, nothing is recorded and shown stays false; the timer is already
    // killed, so there is no retry.
    if (!menu)
        return;
    g_menuSeen.shown = true;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        char text[128] = "";
        ::GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        g_menuSeen.items.push_back(text);
    }
    // TRUE asks for the item's position rather than its command ID.
    g_menuSeen.defaultItem = static_cast<int>(::GetMenuDefaultItem(menu, TRUE, 0));
    SaveScreen(CaptureScreen(), TestScreenName(g_menuShot.c_str()));
    SendKeys(g_menuKeys);
}

// Adds to the program page fixture: menu handling, reading a rule straight from the store, and the
// paths of fixture files beside the test executable.
class ProgramGrid : public ProgramPage
{
protected:
    void SetUp() override
    {
        ProgramPage::SetUp();
        // Reset so that a menu met in an earlier test is not counted.
        g_menuSeen = MenuSeen();
        char module[MAX_PATH];
        ::GetModuleFileNameA(NULL, module, MAX_PATH);
        m_binFolder = module;
        // Keeps the trailing backslash, so file names can be appended directly.
        m_binFolder.erase(m_binFolder.rfind('\\') + 1);
    }

    // The deny picture of an action cell.
    void ClickDeny(int row, int column) { ClickCell(row, column, POINT{42, 7}); }

    // The next menu is met: its items noted, a screenshot, then the keys.
    void OnNextMenu(const char *state, std::vector<WORD> keys)
    {
        // A fresh record is made before the timer is armed, so a test expecting no menu sees shown
        // as false. The timer fires after 300 ms, normally inside the menu loop that the following
        // click starts, so this must be called before the click.
        g_menuSeen = MenuSeen();
        g_menuKeys = std::move(keys);
        g_menuShot = state;
        ::SetTimer(NULL, 0, 300, MeetMenu);
    }

    // Opens the store afresh on each call, so it reads what is on disk rather than what the page
    // holds. The delete tests expect ID 0 back for a rule that has gone.
    RuleRecord StoredRule(DWORD id)
    {
        CProgramsRuleLib store;
        EXPECT_TRUE(store.Open(RulesPath().c_str()));
        RuleRecord rule;
        store.GetRule(id, rule);
        return rule;
    }
    std::string Described() const { return m_binFolder + "DescribedProgram.dll"; }
    // Writes a plain text file beside the rule store, giving a path that exists but has no icon of
    // its own. The file is rewritten on every call.
    std::string TextFile()
    {
        const std::string path = RulesPath().substr(0, RulesPath().rfind('\\') + 1) + "notes.txt";
        std::ofstream(path) << "a file without an icon\n";
        return path;
    }

    // The test executable's folder, ending in a backslash.
    std::string m_binFolder;
};

// --- filling ---------------------------------------------------------------------

// The pixels of an icon drawn 16 by 16 over white from an image list, or
// of an icon put into a 16 by 16 list as the page puts its icons.
std::vector<COLORREF> IconPixels(HIMAGELIST list, int image, HICON icon)
{
    // The temporary list is made only when no list is passed, and only then is it destroyed at the
    // end.
    HIMAGELIST own = NULL;
    if (!list) {
        own = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1);
        image = ImageList_ReplaceIcon(own, -1, icon);
        list = own;
    }
    HDC screen = ::GetDC(NULL);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    // The white background is painted first, so masked pixels come out the same in both drawings
    // being compared.
    RECT all = {0, 0, 16, 16};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(list, image, dc, 0, 0, ILD_NORMAL);
    std::vector<COLORREF> pixels;
    // Reads row by row, giving 256 values that EXPECT_EQ can compare directly.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels.push_back(::GetPixel(dc, x, y));
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::ReleaseDC(NULL, screen);
    if (own)
        ImageList_Destroy(own);
    return pixels;
}

// Loads a 16 by 16 icon from this executable's resources by ID; the caller destroys it.
HICON ResourceIcon(UINT id)
{
    return static_cast<HICON>(::LoadImageA(::GetModuleHandleA(NULL), MAKEINTRESOURCEA(id), IMAGE_ICON,
                                           16, 16, 0));
}

TEST_F(ProgramGrid, EachRuleShowsItsNameIconAndValues)
{
    // Each case gives the stored path, the name the row must show, and the four values that are
    // stored and expected back.
    struct Case {
        std::string path;
        std::string name;
        HICON icon; // the icon the row must show
        BYTE inet, tnet, mail, lock;
    };
    const std::string text = TextFile();
    CFileInfo textInfo;
    ASSERT_EQ(0, textInfo.Read(text.c_str()));
    // The cases are a file with a version description, a text file without an icon, a missing full
    // path and a bare name. The last two expect the same resource icon.
    std::vector<Case> cases = {
        {Described(), "Described fixture program", ::ExtractIconA(NULL, Described().c_str(), 0), 0, 1, 2, 0},
        {text, std::string(textInfo.GetDescription()), ResourceIcon(301), 2, 0, 1, 1},
        {"C:\\Programs\\Gone\\lost.exe", "lost.exe", ResourceIcon(302), 1, 1, 1, 0},
        {"svchost.exe", "svchost.exe", ResourceIcon(302), 2, 2, 2, 1},
    };
    std::vector<DWORD> ids;
    // StoreRule returns each new rule's ID, and rows are later found by that ID rather than by
    // insertion order.
    for (const Case &c : cases)
        ids.push_back(StoreRule(c.path.c_str(), c.inet, c.tnet, c.mail, c.lock));
    OpenPage();
    ASSERT_EQ(static_cast<int>(cases.size()), Rows());
    HIMAGELIST icons = ListView_GetImageList(Control(IDC_RULE_GRID), LVSIL_NORMAL);
    // There is one image per rule, with none shared even where two rows show the same icon.
    EXPECT_EQ(static_cast<int>(cases.size()), ImageList_GetImageCount(icons));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const int row = RowOf(ids[i]);
        ASSERT_GE(row, 0) << c.path;
        EXPECT_EQ(c.name, std::string(Grid().GetItemText(row, COL_NAME))) << c.path;
        const CJBaseCell *nameCell = Grid().GetCell(row, COL_NAME);
        ASSERT_NE(nullptr, nameCell);
        ASSERT_NE(nullptr, c.icon) << c.path;
        EXPECT_EQ(IconPixels(NULL, 0, c.icon), IconPixels(icons, nameCell->m_image, NULL)) << c.path;
        EXPECT_EQ(c.inet, Grid().GetCellValue(row, COL_INET)) << c.path;
        EXPECT_EQ(c.tnet, Grid().GetCellValue(row, COL_TNET)) << c.path;
        EXPECT_EQ(c.mail, Grid().GetCellValue(row, COL_MAIL)) << c.path;
        EXPECT_EQ(c.lock, Grid().GetCellValue(row, COL_LOCK)) << c.path;
        // The active column starts at 0 on every row, whatever values were stored.
        EXPECT_EQ(0, Grid().GetCellValue(row, COL_ACTIVE)) << c.path;
        ::DestroyIcon(c.icon);
    }
    Shot("filled");
    // A refill keeps one image per rule.
    ClickControl(Control(IDC_VIEW_TIME));
    ClickControl(Control(IDC_VIEW_PROGRAM));
    // Switching to the time view and back refills the grid. Counts still equal to the case count
    // show that the refill replaced its images instead of adding to them.
    EXPECT_EQ(static_cast<int>(cases.size()), ImageList_GetImageCount(icons));
    EXPECT_EQ(static_cast<int>(cases.size()), Rows());
}

// A refill keeps what the page read of the programs that stay; the image
// of a rule that went leaves the list, and every other row still shows
// its own icon.
TEST_F(ProgramGrid, ARefillDropsTheIconOfADeletedRuleAndKeepsEachOtherRowsIcon)
{
    struct Case {
        std::string path;
        HICON icon;
    };
    const std::vector<Case> cases = {
        {Described(), ::ExtractIconA(NULL, Described().c_str(), 0)},
        {TextFile(), ResourceIcon(301)},
        {"C:\\Programs\\Gone\\lost.exe", ResourceIcon(302)},
    };
    std::vector<DWORD> ids;
    for (const Case &c : cases)
        ids.push_back(StoreRule(c.path.c_str(), 0, 0, 0, 0));
    OpenPage();
    HIMAGELIST icons = ListView_GetImageList(Control(IDC_RULE_GRID), LVSIL_NORMAL);
    ASSERT_EQ(3, ImageList_GetImageCount(icons));
    // The rule whose image comes first goes: the images after it move down.
    size_t gone = cases.size();
    // Finds the rule whose row shows image 0, so deleting it forces every later image index to
    // move down.
    for (size_t i = 0; i < cases.size(); ++i)
        if (Grid().GetCell(RowOf(ids[i]), COL_NAME)->m_image == 0)
            gone = i;
    // gone starts at the case count, so this assertion fails if no row held image 0.
    ASSERT_LT(gone, cases.size());
    ASSERT_TRUE(m_publisher->DeleteProgram(ids[gone]));
    // The refill runs inside SendMessage. The pump lets any queued follow-up run before the
    // checks.
    m_page->SendMessage(WM_PROGRAM_LIST_CHANGED);
    PumpFor(100);
    ASSERT_EQ(2, Rows());
    EXPECT_EQ(2, ImageList_GetImageCount(icons));
    for (size_t i = 0; i < cases.size(); ++i) {
        if (i == gone)
            continue;
        const int row = RowOf(ids[i]);
        ASSERT_GE(row, 0) << cases[i].path;
        const CJBaseCell *nameCell = Grid().GetCell(row, COL_NAME);
        ASSERT_NE(nullptr, nameCell);
        // After the shift, each remaining row's image index must still point at its own icon.
        EXPECT_EQ(IconPixels(NULL, 0, cases[i].icon), IconPixels(icons, nameCell->m_image, NULL)) << cases[i].path;
    }
    Shot("rule-deleted");
    for (const Case &c : cases)
        ::DestroyIcon(c.icon);
}

// A program file that changed between two fills is read again: its row
// shows the new name and icon, in the place of the old image.
TEST_F(ProgramGrid, AProgramFileThatChangedIsReadAgainAtTheNextFill)
{
    // A .dll name beside the rule store that holds only text, so the first read finds no program
    // description.
    const std::string path = RulesPath().substr(0, RulesPath().rfind('\\') + 1) + "Changing.dll";
    std::ofstream(path) << "not a program yet\n";
    std::string firstName;
    {
        CFileInfo before;
        ASSERT_EQ(0, before.Read(path.c_str()));
        // Whatever CFileInfo reads for the text file becomes the name expected in the row.
        firstName = before.GetDescription();
    }
    const DWORD id = StoreRule(path.c_str(), 0, 0, 0, 0);
    OpenPage();
    HIMAGELIST icons = ListView_GetImageList(Control(IDC_RULE_GRID), LVSIL_NORMAL);
    EXPECT_EQ(firstName, std::string(Grid().GetItemText(RowOf(id), COL_NAME)));
    // This resource icon is what the row shows for a file with no icon of its own.
    HICON standIn = ResourceIcon(301);
    EXPECT_EQ(IconPixels(NULL, 0, standIn), IconPixels(icons, Grid().GetCell(RowOf(id), COL_NAME)->m_image, NULL));
    Shot("before-change");

    // Copying the described program over the file changes what a fresh read of the same path
    // gives.
    ASSERT_TRUE(::CopyFileA(Described().c_str(), path.c_str(), FALSE));
    m_page->SendMessage(WM_PROGRAM_LIST_CHANGED);
    PumpFor(100);
    const int row = RowOf(id);
    ASSERT_GE(row, 0);
    EXPECT_EQ("Described fixture program", std::string(Grid().GetItemText(row, COL_NAME)));
    HICON own = ::ExtractIconA(NULL, path.c_str(), 0);
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(IconPixels(NULL, 0, own), IconPixels(icons, Grid().GetCell(row, COL_NAME)->m_image, NULL));
    // There is still one image: the new icon took the old one's place instead of being added.
    EXPECT_EQ(1, ImageList_GetImageCount(icons));
    Shot("after-change");
    ::DestroyIcon(own);
    ::DestroyIcon(standIn);
}

TEST_F(ProgramGrid, ActivityNoticesMarkOnlyAChangedKnownRow)
{
    const DWORD first = StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    const DWORD second = StoreRule("C:\\a\\two.exe", 0, 0, 0, 0);
    OpenPage();
    // Each notice gives the rule ID and value to send, then both rows' expected active values
    // after it.
    struct Notice { WPARAM id; LPARAM value; int firstValue; int secondValue; };
    // A repeated value changes nothing, and the 999 notice must leave both rows as they were.
    // After the fourth notice both rows show 1; after the fifth, first stays 1 and second drops to
    // 0.
    const Notice notices[] = {
        {second, 1, 0, 1},
        {second, 1, 0, 1},
        {999, 1, 0, 1},
        {first, 1, 1, 1},
        {second, 0, 1, 0},
    };
    for (const Notice &notice : notices) {
        m_page->SendMessage(WM_PROGRAM_ACTIVE, notice.id, notice.value);
        EXPECT_EQ(notice.firstValue, Grid().GetCellValue(RowOf(first), COL_ACTIVE)) << notice.id;
        EXPECT_EQ(notice.secondValue, Grid().GetCellValue(RowOf(second), COL_ACTIVE)) << notice.id;
    }
    PumpFor(100);
    Shot("first-active");
}

TEST_F(ProgramGrid, AListChangeOutsideTheProgramViewChangesNothing)
{
    StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    OpenPage();
    ASSERT_EQ(1, Rows());
    ClickControl(Control(IDC_VIEW_TIME));
    // The hidden grid keeps the rows it showed until it is filled again.
    ASSERT_EQ(1, Rows());
    EXPECT_FALSE(IsShown(IDC_RULE_GRID));
    // The publisher adds a rule while the grid is hidden. The list-change message must leave the
    // rows alone until the program view is shown again, which refills the grid and shows the
    // second rule.
    m_publisher->AddProgram("C:\\a\\two.exe", 1, 1, 2, 0);
    m_page->SendMessage(WM_PROGRAM_LIST_CHANGED);
    EXPECT_EQ(1, Rows());
    EXPECT_EQ(CProgramFrame::VIEW_TIME, m_page->CurrentView());
    ClickControl(Control(IDC_VIEW_PROGRAM));
    EXPECT_EQ(2, Rows());
}

// --- actions ---------------------------------------------------------------------

TEST_F(ProgramGrid, AnActionClickWritesAllFourValues)
{
    // The values 0, 1, 2 and 1 let a check catch any one of the four being overwritten by another.
    const DWORD id = StoreRule("C:\\a\\one.exe", 0, 1, 2, 1);
    OpenPage();
    const int row = RowOf(id);
    // The deny click sets the internet action to 2. The other three values must be written back
    // unchanged, both to the store and to the rule image.
    ClickDeny(row, COL_INET);
    EXPECT_EQ(2, Grid().GetCellValue(row, COL_INET));
    const RuleRecord stored = StoredRule(id);
    EXPECT_EQ(2, stored.InetAction);
    EXPECT_EQ(1, stored.TnetAction);
    EXPECT_EQ(2, stored.EmailAction);
    EXPECT_EQ(1, stored.LockKey);
    const ProgramRule *image = ImageRule(id);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(2, image->InetAction);
    EXPECT_EQ(1, image->TnetAction);
    EXPECT_EQ(2, image->EmailAction);
    EXPECT_EQ(1, image->LockKey);
    EXPECT_EQ(id, static_cast<DWORD>(RowOf(id) >= 0 ? Grid().GetRowData(row) : 0));
    // A logged-on edit that the store accepts shows no box.
    EXPECT_TRUE(m_boxes.Boxes().empty());
    Shot("internet-denied");
}

TEST_F(ProgramGrid, AnActionClickLoggedOffRefusesAndKeepsTheValue)
{
    const DWORD id = StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    OpenPage();
    // LoggedOn is cleared only after the page is open, so the fill runs logged on and only the
    // click meets the refusal.
    LoggedOn = 0;
    m_boxes.AnswerNextBox(IDOK);
    ClickDeny(RowOf(id), COL_TNET);
    ASSERT_EQ(1u, m_boxes.Boxes().size());
    EXPECT_EQ(LanguageText("APP", "LOG_DONT"), m_boxes.Boxes()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), m_boxes.Boxes()[0].icon);
    // Owned by the page, whose top-level window the system makes the owner.
    EXPECT_EQ(m_host.Handle(), m_boxes.Boxes()[0].owner);
    // The refusal leaves both the cell and the stored value at 0.
    EXPECT_EQ(0, Grid().GetCellValue(RowOf(id), COL_TNET));
    EXPECT_EQ(0, StoredRule(id).TnetAction);
}

TEST_F(ProgramGrid, AnActionClickRefusedByALockedStoreSaysSoAndKeepsTheStoredValue)
{
    const DWORD id = StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    OpenPage();
    // WhileRulesLocked holds the rule store locked only for the lambda. The box is therefore
    // answered while the store is refused, and the checks afterwards read it free.
    WhileRulesLocked([&] {
        m_boxes.AnswerNextBox(IDOK);
        ClickDeny(RowOf(id), COL_TNET);
    });
    ASSERT_EQ(1u, m_boxes.Boxes().size());
    ExpectRefusal(m_boxes.Boxes()[0], "FRAME_PROGRAM", "ERR_RuleNotChanged");
    EXPECT_EQ(0, Grid().GetCellValue(RowOf(id), COL_TNET));
    EXPECT_EQ(0, StoredRule(id).TnetAction);
    // The rule image keeps the old value too, so the grid, the store and the image all agree after
    // the refused write.
    ASSERT_NE(nullptr, ImageRule(id));
    EXPECT_EQ(0, ImageRule(id)->TnetAction);
    Shot("action-refused");
}

// The cell of a row as the screen shows it now.
CDib CellShown(HWND grid, const RECT &cell)
{
    // Captures the whole grid window and cuts out the cell rectangle, so two captures of the same
    // cell compare pixel by pixel.
    const CDib shot = CaptureWindow(grid);
    return shot.Part(cell);
}

// A click on an action cell of the row that is selected already: the list
// itself draws nothing new there, yet the cell must show what is stored at
// once, the new action when the store took it and the old one when it did
// not, pixel for pixel as a full repaint of the grid shows it.
TEST_F(ProgramGrid, AnActionClickOnTheSelectedRowShowsTheStoredActionAtOnce)
{
    // Both rules store an internet action of 1. An accepted deny must show 2 and a refused one
    // must keep 1. boxes counts the refusals shown so far across the cases.
    const struct {
        const char *name;
        DWORD id;
        bool locked;
        int shown;
    } cases[] = {{"stored", StoreRule("C:\\a\\one.exe", 1, 1, 1, 0), false, 2},
                 {"refused", StoreRule("C:\\a\\two.exe", 1, 1, 1, 0), true, 1}};
    OpenPage();
    const HWND grid = Control(IDC_RULE_GRID);
    size_t boxes = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A click on the name column selects the row first, because the test needs the row to be
        // selected already.
        ClickCell(RowOf(c.id), COL_NAME, POINT{30, 7});
        ASSERT_EQ(RowOf(c.id), ListView_GetNextItem(grid, -1, LVNI_SELECTED)) << "the row is selected";
        const RECT cell = CellRect(RowOf(c.id), COL_INET);
        const CDib before = CellShown(grid, cell);
        if (c.locked) {
            WhileRulesLocked([&] {
                m_boxes.AnswerNextBox(IDOK);
                ClickDeny(RowOf(c.id), COL_INET);
                // The refusal box can appear after the click returns, so the pump waits up to 15
                // seconds for the answered box to close while the store is still locked.
                PumpUntil([&] { return m_boxes.Pending() == 0; }, 15000);
            });
            ++boxes;
        } else {
            ClickDeny(RowOf(c.id), COL_INET);
        }
        const CDib after = CellShown(grid, cell);
        Shot((std::string("selected-row-") + c.name).c_str());
        ::InvalidateRect(grid, NULL, TRUE);
        ::UpdateWindow(grid);
        // A forced full repaint gives the reference picture, and the capture taken right after the
        // click must already match it.
        const CDib repainted = CellShown(grid, cell);
        EXPECT_EQ(c.shown, Grid().GetCellValue(RowOf(c.id), COL_INET));
        EXPECT_EQ(c.shown, StoredRule(c.id).InetAction);
        EXPECT_EQ(0, after.CountDifferences(repainted)) << "the cell shows what a repaint shows";
        if (c.locked)
            EXPECT_EQ(0, after.CountDifferences(before));
        else
            EXPECT_LT(0, after.CountDifferences(before)) << "the deny picture replaced the ask picture";
        EXPECT_EQ(boxes, m_boxes.Boxes().size());
    }
}

TEST_F(ProgramGrid, ALockRefusedByALockedStoreSaysSoAndKeepsTheKey)
{
    const DWORD id = StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    OpenPage();
    // A right-click on the active column selects the row without opening a menu, so the command
    // that follows acts on that row.
    ClickCell(RowOf(id), COL_ACTIVE, POINT{5, 7}, MouseButton::Right);
    WhileRulesLocked([&] {
        m_boxes.AnswerNextBox(IDOK);
        // The command is sent while the store is locked, so the box records the refusal.
        m_page->SendMessage(WM_COMMAND, 32784);
    });
    ASSERT_EQ(1u, m_boxes.Boxes().size());
    ExpectRefusal(m_boxes.Boxes()[0], "FRAME_PROGRAM", "ERR_RuleNotChanged");
    EXPECT_EQ(0, Grid().GetCellValue(RowOf(id), COL_LOCK));
    EXPECT_EQ(0, StoredRule(id).LockKey);
    EXPECT_EQ(0, ImageRule(id)->LockKey);
    // Free again, the same command locks the rule.
    m_page->SendMessage(WM_COMMAND, 32784);
    // With the store free, the same command sets the key to 1 and shows no new box.
    EXPECT_EQ(1, Grid().GetCellValue(RowOf(id), COL_LOCK));
    EXPECT_EQ(1, StoredRule(id).LockKey);
    EXPECT_EQ(1u, m_boxes.Boxes().size());
}

TEST_F(ProgramGrid, ACellChangeForNoRowIsIgnored)
{
    const DWORD id = StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    OpenPage();
    const std::vector<BYTE> before = Snapshot(*m_publisher);
    // With only one rule, rows 1 and 7 do not exist, and -1 wraps to the largest WPARAM. None of
    // them may change a byte of the publisher's image.
    for (WPARAM row : {WPARAM(1), WPARAM(7), WPARAM(-1)})
        m_page->SendMessage(WM_ACTION_CELL_CHANGED, row, COL_INET);
    EXPECT_EQ(before, Snapshot(*m_publisher));
    EXPECT_EQ(0, StoredRule(id).InetAction);
}

// --- the lock menu ---------------------------------------------------------------

TEST_F(ProgramGrid, TheLockMenuSetsTheKey)
{
    const DWORD id = StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    OpenPage();
    // The keys are queued first. The click then opens the menu, the timer meets it, the first down
    // key reaches the first item and return chooses it.
    OnNextMenu("lock-menu", {VK_DOWN, VK_RETURN});
    ClickCell(RowOf(id), COL_LOCK, POINT{8, 7});
    PumpFor(200);
    ASSERT_TRUE(g_menuSeen.shown);
    EXPECT_EQ((std::vector<std::string>{LanguageText("FRAME_PROGRAM", "MENU_LOCK_DENY"),
                                        LanguageText("FRAME_PROGRAM", "MENU_LOCK_PASS")}),
              g_menuSeen.items);
    // The first item is the menu's default.
    EXPECT_EQ(0, g_menuSeen.defaultItem);
    EXPECT_EQ(1, Grid().GetCellValue(RowOf(id), COL_LOCK));
    EXPECT_EQ(1, StoredRule(id).LockKey);
    ASSERT_NE(nullptr, ImageRule(id));
    EXPECT_EQ(1, ImageRule(id)->LockKey);

    // Pass gives the key back.
    OnNextMenu("lock-menu-again", {VK_DOWN, VK_DOWN, VK_RETURN});
    // Two down keys reach the second item, which gives the key back.
    ClickCell(RowOf(id), COL_LOCK, POINT{8, 7});
    PumpFor(200);
    EXPECT_EQ(0, StoredRule(id).LockKey);
    EXPECT_EQ(0, ImageRule(id)->LockKey);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(ProgramGrid, PassOnAnUnlockedRowDoesNothingEvenLoggedOff)
{
    const DWORD id = StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    OpenPage();
    // Logged off, Pass on a rule that holds no key shows no box.
    LoggedOn = 0;
    OnNextMenu("lock-menu-logged-off", {VK_DOWN, VK_DOWN, VK_RETURN});
    ClickCell(RowOf(id), COL_LOCK, POINT{8, 7});
    PumpFor(200);
    EXPECT_TRUE(g_menuSeen.shown);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    // Deny logged off is refused.
    m_boxes.AnswerNextBox(IDOK);
    // The command sent directly while logged off is refused with the logon message, and the key
    // stays 0.
    m_page->SendMessage(WM_COMMAND, 32784);
    ASSERT_EQ(1u, m_boxes.Boxes().size());
    EXPECT_EQ(LanguageText("APP", "LOG_DONT"), m_boxes.Boxes()[0].text);
    EXPECT_EQ(0, StoredRule(id).LockKey);
    EXPECT_EQ(0, Grid().GetCellValue(RowOf(id), COL_LOCK));
}

// --- the program menu ------------------------------------------------------------

TEST_F(ProgramGrid, TheProgramMenuComesOnTheNameColumnOnly)
{
    const DWORD first = StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    const DWORD second = StoreRule("C:\\a\\two.exe", 0, 0, 0, 0);
    OpenPage();
    OnNextMenu("program-menu", {VK_ESCAPE});
    // A right-click on the name column opens the program menu and selects its row. The separator
    // is read as an empty string.
    ClickCell(RowOf(second), COL_NAME, POINT{30, 7}, MouseButton::Right);
    PumpFor(200);
    ASSERT_TRUE(g_menuSeen.shown);
    EXPECT_EQ((std::vector<std::string>{LanguageText("FRAME_PROGRAM", "MENU_Option"),
                                        LanguageText("FRAME_PROGRAM", "MENU_Properties"), "",
                                        LanguageText("FRAME_PROGRAM", "MENU_Del")}),
              g_menuSeen.items);
    EXPECT_EQ(0, g_menuSeen.defaultItem);
    EXPECT_EQ(RowOf(second), m_page->SelectedRow());

    // On each of these columns the right-click selects the row but shows no menu. The longer pump
    // leaves time for a menu that would come late.
    for (int column : {COL_ACTIVE, COL_INET, COL_LOCK, COL_OPTION}) {
        OnNextMenu("no-menu", {VK_ESCAPE});
        ClickCell(RowOf(first), column, POINT{5, 7}, MouseButton::Right);
        PumpFor(400);
        EXPECT_FALSE(g_menuSeen.shown) << column;
        EXPECT_EQ(RowOf(first), m_page->SelectedRow()) << column;
    }

    // Below the rows: no row, and the commands do nothing.
    ClickControlAt(Control(IDC_RULE_GRID), POINT{60, PAGE_SIZE.cy - 80}, MouseButton::Right);
    PumpFor(100);
    EXPECT_EQ(-1, m_page->SelectedRow());
    // With no row selected, every command sent does nothing: no box appears and both rows stay.
    for (UINT command : {32774u, 32781u, 32784u, 32785u, 32786u})
        m_page->SendMessage(WM_COMMAND, command);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(2, Rows());
}

TEST_F(ProgramGrid, OptionOpensTheAdvancedSettingsOfTheRow)
{
    StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    // The first rule makes sure the chosen row is not the only one in the grid.
    const DWORD id = StoreRule(Described().c_str(), 0, 0, 0, 0);
    OpenPage();
    std::string shown;
    // The dialog is handled from inside its own loop: the text of control 1116 is read, a
    // screenshot is saved, and Escape closes it.
    m_boxes.RunInNextDialog([&](HWND dialog) {
        PumpFor(150);
        char text[512] = "";
        ::GetDlgItemTextA(dialog, 1116, text, sizeof text);
        shown = text;
        SaveTestScreen(dialog, "advanced-settings");
        PressKey(VK_ESCAPE);
    });
    OnNextMenu("option-chosen", {VK_DOWN, VK_RETURN});
    ClickCell(RowOf(id), COL_NAME, POINT{30, 7}, MouseButton::Right);
    PumpFor(300);
    // Pending at 0 shows that the queued dialog handler was used.
    EXPECT_EQ(0u, m_boxes.Pending());
    std::string expected = LanguageText("DLG_ADV_OPTION", "TITLE_INET");
    // The expected text is the language file's format with its %s replaced by the described
    // program's name.
    expected.replace(expected.find("%s"), 2, "Described fixture program");
    EXPECT_EQ(expected, shown);
    EXPECT_EQ(2, Rows());
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(ProgramGrid, DeleteAsksWithDescriptionAndPathAndYesRemovesTheRule)
{
    const DWORD keep = StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    const DWORD id = StoreRule(Described().c_str(), 0, 0, 0, 0);
    OpenPage();
    // No first: nothing goes.
    m_boxes.AnswerNextBox(IDNO);
    // LookAtBoxes saves the question's screen while it is still open.
    m_boxes.LookAtBoxes([](HWND box) { SaveTestScreen(box, "delete-question"); });
    // Three down keys pass the separator to reach the last item.
    OnNextMenu("delete-chosen", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    ClickCell(RowOf(id), COL_NAME, POINT{30, 7}, MouseButton::Right);
    PumpFor(200);
    ASSERT_EQ(1u, m_boxes.Boxes().size());
    const BoxRecord box = m_boxes.Boxes()[0];
    const std::string format = LanguageText("FRAME_PROGRAM", "WARN_DelProgram");
    std::string expected = format;
    // The format holds two %s, filled in order with the description and then the full path.
    expected.replace(expected.find("%s"), 2, "Described fixture program");
    expected.replace(expected.find("%s"), 2, Described());
    EXPECT_EQ(expected, box.text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), box.icon);
    EXPECT_EQ((std::vector<int>{IDYES, IDNO}), box.buttons);
    EXPECT_EQ(2, Rows());
    EXPECT_NE(nullptr, ImageRule(id));

    m_boxes.AnswerNextBox(IDYES);
    // The second time, the command is sent directly, with the described program's row still
    // selected.
    m_page->SendMessage(WM_COMMAND, 32774);
    PumpFor(100);
    ASSERT_EQ(2u, m_boxes.Boxes().size());
    EXPECT_EQ(1, Rows());
    EXPECT_EQ(-1, RowOf(id));
    // A deleted rule reads back from the store with ID 0. Its image entry goes, while the other
    // rule's entry stays.
    EXPECT_EQ(0u, StoredRule(id).ID);
    EXPECT_EQ(nullptr, ImageRule(id));
    EXPECT_NE(nullptr, ImageRule(keep));
    Shot("after-delete");
}

// The store refuses the delete and cannot be read for the refill: the
// grid keeps the rows the store still holds.
TEST_F(ProgramGrid, ADeleteRefusedByALockedStoreSaysSoAndKeepsTheRows)
{
    const DWORD id = StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    const DWORD keep = StoreRule("C:\\a\\two.exe", 2, 2, 2, 0);
    OpenPage();
    ClickCell(RowOf(id), COL_ACTIVE, POINT{5, 7}, MouseButton::Right);
    WhileRulesLocked([&] {
        // Two answers are queued: Yes for the question, then OK for the refusal that follows it.
        m_boxes.AnswerNextBox(IDYES);
        m_boxes.AnswerNextBox(IDOK);
        m_page->SendMessage(WM_COMMAND, 32774);
    });
    ASSERT_EQ(2u, m_boxes.Boxes().size());
    // The refusal is the second box, after the question.
    ExpectRefusal(m_boxes.Boxes()[1], "FRAME_PROGRAM", "ERR_RuleNotDeleted");
    EXPECT_EQ(2, Rows());
    ASSERT_GE(RowOf(id), 0);
    // The kept rule's row still shows its stored internet value of 2, so the failed delete did not
    // clear the rows.
    EXPECT_EQ(2, Grid().GetCellValue(RowOf(keep), COL_INET));
    EXPECT_EQ(id, StoredRule(id).ID);
    EXPECT_NE(nullptr, ImageRule(id));
    Shot("delete-refused");
}

TEST_F(ProgramGrid, DeleteLoggedOffRefuses)
{
    const DWORD id = StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    OpenPage();
    ClickCell(RowOf(id), COL_ACTIVE, POINT{5, 7}, MouseButton::Right);
    // LoggedOn is cleared after the row is selected, so only the delete meets it.
    LoggedOn = 0;
    m_boxes.AnswerNextBox(IDOK);
    m_page->SendMessage(WM_COMMAND, 32774);
    ASSERT_EQ(1u, m_boxes.Boxes().size());
    EXPECT_EQ(LanguageText("APP", "LOG_DONT"), m_boxes.Boxes()[0].text);
    EXPECT_EQ(id, StoredRule(id).ID);
}

TEST_F(ProgramGrid, PropertiesOfALostFileAskAndDeleteEvenLoggedOff)
{
    // A path longer than MAX_PATH runs alongside an ordinary missing path, and both must behave
    // the same.
    const std::string longPath = "C:\\" + std::string(290, 'x') + "\\lost.exe";
    for (const std::string &path : {std::string("C:\\Programs\\Gone\\lost.exe"), longPath}) {
        SCOPED_TRACE(path.size());
        const DWORD id = StoreRule(path.c_str(), 0, 0, 0, 0);
        // The page opens for the first path and is refilled for the second, so the new rule is in
        // the grid either way.
        if (!m_page)
            OpenPage();
        else
            m_page->SendMessage(WM_PROGRAM_LIST_CHANGED);
        ClickCell(RowOf(id), COL_ACTIVE, POINT{5, 7}, MouseButton::Right);
        LoggedOn = 0;
        // Yes is queued for the box about the missing file. The rule is then deleted even though
        // the user is logged off.
        m_boxes.AnswerNextBox(IDYES);
        const size_t boxes = m_boxes.Boxes().size();
        m_page->SendMessage(WM_COMMAND, 32786);
        ASSERT_EQ(boxes + 1, m_boxes.Boxes().size());
        const BoxRecord &box = m_boxes.Boxes().back();
        // The expected text is the language format with the stored path put in its %s.
        std::string expected = LanguageText("FRAME_PROGRAM", "ERR_ProgramIsLost ");
        ASSERT_NE(std::string::npos, expected.find("%s"));
        expected.replace(expected.find("%s"), 2, path);
        EXPECT_EQ(expected, box.text);
        EXPECT_EQ(static_cast<UINT>(MB_ICONHAND), box.icon);
        EXPECT_EQ(0u, StoredRule(id).ID);
        EXPECT_EQ(-1, RowOf(id));
        // LoggedOn is restored for the next pass of the loop.
        LoggedOn = 1;
    }
}

// These hold the last call made through the page's shell-execute hook. The strings are copied
// because the pointers in the structure need not outlive the call.
SHELLEXECUTEINFOA g_shellCall;
std::string g_shellVerb, g_shellFile, g_shellParameters;
int g_shellCalls = 0;

// Passed to SetShellExecute in place of the page's shell call. It counts calls, copies the
// structure and its three strings, and reports success without running anything.
BOOL WINAPI RecordShellCall(SHELLEXECUTEINFOA *info)
{
    ++g_shellCalls;
    g_shellCall = *info;
    // Null pointers are recorded as "(null)", so a missing string and an empty one differ in the
    // checks.
    g_shellVerb = info->lpVerb ? info->lpVerb : "(null)";
    g_shellFile = info->lpFile ? info->lpFile : "(null)";
    g_shellParameters = info->lpParameters ? info->lpParameters : "(null)";
    return TRUE;
}

TEST_F(ProgramGrid, PropertiesOfAnExistingFileAskTheShell)
{
    const DWORD id = StoreRule(Described().c_str(), 0, 0, 0, 0);
    OpenPage();
    g_shellCalls = 0;
    // The hook is set after OpenPage and before the menu, so it catches only the Properties call.
    m_page->SetShellExecute(RecordShellCall);
    OnNextMenu("properties-chosen", {VK_DOWN, VK_DOWN, VK_RETURN});
    ClickCell(RowOf(id), COL_NAME, POINT{30, 7}, MouseButton::Right);
    PumpFor(200);
    ASSERT_EQ(1, g_shellCalls);
    // 60 bytes in the 32-bit build.
    EXPECT_EQ(sizeof(SHELLEXECUTEINFOA), g_shellCall.cbSize);
    EXPECT_EQ(0x0Cu, g_shellCall.fMask);
    EXPECT_EQ(nullptr, g_shellCall.hwnd);
    EXPECT_EQ("properties", g_shellVerb);
    EXPECT_EQ(Described(), g_shellFile);
    // An empty parameter string is expected here, not a null pointer.
    EXPECT_EQ("", g_shellParameters);
    EXPECT_EQ(nullptr, g_shellCall.lpDirectory);
    EXPECT_EQ(SW_SHOWNORMAL, g_shellCall.nShow);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(id, StoredRule(id).ID);
}

// Rules whose paths are not full local paths - a bare name, a relative
// path, a share, a device and a file named as one - show the file name of
// the path and are never reached for: not by the fill, not by the delete
// question (which names no description), not by Properties (which does
// nothing). A local program's file beside them is read.
TEST_F(ProgramGrid, RulePathsThatAreNotFullLocalPathsAreNeverOpened)
{
    // CFileOpenWatch records the file calls made from here on, so each path can be checked for
    // never being named.
    CFileOpenWatch watch;
    std::vector<DWORD> ids;
    // kNotLocalPaths gives each path and the name its row must show.
    for (const NotLocalPath &c : kNotLocalPaths)
        ids.push_back(StoreRule(c.path, 0, 0, 0, 0));
    // The local program is stored last as the positive case: its file must be read.
    StoreRule(Described().c_str(), 0, 0, 0, 0);
    OpenPage();
    const std::string format = LanguageText("FRAME_PROGRAM", "WARN_DelProgram");
    for (size_t i = 0; i < ids.size(); ++i) {
        const NotLocalPath &c = kNotLocalPaths[i];
        SCOPED_TRACE(c.path);
        const int row = RowOf(ids[i]);
        ASSERT_GE(row, 0);
        EXPECT_EQ(c.name, std::string(Grid().GetItemText(row, COL_NAME)));
        ClickCell(row, COL_ACTIVE, POINT{5, 7}, MouseButton::Right);
        m_boxes.AnswerNextBox(IDNO);
        const size_t boxes = m_boxes.Boxes().size();
        m_page->SendMessage(WM_COMMAND, 32774);
        ASSERT_EQ(boxes + 1, m_boxes.Boxes().size());
        std::string expected = format;
        // The first %s gets an empty description and the second gets the stored path.
        expected.replace(expected.find("%s"), 2, "");
        expected.replace(expected.find("%s"), 2, c.path);
        EXPECT_EQ(expected, m_boxes.Boxes().back().text);
        // Properties on such a row adds no box.
        m_page->SendMessage(WM_COMMAND, 32786);
        EXPECT_EQ(boxes + 1, m_boxes.Boxes().size()) << "Properties asks nothing";
        const std::vector<CFileOpenWatch::Call> calls = watch.CallsNaming(c.path);
        EXPECT_TRUE(calls.empty()) << DescribeCalls(calls);
        // The No answer left the rule in the store.
        EXPECT_EQ(ids[i], StoredRule(ids[i]).ID);
    }
    EXPECT_FALSE(watch.CallsNaming(Described()).empty()) << "the local program is read";
    Shot("paths-not-local");
}

// --- column texts of other counts ----------------------------------------------------

TEST_F(ProgramGrid, ColumnTextsOfOtherCountsNeverCrash)
{
    // The heads have five and eight columns, against the seven column indexes above, plus an empty
    // text that the asset check is told to expect as missing.
    for (const char *head : {"Active,40;Program,200;Internet,64;Trusted,64;Mail,56",
                             "Active,40;Program,200;Internet,64;Trusted,64;Mail,56;Lock,40;Options,52;Extra,30",
                             ""}) {
        SCOPED_TRACE(head);
        ASSERT_TRUE(::WritePrivateProfileStringA("FRAME_PROGRAM", "LIST_HEAD", head, m_assets.LanguageFile()));
        if (!*head)
            m_assets.ExpectMiss(KIT_MISSING_TEXT, "LIST_HEAD");
        // Each pass gets a new rule named by the head's length, so the empty head gives
        // C:\a\0.exe.
        const DWORD id = StoreRule((std::string("C:\\a\\") + std::to_string(strlen(head)) + ".exe").c_str(),
                                   0, 0, 0, 0);
        // The previous pass's page and publisher are destroyed, so OpenPage reads the rewritten
        // head.
        if (m_page) {
            m_page->DestroyWindow();
            delete m_page;
            m_page = nullptr;
            delete m_publisher;
            m_publisher = nullptr;
        }
        OpenPage();
        ASSERT_GE(RowOf(id), 0);
        ClickDeny(RowOf(id), COL_INET);
        // Where there is an options column its click opens the advanced
        // settings.
        const bool options = Grid().GetColumnCount() > COL_OPTION;
        if (options)
            m_boxes.RunInNextDialog([](HWND dialog) { ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); });
        // Pending at 0 means a dialog handler queued for an options column was used.
        ClickCell(RowOf(id), COL_OPTION, POINT{5, 7});
        EXPECT_EQ(0u, m_boxes.Pending());
        ClickCell(RowOf(id), COL_ACTIVE, POINT{5, 7}, MouseButton::Right);
        m_page->SendMessage(WM_PROGRAM_ACTIVE, id, 1);
        PumpFor(100);
        // The page window must still exist after every click, menu and notice.
        EXPECT_TRUE(::IsWindow(m_page->m_hWnd));
        const std::string state = std::string("columns-") + std::to_string(strlen(head));
        Shot(state.c_str());
    }
}

} // namespace

// --- refills while a refusal is on screen ----------------------------------------

// The store, locked while the edit is refused, is free again by the time
// the user reads the box; another window's change (an answered question)
// then refills the grid under the box.
class ProgramGridRefill : public ProgramGrid
{
protected:
    // Opens a CLockedDatabase on the rule store; the lock lasts until m_lock is reset.
    void Lock()
    {
        m_lock.reset(new CLockedDatabase(RulesPath().c_str()));
        ASSERT_TRUE(m_lock->Locked());
    }
    // Inside the next box: a screenshot of it over the grid, the store free
    // again, the change, and the refill it causes.
    void RefillInNextBox(const char *state, std::function<void(CProgramsRuleLib &store)> change)
    {
        // The handler runs while the refusal box is open. It frees the store, makes the change
        // through a fresh store object, then sends the refill and records the row count before and
        // after.
        m_boxes.LookAtBoxes([this, state, change](HWND) {
            SaveTestScreen(NULL, state);
            m_lock.reset();
            CProgramsRuleLib store;
            ASSERT_TRUE(store.Open(RulesPath().c_str()));
            change(store);
            m_rowsBeforeRefill = Rows();
            m_page->SendMessage(WM_PROGRAM_LIST_CHANGED);
            m_rowsAfterRefill = Rows();
        });
        // The OK answer is queued for the same box, so it closes once the handler is done.
        m_boxes.AnswerNextBox(IDOK);
    }
    // Every row shows its rule as the store holds it.
    void ExpectRowsAsStored()
    {
        CProgramsRuleLib store;
        ASSERT_TRUE(store.Open(RulesPath().c_str()));
        std::vector<RuleRecord> rules;
        ASSERT_TRUE(store.LoadRules(rules));
        ASSERT_EQ(static_cast<int>(rules.size()), Rows());
        for (const RuleRecord &rule : rules) {
            SCOPED_TRACE(static_cast<LPCTSTR>(rule.Path));
            const int row = RowOf(rule.ID);
            ASSERT_NE(-1, row);
            EXPECT_EQ(rule.InetAction, Grid().GetCellValue(row, COL_INET));
            EXPECT_EQ(rule.TnetAction, Grid().GetCellValue(row, COL_TNET));
            EXPECT_EQ(rule.EmailAction, Grid().GetCellValue(row, COL_MAIL));
            EXPECT_EQ(rule.LockKey, Grid().GetCellValue(row, COL_LOCK));
            // The columns from internet to options must carry no text; their values are shown
            // through cell values only.
            for (int column = COL_INET; column <= COL_OPTION; ++column)
                EXPECT_STREQ("", Grid().GetItemText(row, column)) << "column " << column;
        }
    }

    std::unique_ptr<CLockedDatabase> m_lock;
    // These stay -1 until the refill handler runs, so a box that never appears fails the count
    // checks.
    int m_rowsBeforeRefill = -1;
    int m_rowsAfterRefill = -1;
};

// The action cell's refusal box is shown inside the cell's own click: the
// refill under it must leave the new rows and cells alone (the heap check
// fails a write into a freed cell).
TEST_F(ProgramGridRefill, AnActionClickRefusedWhileTheGridIsRefilledTouchesNoNewRow)
{
    const DWORD first = StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    const DWORD second = StoreRule("C:\\a\\two.exe", 0, 0, 2, 0);
    OpenPage();
    DWORD added = 0;
    // Deleting the first rule and adding a third keeps the count at 2 across the refill while the
    // rows now hold different rules.
    RefillInNextBox("action-refused-box", [&](CProgramsRuleLib &store) {
        ASSERT_TRUE(store.DeleteRule(first));
        added = store.AddRule("C:\\a\\three.exe", 2, 2, 2, 1);
    });
    Lock();
    // The click is refused inside the cell's own click handler, and the refill runs under the box
    // before that handler returns.
    ClickDeny(RowOf(first), COL_TNET);
    m_lock.reset();
    ASSERT_EQ(1u, m_boxes.Boxes().size());
    ExpectRefusal(m_boxes.Boxes()[0], "FRAME_PROGRAM", "ERR_RuleNotChanged");
    EXPECT_EQ(2, m_rowsBeforeRefill);
    EXPECT_EQ(2, m_rowsAfterRefill);
    ASSERT_NE(0u, added);
    EXPECT_EQ(-1, RowOf(first));
    ExpectRowsAsStored();
    // The refused edit reached no other row: the second rule keeps its stored value of 0.
    EXPECT_EQ(0, StoredRule(second).TnetAction);
    Shot("action-refused-refilled");

    // The grid still takes clicks: the new rule's row changes as clicked.
    PumpFor(::GetDoubleClickTime() + 50);
    // The pause past the double-click time keeps this click from pairing with the last one. The
    // click's result must reach the new rule's own row in the store, and every row must still
    // match the store.
    ClickCell(RowOf(added), COL_TNET, POINT{14, 6});
    EXPECT_EQ(0, StoredRule(added).TnetAction);
    ExpectRowsAsStored();
}

// The Lock menu's refusal: the key goes back into the rule's own row, found
// by its ID, not into whichever row took the selected row's place.
TEST_F(ProgramGridRefill, ALockRefusedWhileTheGridIsRefilledRestoresTheRulesOwnRow)
{
    const DWORD first = StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    const DWORD second = StoreRule("C:\\a\\two.exe", 0, 0, 0, 0);
    OpenPage();
    DWORD added = 0;
    // The change deletes the first rule and adds one with key 1, so after the refill row index 1
    // need not hold the second rule.
    RefillInNextBox("lock-refused-box", [&](CProgramsRuleLib &store) {
        ASSERT_TRUE(store.DeleteRule(first));
        added = store.AddRule("C:\\a\\three.exe", 1, 1, 1, 1);
    });
    ClickCell(RowOf(second), COL_ACTIVE, POINT{5, 7}, MouseButton::Right);
    ASSERT_EQ(1, m_page->SelectedRow());
    Lock();
    m_page->SendMessage(WM_COMMAND, 32784);
    m_lock.reset();
    ASSERT_EQ(1u, m_boxes.Boxes().size());
    ExpectRefusal(m_boxes.Boxes()[0], "FRAME_PROGRAM", "ERR_RuleNotChanged");
    ASSERT_NE(0u, added);
    // The added rule keeps its key of 1 and the second rule's key stays 0, so the restored key
    // went to the second rule's own row.
    EXPECT_EQ(1, StoredRule(added).LockKey);
    EXPECT_EQ(0, StoredRule(second).LockKey);
    ExpectRowsAsStored();
    Shot("lock-refused-refilled");
}

// A view switch with the store locked keeps the rows and tells it once.
TEST_F(ProgramGridRefill, AFillTheStoreRefusesKeepsTheRowsAndSaysSoOnceAFill)
{
    StoreRule("C:\\a\\one.exe", 0, 0, 0, 0);
    StoreRule("C:\\a\\two.exe", 2, 2, 2, 1);
    OpenPage();
    ASSERT_EQ(2, Rows());
    ClickControl(Control(IDC_VIEW_TIME));
    ASSERT_EQ(CProgramFrame::VIEW_TIME, m_page->CurrentView());
    // The box handler checks that both rows are still shown while the refusal is open.
    m_boxes.LookAtBoxes([this](HWND) {
        EXPECT_EQ(2, Rows());
        SaveTestScreen(NULL, "rules-not-read-box");
    });
    m_boxes.AnswerNextBox(IDOK);
    Lock();
    // Returning to the program view with the store locked refuses the fill once.
    ClickControl(Control(IDC_VIEW_PROGRAM));
    // Waits up to 15 seconds for the answered refusal to close.
    PumpUntil([&] { return m_boxes.Pending() == 0; }, 15000);
    // A list change meanwhile finds the store locked too.
    m_boxes.AnswerNextBox(IDOK);
    // A second fill attempt gives a second refusal, one for each fill.
    m_page->SendMessage(WM_PROGRAM_LIST_CHANGED);
    m_lock.reset();
    ASSERT_EQ(2u, m_boxes.Boxes().size());
    ExpectRefusal(m_boxes.Boxes()[0], "FRAME_PROGRAM", "ERR_RulesNotRead");
    ExpectRefusal(m_boxes.Boxes()[1], "FRAME_PROGRAM", "ERR_RulesNotRead");
    // The view still switches to the program view and the grid is shown, holding the rows from
    // before.
    EXPECT_EQ(CProgramFrame::VIEW_PROGRAM, m_page->CurrentView());
    EXPECT_TRUE(IsShown(IDC_RULE_GRID));
    ExpectRowsAsStored();
    Shot("rules-not-read");
}
