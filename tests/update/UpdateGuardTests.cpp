#include "InstallRecovery.h"
#include "KeptNameSpellings.h"
#include "ProgramControl.h"
#include "RealInput.h"
#include "UpdaterAppFixture.h"
#include "UpdateManifest.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>

// The real Update.exe against a server that sends without end, redirects
// without end or trickles, or names mirrors, files and folders it must not
// choose; against a description of ten thousand files, what earlier runs or
// the user left, and closed while a console does not answer: the disk, the
// time, the user's files and the window stay the user's.
namespace {

// A screen point of the window's close box, found as the window itself
// tells it; {-1, -1} when none answers so.
POINT CloseBoxOf(HWND window)
{
    RECT place;
    GetWindowRect(window, &place);
    int captionBottom = place.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
    for (int y = place.top + 2; y < captionBottom; y += 2) {
        for (int x = place.right - 2; x > place.right - 80; x -= 2) {
            DWORD_PTR hit = 0;
            if (SendMessageTimeoutA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL, 2000,
                                    &hit) &&
                hit == HTCLOSE)
                return {x, y};
        }
    }
    return {-1, -1};
}

// The dialog goes at once, and the updater ends once a console runs again;
// the run changed nothing.
void ExpectClosedAtOnceAndAConsoleRunning(UpdaterApp &test, HWND dialog, DWORD closedAt,
                                          const std::vector<std::string> &logs)
{
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(dialog); }, 5000));
    EXPECT_LT(GetTickCount() - closedAt, 5000u);
    EXPECT_EQ(0u, test.updater->WaitForExit(90000));
    EXPECT_TRUE(StandinLogReadsOneOf(test.program.Path(), logs));
    EXPECT_TRUE(IsConsoleRunning());
    EXPECT_FALSE(test.console->Running());
    EXPECT_EQ(kOldFiles, test.ProgramFiles());
    EXPECT_EQ(test.installed.Text(), UpdateTestFolder::Read(test.program.File("QfwUpdate.ini")));
}

// Starts the stand-in console in the mode and the updater, and waits until
// the run has asked the console to quit; the updater's dialog.
HWND RunUntilTheConsoleIsAsked(UpdaterApp &test, const char *mode)
{
    test.LayOutProgramFolder();
    test.program.Write("standin.mode", mode);
    test.StartConsole();
    HWND dialog = test.StartUpdater();
    EXPECT_TRUE(test.WaitForStepText(dialog, "STEP_STOP_EXX"));
    EXPECT_TRUE(StandinLogReads(test.program.Path(), "start A, exit-request A"));
    return dialog;
}

TEST_F(UpdaterApp, EscapeWhileTheConsoleDoesNotAnswerClosesAtOnceAndAConsoleRunsAtTheEnd)
{
    Publish();
    HWND dialog = RunUntilTheConsoleIsAsked(*this, "hang");
    SaveTestScreen(dialog, "stopping-programs");
    BringToFront(dialog);
    DWORD start = GetTickCount();
    PressKey(VK_ESCAPE);
    // The console that does not answer is ended, or quits, and is started
    // again.
    ExpectClosedAtOnceAndAConsoleRunning(
        *this, dialog, start,
        {"start A, exit-request A, start B", "start A, exit-request A, quit A, start B"});
}

