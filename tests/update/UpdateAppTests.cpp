#include "ForeignBoxes.h"
#include "GuiPump.h"
#include "HostDialog.h"
#include "InstallRecovery.h"
#include "PercentBar.h"
#include "RealInput.h"
#include "TestScreens.h"
#include "UpdateDialog.h"
#include "UpdateMarkers.h"
#include "UpdateResources.h"
#include "FolderTree.h"
#include "InstallRecovery.h"
#include "ProgramControl.h"
#include "UpdaterAppFixture.h"

#include "PathText.h"
#include "UpdateManifest.h"

#include <algorithm>
#include <shlobj.h>
#include <wininet.h>

namespace {

TEST(UpdateDialogPlacement, CentresTheDialogOnTheFullScreenArea)
{
    // The expected corner is half of the room the size leaves: (1024 − 527) / 2 = 248.5, taken as
    // 248, and (738 − 152) / 2 = 293.
    CRect place = CUpdateDialog::Placement(1024, 738, 18);
    EXPECT_EQ(248, place.left);
    EXPECT_EQ(293, place.top);
    EXPECT_EQ(527, place.Width());
    EXPECT_EQ(152, place.Height());
}

// What a bar at the position must show: the filled part and the centred
// percent, drawn the way a person expects to read them.
CDib ExpectedBar(HWND bar, int filled, const char *text)
{
    RECT client;
    GetClientRect(bar, &client);
    HDC screen = GetDC(bar);
    HDC dc = CreateCompatibleDC(screen);
    // The reference bitmap has the size of the bar's client area, so it can be compared with a
    // capture of the bar pixel by pixel.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The background is the face colour, and the filled part runs from x = 0 up to, but not
    // including, x = filled.
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    RECT part = {0, 0, filled, client.bottom};
    HBRUSH brush = CreateSolidBrush(CPercentBar::BAR_COLOR);
    FillRect(dc, &part, brush);
    DeleteObject(brush);
    // A transparent background keeps the fill visible behind the centred percent.
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    CDib dib(client.right, client.bottom);
    // The pixels are copied one by one into a CDib so that DifferingPixels can compare them with a
    // saved or captured screen.
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            dib.SetPixel(x, y, GetPixel(dc, x, y));
    // The old bitmap is put back in the DC before the bitmap is deleted and the DCs are released.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(bar, screen);
    return dib;
}

int DifferingPixels(const CDib &a, const CDib &b)
{
    // Different sizes give -1, so a test expecting 0 fails on a size mismatch as well as on a
    // pixel mismatch.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            differing += a.Pixel(x, y) != b.Pixel(x, y);
    return differing;
}

TEST(PercentBar, ShowsItsPositionAndIgnoresValuesOutsideItsRange)
{
    CHostDialog host;
    host.Show();
    CPercentBar bar;
    // The bar's client area is 315 pixels wide, from x = 10 to 325.
    ASSERT_TRUE(bar.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 325, 28),
                           CWnd::FromHandle(host.Handle()), IDC_CURRENT_BAR));
    EXPECT_EQ(37, bar.SetPos(37));
    PumpFor(200);
    CDib shown = SaveTestScreen(bar.GetSafeHwnd(), "at-37");
    // 37% of 315 pixels is 116.55, so the expected fill is the 116 pixels the truncation gives.
    EXPECT_EQ(0, DifferingPixels(shown, ExpectedBar(bar.GetSafeHwnd(), 116, "37%")));
    // The filled part ends at 116 pixels, text or no text.
    EXPECT_EQ(CPercentBar::BAR_COLOR, shown.Pixel(115, 1));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), shown.Pixel(116, 1));

    // -1, 150 and 101 all lie outside 0..100: SetPos returns the kept position 37 and the bar's
    // picture does not change.
    for (int ignored : {-1, 150, 101}) {
        EXPECT_EQ(37, bar.SetPos(ignored)) << ignored;
        PumpFor(100);
        EXPECT_EQ(0, DifferingPixels(CaptureWindow(bar.GetSafeHwnd()), shown)) << ignored;
    }
    // Both ends of the range are taken: 100 fills all 315 pixels and 0 fills none.
    for (int accepted : {0, 100}) {
        EXPECT_EQ(accepted, bar.SetPos(accepted));
        PumpFor(100);
        EXPECT_EQ(0, DifferingPixels(CaptureWindow(bar.GetSafeHwnd()),
                                     ExpectedBar(bar.GetSafeHwnd(), accepted ? 315 : 0,
                                                 accepted ? "100%" : "0%")));
    }
    bar.DestroyWindow();
}

