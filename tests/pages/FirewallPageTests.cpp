// The firewall page on the screen, in a host window, over a fresh program
// folder and a rule image in the emulated driver: its levels, its views and
// the zone lists edited through the Zone menu and the zone editor, as a
// person does it, with what lands in Firewall.dat and in the image.
#include "ConsoleUnderTest.h"
#include "LevelSteps.h"

#include <AclImage.h>
#include <CatalogFixture.h>
#include <LoopbackClient.h>
#include <ProgramsRuleLib.h>
#include <SessionMonitor.h>
#include <SpiIoBlock.h>
#include <ZoneHostResolver.h>
#include <Address32.h>
#include <ConsoleResources.h>
#include <FirewallFrame.h>
#include <LoggedOn.h>
#include <NetvaneFixture.h>
#include <ZoneDialog.h>

#include <AddressFieldInput.h>
#include <DialogDriver.h>
#include <GuiPump.h>
#include <HostDialog.h>
#include <LockedDatabase.h>
#include <RetryingDatabase.h>
#include <MenuKeys.h>
#include <RealInput.h>
#include <TestScreens.h>
#include <WindowPlacement.h>

#include <commctrl.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the firewall page with simulated mouse and keyboard input and pumps its message loop,
// then checks the screen, the zone store and the built image against each other. CDialogDriver
// handlers for the next dialog or message box must be queued before the click that opens it, and
// tests pump until Pending() reaches zero. The FirewallPage fixture builds a fresh service and
// image per test, and its helpers read back the store (Stored), the image (InImage) and grid rows.
// FirewallPageLocked holds Firewall.dat locked so the store refuses. FirewallPageWithProvider
// loads QFW.DLL so a client process's loopback connects show which rules are in effect.
std::string PageText(const char *key)
{
    return std::string(TheConsole().Texts().GetText(key, "FRAME_FIREWALL"));
}