TEST_F(UpdaterApp, AnyCloseWhileTheConsoleIsQuittingLeavesAConsoleRunning)
{
    enum Close { ESCAPE, CLOSE_BOX, SECOND_UPDATER };
    const struct {
        Close close;
        const char *name;
    } rows[] = {{ESCAPE, "escape"}, {CLOSE_BOX, "close-box"}, {SECOND_UPDATER, "second-updater"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        StartOver();
        // Takes long to go once its window has gone; a console started
        // meanwhile would find it and end at once.
        HWND dialog = RunUntilTheConsoleIsAsked(*this, "linger single");
        ASSERT_TRUE(PumpUntil([&] { return !console->WindowWithProperty(CONSOLE_INSTANCE_MARKER); },
                              10000));
        ASSERT_TRUE(console->Running());
        SaveTestScreen(dialog, (std::string("console-quitting-") + row.name).c_str());
        DWORD start = GetTickCount();
        if (row.close == ESCAPE) {
            BringToFront(dialog);
            PressKey(VK_ESCAPE);
        } else if (row.close == CLOSE_BOX) {
            POINT box = CloseBoxOf(dialog);
            ASSERT_NE(-1, box.x);
            BringToFront(dialog);
            ClickAt(box);
        } else {
            ProgramCopy second(program.Path(), "Update.exe", nullptr);
            ASSERT_TRUE(second.Launch());
            EXPECT_EQ(0u, second.WaitForExit(10000));
        }
        ExpectClosedAtOnceAndAConsoleRunning(*this, dialog, start,
                                             {"start A, exit-request A, quit A, start B"});
    }
}

TEST_F(UpdaterApp, ADescriptionOfTenThousandFilesKeepsTheDialogAnswering)
{
    // Ten thousand new files and no mirror to fetch them from: the run
    // reads the description and ends in a box.
    server.mirrors.clear();
    for (int i = static_cast<int>(server.files.size()) + 1; i <= MANIFEST_MAX_ENTRIES; ++i)
        server.files.push_back({"files\\f" + std::to_string(i) + ".dll", "2004-02-01 10:00", "1"});
    Publish();
    ASSERT_GT(server.Text().size(), 500u * 1024);
    LayOutProgramFolder();
    HWND dialog = StartUpdater();
    ASSERT_TRUE(WaitForStepText(dialog, "MINFOR_CHECK"));
    DWORD start = GetTickCount();
    bool answering = true;
    ForeignBox box;
    while (!WaitForForeignBox(updater->ProcessId(), box, 100) && GetTickCount() - start < 60000) {
        DWORD_PTR result = 0;
        answering = answering &&
                    SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
    }
    EXPECT_LT(GetTickCount() - start, 15000u);
    EXPECT_TRUE(answering);
    AnswerBox("ERR_DOWNLOAD_FAILED");
    EXPECT_EQ(kOldFiles, ProgramFiles());
}

TEST_F(UpdaterApp, ABodyFarLargerThanItsSizeFailsAtItsSizeAndNoCopyStays)
{
    struct Row {
        const char *path;
        LoopbackHttpServer::Way way;
        const char *box;
    } rows[] = {
        {"/mirror/core.dll", LoopbackHttpServer::ENDLESS, "ERR_DOWNLOAD_FAILED"},
        {"/mirror/core.dll", LoopbackHttpServer::ENDLESS_ANNOUNCED, "ERR_DOWNLOAD_FAILED"},
        {"/release/QfwUpdate.ini", LoopbackHttpServer::ENDLESS, "ERR_CHECK_FAILED"},
        {"/release/QfwUpdate.ini", LoopbackHttpServer::ENDLESS_ANNOUNCED, "ERR_CHECK_FAILED"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.path) + " " + std::to_string(row.way));
        CacheFilesNamed("core", true);
        UpdateTestFolder::RemoveTree(program.Path());
        CreateDirectoryA(program.Path().c_str(), nullptr);
        Publish();
        http.Serve(row.path, "", row.way);
        unsigned long long sentBefore = http.BytesSent(row.path);
        LayOutProgramFolder();
        ASSERT_TRUE(updater->Launch());
        AnswerBox(row.box, 60000);
        // The entry is 3,000 bytes and a description 4 MB at most: what the
        // server could send beyond that is what the sockets hold.
        EXPECT_LT(http.BytesSent(row.path) - sentBefore, 16ull * 1024 * 1024);
        EXPECT_EQ(kOldFiles, ProgramFiles());
        for (const char *path :
             {"/release/QfwUpdate.ini", "/mirror/core.dll", "/mirror/Skins/Default/New.bmp"})
            EXPECT_FALSE(CacheHoldsCopyOf(http.Url(path))) << path;
        EXPECT_EQ(0, CacheFilesNamed("core"));
        EXPECT_EQ("", temp.FilesNamed("upd"));
    }
}

// The memory the process has committed as its own.
SIZE_T PrivateBytesOf(DWORD processId)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (process) {
        GetProcessMemoryInfo(process, &counters, sizeof counters);
        CloseHandle(process);
    }
    return counters.PagefileUsage;
}

// The processes the process started that still run.
int ChildrenOf(DWORD processId)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        count += entry.th32ParentProcessID == processId;
    CloseHandle(snapshot);
    return count;
}