TEST_F(UpdaterApp, TheDialogHasItsSizePlaceControlsAndTexts)
{
    // With the run held at its first step, the screenshot and the control checks see a dialog that
    // does not change under them.
    installed.checkUrl = "";  // the run waits at its first step
    Publish();
    LayOutProgramFolder();
    HWND dialog = StartUpdater();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(WaitForStepText(dialog, "MINFOR_CHECK"));
    CDib shot = SaveTestScreen(dialog, "start");

    RECT window;
    GetWindowRect(dialog, &window);
    // The expected place is computed by the same function, from the machine's full-screen area and
    // caption height.
    CRect expected = CUpdateDialog::Placement(GetSystemMetrics(SM_CXFULLSCREEN),
                                              GetSystemMetrics(SM_CYFULLSCREEN),
                                              GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(expected, CRect(window));

    // Each rectangle is in the dialog's client coordinates; the file text reads "Static" because
    // no file has been named yet.
    const struct {
        int id;
        RECT rect;
        std::string text;
    } controls[] = {
        {IDC_STEP_TEXT, {105, 13, 510, 33}, ShippedText("MINFOR_CHECK")},
        {IDC_FILE_TEXT, {105, 35, 510, 49}, "Static"},
        {IDC_STOP, {424, 91, 512, 113}, ShippedText("BUT_STOP")},
        {IDC_CURRENT_LABEL, {0, 74, 102, 88}, ShippedText("L_P1")},
        {IDC_TOTAL_LABEL, {5, 97, 102, 111}, ShippedText("L_P2")},
        {IDC_CURRENT_BAR, {105, 71, 420, 89}, ""},
        {IDC_TOTAL_BAR, {105, 94, 420, 112}, ""},
    };
    for (const auto &control : controls) {
        HWND item = GetDlgItem(dialog, control.id);
        ASSERT_TRUE(item) << control.id;
        RECT rect;
        GetWindowRect(item, &rect);
        // GetWindowRect gives screen coordinates; MapWindowPoints turns the rectangle's two
        // corners into the dialog's client coordinates.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&rect), 2);
        EXPECT_EQ(CRect(control.rect), CRect(rect)) << control.id;
        EXPECT_EQ(control.text, WindowText(item)) << control.id;
    }
    EXPECT_EQ(ShippedText("L_Title"), WindowText(dialog));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_STEP_TEXT)));

    // The picture at (20, 10) of the client area: not the dialog's face.
    POINT origin = {0, 0};
    ClientToScreen(dialog, &origin);
    // The shot is of the whole window, so the client origin is taken relative to the window's
    // corner before the 48 by 48 picture at (20, 10) is placed.
    RECT picture = {origin.x - window.left + 20, origin.y - window.top + 10,
                    origin.x - window.left + 68, origin.y - window.top + 58};
    int area = (picture.right - picture.left) * (picture.bottom - picture.top);
    // Fewer than half of the picture's pixels may have the face colour, which shows that something
    // is drawn there.
    EXPECT_LT(shot.CountColour(GetSysColor(COLOR_BTNFACE), picture), area / 2);

    // The stop button stops nothing.
    ClickControl(GetDlgItem(dialog, IDC_STOP));
    // After the click and 300 ms of pumping, the updater must still be running.
    PumpFor(300);
    EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), updater->WaitForExit(0));

    PostMessageA(dialog, WM_CLOSE, 0, 0);
    // A close at the first step ends the updater with exit code 0 and leaves the old files.
    EXPECT_EQ(0u, updater->WaitForExit(10000));
    EXPECT_EQ(kOldFiles, ProgramFiles());
}

TEST_F(UpdaterApp, WithoutTextsOrPictureTheDialogStillRuns)
{
    installed.checkUrl = "";
    Publish();
    // The false argument lays out the folder without the texts and the picture this test is about.
    LayOutProgramFolder(false);
    HWND dialog = StartUpdater();
    ASSERT_TRUE(dialog);
    PumpFor(500);
    SaveTestScreen(dialog, "no-texts");
    // Without texts, the title, the stop button, the labels and the step text are all empty, and
    // the dialog still runs and closes.
    EXPECT_EQ("", WindowText(dialog));
    EXPECT_EQ("", WindowText(GetDlgItem(dialog, IDC_STOP)));
    EXPECT_EQ("", WindowText(GetDlgItem(dialog, IDC_CURRENT_LABEL)));
    EXPECT_EQ("", StepText(dialog));
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, updater->WaitForExit(10000));
}

TEST_F(UpdaterApp, AWholeUpdateEndsWithTheConsoleRunningAgain)
{
    // A 600 KB body served slowly keeps the download going long enough for the file's name to be
    // seen mid-download.
    std::string bigCore = PatternBytes(600 * 1024, 'u');
    server.files[0] = FileOf("core.dll", "2004-02-01 10:00", bigCore);
    Publish();
    http.Serve("/mirror/core.dll", bigCore, LoopbackHttpServer::SLOW);
    LayOutProgramFolder();
    StartConsole();
    HWND dialog = StartUpdater();
    ASSERT_TRUE(WaitForStepText(dialog, "STEP_DOWNLOAD"));
    PumpUntil([&] { return WindowText(GetDlgItem(dialog, IDC_FILE_TEXT)).find("core.dll") !=
                           std::string::npos; },
              10000);
    // The extra second lets the progress advance before the screenshot.
    PumpFor(1000);
    SaveTestScreen(dialog, "mid-download");
    EXPECT_EQ("Downloading core.dll", WindowText(GetDlgItem(dialog, IDC_FILE_TEXT)));
    EXPECT_EQ(0u, updater->WaitForExit(60000));
    // bigCore is neither the old nor the new core, so core.dll is listed as other, and the next
    // line checks its bytes.
    EXPECT_EQ("core.dll:other keep.dll:kept Skins\\Default\\New.bmp:new", ProgramFiles());
    EXPECT_EQ(bigCore, UpdateTestFolder::Read(program.File("core.dll")));
    // A is the console the test started, asked to quit; B is the one the updater starts after the
    // install.
    EXPECT_TRUE(StandinLogReads(program.Path(), "start A, exit-request A, quit A, start B"));
    EXPECT_FALSE(program.Exists("UpdateTemp"));
}

// A program folder named with letters that neither code page 1252 nor 936
// holds, the console started by its long path as the shell starts it: the
// updater tells the console's process by its whole path, asks it to quit,
// installs the release and starts it again.
class UpdaterAppInForeignFolder : public UpdaterApp
{
public:
    // The fixture is given a wide-character suffix for the program folder's name.
    UpdaterAppInForeignFolder() : UpdaterApp(L"-\xD55C\xAD6D") {}
};

TEST_F(UpdaterAppInForeignFolder, AWholeUpdateAsksTheConsoleToQuitAndStartsItAgain)
{
    // When QFW_EXPECT_ACP is set, the test runs only under that ANSI code page, so the folder's
    // letters are surely outside it.
    if (const char *expected = getenv("QFW_EXPECT_ACP"))
        ASSERT_EQ(static_cast<UINT>(atoi(expected)), GetACP());
    // A '~' shows the folder is reached by its short path, so the updater has to compare the
    // console's whole long path.
    ASSERT_NE(std::string::npos, program.Path().find('~')) << "the folder is reached by its short path";
    Publish();
    LayOutProgramFolder();
    StartConsole();
    HWND dialog = StartUpdater();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(0u, updater->WaitForExit(60000));
    EXPECT_EQ(kNewFiles, ProgramFiles());
    EXPECT_TRUE(StandinLogReads(program.Path(), "start A, exit-request A, quit A, start B"));
    // The console started by the test has ended; the one running now is the one the updater
    // started.
    EXPECT_FALSE(console->Running()) << "the old console quit";
    EXPECT_FALSE(program.Exists("UpdateTemp"));
}