// Reads a control's or window's text into a 512-byte buffer, so texts longer than 511 characters
// come back cut short.
std::string WindowText(HWND window)
{
    char text[512] = "";
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

// Keys from the opened Zone menu to each Add entry, by type.
std::vector<WORD> AddKeys(BYTE type)
{
    // The Add sub-menu lists host, address, range, subnet.
    const int downs[4] = {1, 2, 3, 0};
    // VK_DOWN highlights the opened menu's first entry and VK_RIGHT opens its Add sub-menu on the
    // host entry. Type must be 0 to 3. For example, type 2 (subnet) gives DOWN, RIGHT, DOWN, DOWN,
    // DOWN, RETURN.
    std::vector<WORD> keys = {VK_DOWN, VK_RIGHT};
    for (int i = 0; i < downs[type]; ++i)
        keys.push_back(VK_DOWN);
    keys.push_back(VK_RETURN);
    return keys;
}

// Each test gets a host dialog, the page in it and a dialog driver. SetUp leaves a running
// emulated service and a built rule image, and TearDown undoes both so no state carries into the
// next test.
class FirewallPage : public ConsoleWindowTest
{
protected:
    void SetUp() override
    {
        ConsoleWindowTest::SetUp();
        // The driver is closed and reset before the install so a service left by an earlier test
        // cannot answer this one.
        CloseDriver();
        NetvaneReset();
        ASSERT_TRUE(NetvaneInstallService());
        // The publisher's announcements go to a recording function instead of a provider.
        // FirewallPageWithProvider swaps in the real entry and puts this one back in its TearDown.
        TheConsole().Publisher().SetSpiIoControl(RecordSpiIoControl);
        // InImage and the level tests read the header, so a build that gives no header stops the
        // test here.
        ASSERT_TRUE(TheConsole().Publisher().Build());
        ASSERT_NE(TheConsole().Publisher().GetHeader(), nullptr);
    }

    void TearDown() override
    {
        // Some tests destroy the page themselves, so it is destroyed only if it still has a
        // window.
        if (m_page.GetSafeHwnd())
            m_page.DestroyWindow();
        // The image block is freed before the driver closes.
        TheConsole().Publisher().ReleaseBlock();
        CloseDriver();
        NetvaneReset();
        ConsoleWindowTest::TearDown();
    }

    // Creates the page as a child of the host, places the host at (60,40) in 620x380 and fits the
    // page to the host's client area. The size is set again after Show so the page covers the
    // client area whatever Show did to the frame. The 300 ms pump lets the page finish its layout
    // before its controls are read.
    CFirewallFrame &ShowPage()
    {
        m_page.CreatePage(CWnd::FromHandle(m_host.Handle()));
        RECT client;
        ::GetClientRect(m_host.Handle(), &client);
        ::MoveWindow(m_host.Handle(), 60, 40, 620, 380, TRUE);
        ::GetClientRect(m_host.Handle(), &client);
        m_page.MoveWindow(0, 0, client.right, client.bottom);
        m_page.ShowWindow(SW_SHOW);
        m_host.Show(POINT{60, 40});
        ::MoveWindow(m_host.Handle(), 60, 40, 620, 380, TRUE);
        ::GetClientRect(m_host.Handle(), &client);
        m_page.MoveWindow(0, 0, client.right, client.bottom);
        PumpFor(300);
        return m_page;
    }

    // Gives NULL when the page has no window yet.
    HWND Item(int id) const { return ::GetDlgItem(m_page.GetSafeHwnd(), id); }
    // The same store the publisher builds from, so entries written here reach the image at the
    // next Build and the page at its next read.
    CFirewallLib &Store() { return TheConsole().Publisher().ZoneStore(); }

    // FALSE loads the trusted list and TRUE the blocked list.
    std::vector<ZoneRecord> Stored(BOOL blocked)
    {
        std::vector<ZoneRecord> zones;
        Store().LoadZones(zones, blocked);
        return zones;
    }

    // The view is attached at the header's own address over the publisher's current image. It
    // walks the blocked or trusted section up to its end or up to the first entry with ID 0. For
    // example, a section holding two entries and then a zero ID yields two.
    std::vector<ZoneEntry> InImage(BOOL blocked)
    {
        const CAclPublisher &publisher = TheConsole().Publisher();
        CAclImageView view;
        view.Attach(publisher.GetHeader(), publisher.GetSize(), AddressToDword(publisher.GetHeader()));
        const AclSection<ZoneEntry> section = blocked ? view.BnetZones() : view.TnetZones();
        std::vector<ZoneEntry> entries;
        for (const ZoneEntry *entry = section.begin(); entry != section.end() && entry->ID != 0; ++entry)
            entries.push_back(*entry);
        return entries;
    }

    // The first three columns in order: the name, the address text and the type text, as
    // ZoneRowTexts fills them.
    std::vector<std::string> Row(CGridList &grid, int row)
    {
        std::vector<std::string> texts;
        for (int column = 0; column < 3; ++column)
            texts.push_back(std::string(grid.GetItemText(row, column)));
        return texts;
    }

    // A right-click at the grid's client point; the keys go to the Zone menu.
    CMenuKeys RightClickGrid(CGridList &grid, POINT at, std::vector<WORD> keys, const char *screen = "")
    {
        // The menu watcher is armed before the click so it catches the menu the click opens and
        // types its keys there. It is returned so callers can check Met and which items were
        // greyed.
        CMenuKeys menu(std::move(keys), screen);
        ClickControlAt(grid.GetSafeHwnd(), at, MouseButton::Right);
        PumpUntil([&] { return menu.Met(); }, 3000);
        // The extra 200 ms lets the chosen command run before the caller looks at its effects.
        PumpFor(200);
        return menu;
    }

    // The page shown on its Blocked view.
    CGridList &ShowBlockedView()
    {
        ShowPage();
        ClickControl(Item(IDC_FW_BLOCKED_VIEW));
        PumpFor(200);
        return m_page.BlockedGrid();
    }

    // Aims 40 px in from the row's left edge at its vertical middle, inside the name column. For a
    // row that does not exist the rectangle stays zero and the point is (40,0).
    POINT RowPoint(CGridList &grid, int row)
    {
        RECT r = {};
        ListView_GetItemRect(grid.GetSafeHwnd(), row, &r, LVIR_BOUNDS);
        return POINT{r.left + 40, (r.top + r.bottom) / 2};
    }

    // The point is 20 px above the client bottom at the middle, below every row while the list
    // holds only a few rows. A right-click there hits no item.
    POINT BelowRows(CGridList &grid)
    {
        RECT r;
        ::GetClientRect(grid.GetSafeHwnd(), &r);
        return POINT{r.right / 2, r.bottom - 20};
    }

    CHostDialog m_host;
    CFirewallFrame m_page;
    // Runs queued handlers on the next dialogs and message boxes and records each box it sees.
    // Pending() counts queued handlers not yet used.
    CDialogDriver m_driver;
};

// Position is 2 minus the stored level: "2" puts the thumb at the top (0) and "1" in the middle.
// An empty stored value is expected to show the low level at position 2.
TEST_F(FirewallPage, StoredLevelsPlaceTheThumbsAndTheTexts)
{
    struct Case {
        const char *stored;
        int position;
        const char *internetKey;
        const char *trustedKey;
    } const cases[] = {
        {"1", 1, "LEV_INTERNET_M", "LEV_TRUSTED_M"},
        {"2", 0, "LEV_INTERNET_H", "LEV_TRUSTED_H"},
        {"", 2, "LEV_INTERNET_L", "LEV_TRUSTED_L"},
    };
    // Both levels take the same stored value in each case, so one position and one text key check
    // both sliders.
    for (const Case &c : cases) {
        ASSERT_TRUE(Store().SetConfig("InetLevel", c.stored));
        ASSERT_TRUE(Store().SetConfig("TnetLevel", c.stored));
        ShowPage();
        EXPECT_EQ(::SendMessageA(Item(IDC_FW_INTERNET_SLIDER), TBM_GETPOS, 0, 0), c.position) << c.stored;
        EXPECT_EQ(::SendMessageA(Item(IDC_FW_TRUSTED_SLIDER), TBM_GETPOS, 0, 0), c.position) << c.stored;
        EXPECT_EQ(WindowText(Item(IDC_FW_INTERNET_TEXT)), PageText(c.internetKey)) << c.stored;
        EXPECT_EQ(WindowText(Item(IDC_FW_TRUSTED_TEXT)), PageText(c.trustedKey)) << c.stored;
        if (c.position == 1)
            SaveTestScreen(m_host.Handle(), "general");
        // Destroying the page lets the next ShowPage create it again and read the new stored
        // levels.
        m_page.DestroyWindow();
    }
}

// Both levels start at 0, which puts each thumb at the bottom (position 2). Dragging the thumb to
// the bar's top edge moves it to position 0, which is level 2. That must reach the store as "2"
// and the image header as 2.
TEST_F(FirewallPage, DraggingASliderStoresTheLevelWritesTheImageAndChangesTheText)
{
    ASSERT_TRUE(Store().SetConfig("InetLevel", "0"));
    ASSERT_TRUE(Store().SetConfig("TnetLevel", "0"));
    ShowPage();
    struct Slider {
        int id;
        const char *key;
        const char *highText;
        // Points at the header byte for this slider, so one loop checks InetLevel and TnetLevel.
        BYTE AclHeader::*level;
    } const sliders[] = {
        {IDC_FW_INTERNET_SLIDER, "InetLevel", "LEV_INTERNET_H", &AclHeader::InetLevel},
        {IDC_FW_TRUSTED_SLIDER, "TnetLevel", "LEV_TRUSTED_H", &AclHeader::TnetLevel},
    };
    for (const Slider &slider : sliders) {
        HWND bar = Item(slider.id);
        RECT thumb = {}, channel = {};
        ::SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        ::SendMessageA(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        const POINT from = ScreenPointOf(bar, POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2});
        // Same x as the thumb, y 0 of the bar: the drag is straight up to the top end.
        const POINT to = ScreenPointOf(bar, POINT{(thumb.left + thumb.right) / 2, 0});
        DragFromTo(from, to);
        PumpFor(200);
        EXPECT_EQ(::SendMessageA(bar, TBM_GETPOS, 0, 0), 0) << slider.key;
        EXPECT_EQ(std::string(Store().GetConfig(slider.key)), "2") << slider.key;
        EXPECT_EQ(TheConsole().Publisher().GetHeader()->*slider.level, 2) << slider.key;
    }
    EXPECT_EQ(WindowText(Item(IDC_FW_INTERNET_TEXT)), PageText("LEV_INTERNET_H"));
    EXPECT_EQ(WindowText(Item(IDC_FW_TRUSTED_TEXT)), PageText("LEV_TRUSTED_H"));
    SaveTestScreen(m_host.Handle(), "both-high");
}

// Clicks each view button twice round and checks which controls show, which help topic is given
// and that the shown grid matches the store.
TEST_F(FirewallPage, ViewButtonsShowEachViewAndFillItsGridFromTheStore)
{
    ShowPage();
    struct View {
        int button;
        int view;
        const char *topic;
    } const views[] = {
        {IDC_FW_TRUSTED_VIEW, CFirewallFrame::VIEW_TRUSTED, "::/firewall_trusted.htm"},
        {IDC_FW_BLOCKED_VIEW, CFirewallFrame::VIEW_BLOCKED, "::/firewall_blocked.htm"},
        {IDC_FW_GENERAL_VIEW, CFirewallFrame::VIEW_GENERAL, "::/firewall_general.htm"},
    };
    EXPECT_EQ(std::string(m_page.GetHelpTopic()), "::/firewall_general.htm");
    // The General view's own button starts disabled, which marks the open view.
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_FW_GENERAL_VIEW))) << "the page opens on the General view";
    for (int round = 0; round < 2; ++round) {
        // Entries stored behind the page's back show at the next change of view.
        ZoneRecord zone;
        // One new entry per round in both lists, with its own name and address, so round r expects
        // r+1 rows.
        zone.Name.Format("Stored %d", round);
        zone.IP1 = 0x0A000001 + round;
        ASSERT_NE(Store().AddZone(zone, FALSE), 0u);
        ASSERT_NE(Store().AddZone(zone, TRUE), 0u);
        for (const View &v : views) {
            ClickControl(Item(v.button));
            PumpFor(200);
            EXPECT_EQ(m_page.CurrentView(), v.view);
            EXPECT_EQ(std::string(m_page.GetHelpTopic()), v.topic);
            // The sliders and the blocked text belong to the General view only. Each grid shows
            // only on its own view.
            const bool general = v.view == CFirewallFrame::VIEW_GENERAL;
            EXPECT_EQ(::IsWindowVisible(Item(IDC_FW_INTERNET_SLIDER)) != FALSE, general);
            EXPECT_EQ(::IsWindowVisible(Item(IDC_FW_BLOCKED_TEXT)) != FALSE, general);
            EXPECT_EQ(::IsWindowVisible(Item(IDC_FW_TRUSTED_GRID)) != FALSE, v.view == CFirewallFrame::VIEW_TRUSTED);
            EXPECT_EQ(::IsWindowVisible(Item(IDC_FW_BLOCKED_GRID)) != FALSE, v.view == CFirewallFrame::VIEW_BLOCKED);
            // The shown grid holds the stored entries; a hidden one keeps
            // what it showed last until it is shown and read again.
            if (v.view == CFirewallFrame::VIEW_TRUSTED) {
                EXPECT_EQ(m_page.TrustedGrid().GetItemCount(), round + 1);
            } else if (v.view == CFirewallFrame::VIEW_BLOCKED) {
                EXPECT_EQ(m_page.BlockedGrid().GetItemCount(), round + 1);
            }
            // The view's button is marked and takes no clicks; the others do.
            for (const View &other : views)
                EXPECT_EQ(::IsWindowEnabled(Item(other.button)) != FALSE, other.button != v.button);
        }
    }
}

// ZoneRowTexts is static, so the row texts are checked without a page. The texts come from the
// language file's FRAME_FIREWALL section.
TEST_F(FirewallPage, RowTextsFollowTheEntryType)
{
    // The address texts read the DWORD high byte first, so 0xC0A80001 shows as 192.168.0.1. A type
    // outside 0 to 3, such as 7, is expected to give an empty address and an empty type text.
    CLanguageText texts;
    texts.SetSource(*TheConsole().GetLanguagePath(), "FRAME_FIREWALL", "APP", "APP_NAME");
    struct Case {
        BYTE type;
        DWORD ip1, ip2;
        const char *site;
        const char *address;
        const char *typeKey;
    } const cases[] = {
        {0, 0xC0A80001, 0, "", "192.168.0.1", "GRID_COL3_IpAddress"},
        {1, 0x0A000001, 0x0A0000FF, "", "10.0.0.1 - 10.0.0.255", "GRID_COL3_IpRange"},
        {2, 0xC0A80000, 0xFFFFFF00, "", "192.168.0.0/255.255.255.0", "GRID_COL3_Subnet"},
        {3, 0, 0, "host.example", "host.example", "GRID_COL3_Host"},
        {7, 0x01020304, 0, "x", "", NULL},
    };
    for (const Case &c : cases) {
        ZoneRecord zone;
        zone.Name = "Name";
        zone.Type = c.type;
        zone.IP1 = c.ip1;
        zone.IP2 = c.ip2;
        zone.Site = c.site;
        CString row[3];
        CFirewallFrame::ZoneRowTexts(zone, texts, row);
        EXPECT_EQ(std::string(row[0]), "Name");
        EXPECT_EQ(std::string(row[1]), c.address);
        EXPECT_EQ(std::string(row[2]), c.typeKey ? PageText(c.typeKey) : "");
    }
}

