// The test kit's hold on child processes: RunToEnd ends a child at its
// limit, its output read or not, and gives what a child wrote and its exit
// code when it ends in time. The program serves as its own child, and as
// the parts of check-process-job.sh, which kills it as ctest does at its
// time limit and looks whether the child it started went with it:
//   process_kit_tests --child <exit code> <text>   writes the text, exits
//   process_kit_tests --hang                       waits two minutes
//   process_kit_tests --hold-child <file>          starts --hang, writes its
//                                                   process ID to the file, waits
//   process_kit_tests --gone <process ID>          0 once that process has
//                                                   ended (30 seconds at most)
//   process_kit_tests --end-while-a-thread-starts  ends while a thread of its
//                                                   own has not begun to run
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ChildRun.h"

namespace {

const DWORD kHangMs = 120000;

std::string ThisProgram()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path - 1);
    return path;
}

ChildRun RunOfThis(const std::string &arguments, std::string *output, DWORD limitMs)
{
    ChildRun run;
    run.CommandLine = QuotedCommand(ThisProgram(), arguments);
    run.Output = output;
    run.LimitMs = limitMs;
    return run;
}

// Starts a child that hangs and names it in the file, then waits to be
// killed.
int HoldChild(const char *file)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    std::string command = QuotedCommand(ThisProgram(), "--hang");
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child))
        return 2;
    FILE *out = fopen(file, "w");
    if (!out)
        return 3;
    fprintf(out, "%lu\n", child.dwProcessId);
    fclose(out);
    Sleep(kHangMs);
    return 1;
}

int WaitUntilGone(DWORD processId)
{
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId);
    if (!process)
        return 0;
    const DWORD waited = WaitForSingleObject(process, 30000);
    if (waited != WAIT_OBJECT_0) {
        fprintf(stderr, "process %lu still runs after 30 s\n", processId);
        TerminateProcess(process, 9);
    }
    CloseHandle(process);
    return waited == WAIT_OBJECT_0 ? 0 : 1;
}

DWORD WINAPI DoNothing(LPVOID)
{
    return 0;
}

DWORD WINAPI ResumeLater(LPVOID thread)
{
    Sleep(1000);
    fputs("resumed", stdout);
    fflush(stdout);
    ResumeThread(static_cast<HANDLE>(thread));
    return 0;
}

// Returns from main while a thread is held before it begins to run; a
// second thread lets it go a second later, and says so first.
int EndWhileAThreadStarts()
{
    HANDLE held = CreateThread(nullptr, 0, DoNothing, nullptr, CREATE_SUSPENDED, nullptr);
    if (!held || !CreateThread(nullptr, 0, ResumeLater, held, 0, nullptr))
        return 2;
    return 0;
}

} // namespace

TEST(RunToEnd, GivesTheExitCodeAndAllTheOutputOfAChildThatEnds)
{
    std::string output;
    EXPECT_EQ(7, RunToEnd(RunOfThis("--child 7 written", &output, 60000)));
    EXPECT_EQ("written", output);
    EXPECT_EQ(0, RunToEnd(RunOfThis("--child 0 unread", nullptr, 60000)));
}

TEST(RunToEnd, EndsAChildThatHangsAtTheLimitWhetherItsOutputIsReadOrNot)
{
    for (bool read : {true, false}) {
        std::string output;
        const DWORD start = GetTickCount();
        EXPECT_EQ(-1, RunToEnd(RunOfThis("--hang", read ? &output : nullptr, 3000))) << read;
        const DWORD took = GetTickCount() - start;
        EXPECT_GE(took, 2900u) << read;
        EXPECT_LT(took, 30000u) << "the wait ended near its limit, not at the child's end; " << read;
    }
}

TEST(RunToEnd, EndsAChildOnceCancelIsSet)
{
    ChildRun run = RunOfThis("--hang", nullptr, 60000);
    run.Cancel = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    const DWORD start = GetTickCount();
    EXPECT_EQ(-1, RunToEnd(run));
    EXPECT_LT(GetTickCount() - start, 30000u);
    CloseHandle(run.Cancel);
}

// A program ends only once every thread it started has begun to run: under
// Wine, one ending while a thread is being set up can crash after all its
// tests passed.
TEST(ProgramEnd, WaitsUntilEveryThreadHasBegunToRun)
{
    std::string output;
    EXPECT_EQ(0, RunToEnd(RunOfThis("--end-while-a-thread-starts", &output, 60000)));
    EXPECT_EQ("resumed", output);
}

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "--child") == 0) {
        fputs(argv[3], stdout);
        return atoi(argv[2]);
    }
    if (argc == 2 && strcmp(argv[1], "--hang") == 0) {
        Sleep(kHangMs);
        return 1;
    }
    if (argc == 3 && strcmp(argv[1], "--hold-child") == 0)
        return HoldChild(argv[2]);
    if (argc == 3 && strcmp(argv[1], "--gone") == 0)
        return WaitUntilGone(strtoul(argv[2], nullptr, 10));
    if (argc == 2 && strcmp(argv[1], "--end-while-a-thread-starts") == 0)
        return EndWhileAThreadStarts();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