TEST_F(UpdaterApp, EscapeMidDownloadEndsTheUpdaterWithNothingChanged)
{
    // A 2 MB body served slowly is still arriving when Escape is pressed.
    std::string bigCore = PatternBytes(2 * 1024 * 1024, 'e');
    server.files[0] = FileOf("core.dll", "2004-02-01 10:00", bigCore);
    Publish();
    http.Serve("/mirror/core.dll", bigCore, LoopbackHttpServer::SLOW);
    LayOutProgramFolder();
    HWND dialog = StartUpdater();
    ASSERT_TRUE(WaitForStepText(dialog, "STEP_DOWNLOAD"));
    PumpFor(500);
    // The dialog is brought to the front so the key press goes to it.
    BringToFront(dialog);
    PressKey(VK_ESCAPE);
    // Escape ends the updater within five seconds with exit code 0, and the program folder and its
    // description are as before.
    EXPECT_EQ(0u, updater->WaitForExit(5000));
    EXPECT_EQ(kOldFiles, ProgramFiles());
    EXPECT_EQ(installed.Text(), UpdateTestFolder::Read(program.File("QfwUpdate.ini")));
    // Nothing of the part of the body that had come stays anywhere.
    EXPECT_FALSE(CacheHoldsCopyOf(http.Url("/mirror/core.dll")));
    EXPECT_EQ(0, CacheFilesNamed("core"));
    EXPECT_EQ("", temp.FilesNamed("upd"));
}

TEST_F(UpdaterApp, EachBoxIsShownAndAnswered)
{
    struct Row {
        const char *key;
        std::function<void(UpdaterApp &)> setUp;
    } rows[] = {
        {"ERROR_BAD_LOCAL_CONFIG_FILE",
         [](UpdaterApp &f) { DeleteFileA(f.program.File("QfwUpdate.ini").c_str()); }},
        {"ERR_CHECK_FAILED",
         [](UpdaterApp &f) {
             f.http.Serve("/release/QfwUpdate.ini", "", LoopbackHttpServer::NOT_FOUND);
         }},
        {"ERR_DOWNLOAD_FAILED",
         [](UpdaterApp &f) {
             f.http.Serve("/mirror/core.dll", "", LoopbackHttpServer::NOT_FOUND);
         }},
        {"INF_NO_NEW_VERSION",
         [](UpdaterApp &f) { f.http.Serve("/release/QfwUpdate.ini", f.installed.Text()); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        // Every row starts from an empty program folder with a fresh release and layout.
        UpdateTestFolder::RemoveTree(program.Path());
        CreateDirectoryA(program.Path().c_str(), nullptr);
        Publish();
        LayOutProgramFolder();
        row.setUp(*this);
        ASSERT_TRUE(updater->Launch());
        // The run must end in the row's box, and the program files stay the old ones.
        AnswerBox(row.key);
        EXPECT_EQ(kOldFiles, ProgramFiles());
    }
}

TEST_F(UpdaterApp, WithoutAConsoleToStartTheRestartFailsInABox)
{
    Publish();
    LayOutProgramFolder();
    // No console was started, so after the install the updater has nothing to restart; the box may
    // take up to 90 seconds, and the release is installed all the same.
    ASSERT_TRUE(updater->Launch());
    AnswerBox("ERR_RESTART_FAILED", 90000);
    EXPECT_EQ(kNewFiles, ProgramFiles());
}

TEST_F(UpdaterApp, WhatAFailedRunLeftIsClearedAndTheReleaseInstalled)
{
    // A failed run's working copy lists every file as fetched, and one of
    // its files is still there.
    Publish();
    // The leftover is the server's description without programs or mirrors, written into
    // UpdateTemp with a copy of the new core beside it.
    ReleaseDescription leftover = server;
    leftover.programs.clear();
    leftover.mirrors.clear();
    program.Write("UpdateTemp\\QfwUpdate.ini", leftover.Text());
    program.Write("UpdateTemp\\core.dll", newCore);
    LayOutProgramFolder();
    StartConsole();
    // A run that ends well closes by itself; a box would hold it.
    ASSERT_TRUE(StartUpdater());
    EXPECT_EQ(0u, updater->WaitForExit(60000));
    EXPECT_EQ(kNewFiles, ProgramFiles());
    // All three are requested again, core.dll included, though a copy of it was left in
    // UpdateTemp: what the failed run left is not reused.
    EXPECT_EQ("/release/QfwUpdate.ini /mirror/core.dll /mirror/Skins/Default/New.bmp", Requests());
    EXPECT_FALSE(program.Exists("UpdateTemp"));
}

TEST_F(UpdaterApp, AFailedInstallSaysSoAndTheNextRunInstallsTheRelease)
{
    Publish();
    LayOutProgramFolder();
    StartConsole();
    {
        // Readable, so the back-up takes it, but not replaceable.
        FileLock held(program.File("core.dll"), FILE_SHARE_READ);
        HWND dialog = StartUpdater();
        ASSERT_TRUE(WaitForStepText(dialog, "STEP_UPDATE"));
        SaveTestScreen(dialog, "installing");
        AnswerBox("ERR_INSTALL_FAILED");
    }
    // core.dll keeps its old contents after the failed install.
    EXPECT_EQ("core.dll:old keep.dll:kept Skins\\Default\\New.bmp:new", ProgramFiles());
    EXPECT_EQ(installed.Text(), UpdateTestFolder::Read(program.File("QfwUpdate.ini")));
    // No back-up is left after the failed install.
    EXPECT_FALSE(program.Exists("UpdateBack"));
    // The console the updater stopped is started again even though the install failed.
    EXPECT_TRUE(StandinLogReads(program.Path(), "start A, exit-request A, quit A, start B"));

    // A fresh copy of Update.exe runs once the lock is gone; it installs the release, and its
    // console stop and restart add B's lines and C's start.
    updater.reset(new ProgramCopy(program.Path(), "Update.exe", "Update.exe"));
    ASSERT_TRUE(updater->Launch());
    EXPECT_EQ(0u, updater->WaitForExit(60000));
    EXPECT_EQ(kNewFiles, ProgramFiles());
    EXPECT_FALSE(program.Exists("UpdateTemp"));
    EXPECT_TRUE(StandinLogReads(program.Path(),
                                "start A, exit-request A, quit A, start B, exit-request B, quit B, "
                                "start C"));
}

TEST_F(UpdaterApp, ARestoreThatFailsKeepsTheBackUpAndSaysWhere)
{
    const std::string oldMore = "more 1.0", newMore = "more 2.0, with more in it";
    // more.dll is a second changed file, present in the folder in its old form and served in its
    // new one.
    installed.files.push_back(FileOf("more.dll", "2004-01-01 10:00", oldMore));
    server.files.push_back(FileOf("more.dll", "2004-02-01 10:00", newMore));
    Publish();
    program.Write("more.dll", oldMore);
    http.Serve("/mirror/more.dll", newMore);
    LayOutProgramFolder();

    // core.dll cannot be replaced, and the new more.dll is taken by a
    // program before it can be put back.
    FileLock heldOld(program.File("core.dll"), FILE_SHARE_READ);
    std::unique_ptr<FileLock> heldNew;
    ASSERT_TRUE(updater->Launch());
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Only the low size word is compared, which is enough for these small files; the new
            // more.dll is recognised by its size.
            WIN32_FILE_ATTRIBUTE_DATA data;
            if (!GetFileAttributesExA(program.File("more.dll").c_str(), GetFileExInfoStandard,
                                      &data) ||
                data.nFileSizeLow != newMore.size())
                return false;
            // The check makes a new full lock on each try, so the loop ends only once the new
            // more.dll is held; the restore then cannot put the old one back.
            heldNew.reset(new FileLock(program.File("more.dll")));
            return heldNew->Held();
        },
        60000));

    // RestoreFailedText gives the box's text, which names where the back-up is.
    AnswerBox("ERR_RESTORE_FAILED", 60000, RestoreFailedText());
    // The lock is released before more.dll is read.
    heldNew.reset();
    EXPECT_EQ(newMore, UpdateTestFolder::Read(program.File("more.dll")));
    EXPECT_EQ(oldCore, UpdateTestFolder::Read(program.File("core.dll")));
    // The back-up keeps both old files and the installed description.
    EXPECT_EQ(oldMore, UpdateTestFolder::Read(program.File("UpdateBack\\more.dll")));
    EXPECT_EQ(oldCore, UpdateTestFolder::Read(program.File("UpdateBack\\core.dll")));
    EXPECT_EQ(installed.Text(), UpdateTestFolder::Read(program.File("UpdateBack\\QfwUpdate.ini")));
}