// Fills the editor as a person: the addresses typed into the fields, the
// host name and the description, then OK.
void FillEditor(HWND dialog, const char *first, const char *second, const char *host, const char *name)
{
    // The editor is brought to the front because typed keys go to the foreground window. Any of
    // first, second and host given as NULL is left untouched, while the description is always
    // typed and OK always clicked.
    BringToFront(dialog);
    PumpFor(150);
    if (first) {
        TypeAddress(::GetDlgItem(dialog, IDC_ZONE_FIRST_ADDRESS), first);
    }
    if (second) {
        TypeAddress(::GetDlgItem(dialog, IDC_ZONE_SECOND_ADDRESS), second);
    }
    if (host) {
        ClickControl(::GetDlgItem(dialog, IDC_ZONE_HOST_NAME));
        TypeText(host);
    }
    ClickControl(::GetDlgItem(dialog, IDC_ZONE_DESCRIPTION));
    TypeText(name);
    ClickControl(::GetDlgItem(dialog, IDOK));
    PumpFor(100);
}

// Adds every kind from the Zone menu, first to the trusted list and then to the blocked list.
// After each add it checks the stored record, the image entry and the grid row. The host case
// expects IP1 0 because no lookup has run.
TEST_F(FirewallPage, EachKindAddedFromTheZoneMenuLandsInTheShownListTheStoreAndTheImage)
{
    ShowPage();
    struct Case {
        BYTE type;
        const char *first;
        const char *second;
        const char *host;
        const char *name;
        const char *address;
        DWORD ip1, ip2;
    } const cases[] = {
        {3, NULL, NULL, "bad.example", "Host entry", "bad.example", 0, 0},
        {0, "10.1.2.3", NULL, NULL, "Address entry", "10.1.2.3", 0x0A010203, 0},
        {1, "10.0.0.1", "10.0.0.9", NULL, "Range entry", "10.0.0.1 - 10.0.0.9", 0x0A000001, 0x0A000009},
        // (Wine's address field drops a third digit typed into its second
        // part, so no typed part after the first has three digits.)
        {2, "10.20.0.0", "255.0.0.0", NULL, "Subnet entry", "10.20.0.0/255.0.0.0", 0x0A140000, 0xFF000000},
    };
    for (int view : {CFirewallFrame::VIEW_TRUSTED, CFirewallFrame::VIEW_BLOCKED}) {
        const BOOL blocked = view == CFirewallFrame::VIEW_BLOCKED;
        // The view is switched before its grid is used, since only the shown grid takes the
        // right-click.
        ClickControl(Item(blocked ? IDC_FW_BLOCKED_VIEW : IDC_FW_TRUSTED_VIEW));
        PumpFor(200);
        CGridList &grid = blocked ? m_page.BlockedGrid() : m_page.TrustedGrid();
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            HWND editor = NULL;
            std::string title;
            // The handler is queued before the right-click that opens the editor. It keeps the
            // editor's handle so the wait below can see it closed.
            m_driver.RunInNextDialog([&](HWND dialog) {
                editor = dialog;
                title = WindowText(::GetDlgItem(dialog, IDC_ZONE_TITLE));
                EXPECT_EQ(CentringFault(dialog, m_host.Handle()), "") << "the editor is not centred over the page";
                if (!blocked)
                    SaveTestScreen(dialog, (std::string("editor-") + c.name).c_str());
                // The screenshot with a NULL window is taken only once, on the trusted host pass.
                if (!blocked && c.type == 3)
                    SaveTestScreen(NULL, "editor-over-its-owner");
                FillEditor(dialog, c.first, c.second, c.host, c.name);
            });
            const std::string menuScreen = c.type == 3 && !blocked ? "zone-menu" : "";
            CMenuKeys menu = RightClickGrid(grid, BelowRows(grid), AddKeys(c.type), menuScreen.c_str());
            // The wait ends once the handler has run and the editor window is gone, which is when
            // the add has been handled.
            PumpUntil([&] { return m_driver.Pending() == 0 && editor && !::IsWindow(editor); }, 5000);
            PumpFor(200);
            EXPECT_TRUE(menu.Met());
            // The click was below every row, so the commands that need a row come greyed.
            EXPECT_TRUE(menu.IsGreyed(ID_ZONE_MODIFY)) << "below the rows";
            EXPECT_TRUE(menu.IsGreyed(ID_MENU_DELETE)) << "below the rows";
            ASSERT_EQ(m_driver.Pending(), 0u) << "the editor did not open";

            // A new entry comes last in the stored list, so back() is the one just added.
            const std::vector<ZoneRecord> stored = Stored(blocked);
            ASSERT_FALSE(stored.empty());
            const ZoneRecord &last = stored.back();
            EXPECT_EQ(std::string(last.Name), c.name);
            EXPECT_EQ(last.Type, c.type);
            EXPECT_EQ(last.IP1, c.ip1);
            EXPECT_EQ(last.IP2, c.ip2);
            const std::vector<ZoneEntry> image = InImage(blocked);
            // One image entry per stored entry shows the image was rebuilt after the add.
            ASSERT_EQ(image.size(), stored.size());
            EXPECT_EQ(image.back().ID, last.ID);
            EXPECT_EQ(image.back().IP1, c.ip1);
            EXPECT_EQ(std::string(image.back().Site), c.host ? c.host : "");
            // On the trusted pass the blocked list is still empty. On the blocked pass the trusted
            // list keeps the four entries added before.
            EXPECT_TRUE(Stored(!blocked).size() == (blocked ? 4u : 0u)) << "the other list is untouched";

            // Rows are matched by their row data, the entry ID, because the grid's order need not
            // follow the store's.
            ASSERT_EQ(grid.GetItemCount(), static_cast<int>(stored.size()));
            int found = -1;
            for (int i = 0; i < grid.GetItemCount(); ++i)
                if (grid.GetRowData(i) == last.ID)
                    found = i;
            ASSERT_GE(found, 0) << "no row carries the new ID";
            const std::vector<std::string> texts = Row(grid, found);
            EXPECT_EQ(texts[0], c.name);
            EXPECT_EQ(texts[1], c.address);
        }
        SaveTestScreen(m_host.Handle(), blocked ? "blocked-list" : "trusted-list");
    }
}

