/*
 * Runs the updater once for each row of a table of failures and checks that each run ends in its
 * box, or in the last text it showed, with the program files left as kOldFiles. Each test
 * publishes the release through the fixture, lets the row's setUp spoil one thing in the program
 * folder or on the loopback server, and then hands the row to Check. Check also compares the
 * server's request log when the row gives one. It makes sure the installed description is
 * unchanged and that a working copy left in UpdateTemp still reads.
 */
#include "FolderTree.h"
#include "InstallRecovery.h"
#include "UpdateManifest.h"
#include "UpdateMarkers.h"
#include "UpdateRunFixture.h"

#include <cctype>
#include <functional>

namespace {

// One failing case. Its name labels the trace and, with each character that is not a letter or
// digit turned to an underscore, names the test.
struct FailureRow {
    const char *name;
    std::function<void(UpdateRunFixture &)> setUp;  // after the release is laid out
    const char *ending;        // the box shown, or the text the run stopped at
    const char *files;         // the program files afterwards
    const char *requests;      // the server's log, or null when it does not matter
};

class UpdateFailure : public UpdateRunFixture, public ::testing::WithParamInterface<FailureRow>
{
protected:
    void Check(const FailureRow &row)
    {
        SCOPED_TRACE(row.name);
        // Taken before Run, so the comparison afterwards shows that the run did not rewrite the
        // installed description.
        installedText = installed.Text();
        Run();
        const std::vector<std::string> &events = harness->View().events;
        std::string boxes = Events("box:");
        // With no box, the ending is the last text shown; with no events at all it stays the empty
        // boxes text.
        std::string ending = boxes.empty() && !events.empty() ? LastText() : boxes;
        EXPECT_EQ(row.ending, ending);
        EXPECT_EQ(row.files, ProgramFiles());
        // Only a null requests skips this check; an empty text must still match an empty log.
        if (row.requests) {
            EXPECT_EQ(row.requests, Requests());
        }
        // The installed description is the old one, and a working copy left
        // behind still reads.
        if (program.Exists("QfwUpdate.ini")) {
            EXPECT_EQ(installedText, UpdateTestFolder::Read(program.File("QfwUpdate.ini")));
        }
        // Skipped when the row dropped the marker, as ReadLocal refuses a copy without it.
        if (installed.withMarker && program.Exists("UpdateTemp\\QfwUpdate.ini")) {
            CUpdateManifest working;
            EXPECT_TRUE(working.ReadLocal(program.File("UpdateTemp\\QfwUpdate.ini").c_str()));
        }
    }

    std::string LastText()
    {
        std::string texts = Events("text:");
        // Keeps the last space-separated word: for "text:A text:B" it gives "text:B". With no
        // blank, rfind gives npos, npos + 1 wraps to 0, and the whole text is kept.
        return texts.substr(texts.rfind(' ') + 1);
    }