TEST_F(UpdaterApp, AServerThatGoesQuietAfterItsHeadersFailsTheCheckInABox)
{
    Publish();
    // STALL sends the headers and then nothing more, so the check has to give up on its own; the
    // box may take up to 90 seconds.
    http.Serve("/release/QfwUpdate.ini", server.Text(), LoopbackHttpServer::STALL);
    LayOutProgramFolder();
    ASSERT_TRUE(updater->Launch());
    AnswerBox("ERR_CHECK_FAILED", 90000);
    EXPECT_EQ(kOldFiles, ProgramFiles());
    EXPECT_EQ(installed.Text(), UpdateTestFolder::Read(program.File("QfwUpdate.ini")));
}

TEST_F(UpdaterApp, EscapeEndsTheUpdaterWhileADownloadHearsLittleOrNothing)
{
    // STALL sends no body after the headers and DRIP sends it very slowly; both rows must let
    // Escape end the run.
    for (LoopbackHttpServer::Way way : {LoopbackHttpServer::STALL, LoopbackHttpServer::DRIP}) {
        SCOPED_TRACE(way == LoopbackHttpServer::STALL ? "stall" : "drip");
        UpdateTestFolder::RemoveTree(program.Path());
        CreateDirectoryA(program.Path().c_str(), nullptr);
        Publish();
        http.Serve("/mirror/core.dll", newCore, way);
        LayOutProgramFolder();
        HWND dialog = StartUpdater();
        // The download has begun once the file text names core.dll; the extra 1.5 seconds keep it
        // running before Escape.
        ASSERT_TRUE(PumpUntil(
            [&] {
                return WindowText(GetDlgItem(dialog, IDC_FILE_TEXT)).find("core.dll") !=
                       std::string::npos;
            },
            30000));
        PumpFor(1500);
        BringToFront(dialog);
        PressKey(VK_ESCAPE);
        // The updater must exit with code 0 within five seconds even while its download hears
        // little or nothing.
        EXPECT_EQ(0u, updater->WaitForExit(5000));
        EXPECT_EQ(kOldFiles, ProgramFiles());
        // The copy goes with the process, though its thread was let go.
        EXPECT_EQ("", temp.FilesNamed("upd"));
    }
}

TEST_F(UpdaterApp, AConsoleThatHangsWhileHiddenIsEndedAndTheUpdateGoesOn)
{
    Publish();
    LayOutProgramFolder();
    program.Write("standin.mode", "frozen");
    StartConsole();
    ASSERT_TRUE(updater->Launch());
    EXPECT_EQ(0u, updater->WaitForExit(120000));
    // Ended by the updater: left alone, it would have quit by itself after
    // its hang.
    EXPECT_EQ(1u, console->WaitForExit(0));
    EXPECT_EQ(kNewFiles, ProgramFiles());
}