// A name the list holds already: the box says the entry was not added, the
// grid shows the store, and the editor opens again on what the user typed.
TEST_F(FirewallPage, ADuplicateNameIsToldAndTheEditorOpensAgainOnTheEntry)
{
    // The entry is stored and the image rebuilt before the page is shown, so the blocked grid
    // opens with this single row.
    ZoneRecord zone;
    zone.Name = "Twice";
    zone.IP1 = 0x01020304;
    ASSERT_NE(Store().AddZone(zone, TRUE), 0u);
    ASSERT_TRUE(TheConsole().Publisher().Build());
    CGridList &grid = ShowBlockedView();
    ASSERT_EQ(grid.GetItemCount(), 1);
    // Handlers run in the order the windows come up: the editor with the clashing name, the box
    // answered OK, then the reopened editor.
    m_driver.RunInNextDialog([&](HWND dialog) { FillEditor(dialog, "5.6.7.8", NULL, NULL, "Twice"); });
    m_driver.AnswerNextBox(IDOK);
    std::string reopenedName;
    DWORD reopenedAddress = 0;
    int rowsMeanwhile = -1;
    m_driver.RunInNextDialog([&](HWND dialog) {
        BringToFront(dialog);
        PumpFor(150);
        // The grid is read while the reopened editor is still up, to show it holds only the stored
        // row meanwhile.
        rowsMeanwhile = grid.GetItemCount();
        reopenedName = WindowText(::GetDlgItem(dialog, IDC_ZONE_DESCRIPTION));
        ::SendMessageA(::GetDlgItem(dialog, IDC_ZONE_FIRST_ADDRESS), IPM_GETADDRESS, 0,
                       reinterpret_cast<LPARAM>(&reopenedAddress));
        SaveTestScreen(dialog, "duplicate-reopened");
        ClickControl(::GetDlgItem(dialog, IDC_ZONE_DESCRIPTION));
        PressKey(VK_END);
        TypeText(" more");
        ClickControl(::GetDlgItem(dialog, IDOK));
        PumpFor(100);
    });
    // AddKeys(0) opens the editor for an address entry, below the rows.
    RightClickGrid(grid, BelowRows(grid), AddKeys(0));
    PumpUntil([&] { return m_driver.Pending() == 0; }, 8000);
    PumpFor(300);
    // Only the first attempt is refused. The reopened editor's " more" makes the name unique, so
    // it is stored second.
    ASSERT_EQ(m_driver.Boxes().size(), 1u);
    EXPECT_EQ(m_driver.Boxes()[0].text, PageText("ERR_ZoneNotAdded"));
    EXPECT_EQ(m_driver.Boxes()[0].icon, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(reopenedName, "Twice");
    EXPECT_EQ(reopenedAddress, 0x05060708u);
    EXPECT_EQ(rowsMeanwhile, 1);
    ASSERT_EQ(Stored(TRUE).size(), 2u);
    EXPECT_EQ(std::string(Stored(TRUE)[1].Name), "Twice more");
    EXPECT_EQ(InImage(TRUE).size(), 2u);
    ASSERT_EQ(grid.GetItemCount(), 2);
    EXPECT_EQ(Row(grid, 1)[0], "Twice more");
}

// A change the store refuses: told, the grid keeps the stored entry, and
// the editor opens again on the change, which Cancel drops.
TEST_F(FirewallPage, AModifyRefusedIsToldAndTheEditorOpensAgainOnTheChange)
{
    // Two trusted entries. The test renames Two to One, a name already held, so the store refuses
    // the change.
    ZoneRecord one, two;
    one.Name = "One";
    one.IP1 = 0x01010101;
    two.Name = "Two";
    two.IP1 = 0x02020202;
    ASSERT_NE(Store().AddZone(one, FALSE), 0u);
    const DWORD id = Store().AddZone(two, FALSE);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(TheConsole().Publisher().Build());
    ShowPage();
    ClickControl(Item(IDC_FW_TRUSTED_VIEW));
    PumpFor(200);
    CGridList &grid = m_page.TrustedGrid();
    ASSERT_EQ(grid.GetItemCount(), 2);
    // The row is found by the entry ID because the grid's order is not fixed.
    int row = grid.GetRowData(0) == id ? 0 : 1;
    m_driver.RunInNextDialog([&](HWND dialog) {
        BringToFront(dialog);
        PumpFor(150);
        ClickControl(::GetDlgItem(dialog, IDC_ZONE_DESCRIPTION));
        PressKey(VK_END);
        // END then three backspaces removes "Two" from the description before "One" is typed.
        for (int i = 0; i < 3; ++i)
            PressKey(VK_BACK);
        TypeText("One");
        ClickControl(::GetDlgItem(dialog, IDOK));
        PumpFor(100);
    });
    m_driver.AnswerNextBox(IDOK);
    std::string reopenedName;
    // The reopened editor carries the refused name. Cancel drops it and leaves the stored entry as
    // it was.
    m_driver.RunInNextDialog([&](HWND dialog) {
        BringToFront(dialog);
        PumpFor(150);
        reopenedName = WindowText(::GetDlgItem(dialog, IDC_ZONE_DESCRIPTION));
        ClickControl(::GetDlgItem(dialog, IDCANCEL));
        PumpFor(100);
    });
    DoubleClickAt(ScreenPointOf(grid.GetSafeHwnd(), RowPoint(grid, row)));
    PumpUntil([&] { return m_driver.Pending() == 0; }, 8000);
    PumpFor(300);
    ASSERT_EQ(m_driver.Boxes().size(), 1u);
    EXPECT_EQ(m_driver.Boxes()[0].text, PageText("ERR_ZoneNotSaved"));
    EXPECT_EQ(reopenedName, "One");
    ZoneRecord stored;
    ASSERT_TRUE(Store().GetZone(id, stored, FALSE));
    EXPECT_EQ(std::string(stored.Name), "Two");
    ASSERT_EQ(grid.GetItemCount(), 2);
    // The row is looked up again because the refill after the refusal may have reordered the grid.
    row = grid.GetRowData(0) == id ? 0 : 1;
    EXPECT_EQ(Row(grid, row)[0], "Two");
    SaveTestScreen(m_host.Handle(), "modify-refused");
}

TEST_F(FirewallPage, ADoubleClickEditsTheEntryAndDeleteRemovesItUnlessLoggedOff)
{
    ZoneRecord zone;
    zone.Name = "Range";
    zone.Type = 1;
    zone.IP1 = 0x0A000001;
    zone.IP2 = 0x0A000009;
    const DWORD id = Store().AddZone(zone, TRUE);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(TheConsole().Publisher().Build());
    CGridList &grid = ShowBlockedView();
    ASSERT_EQ(grid.GetItemCount(), 1);

    // Below the rows a double-click opens nothing.
    DoubleClickAt(ScreenPointOf(grid.GetSafeHwnd(), BelowRows(grid)));
    PumpFor(300);
    // Nothing was queued, so a double-click on no row leaves the driver with nothing pending.
    EXPECT_EQ(m_driver.Pending(), 0u);

    std::string title;
    m_driver.RunInNextDialog([&](HWND dialog) {
        BringToFront(dialog);
        PumpFor(150);
        // The editor's title names the kind being edited, here the range title from the DLG_ZONE
        // section.
        title = WindowText(::GetDlgItem(dialog, IDC_ZONE_TITLE));
        HWND description = ::GetDlgItem(dialog, IDC_ZONE_DESCRIPTION);
        ClickControl(description);
        PressKey(VK_END);
        TypeText(" edited");
        // The first address's first field emptied: it reads 0.
        ClickControlAt(::GetDlgItem(dialog, IDC_ZONE_FIRST_ADDRESS), POINT{8, 11});
        PressKey(VK_END);
        PressKey(VK_BACK);
        PressKey(VK_BACK);
        SaveTestScreen(dialog, "edit-range");
        ClickControl(::GetDlgItem(dialog, IDOK));
        PumpFor(100);
    });
    DoubleClickAt(ScreenPointOf(grid.GetSafeHwnd(), RowPoint(grid, 0)));
    PumpUntil([&] { return m_driver.Pending() == 0; }, 5000);
    PumpFor(300);
    EXPECT_EQ(title, std::string(TheConsole().Texts().GetText("Title_EditIpRange", "DLG_ZONE")));
    ZoneRecord edited;
    ASSERT_TRUE(Store().GetZone(id, edited, TRUE));
    EXPECT_EQ(std::string(edited.Name), "Range edited");
    EXPECT_EQ(edited.Type, 1);
    EXPECT_EQ(edited.IP1, 0x00000001u);
    EXPECT_EQ(edited.IP2, 0x0A000009u);
    ASSERT_EQ(InImage(TRUE).size(), 1u);
    EXPECT_EQ(InImage(TRUE)[0].IP1, 0x00000001u);
    EXPECT_EQ(Row(grid, 0)[0], "Range edited");
    // Only the first address changed. The row text shows the new range and the second address is
    // kept.
    EXPECT_EQ(Row(grid, 0)[1], "0.0.0.1 - 10.0.0.9");

    // Logged off, Delete refuses and removes nothing.
    LoggedOn = 0;
    // LoggedOn is 0 from here. The Delete command answers with the APP section's LOG_DONT box,
    // which this queued OK closes.
    m_driver.AnswerNextBox(IDOK);
    // VK_UP from the fresh menu wraps to its last entry, which is Delete.
    CMenuKeys refused = RightClickGrid(grid, RowPoint(grid, 0), {VK_UP, VK_RETURN});
    PumpFor(300);
    // LoggedOn is set back before the checks so a failing ASSERT cannot leave it at 0 for later
    // tests.
    LoggedOn = 1;
    // With a row under the click, Modify and Delete are not greyed even when logged off; the
    // refusal comes only when the command runs.
    EXPECT_FALSE(refused.IsGreyed(ID_ZONE_MODIFY));
    EXPECT_FALSE(refused.IsGreyed(ID_MENU_DELETE));
    ASSERT_EQ(m_driver.Boxes().size(), 1u);
    EXPECT_EQ(m_driver.Boxes()[0].text, std::string(TheConsole().Texts().GetText("LOG_DONT", "APP")));
    EXPECT_EQ(Stored(TRUE).size(), 1u);
    EXPECT_EQ(grid.GetItemCount(), 1);

    // The same keys, now logged on: the entry leaves the store, the image and the grid.
    RightClickGrid(grid, RowPoint(grid, 0), {VK_UP, VK_RETURN});
    PumpFor(300);
    EXPECT_TRUE(Stored(TRUE).empty());
    EXPECT_TRUE(InImage(TRUE).empty());
    EXPECT_EQ(grid.GetItemCount(), 0);
}

// The page with a provider process beside it: the console's publisher
// announces its image to QFW.DLL, and the test folder's client program
// connects on loopback through the catalog router under a rule that lets it
// connect out over TCP.
// --- a store that refuses -----------------------------------------------------------

// The page over a Firewall.dat that another connection may hold locked.
class FirewallPageLocked : public FirewallPage
{
protected:
    // Holds Firewall.dat in the test folder locked until m_lock is reset. Each store access
    // meanwhile is refused, after the store's retries.
    void Lock()
    {
        m_lock.reset(new CLockedDatabase(m_folder.File("Firewall.dat")));
        ASSERT_TRUE(m_lock->Locked());
    }
    // Returns the new entry's ID, or 0 if the store did not add it.
    DWORD AddTrusted(const char *name, DWORD address)
    {
        ZoneRecord zone;
        zone.Name = name;
        zone.IP1 = address;
        return Store().AddZone(zone, FALSE);
    }
    CGridList &ShowTrustedView()
    {
        ShowPage();
        ClickControl(Item(IDC_FW_TRUSTED_VIEW));
        PumpFor(200);
        return m_page.TrustedGrid();
    }
    // Each row by its entry's ID, with its name; every stored entry once.
    void ExpectRowsAsStored(CGridList &grid)
    {
        // The counts must match and each stored ID must be found with its name, so every stored
        // entry has exactly one row.
        const std::vector<ZoneRecord> stored = Stored(FALSE);
        ASSERT_EQ(static_cast<int>(stored.size()), grid.GetItemCount());
        for (const ZoneRecord &zone : stored) {
            SCOPED_TRACE(static_cast<LPCTSTR>(zone.Name));
            // The row is looked up by the entry ID kept as the row's value, not by position.
            const int row = grid.FindRowByUserValue(zone.ID);
            ASSERT_NE(row, -1);
            EXPECT_EQ(Row(grid, row)[0], std::string(zone.Name));
        }
    }
    void ClickHeader(CGridList &grid)
    {
        // Waiting out the double-click time keeps two header clicks in a row from counting as a
        // double-click.
        PumpFor(::GetDoubleClickTime() + 50);
        // (30,8) in the header is inside the first column, the name, so each click sorts by name.
        ClickControlAt(grid.Header().GetSafeHwnd(), POINT{30, 8});
        PumpFor(100);
    }

    std::unique_ptr<CLockedDatabase> m_lock;
};

// With the store locked, a view switch, an add and a delete each say so
// once and leave the entries shown.
TEST_F(FirewallPageLocked, TheShownEntriesStayThroughRefusedReadsDeletesEditsAndAdds)
{
    // Two trusted entries shown while the file is free. From here the store is locked and each
    // action is expected to give exactly one box.
    ASSERT_NE(AddTrusted("One", 0x01010101), 0u);
    ASSERT_NE(AddTrusted("Two", 0x02020202), 0u);
    ASSERT_TRUE(TheConsole().Publisher().Build());
    CGridList &grid = ShowTrustedView();
    ASSERT_EQ(grid.GetItemCount(), 2);
    // While each box is up the handler records the row count, so the test shows the rows stayed
    // during the refusal and not only after it.
    std::vector<int> rowsInBoxes;
    int shot = 0;
    m_driver.LookAtBoxes([&](HWND) {
        rowsInBoxes.push_back(grid.GetItemCount());
        const char *states[] = {"zones-not-read-box", "zone-not-deleted-box", "zone-not-read-box",
                                "zone-not-added-box"};
        // Only the first four boxes are photographed, in the order the actions come.
        if (shot < 4)
            SaveTestScreen(NULL, states[shot++]);
    });
    Lock();

    // The store is already locked. Leaving to General and coming back makes the trusted view read
    // its list again, and that read is refused.
    ClickControl(Item(IDC_FW_GENERAL_VIEW));
    PumpFor(200);
    m_driver.AnswerNextBox(IDOK);
    ClickControl(Item(IDC_FW_TRUSTED_VIEW));
    // The long waits cover the store's retries on each refused access.
    PumpUntil([&] { return m_driver.Pending() == 0; }, 15000);
    PumpFor(200);
    ASSERT_EQ(m_driver.Boxes().size(), 1u);
    EXPECT_EQ(m_driver.Boxes()[0].text, PageText("ERR_ZonesNotRead"));
    EXPECT_EQ(m_driver.Boxes()[0].icon, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_TRUE(::IsWindowVisible(grid.GetSafeHwnd()));
    EXPECT_EQ(grid.GetItemCount(), 2);

    m_driver.AnswerNextBox(IDOK);
    // Delete, picked as the last menu entry, is refused.
    RightClickGrid(grid, RowPoint(grid, 0), {VK_UP, VK_RETURN});
    PumpUntil([&] { return m_driver.Pending() == 0; }, 15000);
    PumpFor(200);
    ASSERT_EQ(m_driver.Boxes().size(), 2u);
    EXPECT_EQ(m_driver.Boxes()[1].text, PageText("ERR_ZoneNotDeleted"));
    EXPECT_EQ(grid.GetItemCount(), 2);

    // An entry that cannot be read opens no editor: the box says so.
    m_driver.AnswerNextBox(IDOK);
    // Opening the editor needs the entry read first; refused, no editor opens and ERR_ZonesNotRead
    // is shown.
    DoubleClickAt(ScreenPointOf(grid.GetSafeHwnd(), RowPoint(grid, 1)));
    PumpUntil([&] { return m_driver.Pending() == 0; }, 15000);
    PumpFor(200);
    ASSERT_EQ(m_driver.Boxes().size(), 3u);
    EXPECT_EQ(m_driver.Boxes()[2].text, PageText("ERR_ZonesNotRead"));

    // Handlers for an add: the editor, the refusal box, then the reopened editor, which is
    // cancelled.
    m_driver.RunInNextDialog([&](HWND dialog) { FillEditor(dialog, "5.6.7.8", NULL, NULL, "Three"); });
    m_driver.AnswerNextBox(IDOK);
    m_driver.RunInNextDialog([&](HWND dialog) {
        BringToFront(dialog);
        PumpFor(150);
        ClickControl(::GetDlgItem(dialog, IDCANCEL));
        PumpFor(100);
    });
    RightClickGrid(grid, BelowRows(grid), AddKeys(0));
    PumpUntil([&] { return m_driver.Pending() == 0; }, 20000);
    PumpFor(300);
    // The lock is released before ExpectRowsAsStored, which has to read the store.
    m_lock.reset();
    ASSERT_EQ(m_driver.Boxes().size(), 4u);
    EXPECT_EQ(m_driver.Boxes()[3].text, PageText("ERR_ZoneNotAdded"));
    // The grid kept both rows through every one of the four boxes.
    EXPECT_EQ(rowsInBoxes, (std::vector<int>{2, 2, 2, 2}));
    ExpectRowsAsStored(grid);
    SaveTestScreen(m_host.Handle(), "entries-kept");
}

// A change refused, then saved once the store is free: it lands in its own
// entry's row, though the refill after the refusal put the rows in another
// order than the name sort the user chose.
TEST_F(FirewallPageLocked, AChangeSavedAfterARefusalLandsInItsEntrysRow)
{
    // b-second is added first, so without a sort it comes before a-first.
    const DWORD second = AddTrusted("b-second", 0x02020202);
    const DWORD first = AddTrusted("a-first", 0x01010101);
    ASSERT_NE(second, 0u);
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(TheConsole().Publisher().Build());
    CGridList &grid = ShowTrustedView();
    ASSERT_EQ(grid.GetItemCount(), 2);
    // By name: descending, then ascending.
    ClickHeader(grid);
    // The second header click sorts ascending, putting a-first in row 0 and b-second in row 1.
    ClickHeader(grid);
    ASSERT_EQ(grid.GetRowData(0), first);
    ASSERT_EQ(grid.GetRowData(1), second);

    // The lock is taken inside the editor just before OK, so the rename itself is refused.
    m_driver.RunInNextDialog([&](HWND dialog) {
        BringToFront(dialog);
        PumpFor(150);
        ClickControl(::GetDlgItem(dialog, IDC_ZONE_DESCRIPTION));
        PressKey(VK_END);
        TypeText(" renamed");
        Lock();
        ClickControl(::GetDlgItem(dialog, IDOK));
        PumpFor(100);
    });
    // The lock is released while the refusal box is up, so the reopened editor's OK finds the
    // store free.
    m_driver.LookAtBoxes([&](HWND) {
        SaveTestScreen(NULL, "zone-not-saved-box");
        m_lock.reset();
    });
    m_driver.AnswerNextBox(IDOK);
    // The reopened editor holds the renamed text; OK alone saves it.
    m_driver.RunInNextDialog([&](HWND dialog) {
        BringToFront(dialog);
        PumpFor(150);
        ClickControl(::GetDlgItem(dialog, IDOK));
        PumpFor(100);
    });
    // Row 1 is b-second under the ascending name sort.
    DoubleClickAt(ScreenPointOf(grid.GetSafeHwnd(), RowPoint(grid, 1)));
    PumpUntil([&] { return m_driver.Pending() == 0; }, 20000);
    PumpFor(300);
    // Reset again in case the box handler never ran.
    m_lock.reset();
    ASSERT_EQ(m_driver.Boxes().size(), 1u);
    EXPECT_EQ(m_driver.Boxes()[0].text, PageText("ERR_ZoneNotSaved"));
    ZoneRecord stored;
    ASSERT_TRUE(Store().GetZone(second, stored, FALSE));
    EXPECT_EQ(std::string(stored.Name), "b-second renamed");
    ExpectRowsAsStored(grid);
    SaveTestScreen(m_host.Handle(), "change-saved-after-refusal");
}

// Levels the store refused at the page's making show greyed and take no
// edit; the page reads them when it is shown again with the file free.
TEST_F(FirewallPageLocked, LevelsRefusedAtTheMakingShowAsNotReadAndAreReadWhenShown)
{
    // Stored level 2 shows at position 0 and level 1 at position 1, which is what the re-read must
    // show.
    ASSERT_TRUE(Store().SetConfig("InetLevel", "2"));
    ASSERT_TRUE(Store().SetConfig("TnetLevel", "1"));
    // Each refused read waits briefly; the store's own budget again after.
    struct BriefWaits {
        // Two tries 50 ms apart make the refused reads at the page's making give up quickly. The
        // destructor puts back the default retries even when an ASSERT returns early.
        explicit BriefWaits(CFirewallLib &store) : Store(store) { Store.SetRetry(50, 2); }
        ~BriefWaits() { Store.SetRetry(CRetryingDatabase::kDefaultDelay, CRetryingDatabase::kDefaultAttempts); }
        CFirewallLib &Store;
    } brief(Store());
    Lock();
    // The page is made with the store locked, so both level reads are refused.
    ShowPage();
    for (int id : {IDC_FW_INTERNET_SLIDER, IDC_FW_TRUSTED_SLIDER})
        EXPECT_FALSE(::IsWindowEnabled(Item(id))) << id << " shows as not read";
    // A refused level shows the APP section's ERR_NotRead text, and its slider is disabled.
    const std::string notRead(TheConsole().Texts().GetText("ERR_NotRead", "APP"));
    EXPECT_EQ(WindowText(Item(IDC_FW_INTERNET_TEXT)), notRead);
    EXPECT_EQ(WindowText(Item(IDC_FW_TRUSTED_TEXT)), notRead);
    SaveTestScreen(m_host.Handle(), "levels-not-read");
    m_lock.reset();
    // Hiding and showing the page again, with the file free, makes it read the levels once more.
    m_page.ShowWindow(SW_HIDE);
    m_page.ShowWindow(SW_SHOW);
    PumpFor(200);
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_FW_INTERNET_SLIDER)));
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_FW_TRUSTED_SLIDER)));
    EXPECT_EQ(0, ::SendMessageA(Item(IDC_FW_INTERNET_SLIDER), TBM_GETPOS, 0, 0));
    EXPECT_EQ(1, ::SendMessageA(Item(IDC_FW_TRUSTED_SLIDER), TBM_GETPOS, 0, 0));
    EXPECT_EQ(WindowText(Item(IDC_FW_INTERNET_TEXT)), PageText("LEV_INTERNET_H"));
    EXPECT_EQ(WindowText(Item(IDC_FW_TRUSTED_TEXT)), PageText("LEV_TRUSTED_M"));
    // Refused reads at the making are shown in the page, not in a box.
    EXPECT_TRUE(m_driver.Boxes().empty());
    SaveTestScreen(m_host.Handle(), "levels-read-when-shown");
}