TEST_F(UpdaterApp, AHeadWithoutEndFailsAtItsDeadlineAndLeavesNothingReading)
{
    Publish();
    http.Serve("/release/QfwUpdate.ini", "", LoopbackHttpServer::ENDLESS_HEADERS);
    LayOutProgramFolder();
    ASSERT_TRUE(updater->Launch());
    ForeignBox box;
    ASSERT_TRUE(WaitForForeignBox(updater->ProcessId(), box, 90000));
    DWORD boxShown = GetTickCount();
    // While the box waits, nothing reads the head any more, and the
    // updater never held it.
    EXPECT_TRUE(PumpUntil(
        [&] { return !http.EndlessConnectionOpen() && ChildrenOf(updater->ProcessId()) == 0; },
        1500));
    EXPECT_LT(GetTickCount() - boxShown, 1500u);
    SIZE_T memory = PrivateBytesOf(updater->ProcessId());
    EXPECT_GT(memory, 0u);
    EXPECT_LT(memory, 40u << 20);
    EXPECT_GT(http.BytesSent("/release/QfwUpdate.ini"), 16u << 20);
    AnswerBox("ERR_CHECK_FAILED");
    EXPECT_EQ(kOldFiles, ProgramFiles());
    EXPECT_EQ("", temp.FilesNamed("upd"));
}

TEST_F(UpdaterApp, ARedirectLoopOrADownloadPastItsDeadlineFailsInABox)
{
    struct Row {
        const char *path;
        LoopbackHttpServer::Way way;
        const char *box;
    } rows[] = {
        {"/mirror/core.dll", LoopbackHttpServer::REDIRECT_LOOP, "ERR_DOWNLOAD_FAILED"},
        {"/release/QfwUpdate.ini", LoopbackHttpServer::REDIRECT_LOOP, "ERR_CHECK_FAILED"},
        // 3,000 bytes at two a second.
        {"/mirror/core.dll", LoopbackHttpServer::DRIP, "ERR_DOWNLOAD_FAILED"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.path) + " " + std::to_string(row.way));
        UpdateTestFolder::RemoveTree(program.Path());
        CreateDirectoryA(program.Path().c_str(), nullptr);
        Publish();
        http.Serve(row.path, row.way == LoopbackHttpServer::DRIP ? newCore : "", row.way);
        size_t requestsBefore = http.Requests().size();
        LayOutProgramFolder();
        ASSERT_TRUE(updater->Launch());
        AnswerBox(row.box, 90000);
        EXPECT_EQ(kOldFiles, ProgramFiles());
        std::vector<std::string> requests = http.Requests();
        size_t asked = static_cast<size_t>(
            std::count(requests.begin() + requestsBefore, requests.end(), row.path));
        EXPECT_LE(asked, row.way == LoopbackHttpServer::DRIP ? 1u : 6u);
        EXPECT_EQ("", temp.FilesNamed("upd"));
    }
}

TEST_F(UpdaterApp, TheDialogAnswersWhileItWaitsForTheConsoleToStart)
{
    // No console to start: the run waits for one that never comes.
    Publish();
    LayOutProgramFolder();
    HWND dialog = StartUpdater();
    ASSERT_TRUE(WaitForStepText(dialog, "STEP_RESTART", 60000));
    SaveTestScreen(dialog, "restarting");
    DWORD start = GetTickCount();
    int unanswered = 0;
    ForeignBox box;
    while (!WaitForForeignBox(updater->ProcessId(), box, 100) && GetTickCount() - start < 60000) {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result))
            ++unanswered;
    }
    // The wait was long enough to be seen, and the dialog answered through it.
    EXPECT_GT(GetTickCount() - start, 3000u);
    EXPECT_EQ(0, unanswered);
    AnswerBox("ERR_RESTART_FAILED");
    EXPECT_EQ(kNewFiles, ProgramFiles());
}

// The path as a file: URL of the folder, without the last slash.
std::string FileUrlOf(const std::string &folder)
{
    std::string url = "file:///" + folder.substr(0, folder.size() - 1);
    for (char &ch : url) {
        if (ch == '\\')
            ch = '/';
    }
    return url;
}

TEST_F(UpdaterApp, AMirrorOnTheDiskIsRefusedAndTheFileItNamesStays)
{
    // A file of the user's outside the program folder, named as a file of
    // the release, and of another size than the release gives.
    UpdateTestFolder elsewhere("elsewhere");
    const std::string users = "the user's own file";
    elsewhere.Write("core.dll", users);
    server.mirrors = {FileUrlOf(elsewhere.Path())};
    Publish();
    LayOutProgramFolder();
    ASSERT_TRUE(updater->Launch());
    AnswerBox("ERR_CHECK_FAILED");
    EXPECT_EQ(users, UpdateTestFolder::Read(elsewhere.File("core.dll")));
    EXPECT_EQ(kOldFiles, ProgramFiles());
    EXPECT_EQ("/release/QfwUpdate.ini", Requests());
}