TEST_F(UpdaterApp, ADescriptionThatNamesWhatTheServerMustNotChooseIsRefused)
{
    UpdateTestFolder elsewhere("elsewhere");
    // With "other ignore" the unrelated program has its own mutex and property and never answers a
    // request to quit.
    elsewhere.Write("standin.mode", "other ignore");
    ProgramCopy unrelated(elsewhere.Path(), "zzunrelated.exe");
    ASSERT_TRUE(unrelated.Start("{zz-other-program}"));
    struct Row {
        const char *name;
        std::function<void(ReleaseDescription &)> change;
    } rows[] = {
        {"a part of a program name",
         [](ReleaseDescription &d) { d.programs.push_back({"zz", "{zz-other-program}", "2357"}); }},
        {"a program in another folder",
         [](ReleaseDescription &d) {
             d.programs.push_back({"..\\elsewhere\\zzunrelated.exe", "{zz-other-program}", "1"});
         }},
        {"a program that is no program file",
         [](ReleaseDescription &d) { d.programs.push_back({"zzunrelated", "", "0"}); }},
        {"the check address empty", [](ReleaseDescription &d) { d.checkUrl = ""; }},
        {"the check address of no web server",
         [](ReleaseDescription &d) { d.checkUrl = "ftp://127.0.0.1/QfwUpdate.ini"; }},
        {"the check address a file", [](ReleaseDescription &d) { d.checkUrl = "C:\\x.ini"; }},
        {"the check address without a host",
         [](ReleaseDescription &d) { d.checkUrl = "http:///QfwUpdate.ini"; }},
    };
    // The fixed rows are copied into a vector so that rows for reserved names and mirrors can be
    // appended.
    std::vector<Row> all(std::begin(rows), std::end(rows));
    // The reserved names are given in several letter cases, such as "updateback" and
    // "FIREWALL.DAT", so each must be refused whatever its case.
    for (const char *reserved :
         {"UpdateTemp", "updateback\\core.dll", "QfwUpdate.ini", "Config.dat", "ProgramLogs.dat",
          "FIREWALL.DAT", "ProgramsRule.dat", "sqlite_err.log", "kv_err.log",
          // A database's side files rewrite it when it is next opened.
          "ProgramsRule.dat-journal", "Config.dat-wal", "Firewall.dat-shm",
          "programlogs.dat-journal"}) {
        std::string file = reserved;
        all.push_back({reserved, [file](ReleaseDescription &d) {
                           d.files.push_back(FileOf(file, "2004-02-01", "x"));
                       }});
    }
    // Mirrors are chosen by the server as well.
    for (const char *mirror : {"", "ftp://127.0.0.1/mirror", "file:///C:/windows", "C:\\windows",
                               "http:///mirror"}) {
        std::string address = mirror;
        all.push_back({mirror, [address](ReleaseDescription &d) {
                           d.mirrors.push_back(address);
                       }});
    }
    // The release already names core.dll, so this adds the same file a second time in capitals.
    all.push_back({"one file named twice in different letter case", [](ReleaseDescription &d) {
                       d.files.push_back(FileOf("CORE.DLL", "2004-02-01 10:00", "twice"));
                   }});
    for (const Row &row : all) {
        SCOPED_TRACE(row.name);
        UpdateTestFolder::RemoveTree(program.Path());
        CreateDirectoryA(program.Path().c_str(), nullptr);
        Publish();
        // Each row changes only a copy of the server's description, and that copy is served as the
        // check's answer.
        ReleaseDescription refused = server;
        row.change(refused);
        http.Serve("/release/QfwUpdate.ini", refused.Text());
        LayOutProgramFolder();
        ASSERT_TRUE(updater->Launch());
        // Every refused description ends in ERR_CHECK_FAILED with the program files and the
        // installed description unchanged.
        AnswerBox("ERR_CHECK_FAILED");
        EXPECT_EQ(kOldFiles, ProgramFiles());
        EXPECT_EQ(installed.Text(), UpdateTestFolder::Read(program.File("QfwUpdate.ini")));
    }
    // The unrelated program still runs, and its log holds only its start: no row asked it to quit.
    EXPECT_TRUE(unrelated.Running());
    EXPECT_EQ("start A", StandinLog(elsewhere.Path()));
}

TEST_F(UpdaterApp, AProgramOfTheSameNameInAnotherFolderIsLeftAlone)
{
    UpdateTestFolder elsewhere("elsewhere");
    elsewhere.Write("standin.mode", "other ignore");
    ProgramCopy unrelated(elsewhere.Path(), "zzunrelated.exe");
    ASSERT_TRUE(unrelated.Start("{zz-other-program}"));
    // The release names a program of the same file name, but the running copy lies in another
    // folder, so it is not stopped and the update goes through.
    server.programs.push_back({"zzunrelated.exe", "{zz-other-program}", "2357"});
    Publish();
    LayOutProgramFolder();
    StartConsole();
    ASSERT_TRUE(StartUpdater());
    EXPECT_EQ(0u, updater->WaitForExit(60000));
    EXPECT_EQ(kNewFiles, ProgramFiles());
    EXPECT_TRUE(unrelated.Running());
    EXPECT_EQ("start A", StandinLog(elsewhere.Path()));
}

TEST_F(UpdaterApp, AConsoleThatNeverShowsItsWindowIsNoRestart)
{
    Publish();
    LayOutProgramFolder();
    program.Write("standin.mode", "windowless");
    // The copy is placed but not started by the test; the updater starts it at the restart, and in
    // windowless mode it never shows a console window.
    ProgramCopy copy(program.Path(), "QFW.exe");
    ASSERT_TRUE(updater->Launch());
    AnswerBox("ERR_RESTART_FAILED", 90000);
    EXPECT_EQ(kNewFiles, ProgramFiles());
}