// A move of either slider that the locked store refuses puts the thumb back
// to the stored level while its box is up, leaves the text and the image as
// they were and says so once; free again, the same move is stored.
TEST_F(FirewallPageLocked, ARefusedLevelPutsItsSliderBackAndSaysSo)
{
    // Stored levels 0 and 1 put the thumbs at positions 2 and 1.
    ASSERT_TRUE(Store().SetConfig("InetLevel", "0"));
    ASSERT_TRUE(Store().SetConfig("TnetLevel", "1"));
    AclHeader *header = TheConsole().Publisher().GetHeader();
    // 77 is a level no slider sets, so an untouched image still reads 77 after a refused move.
    header->InetLevel = header->TnetLevel = 77;
    ShowPage();
    struct Slider {
        int id;
        int text;
        const char *key;
        const char *stored;
        int storedPosition;
        const char *storedText;
        BYTE AclHeader::*level;
        const char *screen;
    } const sliders[] = {
        {IDC_FW_INTERNET_SLIDER, IDC_FW_INTERNET_TEXT, "InetLevel", "0", 2, "LEV_INTERNET_L",
         &AclHeader::InetLevel, "internet-level-not-saved-box"},
        {IDC_FW_TRUSTED_SLIDER, IDC_FW_TRUSTED_TEXT, "TnetLevel", "1", 1, "LEV_TRUSTED_M",
         &AclHeader::TnetLevel, "trusted-level-not-saved-box"},
    };
    for (const Slider &slider : sliders) {
        SCOPED_TRACE(slider.key);
        HWND bar = Item(slider.id);
        RECT thumb = {};
        ::SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        // The drag runs straight up from the thumb's middle to the bar's top edge, asking for
        // position 0, which is level 2.
        const LONG middle = (thumb.left + thumb.right) / 2;
        const POINT from = ScreenPointOf(bar, POINT{middle, (thumb.top + thumb.bottom) / 2});
        const POINT to = ScreenPointOf(bar, POINT{middle, 0});
        const size_t boxesBefore = m_driver.Boxes().size();
        LRESULT positionInBox = -1;
        // Reads the thumb while the box is up, to show it is back at the stored position before
        // the box is closed.
        m_driver.LookAtBoxes([&](HWND) {
            positionInBox = ::SendMessageA(bar, TBM_GETPOS, 0, 0);
            SaveTestScreen(NULL, slider.screen);
        });
        // The lock and the box's answer are set up before the drag so the refused save has its box
        // handled.
        Lock();
        m_driver.AnswerNextBox(IDOK);
        DragFromTo(from, to);
        PumpUntil([&] { return m_driver.Pending() == 0; }, 15000);
        PumpFor(200);
        m_lock.reset();
        ASSERT_EQ(m_driver.Boxes().size(), boxesBefore + 1);
        EXPECT_EQ(m_driver.Boxes().back().text, PageText("ERR_LevelNotSaved"));
        EXPECT_EQ(m_driver.Boxes().back().icon, static_cast<UINT>(MB_ICONEXCLAMATION));
        EXPECT_EQ(positionInBox, slider.storedPosition);
        EXPECT_EQ(::SendMessageA(bar, TBM_GETPOS, 0, 0), slider.storedPosition);
        EXPECT_EQ(WindowText(Item(slider.text)), PageText(slider.storedText));
        EXPECT_EQ(std::string(Store().GetConfig(slider.key)), slider.stored);
        // The refused move wrote nothing to the image.
        EXPECT_EQ(header->*slider.level, 77);

        // The box observer is removed so the second, free drag has no handler that photographs or
        // reads the thumb.
        m_driver.LookAtBoxes(nullptr);
        DragFromTo(from, to);
        PumpFor(200);
        // No new box: with the store free the same move is stored as "2" and written into the
        // image.
        EXPECT_EQ(m_driver.Boxes().size(), boxesBefore + 1);
        EXPECT_EQ(::SendMessageA(bar, TBM_GETPOS, 0, 0), 0);
        EXPECT_EQ(std::string(Store().GetConfig(slider.key)), "2");
        EXPECT_EQ(header->*slider.level, 2);
    }
}