// The short form of a path's last part.
std::string ShortNameOf(const std::string &path)
{
    char buffer[MAX_PATH] = {};
    DWORD length = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    std::string shortPath(buffer, length < sizeof buffer ? length : 0);
    return shortPath.substr(shortPath.rfind('\\') + 1);
}

TEST_F(UpdaterApp, AShortNameOfAFileOrFolderTheProgramKeepsIsRefused)
{
    const std::string rules = "the user's rules";
    struct Row {
        const char *kept;     // the file or folder the release would reach
        const char *inside;   // for a folder: the file in it
    } rows[] = {
        {"ProgramsRule.dat", nullptr}, {"ProgramLogs.dat", nullptr},
        {"QfwUpdate.ini", nullptr},    {"sqlite_err.log", nullptr},
        {"UpdateBack", "core.dll"},    {"UpdateTemp", "core.dll"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.kept);
        UpdateTestFolder::RemoveTree(program.Path());
        CreateDirectoryA(program.Path().c_str(), nullptr);
        Publish();
        std::string kept = row.inside ? std::string(row.kept) + "\\" + row.inside : row.kept;
        if (kept != "QfwUpdate.ini")
            program.Write(kept, rules);
        std::string before = UpdateTestFolder::Read(program.File(kept));
        std::string shortName = ShortNameOf(program.File(row.kept));
        ASSERT_NE("", shortName);
        ASSERT_NE(row.kept, shortName);
        std::string named = row.inside ? shortName + "\\" + row.inside : shortName;

        ReleaseDescription refused = server;
        refused.files.push_back(FileOf(named, "2004-02-01 10:00", "the release's"));
        http.Serve("/release/QfwUpdate.ini", refused.Text());
        std::string mirrorPath = "/mirror/" + named;
        std::replace(mirrorPath.begin(), mirrorPath.end(), '\\', '/');
        http.Serve(mirrorPath, "the release's");
        LayOutProgramFolder();
        ASSERT_TRUE(updater->Launch());
        AnswerBox("ERR_CHECK_FAILED");
        EXPECT_EQ(kOldFiles, ProgramFiles());
        // UpdateTemp is made afresh by each run: only the others keep bytes.
        if (std::string(row.kept) != "UpdateTemp") {
            EXPECT_EQ(before, UpdateTestFolder::Read(program.File(kept)));
        }
    }
}

TEST_F(UpdaterApp, ANameTheSystemTakesForAKeptFileOrFolderIsRefused)
{
    // Run once more in code page 936, where the system drops a lead byte
    // that ends a name. The user's files are there; UpdateBack and the
    // mark are not yet, as on a first update.
    const std::string users = "the user's own bytes";
    const char *const userFiles[] = {"Config.dat", "Firewall.dat", "ProgramsRule.dat",
                                     "ProgramLogs.dat", "sqlite_err.log"};
    struct Row {
        std::string path;
        std::string absent;  // a user's file not laid out
    };
    std::vector<Row> rows = {
        {SystemShortName("UpdateBack", true) + "\\core.dll", ""},
        {SystemShortName("UpdateInstalling", false), ""},
        {"sqlite_err.log\\x.dll", "sqlite_err.log"},
        {"ProgramLogs.dat\\x.dll", "ProgramLogs.dat"},
    };
    if (DropsLoneLeadBytes()) {
        for (const char *path : {"ProgramsRule.dat\x81", "Config.dat.\xa1", "Firewall.dat \xfe",
                                 "ProgramLogs.dat\x81", "sqlite_err.log\x81", "NUL\x81"})
            rows.push_back({path, ""});
    }
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        UpdateTestFolder::RemoveTree(program.Path());
        CreateDirectoryA(program.Path().c_str(), nullptr);
        Publish();
        for (const char *file : userFiles) {
            if (row.absent != file)
                program.Write(file, users);
        }
        ReleaseDescription refused = server;
        refused.files.push_back(FileOf(row.path, "2004-02-01 10:00", "the release's"));
        http.Serve("/release/QfwUpdate.ini", refused.Text());
        for (const std::string &asked : AskedPaths("/mirror", row.path))
            http.Serve(asked, "the release's");
        LayOutProgramFolder();
        ASSERT_TRUE(updater->Launch());
        AnswerBox("ERR_CHECK_FAILED");
        EXPECT_EQ(kOldFiles, ProgramFiles());
        for (const char *file : userFiles) {
            DWORD attributes = GetFileAttributesA(program.File(file).c_str());
            if (row.absent == file)
                EXPECT_EQ(INVALID_FILE_ATTRIBUTES, attributes) << file;
            else
                EXPECT_EQ(users, UpdateTestFolder::Read(program.File(file))) << file;
        }
        EXPECT_FALSE(program.Exists("UpdateBack"));
        EXPECT_FALSE(program.Exists("UpdateInstalling"));
    }
}

