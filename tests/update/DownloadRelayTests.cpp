#include "ConsoleMessages.h"
#include "DownloadJob.h"
#include "HttpFetch.h"
#include "LoopbackHttpServer.h"
#include "ProgressTally.h"
#include "StepsHarness.h"
#include "UpdateTestFolder.h"

#include <gtest/gtest.h>

#include <psapi.h>
#include <tlhelp32.h>

namespace {

struct TallyRow {
    const char *name;
    int totalSize;
    std::vector<std::pair<ULONG, ULONG>> reports;  // progress, max
    bool newFileBeforeLast;
    const char *bars;                              // "current/total" per moving report
    int bytesSoFar;
};

const TallyRow kTallyRows[] = {
    {"two reports of one file", 400, {{50, 200}, {150, 200}}, false, "25/12 75/37", 150},
    {"unknown length moves nothing", 400, {{50, 0}, {150, 0}}, false, "", 0},
    {"no progress yet moves nothing", 400, {{0, 200}}, false, "", 0},
    {"no total leaves the total bar at 0", 0, {{100, 200}}, false, "50/0", 100},
    {"a second file counts from 0", 400, {{200, 200}, {100, 200}}, true, "100/50 50/75", 300},
    {"a report beyond the length gives a value the bar ignores", 200, {{300, 200}}, false,
     "150/150", 300},
};

TEST(ProgressTally, Table)
{
    for (const TallyRow &row : kTallyRows) {
        SCOPED_TRACE(row.name);
        CProgressTally tally;
        tally.StartRun(row.totalSize);
        tally.StartFile();
        std::string bars;
        for (size_t i = 0; i < row.reports.size(); ++i) {
            if (row.newFileBeforeLast && i + 1 == row.reports.size())
                tally.StartFile();
            DownloadProgress report = {row.reports[i].first, row.reports[i].second, 0, nullptr};
            int current = -1, total = -1;
            if (tally.Take(report, current, total))
                bars += (bars.empty() ? "" : " ") + std::to_string(current) + "/" +
                        std::to_string(total);
        }
        EXPECT_EQ(row.bars, bars);
        EXPECT_EQ(row.bytesSoFar, tally.BytesSoFar());
    }
}

class RealDownload : public ::testing::Test
{
protected:
    OwnTempFolder temp;
    LoopbackHttpServer server;
    StepsHarness harness{false};