// Whatever input moves a slider's thumb, the keys or the wheel, the level
// it then shows is the one stored, in the image and in its text; a move the
// locked store refuses puts the thumb back at once and says so.
TEST_F(FirewallPageLocked, KeysAndTheWheelStoreTheLevelTheThumbShows)
{
    // Both levels start at 0 (low, position 2), and the image bytes are set to 77 so writes can be
    // seen.
    ASSERT_TRUE(Store().SetConfig("InetLevel", "0"));
    ASSERT_TRUE(Store().SetConfig("TnetLevel", "0"));
    AclHeader *header = TheConsole().Publisher().GetHeader();
    header->InetLevel = header->TnetLevel = 77;
    ShowPage();
    const struct Slider {
        int id;
        int text;
        const char *key;
        const char *textPrefix;
        BYTE AclHeader::*level;
    } sliders[] = {
        {IDC_FW_INTERNET_SLIDER, IDC_FW_INTERNET_TEXT, "InetLevel", "LEV_INTERNET_", &AclHeader::InetLevel},
        {IDC_FW_TRUSTED_SLIDER, IDC_FW_TRUSTED_TEXT, "TnetLevel", "LEV_TRUSTED_", &AclHeader::TnetLevel},
    };
    for (const Slider &slider : sliders) {
        HWND bar = Item(slider.id);
        // The host is brought forward and the slider given focus so keys and wheel turns go to it.
        BringToFront(m_host.Handle());
        ::SetFocus(bar);
        // kLevelSteps gives each input step a name, whether it runs under the lock and the level
        // it should reach. A negative level means the level is not checked.
        for (const LevelStep &step : kLevelSteps) {
            SCOPED_TRACE(std::string(slider.key) + ", " + step.name);
            const size_t boxesBefore = m_driver.Boxes().size();
            // Kept so a refused step can be checked to leave the image byte unchanged.
            const BYTE imageBefore = header->*slider.level;
            if (step.locked) {
                Lock();
                m_driver.AnswerNextBox(IDOK);
            }
            MoveByStep(bar, step);
            PumpUntil([&] { return m_driver.Pending() == 0; }, 15000);
            PumpFor(200);
            // Released after every step so the checks below can read the store.
            m_lock.reset();
            // Level is 2 minus the thumb's position, so position 0 is level 2.
            const int level = 2 - static_cast<int>(::SendMessageA(bar, TBM_GETPOS, 0, 0));
            if (step.level >= 0) {
                EXPECT_EQ(level, step.level);
            }
            EXPECT_EQ(std::string(Store().GetConfig(slider.key)), std::to_string(level));
            // The text key ends in L, M or H by level: level 0 gives the _L key and level 2 the _H
            // key.
            EXPECT_EQ(WindowText(Item(slider.text)),
                      PageText((std::string(slider.textPrefix) + "LMH"[level]).c_str()));
            // A step under the lock gives exactly one box; a free one gives none.
            EXPECT_EQ(m_driver.Boxes().size(), boxesBefore + (step.locked ? 1 : 0));
            if (step.locked) {
                EXPECT_EQ(header->*slider.level, imageBefore);
            } else if (step.level >= 0) {
                EXPECT_EQ(header->*slider.level, level);
            }
        }
        SaveTestScreen(m_host.Handle(), (std::string(slider.key) + "-keyed").c_str());
    }
}