    std::string installedText;
};

const char kCheck[] = "/release/QfwUpdate.ini";

const FailureRow kFailureRows[] = {
    {"no installed description",
     [](UpdateRunFixture &f) { DeleteFileA(f.program.File("QfwUpdate.ini").c_str()); },
     "box:ERROR_BAD_LOCAL_CONFIG_FILE", kOldFiles, ""},
    {"an installed description without its marker",
     [](UpdateRunFixture &f) {
         // The marker is cleared first, so the rewritten installed description lacks it and Check
         // skips reading the working copy.
         f.installed.withMarker = false;
         f.program.Write("QfwUpdate.ini", f.installed.Text());
     },
     "box:ERROR_BAD_LOCAL_CONFIG_FILE", kOldFiles, ""},
    {"the server's description missing",
     [](UpdateRunFixture &f) { f.http.Serve(kCheck, "", LoopbackHttpServer::NOT_FOUND); },
     "box:ERR_CHECK_FAILED", kOldFiles, "/release/QfwUpdate.ini"},
    {"the server's description cut before its end",
     [](UpdateRunFixture &f) {
         std::string text = f.server.Text();
         // Everything before the [END_FLAG] section, so the end mark never arrives.
         f.http.Serve(kCheck, text.substr(0, text.find("[END_FLAG]")));
     },
     "box:ERR_CHECK_FAILED", kOldFiles, "/release/QfwUpdate.ini"},
    {"the server's description cut off on the way",
     [](UpdateRunFixture &f) {
         f.http.Serve(kCheck, f.server.Text(), LoopbackHttpServer::CUT_SHORT);
     },
     "box:ERR_CHECK_FAILED", kOldFiles, "/release/QfwUpdate.ini"},
    {"the server's description names a file outside the folder",
     [](UpdateRunFixture &f) {
         // A name leading out of the program folder; the rest of the description is sound, so only
         // this entry makes the check fail.
         f.server.files.push_back({"..\\outside.dll", "1", "1"});
         f.http.Serve(kCheck, f.server.Text());
     },
     "box:ERR_CHECK_FAILED", kOldFiles, "/release/QfwUpdate.ini"},
    {"a file not found",
     [](UpdateRunFixture &f) {
         // The expected log shows the next file still asked for after core.dll fails, yet nothing
         // is installed.
         f.http.Serve("/mirror/core.dll", "", LoopbackHttpServer::NOT_FOUND);
     },
     "box:ERR_DOWNLOAD_FAILED", kOldFiles,
     "/release/QfwUpdate.ini /mirror/core.dll /mirror/Skins/Default/New.bmp"},
    {"a file a byte short",
     [](UpdateRunFixture &f) { f.http.Serve("/mirror/core.dll", f.newCore.substr(1)); },
     "box:ERR_DOWNLOAD_FAILED", kOldFiles, nullptr},
    {"a file cut off on the way",
     [](UpdateRunFixture &f) {
         f.http.Serve("/mirror/core.dll", f.newCore, LoopbackHttpServer::CUT_SHORT);
     },
     "box:ERR_DOWNLOAD_FAILED", kOldFiles, nullptr},
    {"no mirrors",
     [](UpdateRunFixture &f) {
         f.server.mirrors.clear();
         f.http.Serve(kCheck, f.server.Text());
     },
     "box:ERR_DOWNLOAD_FAILED", kOldFiles, "/release/QfwUpdate.ini"},
    {"a working copy that cannot be rewritten",
     [](UpdateRunFixture &f) { f.HoldFolderWhenChecking("UpdateTemp\\QfwUpdate.ini.new"); },
     "box:ERR_DOWNLOAD_FAILED", kOldFiles, nullptr},
    {"a fetched file that cannot be placed",
     [](UpdateRunFixture &f) { f.HoldFolderWhenChecking("UpdateTemp\\core.dll"); },
     "box:ERR_DOWNLOAD_FAILED", kOldFiles, nullptr},
    {"a leftover of an earlier run that cannot be removed",
     [](UpdateRunFixture &f) { f.HoldFolder("UpdateTemp\\left.dll"); },
     "box:ERR_INSTALL_FAILED", kOldFiles, ""},
    {"a mark of an install cut short without its back-up",
     [](UpdateRunFixture &f) {
         // Leaves an install mark whose UpdateBack has been removed, and serves the installed
         // description so there is nothing newer to fetch.
         ASSERT_TRUE(BackUpAndMarkInstall(f.program.Path().c_str(), {"core.dll"}));
         ASSERT_TRUE(DeleteTree(f.program.File("UpdateBack").c_str()));
         f.http.Serve(kCheck, f.installed.Text());
     },
     "box:INF_INSTALL_NOT_RESTORED box:INF_NO_NEW_VERSION", kOldFiles, "/release/QfwUpdate.ini"},
    {"only files left from an earlier run",
     [](UpdateRunFixture &f) {
         f.http.Serve(kCheck, f.installed.Text());
         // A leftover in UpdateTemp that can be removed: the run still ends as having nothing
         // newer.
         f.program.Write("UpdateTemp\\left.dll", "left");
     },
     "box:INF_NO_NEW_VERSION", kOldFiles, "/release/QfwUpdate.ini"},
};

TEST_P(UpdateFailure, EndsInItsBoxOrStopWithTheProgramFilesUnchanged)
{
    Publish();
    GetParam().setUp(*this);
    Check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, UpdateFailure, ::testing::ValuesIn(kFailureRows),
                         [](const ::testing::TestParamInfo<FailureRow> &info) {
                             std::string name;
                             for (const char *c = info.param.name; *c; ++c)
                                 name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

} // namespace