TEST_F(UpdaterApp, ReadOnlyProgramFilesAreReplacedAndTheNextUpdateStillInstalls)
{
    Publish();
    SetFileAttributesA(program.File("core.dll").c_str(), FILE_ATTRIBUTE_READONLY);
    LayOutProgramFolder();
    StartConsole();
    ASSERT_TRUE(StartUpdater());
    EXPECT_EQ(0u, updater->WaitForExit(60000));
    EXPECT_EQ(kNewFiles, ProgramFiles());
    EXPECT_FALSE(program.Exists("core.dll.qfwold"));
    EXPECT_EQ(oldCore, UpdateTestFolder::Read(program.File("UpdateBack\\core.dll")));

    // The next release backs the new file up over the read-only back-up.
    const std::string thirdCore = PatternBytes(2000, '3');
    ReleaseDescription third = server;
    third.version = "3.0";
    third.files[0] = FileOf("core.dll", "2004-03-01 10:00", thirdCore);
    http.Serve("/release/QfwUpdate.ini", third.Text());
    http.Serve("/mirror/core.dll", thirdCore);
    SetFileAttributesA(program.File("core.dll").c_str(), FILE_ATTRIBUTE_READONLY);
    updater.reset(new ProgramCopy(program.Path(), "Update.exe", "Update.exe"));
    ASSERT_TRUE(StartUpdater());
    EXPECT_EQ(0u, updater->WaitForExit(60000));
    EXPECT_EQ(thirdCore, UpdateTestFolder::Read(program.File("core.dll")));
    EXPECT_EQ(newCore, UpdateTestFolder::Read(program.File("UpdateBack\\core.dll")));
    EXPECT_FALSE(program.Exists("core.dll.qfwold"));
    EXPECT_FALSE(program.Exists("UpdateTemp"));
}

TEST_F(UpdaterApp, AMarkWithoutItsBackUpIsReportedAsNothingPutBack)
{
    Publish();
    ASSERT_TRUE(BackUpAndMarkInstall(program.Path().c_str(), {"core.dll"}));
    ASSERT_TRUE(DeleteTree(program.File("UpdateBack").c_str()));
    http.Serve("/release/QfwUpdate.ini", installed.Text());
    LayOutProgramFolder();
    ASSERT_TRUE(updater->Launch());
    AnswerBoxAndGoOn("INF_INSTALL_NOT_RESTORED");
    AnswerBox("INF_NO_NEW_VERSION");
    EXPECT_FALSE(program.Exists("UpdateInstalling"));
    EXPECT_EQ(kOldFiles, ProgramFiles());
}

TEST_F(UpdaterApp, ALeftoverThatCannotBeRemovedEndsTheRunWithNothingInstalled)
{
    // A failed run's UpdateTemp, one file of it still held by a program.
    Publish();
    program.Write("UpdateTemp\\QfwUpdate.ini", installed.Text());
    LayOutProgramFolder();
    StartConsole();
    {
        // Readable, so an install would copy it, but not removable.
        FileLock held(program.Write("UpdateTemp\\left.dll", "left over"), FILE_SHARE_READ);
        ASSERT_TRUE(held.Held());
        ASSERT_TRUE(updater->Launch());
        AnswerBox("ERR_INSTALL_FAILED");
    }
    EXPECT_EQ(kOldFiles, ProgramFiles());
    EXPECT_FALSE(program.Exists("left.dll"));
    EXPECT_EQ(installed.Text(), UpdateTestFolder::Read(program.File("QfwUpdate.ini")));
    EXPECT_EQ("", Requests());
    EXPECT_TRUE(StandinLogReads(program.Path(), "start A"));
}

} // namespace