// Runs the page beside the QFW.DLL provider from the test folder and lets a client program's
// loopback connects show whether the zone lists take effect.
class FirewallPageWithProvider : public FirewallPage
{
protected:
    void SetUp() override
    {
        // The base SetUp is skipped on purpose, so nothing is built until StartConsole has the
        // provider's SPI entry in the publisher.
        ConsoleWindowTest::SetUp();
        CloseDriver();
        NetvaneReset();
        ASSERT_TRUE(NetvaneInstallService());
        const std::string folder = TestFolder();
        // An installed catalog naming QFW.DLL and TcpipBase.dll in the test folder, written before
        // the DLL is loaded.
        ASSERT_TRUE(CCatalogFixture::WriteInstalledCatalog((folder + "QFW.DLL").c_str(),
                                                           (folder + "TcpipBase.dll").c_str()));
        m_provider = ::LoadLibraryA((folder + "QFW.DLL").c_str());
        ASSERT_NE(m_provider, nullptr);
        // The cast through void(*)() turns the export address into the SPI procedure type.
        m_spi = reinterpret_cast<SpiIoControlProc>(
            reinterpret_cast<void (*)()>(::GetProcAddress(m_provider, SPI_IO_CONTROL_NAME)));
        ASSERT_NE(m_spi, nullptr);
        char self[MAX_PATH];
        ::GetModuleFileNameA(NULL, self, sizeof self);
        // Tells the provider which process and program file is the console.
        Spi(SPI_SET_CONSOLE, 0, ::GetCurrentProcessId(), AddressToDword(self));
    }

    void TearDown() override
    {
        // The resolver and session monitor threads are stopped first, since they call into the
        // provider and read the publisher.
        CZoneHostResolver::Stop();
        CSessionMonitor::Stop();
        if (m_provider) {
            // The provider is set off and loses its console before the image block is freed in the
            // base TearDown.
            Spi(SPI_SET_WORK_MODE, WORK_MODE_OFF);
            Spi(SPI_SET_CONSOLE, 0, 0, 0);
        }
        FirewallPage::TearDown();
        // The recording function goes back into the publisher before FreeLibrary, so the publisher
        // never holds a pointer into the unloaded DLL.
        TheConsole().Publisher().SetSpiIoControl(RecordSpiIoControl);
        if (m_provider)
            ::FreeLibrary(m_provider);
        CCatalogFixture::Clear();
    }

    void Spi(DWORD code, DWORD value, DWORD param1 = 0, DWORD param2 = 0)
    {
        // value, param1 and param2 fill the block in order and the last field is 0.
        SpiIoBlock block = {value, param1, param2, 0};
        m_spi(code, &block);
    }

    // The client's rule, then the console's image announced to the provider.
    void StartConsole(BYTE internetAction, BYTE trustedAction)
    {
        // A rule for wsclient.exe with the given Internet and trusted actions, ACTION_DENY third,
        // and TCP access in its Internet settings, so the client may connect out.
        CProgramsRuleLib rules;
        ASSERT_TRUE(rules.Open(m_folder.File("ProgramsRule.dat")));
        const DWORD id = rules.AddRule((TestFolder() + "wsclient.exe").c_str(), internetAction, trustedAction,
                                       ACTION_DENY, 0);
        ASSERT_NE(id, 0u);
        NetRuleSettings settings;
        settings.ID = id;
        settings.TcpAccess = 1;
        ASSERT_TRUE(rules.SetInetSettings(id, settings));
        // From here Build announces the image to the provider instead of the recorder.
        TheConsole().Publisher().SetSpiIoControl(m_spi);
        ASSERT_TRUE(TheConsole().Publisher().Build());
        // Normal work mode starts the provider filtering with the announced image, and the session
        // monitor watches it through the host window.
        Spi(SPI_SET_WORK_MODE, WORK_MODE_NORMAL);
        ASSERT_TRUE(CSessionMonitor::Start(m_spi, m_host.Handle(), NULL));
    }