TEST_F(UpdaterApp, FilesInUseAreRenamedAsideAndReplaced)
{
    // The release replaces the running updater itself and the provider,
    // which every program that uses sockets has loaded.
    std::string oldUpdater =
        UpdateTestFolder::Read(std::string(GetModuleDir(nullptr, false)) + "Update.exe");
    // The std::string(const char *, size) constructor keeps the embedded NUL: the 12 bytes are the
    // NUL and the 11 letters of "release 2.0".
    std::string newUpdater = oldUpdater + std::string("\0release 2.0", 12);
    const std::string oldProvider = "provider 1.0", newProvider = "provider 2.0, larger";
    installed.files.push_back(FileOf("Update.exe", "2004-01-01 10:00", oldUpdater));
    installed.files.push_back(FileOf("QFW.DLL", "2004-01-01 10:00", oldProvider));
    server.files.push_back(FileOf("Update.exe", "2004-02-01 10:00", newUpdater));
    server.files.push_back(FileOf("QFW.DLL", "2004-02-01 10:00", newProvider));
    Publish();
    http.Serve("/mirror/Update.exe", newUpdater);
    http.Serve("/mirror/QFW.DLL", newProvider);
    program.Write("QFW.DLL", oldProvider);
    LayOutProgramFolder();
    StartConsole();
    {
        // A loaded library: it can be renamed, but not deleted and replaced.
        FileLock loaded(program.File("QFW.DLL"), FILE_SHARE_READ | FILE_SHARE_DELETE);
        ASSERT_TRUE(loaded.Held());
        // The updater replaces its own running file here.
        ASSERT_TRUE(StartUpdater());
        EXPECT_EQ(0u, updater->WaitForExit(60000));
        EXPECT_EQ(kNewFiles, ProgramFiles());
        EXPECT_EQ(newProvider, UpdateTestFolder::Read(program.File("QFW.DLL")));
        // Compared through EXPECT_TRUE, a mismatch of the large binary prints no contents.
        EXPECT_TRUE(newUpdater == UpdateTestFolder::Read(program.File("Update.exe")));
        EXPECT_EQ(oldProvider, UpdateTestFolder::Read(program.File("UpdateBack\\QFW.DLL")));
        EXPECT_TRUE(oldUpdater == UpdateTestFolder::Read(program.File("UpdateBack\\Update.exe")));
        // The installed description now reads version 2.0.
        CUpdateManifest manifest;
        ASSERT_TRUE(manifest.ReadLocal(program.File("QfwUpdate.ini").c_str()));
        EXPECT_STREQ("2.0", manifest.m_strVersion);
    }
    // The next start removes what was put aside and is free now.
    http.Serve("/release/QfwUpdate.ini", installed.Text());
    // With no source, the new Update.exe already in the folder is the one started.
    updater.reset(new ProgramCopy(program.Path(), "Update.exe", nullptr));
    ASSERT_TRUE(updater->Launch());
    AnswerBox("INF_NO_NEW_VERSION");
    // The files put aside under the .qfwold names are gone once nothing holds them.
    EXPECT_FALSE(program.Exists("QFW.DLL.qfwold"));
    EXPECT_FALSE(program.Exists("Update.exe.qfwold"));
}

TEST_F(UpdaterApp, AnInstallCutShortIsUndoneAtTheNextStart)
{
    // The state a power loss leaves half-way through an install: the
    // back-up whole, one file replaced, the mark of the install.
    Publish();
    // The back-up of core.dll and the description and the install mark are made first; core.dll is
    // then overwritten with the new core.
    ASSERT_TRUE(BackUpAndMarkInstall(program.Path().c_str(), {"core.dll", "QfwUpdate.ini"}));
    program.Write("core.dll", newCore);
    http.Serve("/release/QfwUpdate.ini", installed.Text());
    LayOutProgramFolder();
    {
        // A file that cannot be put back keeps the back-up and the mark.
        FileLock held(program.File("core.dll"));
        ASSERT_TRUE(updater->Launch());
        AnswerBox("ERR_RESTORE_FAILED", 60000, RestoreFailedText());
    }
    EXPECT_EQ(newCore, UpdateTestFolder::Read(program.File("core.dll")));
    EXPECT_EQ(oldCore, UpdateTestFolder::Read(program.File("UpdateBack\\core.dll")));
    EXPECT_TRUE(program.Exists("UpdateInstalling"));
    EXPECT_EQ("", Requests());  // nothing else was done

    // With the lock gone, a fresh run first restores the install and reports it, then goes on to
    // its check, which finds no new version.
    updater.reset(new ProgramCopy(program.Path(), "Update.exe", "Update.exe"));
    ASSERT_TRUE(updater->Launch());
    AnswerBoxAndGoOn("INF_INSTALL_RESTORED");
    AnswerBox("INF_NO_NEW_VERSION");
    EXPECT_EQ(kOldFiles, ProgramFiles());
    EXPECT_EQ(installed.Text(), UpdateTestFolder::Read(program.File("QfwUpdate.ini")));
    EXPECT_FALSE(program.Exists("UpdateBack"));
    EXPECT_FALSE(program.Exists("UpdateInstalling"));
}

TEST_F(UpdaterApp, ASecondStartClosesTheFirstAndStartsNothing)
{
    // An empty check address keeps the first run waiting at its first step.
    installed.checkUrl = "";
    Publish();
    LayOutProgramFolder();
    HWND dialog = StartUpdater();
    ASSERT_TRUE(dialog);
    ProgramCopy second(program.Path(), "Update.exe", "Update.exe");
    ASSERT_TRUE(second.Launch());
    // The second start exits with 0 within ten seconds, and the first updater exits with 0 as
    // well.
    EXPECT_EQ(0u, second.WaitForExit(10000));
    EXPECT_EQ(0u, updater->WaitForExit(10000));
}

