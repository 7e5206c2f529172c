#include "ConsoleMessages.h"
#include "ProgramControl.h"
#include "UpdateMarkers.h"
#include "UpdateRunFixture.h"

// Closing the dialog while a thread of the run works: no thread outlives
// the step machine, and an install once begun is finished first.
namespace {

class UpdateClose : public UpdateRunFixture
{
public:
    // Starts a run and pumps until the condition holds.
    void RunUntil(const std::function<bool()> &condition)
    {
        harness.reset(new StepsHarness(true));
        harness->Steps().Begin(program.Path().c_str());
        ASSERT_TRUE(harness->PumpUntil(condition, 60000));
    }
};

TEST_F(UpdateClose, MidDownloadTheRunEndsAtOnceWithNothingChanged)
{
    std::string bigCore = PatternBytes(2 * 1024 * 1024, 'B');
    server.files[0] = FileOf("core.dll", "2004-02-01 10:00", bigCore);
    Publish();
    http.Serve("/mirror/core.dll", bigCore, LoopbackHttpServer::SLOW);
    StartConsole();
    RunUntil([this] {
        return Events("name:").find("core.dll") != std::string::npos &&
               Events("total:").find("total:1") != std::string::npos;
    });
    DWORD start = GetTickCount();
    EXPECT_TRUE(harness->Close());
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_FALSE(harness->Steps().DownloadRunning());
    harness->PumpUntil([] { return false; }, 500);
    EXPECT_EQ(kOldFiles, ProgramFiles());
    EXPECT_EQ(installed.Text(), UpdateTestFolder::Read(program.File("QfwUpdate.ini")));
    EXPECT_EQ("start A", StandinLog(program.Path()));
    EXPECT_TRUE(console->Running());
}

TEST_F(UpdateClose, MidInstallTheDialogClosesOnceTheInstallIsDoneAndTheConsoleStarts)
{
    Publish();
    StartConsole();
    RunUntil([this] { return harness->Steps().Step() >= 20; });
    EXPECT_FALSE(harness->Close());
    EXPECT_TRUE(harness->RunToEnd(60000));
    EXPECT_TRUE(harness->Closed());
    // Closed as the console is started, not once it is seen running: the
    // console comes up without the window.
    EXPECT_EQ("text:STEP_RESTART", Events("text:STEP_RESTART"));
    EXPECT_EQ(kNewFiles, ProgramFiles());
    EXPECT_TRUE(StandinLogReads(program.Path(), "start A, exit-request A, quit A, start B"));
}

TEST_F(UpdateClose, WhileProgramsAreStoppedTheCloseComesWithinASecondAndAConsoleRunsAtTheEnd)
{
    struct Row {
        const char *mode;
        bool windowGoes;                  // the close comes once the console's window has gone
        bool firstRuns;                   // the console asked is the one running at the end
        std::vector<std::string> logs;    // what the log may end as
    } rows[] = {
        // Ignores the request: runs on, neither ended nor asked again.
        {"ignore", false, true, {"start A, exit-request A"}},
        // Answers it only after half a minute: ended, or quits, and a
        // console is started again.
        {"hang", false, false,
         {"start A, exit-request A, start B", "start A, exit-request A, quit A, start B"}},
        // Takes long to go once its window has gone; a console started
        // meanwhile would find it and end at once.
        {"linger single", true, false, {"start A, exit-request A, quit A, start B"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mode);
        StartOver();
        program.Write("standin.mode", row.mode);
        StartConsole();
        RunUntil([&] {
            return Events("text:STEP_STOP_EXX") != "" &&
                   StandinLog(program.Path()) == "start A, exit-request A" &&
                   (!row.windowGoes || !console->WindowWithProperty(CONSOLE_INSTANCE_MARKER));
        });
        ASSERT_TRUE(console->Running());
        DWORD start = GetTickCount();
        EXPECT_TRUE(harness->Close());
        EXPECT_LT(GetTickCount() - start, 3000u);
        // What the program's end waits for: the run's threads, bounded.
        harness.reset();
        EXPECT_LT(GetTickCount() - start, 60000u);
        EXPECT_TRUE(StandinLogReadsOneOf(program.Path(), row.logs));
        EXPECT_TRUE(IsConsoleRunning());
        EXPECT_EQ(row.firstRuns, console->Running());
        EXPECT_EQ(kOldFiles, ProgramFiles());
    }
}

TEST_F(UpdateClose, AStrayStepMessageDuringADownloadSkipsNothing)
{
    std::string slowCore = PatternBytes(300 * 1024, 's');
    server.files[0] = FileOf("core.dll", "2004-02-01 10:00", slowCore);
    Publish();
    http.Serve("/mirror/core.dll", slowCore, LoopbackHttpServer::SLOW);
    ProgramCopy copy(program.Path(), "QFW.exe");
    RunUntil([this] { return Events("name:").find("core.dll") != std::string::npos; });
    // DM_SETDEFID has the number of WM_UPDATE_STEP.
    for (int i = 0; i < 3; ++i)
        PostMessageA(harness->Window(), WM_UPDATE_STEP, 0, 0);
    EXPECT_TRUE(harness->RunToEnd(60000));
    EXPECT_EQ("text:STEP_RESTART_OK", Events("text:STEP_RESTART_OK"));
    EXPECT_EQ(slowCore, UpdateTestFolder::Read(program.File("core.dll")));
}

} // namespace