    // Whether the client's connect to a loopback listener got through; a
    // refusal must be the provider's 10061.
    bool ClientConnects()
    {
        CListener listener;
        std::string output;
        // The client sends one line, "hello", to the listener's port. Exit code 0 means the
        // connect went through.
        const int code = RunClient("send 127.0.0.1 " + std::to_string(listener.Port()) + " --line hello", output);
        if (code == 0) {
            EXPECT_EQ(listener.Received(), "hello\r\n");
            return true;
        }
        // 10061 is Winsock's connection-refused code. A refusal must show it and deliver nothing
        // to the listener.
        EXPECT_NE(output.find("error 10061"), std::string::npos) << output;
        EXPECT_EQ(listener.Received(), "");
        return false;
    }

    // Adds an entry through the Zone menu of the shown view's grid.
    void AddThroughPage(CGridList &grid, BYTE type, const char *first, const char *second, const char *host,
                        const char *name)
    {
        // The arguments are copied into the handler, which runs while RightClickGrid pumps.
        m_driver.RunInNextDialog([=](HWND dialog) { FillEditor(dialog, first, second, host, name); });
        RightClickGrid(grid, BelowRows(grid), AddKeys(type));
        // Up to 5 s for the editor to open, be filled and close.
        PumpUntil([&] { return m_driver.Pending() == 0; }, 5000);
        PumpFor(300);
        ASSERT_EQ(m_driver.Pending(), 0u) << "the editor did not open";
    }

    // One pass of the resolver, as its thread makes it, with Winsock started
    // as the console has it.
    void LookUpHostNames()
    {
        // Winsock is started around the pass as the console has it; one ResolvePass looks up the
        // host entries in the publisher's lists.
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        CZoneHostResolver::ResolvePass(TheConsole().Publisher());
        WSACleanup();
    }

    // Edits the first row in the editor that a double-click on it opens.
    void EditFirstRow(CGridList &grid, std::function<void(HWND)> steps)
    {
        // The editor is handled the same way every time: brought forward, the caller's steps, then
        // OK.
        m_driver.RunInNextDialog([=](HWND dialog) {
            BringToFront(dialog);
            PumpFor(150);
            steps(dialog);
            ClickControl(::GetDlgItem(dialog, IDOK));
            PumpFor(100);
        });
        // Row 0 is the only row in the tests that use this.
        DoubleClickAt(ScreenPointOf(grid.GetSafeHwnd(), RowPoint(grid, 0)));
        PumpUntil([&] { return m_driver.Pending() == 0; }, 5000);
        PumpFor(300);
        ASSERT_EQ(m_driver.Pending(), 0u) << "the editor did not open";
    }

    void DeleteFirstRow(CGridList &grid)
    {
        // VK_UP from the fresh menu wraps to Delete, its last entry.
        RightClickGrid(grid, RowPoint(grid, 0), {VK_UP, VK_RETURN});
        PumpFor(300);
    }

    HMODULE m_provider = nullptr;
    SpiIoControlProc m_spi = nullptr;
};

TEST_F(FirewallPageWithProvider, ABlockedEntryForLoopbackRefusesTheNextConnectUntilItIsDeleted)
{
    // With both actions PASS, only a blocked entry can refuse the connect.
    StartConsole(ACTION_PASS, ACTION_PASS);
    CGridList &grid = ShowBlockedView();
    struct Case {
        BYTE type;
        const char *first;
        const char *second;
        const char *name;
    } const cases[] = {
        {ZONE_ENTRY_ADDRESS, "127.0.0.1", NULL, "Loopback address"},
        {ZONE_ENTRY_RANGE, "127.0.0.1", "127.0.0.9", "Loopback range"},
        {ZONE_ENTRY_SUBNET, "127.0.0.0", "255.0.0.0", "Loopback subnet"},
    };
    // Before any entry the connect goes through, so the refusal below comes from the entry.
    EXPECT_TRUE(ClientConnects()) << "before any entry";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AddThroughPage(grid, c.type, c.first, c.second, NULL, c.name);
        ASSERT_EQ(grid.GetItemCount(), 1);
        EXPECT_FALSE(ClientConnects()) << "blocked";
        DeleteFirstRow(grid);
        ASSERT_EQ(grid.GetItemCount(), 0);
        EXPECT_TRUE(ClientConnects()) << "deleted";
    }
}

TEST_F(FirewallPageWithProvider, ATrustedEntryLetsTheRulesTrustedActionDecide)
{
    StartConsole(ACTION_PASS, ACTION_DENY);
    ShowPage();
    ClickControl(Item(IDC_FW_TRUSTED_VIEW));
    PumpFor(200);
    EXPECT_TRUE(ClientConnects()) << "loopback is in the Internet zone";
    AddThroughPage(m_page.TrustedGrid(), ZONE_ENTRY_ADDRESS, "127.0.0.1", NULL, NULL, "This computer");
    EXPECT_FALSE(ClientConnects()) << "the trusted action denies";
}

TEST_F(FirewallPageWithProvider, ABlockedHostNameGetsItsAddressFromTheResolverAndAnEmptyOneBlocksNothing)
{
    StartConsole(ACTION_PASS, ACTION_PASS);
    // The resolver thread runs here, unlike the edit test below, so host entries get addresses on
    // their own.
    ASSERT_TRUE(CZoneHostResolver::Start(TheConsole().Publisher()));
    CGridList &grid = ShowBlockedView();
    AddThroughPage(grid, ZONE_ENTRY_HOST, NULL, NULL, "", "Empty host");
    // The 2.5 s gives the resolver time to pass over the empty name before the connect is tried.
    PumpFor(2500);
    EXPECT_TRUE(ClientConnects()) << "an empty host name blocks nothing";
    DeleteFirstRow(grid);

    AddThroughPage(grid, ZONE_ENTRY_HOST, NULL, NULL, "127.0.0.1", "Dotted host");
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<ZoneEntry> entries = InImage(TRUE);
        return !entries.empty() && entries[0].IP1 == 0x7F000001;
    }, 10000)) << "the resolver did not fill in the address";
    EXPECT_FALSE(ClientConnects());
}

// The address of a host name is the resolver's: an edit that keeps the
// name keeps the entry blocking; a new name matches nothing until its own
// lookup. No resolver thread runs, so each lookup is the test's.
TEST_F(FirewallPageWithProvider, EditingABlockedHostKeepsItsAddressWhileItsNameStays)
{
    StartConsole(ACTION_PASS, ACTION_PASS);
    CGridList &grid = ShowBlockedView();
    // No resolver thread is started; each lookup here is LookUpHostNames.
    AddThroughPage(grid, ZONE_ENTRY_HOST, NULL, NULL, "127.0.0.1", "Dotted host");
    LookUpHostNames();
    ASSERT_EQ(InImage(TRUE).size(), 1u);
    ASSERT_EQ(InImage(TRUE)[0].IP1, 0x7F000001u);
    ASSERT_FALSE(ClientConnects()) << "resolved and blocked";

    // A description edit keeps the host name, so the resolved address must stay in the image.
    EditFirstRow(grid, [](HWND dialog) {
        ClickControl(::GetDlgItem(dialog, IDC_ZONE_DESCRIPTION));
        PressKey(VK_END);
        TypeText(" edited");
    });
    EXPECT_EQ(Row(grid, 0)[0], "Dotted host edited");
    ASSERT_EQ(InImage(TRUE).size(), 1u);
    EXPECT_EQ(InImage(TRUE)[0].IP1, 0x7F000001u);
    // Both addresses of a resolved host entry hold its one address.
    EXPECT_EQ(InImage(TRUE)[0].IP2, 0x7F000001u);
    EXPECT_FALSE(ClientConnects()) << "the description changed, the block stays";

    // END, backspace and "2" change the host name to 127.0.0.2. The old address goes with it, so
    // the entry matches nothing until the next lookup.
    EditFirstRow(grid, [](HWND dialog) {
        ClickControl(::GetDlgItem(dialog, IDC_ZONE_HOST_NAME));
        PressKey(VK_END);
        PressKey(VK_BACK);
        TypeText("2");
    });
    ASSERT_EQ(InImage(TRUE).size(), 1u);
    EXPECT_STREQ(InImage(TRUE)[0].Site, "127.0.0.2");
    EXPECT_EQ(InImage(TRUE)[0].IP1, 0u) << "the old name's address went with it";
    EXPECT_TRUE(ClientConnects());
    // The next lookup gives the new name its address, 0x7F000002.
    LookUpHostNames();
    EXPECT_EQ(InImage(TRUE)[0].IP1, 0x7F000002u);
}

} // namespace