TEST_F(UpdaterApp, AMutexWithoutTheDialogStartsANormalUpdate)
{
    installed.checkUrl = "";
    Publish();
    LayOutProgramFolder();
    // The test holds the updater's mutex without any updater dialog; the updater must still start
    // and reach its first step.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, UPDATE_INSTANCE_MARKER);
    HWND dialog = StartUpdater();
    EXPECT_TRUE(dialog);
    EXPECT_TRUE(WaitForStepText(dialog, "MINFOR_CHECK"));
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, updater->WaitForExit(10000));
    // The mutex is closed only after the updater has exited.
    CloseHandle(mutex);
}

TEST_F(UpdaterApp, AProgramThatCannotBeStoppedEndsInABox)
{
    Publish();
    LayOutProgramFolder();
    // Two consoles ignore the request to quit, one in the program folder and one in its subfolder
    // "second".
    program.Write("standin.mode", "ignore");
    program.Write("second\\standin.mode", "ignore");
    StartConsole();
    ProgramCopy second(program.File("second\\"), "QFW.exe");
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(updater->Launch());
    AnswerBox("ERR_STOP_FAILED", 90000);
    EXPECT_EQ(kOldFiles, ProgramFiles());

    // Once the programs can be stopped, the next run installs the release.
    EndProcessesNamed("qfw.exe");
    DeleteFileA(program.File("standin.mode").c_str());
    StartConsole();
    updater.reset(new ProgramCopy(program.Path(), "Update.exe", "Update.exe"));
    ASSERT_TRUE(updater->Launch());
    EXPECT_EQ(0u, updater->WaitForExit(60000));
    EXPECT_EQ(kNewFiles, ProgramFiles());
    EXPECT_FALSE(program.Exists("UpdateTemp"));
}

// Nothing of what the run fetched is left: no UpdateTemp, no copy of a
// download, nothing written beside a program file.
void ExpectNothingFetchedLeft(UpdaterApp &test)
{
    EXPECT_FALSE(test.program.Exists("UpdateTemp"));
    EXPECT_EQ("", test.temp.FilesNamed("upd"));
    for (const CString &relative : ListTreeFiles(test.program.Path().c_str())) {
        // The relative path is lower-cased before the suffix is searched for.
        CString lower = relative;
        lower.MakeLower();
        EXPECT_EQ(-1, lower.Find(INSTALL_WRITING_SUFFIX)) << static_cast<LPCSTR>(relative);
    }
}

TEST_F(UpdaterApp, ARunThatInstallsNothingLeavesNothingItFetched)
{
    struct Row {
        const char *name;
        const char *box;  // the box the run ends in; none: it is closed
        std::function<void(UpdaterApp &)> setUp;
    } rows[] = {
        // core.dll comes first and is fetched whole.
        {"a file the server lacks", "ERR_DOWNLOAD_FAILED",
         [](UpdaterApp &f) {
             // The download fails at New.bmp, after core.dll has been fetched.
             f.http.Serve("/mirror/Skins/Default/New.bmp", "", LoopbackHttpServer::NOT_FOUND);
         }},
        {"a console that will not stop", "ERR_STOP_FAILED",
         [](UpdaterApp &f) {
             f.program.Write("standin.mode", "ignore");
             f.program.Write("second\\standin.mode", "ignore");
             f.StartConsole();
             // The second console is kept in others until the end of the row.
             f.others.emplace_back(new ProgramCopy(f.program.File("second\\"), "QFW.exe"));
             ASSERT_TRUE(f.others.back()->Start());
         }},
        {"a file that cannot be replaced", "ERR_INSTALL_FAILED",
         [](UpdaterApp &f) {
             f.StartConsole();
             // Readable, so the back-up takes it, but not replaceable.
             f.locks.emplace_back(new FileLock(f.program.File("core.dll"), FILE_SHARE_READ));
         }},
        {"a close mid-download", nullptr,
         [](UpdaterApp &f) {
             // DRIP keeps New.bmp downloading while Escape is pressed.
             f.http.Serve("/mirror/Skins/Default/New.bmp", f.newBitmap, LoopbackHttpServer::DRIP);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a clean state with a fresh layout.
        StartOver();
        LayOutProgramFolder();
        row.setUp(*this);
        HWND dialog = StartUpdater();
        ASSERT_TRUE(dialog);
        if (row.box) {
            // Gone as the run says how it ended, not once the box is answered.
            ForeignBox box;
            // What the run fetched must be gone before the box is answered; the same checks run
            // again after the answer.
            ASSERT_TRUE(WaitForForeignBox(updater->ProcessId(), box, 90000));
            ExpectNothingFetchedLeft(*this);
            AnswerBox(row.box);
        } else {
            ASSERT_TRUE(PumpUntil(
                [&] {
                    return WindowText(GetDlgItem(dialog, IDC_FILE_TEXT)).find("New.bmp") !=
                           std::string::npos;
                },
                30000));
            SaveTestScreen(dialog, "closed-mid-download");
            BringToFront(dialog);
            PressKey(VK_ESCAPE);
            EXPECT_EQ(0u, updater->WaitForExit(10000));
        }
        ExpectNothingFetchedLeft(*this);
        EXPECT_EQ(installed.Text(), UpdateTestFolder::Read(program.File("QfwUpdate.ini")));
        // Clearing drops the locks and destroys the extra program copies, whose destructors end
        // their processes.
        locks.clear();
        others.clear();
    }
}

TEST_F(UpdaterApp, WhileAnotherProgramHoldsTheInstallTheWindowAnswersAndACloseIsTaken)
{
    // Another program holds the install from before the start, or from the
    // download on, so that the back-up waits for it.
    std::string slowCore = PatternBytes(600 * 1024, 'w');
    server.files[0] = FileOf("core.dll", "2004-02-01 10:00", slowCore);
    for (bool fromStart : {true, false}) {
        SCOPED_TRACE(fromStart ? "from the start" : "from the download on");
        StartOver();
        // Long enough for the test to take the install first.
        http.Serve("/mirror/core.dll", slowCore, LoopbackHttpServer::SLOW);
        LayOutProgramFolder();
        if (!fromStart)
            StartConsole();
        std::unique_ptr<CInstallLock> held;
        if (fromStart) {
            // From the start, the lock is taken before the updater runs.
            held.reset(new CInstallLock(0));
            ASSERT_TRUE(held->Held());
        }
        HWND dialog = StartUpdater();
        ASSERT_TRUE(dialog);
        if (!fromStart) {
            ASSERT_TRUE(WaitForStepText(dialog, "STEP_DOWNLOAD"));
            // During the download the test takes the lock, waiting up to ten seconds, and the run
            // then stops at its back-up step waiting for it.
            held.reset(new CInstallLock(10000));
            ASSERT_TRUE(held->Held());
            ASSERT_TRUE(WaitForStepText(dialog, "STEP_BACK", 60000));
        }
        // The run waits for the install, and the window answers meanwhile:
        // each message sent to it over two seconds.
        int unanswered = 0;
        // For two seconds, each WM_NULL must be answered within one second; SendMessageTimeoutA
        // returns 0 on a timeout, which counts as unanswered.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 2000;) {
            DWORD_PTR answer = 0;
            if (!SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer))
                ++unanswered;
            PumpFor(100);
        }
        EXPECT_EQ(0, unanswered);
        SaveTestScreen(dialog, fromStart ? "install-held-at-start" : "install-held-at-back-up");
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        // Taken within a second; the limit is only for a busy machine.
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(dialog); }, 10000));
        EXPECT_EQ(0u, updater->WaitForExit(30000));
        // The lock is released only after the updater has exited, so the run installed nothing.
        held.reset();
        EXPECT_EQ(kOldFiles, ProgramFiles());
        EXPECT_EQ(installed.Text(), UpdateTestFolder::Read(program.File("QfwUpdate.ini")));
        EXPECT_FALSE(program.Exists("UpdateTemp"));
        EXPECT_FALSE(program.Exists("UpdateBack"));
        if (fromStart) {
            // Held from the start, the run made no request at all, not even the check.
            EXPECT_EQ("", Requests());
        } else {
            // The console the run stopped runs again.
            EXPECT_TRUE(StandinLogReads(program.Path(), "start A, exit-request A, quit A, start B"));
        }
    }
}

