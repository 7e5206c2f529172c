#include "RealInput.h"
#include "UpdaterAppFixture.h"
#include "UpdateManifest.h"

#include <algorithm>

// The real Update.exe against a server that sends without end, redirects
// without end or trickles, against a description of ten thousand files, and
// closed while a console does not answer: the disk, the time and the window
// stay the user's.
namespace {

TEST_F(UpdaterApp, EscapeWhileTheConsoleDoesNotAnswerEndsTheUpdaterAtOnce)
{
    Publish();
    LayOutProgramFolder();
    program.Write("standin.mode", "hang");
    StartConsole();
    HWND dialog = StartUpdater();
    ASSERT_TRUE(WaitForStepText(dialog, "STEP_STOP_EXX"));
    ASSERT_TRUE(StandinLogReads(program.Path(), "start A, exit-request A"));
    SaveTestScreen(dialog, "stopping-programs");
    BringToFront(dialog);
    DWORD start = GetTickCount();
    PressKey(VK_ESCAPE);
    EXPECT_EQ(0u, updater->WaitForExit(5000));
    EXPECT_LT(GetTickCount() - start, 3000u);
    EXPECT_EQ(kOldFiles, ProgramFiles());
    EXPECT_EQ(installed.Text(), UpdateTestFolder::Read(program.File("QfwUpdate.ini")));
    // Not ended by an updater that had already gone.
    EXPECT_TRUE(console->Running());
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

} // namespace