    // Fetches the url; the result path, empty on failure.
    std::string Fetch(const std::string &url)
    {
        int before = harness.StepMessages();
        EXPECT_TRUE(harness.Steps().StartDownload(url.c_str(), ULONG_MAX));
        EXPECT_TRUE(harness.PumpUntil([&] { return harness.StepMessages() > before; }, 30000));
        EXPECT_FALSE(harness.Steps().DownloadRunning());
        return static_cast<LPCSTR>(harness.Steps().DownloadResult());
    }
};

TEST_F(RealDownload, A200KFileArrivesWholeWithTheBarsFollowingIt)
{
    std::string body = PatternBytes(200 * 1024, 'a');
    server.Serve("/release/big.bin", body);
    std::string result = Fetch(server.Url("/release/big.bin"));
    ASSERT_FALSE(result.empty());
    EXPECT_TRUE(UpdateTestFolder::Read(result) == body);
    EXPECT_EQ("name:big.bin", harness.View().Only("name:"));
    EXPECT_EQ(200 * 1024, harness.Steps().Tally().BytesSoFar());
    std::string current = harness.View().Only("current:");
    EXPECT_EQ(0u, current.find("current:0 current:0"));
    EXPECT_EQ(current.size() - 11, current.rfind("current:100"));
}

TEST_F(RealDownload, WithoutALengthTheBarsStay)
{
    server.Serve("/nolength.bin", PatternBytes(50000, 'b'), LoopbackHttpServer::NO_LENGTH);
    std::string result = Fetch(server.Url("/nolength.bin"));
    EXPECT_EQ(50000u, UpdateTestFolder::Read(result).size());
    EXPECT_EQ("current:0 current:0", harness.View().Only("current:"));
    EXPECT_EQ("", harness.View().Only("total:"));
}

TEST_F(RealDownload, TheFetchedCopyIsTheJobsOwnAndGoesWithIt)
{
    std::string body = PatternBytes(5000, 'o');
    server.Serve("/own.bin", body);
    std::string result;
    {
        StepsHarness own(false);
        ASSERT_TRUE(own.Steps().StartDownload(server.Url("/own.bin").c_str(), ULONG_MAX));
        ASSERT_TRUE(own.PumpUntil([&] { return own.StepMessages() > 0; }, 30000));
        result = static_cast<LPCSTR>(own.Steps().DownloadResult());
        EXPECT_EQ(0u, result.find(temp.Path())) << result;
        EXPECT_TRUE(UpdateTestFolder::Read(result) == body);
    }
    EXPECT_EQ("<missing>", UpdateTestFolder::Read(result));
    EXPECT_EQ("", temp.FilesNamed("upd"));
}

TEST_F(RealDownload, ABodyThatRunsPastItsLimitFailsAtItsLimit)
{
    struct Row {
        const char *name;
        LoopbackHttpServer::Way way;
        size_t length;
        ULONG limit;
    } rows[] = {{"endless", LoopbackHttpServer::ENDLESS, 0, 100 * 1024},
                {"endless past a small limit", LoopbackHttpServer::ENDLESS, 1, 3000},
                {"endless after a length of a gigabyte", LoopbackHttpServer::ENDLESS_ANNOUNCED, 2,
                 3000},
                {"longer than its limit", LoopbackHttpServer::WITH_LENGTH, 300 * 1024, 100 * 1024},
                {"without a length", LoopbackHttpServer::NO_LENGTH, 300 * 1024, 100 * 1024}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = "/" + std::to_string(row.way) + "-" + std::to_string(row.length) + ".bin";
        server.Serve(path, PatternBytes(row.length, 'l'), row.way);
        int before = harness.StepMessages();
        DWORD start = GetTickCount();
        ASSERT_TRUE(harness.Steps().StartDownload(server.Url(path).c_str(), row.limit));
        EXPECT_TRUE(harness.PumpUntil([&] { return harness.StepMessages() > before; }, 60000));
        // At line speed a body that ran on until some watch ended it would
        // be gigabytes, and take that watch's time.
        EXPECT_LT(GetTickCount() - start, 15000u);
        EXPECT_LT(server.BytesSent(path), 16ull * 1024 * 1024);
        EXPECT_TRUE(harness.Steps().DownloadResult().IsEmpty());
        EXPECT_FALSE(harness.Steps().StopNoted());
        EXPECT_EQ("", temp.FilesNamed("upd"));
    }
}

TEST_F(RealDownload, ARedirectLoopFailsAfterAFewRedirects)
{
    server.Serve("/loop.bin", "", LoopbackHttpServer::REDIRECT_LOOP);
    DWORD start = GetTickCount();
    ASSERT_TRUE(harness.Steps().StartDownload(server.Url("/loop.bin").c_str(), ULONG_MAX));
    EXPECT_TRUE(harness.PumpUntil([&] { return harness.StepMessages() > 0; }, 60000));
    EXPECT_LT(GetTickCount() - start, 15000u);
    EXPECT_TRUE(harness.Steps().DownloadResult().IsEmpty());
    EXPECT_EQ(static_cast<size_t>(FETCH_MAX_REDIRECTS + 1), server.Requests().size());
}

TEST(FetchableAddress, OnlyHttpOrHttpsWithAHost)
{
    const struct {
        const char *url;
        bool fetchable;
    } rows[] = {{"http://127.0.0.1:8080/a.bin", true}, {"https://example.invalid/a", true},
                {"HTTP://host/a", true},                {"file:///C:/windows/win.ini", false},
                {"file://C:\\x.ini", false},          {"ftp://host/a", false},
                {"http:///a.bin", false},               {"C:\\x.ini", false},
                {"", false}};
    for (const auto &row : rows)
        EXPECT_EQ(row.fetchable, IsFetchableAddress(row.url)) << row.url;
}

TEST_F(RealDownload, ASecondStartStopsTheRunningDownload)
{
    server.Serve("/slow.bin", PatternBytes(400 * 1024, 'c'), LoopbackHttpServer::SLOW);
    ASSERT_TRUE(harness.Steps().StartDownload(server.Url("/slow.bin").c_str(), ULONG_MAX));
    EXPECT_TRUE(harness.PumpUntil([&] { return !harness.View().Only("total:").empty(); }, 10000));
    DWORD start = GetTickCount();
    EXPECT_TRUE(harness.Steps().StartDownload("http://127.0.0.1:1/other.bin", ULONG_MAX));
    EXPECT_TRUE(harness.PumpUntil([&] { return harness.StepMessages() > 0; }, 10000));
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_TRUE(harness.Steps().StopNoted());
    EXPECT_TRUE(harness.Steps().DownloadResult().IsEmpty());
    EXPECT_EQ(1, harness.Steps().Step());
    EXPECT_EQ("name:slow.bin", harness.View().Only("name:"));
    EXPECT_EQ("", harness.View().Only("box:"));
}

TEST_F(RealDownload, AStopEndsADownloadThatHearsNothingWithinTheSecond)
{
    for (LoopbackHttpServer::Way way : {LoopbackHttpServer::STALL, LoopbackHttpServer::DRIP}) {
        SCOPED_TRACE(way == LoopbackHttpServer::STALL ? "stall" : "drip");
        std::string path = way == LoopbackHttpServer::STALL ? "/quiet.bin" : "/drip.bin";
        server.Serve(path, PatternBytes(1000, 'q'), way);
        StepsHarness stopped(false);
        ASSERT_TRUE(stopped.Steps().StartDownload(server.Url(path).c_str(), ULONG_MAX));
        stopped.PumpUntil([] { return false; }, 1500);
        DWORD start = GetTickCount();
        EXPECT_TRUE(stopped.Steps().StartDownload("http://127.0.0.1:1/other.bin", ULONG_MAX));
        EXPECT_TRUE(stopped.PumpUntil([&] { return stopped.StepMessages() > 0; }, 10000));
        EXPECT_LT(GetTickCount() - start, 5000u);
        EXPECT_FALSE(stopped.Steps().DownloadRunning());
        EXPECT_TRUE(stopped.Steps().StopNoted());
        EXPECT_EQ(1, stopped.Steps().Step());
    }
}

// The threads of this process.
int ThreadCount()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

TEST_F(RealDownload, ADownloadLetGoTakesItsThreadAndConnectionWithItAtOnce)
{
    // Header lines without end: the answer's head never ends, and nothing
    // is reported while it comes, so that a stop is never seen and the
    // watch lets the download go.
    server.Serve("/headers.bin", "", LoopbackHttpServer::ENDLESS_HEADERS);
    int threadsBefore = ThreadCount();
    SIZE_T memoryBefore = PrivateBytes();
    ASSERT_TRUE(harness.Steps().StartDownload(server.Url("/headers.bin").c_str(), ULONG_MAX));
    ASSERT_TRUE(harness.PumpUntil([&] { return server.BytesSent("/headers.bin") > 1u << 20; },
                                  30000));
    EXPECT_TRUE(harness.Steps().StartDownload("http://127.0.0.1:1/other.bin", ULONG_MAX));
    ASSERT_TRUE(harness.PumpUntil([&] { return !harness.Steps().DownloadRunning(); }, 5000));
    DWORD letGo = GetTickCount();
    EXPECT_TRUE(harness.PumpUntil(
        [&] { return !server.EndlessConnectionOpen() && ThreadCount() <= threadsBefore; }, 1500))
        << "connection open: " << server.EndlessConnectionOpen() << ", threads "
        << ThreadCount() << " of " << threadsBefore;
    EXPECT_LT(GetTickCount() - letGo, 1500u);
    EXPECT_TRUE(harness.Steps().StopNoted());
    EXPECT_TRUE(harness.Steps().DownloadResult().IsEmpty());
    // However much the server sent, the head was held nowhere here.
    EXPECT_GT(memoryBefore, 0u);
    EXPECT_LT(PrivateBytes(), memoryBefore + (16u << 20));
    EXPECT_EQ("", temp.FilesNamed("upd"));
}

TEST_F(RealDownload, AnEmptyUrlStartsNothing)
{
    EXPECT_FALSE(harness.Steps().StartDownload("", ULONG_MAX));
    EXPECT_FALSE(harness.Steps().DownloadRunning());
    harness.PumpUntil([] { return false; }, 300);
    EXPECT_EQ(0, harness.StepMessages());
    EXPECT_EQ("current:0", harness.View().Only("current:"));
    EXPECT_EQ("", harness.View().Only("name:"));
}

TEST_F(RealDownload, AUrlWithoutASlashIsShownWhole)
{
    // Not fetchable, but valid enough to start: the label names it whole.
    harness.Steps().StartDownload("about:blank.bin", ULONG_MAX);
    harness.PumpUntil([&] { return harness.StepMessages() > 0; }, 10000);
    EXPECT_EQ("name:about:blank.bin", harness.View().Only("name:"));
}

TEST(RealDownloadClose, AClosingDialogStopsTheDownloadAndWaitsForIt)
{
    LoopbackHttpServer server;
    server.Serve("/slow.bin", PatternBytes(1024 * 1024, 'd'), LoopbackHttpServer::SLOW);
    StepsHarness harness(false);
    ASSERT_TRUE(harness.Steps().StartDownload(server.Url("/slow.bin").c_str(), ULONG_MAX));
    EXPECT_TRUE(harness.PumpUntil([&] { return !harness.View().Only("total:").empty(); }, 10000));
    DWORD start = GetTickCount();
    EXPECT_TRUE(harness.Close());
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_FALSE(harness.Steps().DownloadRunning());
    // The thread's end message finds nothing left to do.
    harness.PumpUntil([] { return false; }, 300);
    EXPECT_EQ(0, harness.StepMessages());
}

} // namespace