TEST_F(UpdaterApp, AConsoleWhoseStartWaitsForAnotherInstallIsSeenComingUp)
{
    Publish();
    LayOutProgramFolder();
    // A console that puts back an install cut short first, as the console
    // does: its start waits for the install lock.
    program.Write("standin.mode", "putback");
    StartConsole();
    ASSERT_TRUE(updater->Launch());
    // Once the release is in and the install lets go of its lock, another
    // program takes it.
    ASSERT_TRUE(PumpUntil(
        [&] { return ProgramFiles() == kNewFiles && !program.Exists("UpdateInstalling"); },
        90000));
    // The lock is taken within 30 seconds, before the restarted console gets it.
    auto held = std::make_unique<CInstallLock>(30000);
    ASSERT_TRUE(held->Held());
    // The console the updater starts waits for it...
    ASSERT_TRUE(StandinLogReads(program.Path(),
                                "put-back A, start A, exit-request A, quit A, put-back B", 30000));
    // ... longer than a console takes to start without such a wait.
    PumpFor(15000);
    // The updater is still running, waiting for its console to come up.
    EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), updater->WaitForExit(0));
    EXPECT_FALSE(IsConsoleRunning());
    // Once the lock is released, B starts and the updater exits with code 0.
    held.reset();
    EXPECT_EQ(0u, updater->WaitForExit(60000));
    EXPECT_TRUE(StandinLogReads(program.Path(),
                                "put-back A, start A, exit-request A, quit A, put-back B, start B"));
}

TEST_F(UpdaterApp, ACloseWhileTheNewConsoleStartsIsTakenAndTheConsoleStillComesUp)
{
    // A close while the console starts, or one that came during the install
    // and waited for it.
    for (bool duringInstall : {false, true}) {
        SCOPED_TRACE(duringInstall ? "during the install" : "while the console starts");
        StartOver();
        LayOutProgramFolder();
        program.Write("standin.mode", "putback");
        StartConsole();
        HWND dialog = StartUpdater();
        ASSERT_TRUE(dialog);
        if (duringInstall) {
            // The close is posted as soon as the install step shows.
            ASSERT_TRUE(WaitForStepText(dialog, "STEP_UPDATE", 90000));
            PostMessageA(dialog, WM_CLOSE, 0, 0);
        }
        // Another program takes the install once the release is in, so that
        // the console the updater starts waits for it.
        ASSERT_TRUE(PumpUntil(
            [&] { return ProgramFiles() == kNewFiles && !program.Exists("UpdateInstalling"); },
            90000));
        auto held = std::make_unique<CInstallLock>(30000);
        ASSERT_TRUE(held->Held());
        ASSERT_TRUE(StandinLogReads(
            program.Path(), "put-back A, start A, exit-request A, quit A, put-back B", 30000));
        if (!duringInstall) {
            // The close comes once the dialog shows the restart step.
            ASSERT_TRUE(WaitForStepText(dialog, "STEP_RESTART"));
            SaveTestScreen(dialog, "closed-while-console-starts");
            PostMessageA(dialog, WM_CLOSE, 0, 0);
        }
        // Taken within a second; the limit is only for a busy machine.
        // Nothing is cut short: the release is in, and the console starts
        // on its own.
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(dialog); }, 10000));
        // The dialog is gone but the new console is still waiting for the lock.
        EXPECT_FALSE(IsConsoleRunning());
        // With the lock released, the console starts on its own, the updater exits with 0, and the
        // release stays installed.
        held.reset();
        EXPECT_EQ(0u, updater->WaitForExit(60000));
        EXPECT_TRUE(StandinLogReads(
            program.Path(), "put-back A, start A, exit-request A, quit A, put-back B, start B"));
        EXPECT_EQ(kNewFiles, ProgramFiles());
        EXPECT_FALSE(program.Exists("UpdateTemp"));
    }
}

} // namespace
