// The step machine against a server that names a file or folder kept in
// the program folder by another spelling: in another letter case, by its
// short name, as a folder, or followed by a lead byte that a double-byte
// code page drops (this program runs once more in code page 936). Every
// such description is refused at the check, and the user's files stay.
#include "KeptNameSpellings.h"
#include "UpdateRunFixture.h"

namespace {

const std::string kUsers = "the user's own bytes";
const std::string kServers = "the server's bytes";

class UpdateSpelling : public UpdateRunFixture
{
protected:
    // The program folder afresh, with the release and the user's files;
    // the one named absent is left out.
    void LayOut(const std::string &absent)
    {
        UpdateTestFolder::RemoveTree(program.Path());
        CreateDirectoryA(program.Path().c_str(), nullptr);
        Publish();
        for (const KeptEntry &entry : kKeptEntries) {
            if (!entry.folder && entry.name != absent && entry.name != std::string("QfwUpdate.ini") &&
                entry.name != std::string("UpdateInstalling"))
                program.Write(entry.name, kUsers);
        }
    }

    // Serves a release that adds the file by the spelling.
    void ServeWith(const std::string &path)
    {
        ReleaseDescription release = server;
        release.files.push_back(FileOf(path, "2004-02-01 10:00", kServers));
        http.Serve("/release/QfwUpdate.ini", release.Text());
        for (const std::string &asked : AskedPaths("/mirror", path))
            http.Serve(asked, kServers);
    }

    // Every kept file that was laid out holds the user's bytes, and none has
    // become a folder.
    void ExpectKeptFilesStay(const std::string &absent)
    {
        for (const KeptEntry &entry : kKeptEntries) {
            if (entry.folder)
                continue;
            DWORD attributes = GetFileAttributesA(program.File(entry.name).c_str());
            EXPECT_TRUE(attributes == INVALID_FILE_ATTRIBUTES ||
                        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                << entry.name;
            if (entry.name == absent || entry.name == std::string("UpdateInstalling"))
                EXPECT_EQ(INVALID_FILE_ATTRIBUTES, attributes) << entry.name;
            else if (entry.name == std::string("QfwUpdate.ini"))
                EXPECT_EQ(installed.Text(), UpdateTestFolder::Read(program.File(entry.name)));
            else
                EXPECT_EQ(kUsers, UpdateTestFolder::Read(program.File(entry.name))) << entry.name;
        }
    }
};

TEST_F(UpdateSpelling, EverySpellingOfAKeptFileOrFolderIsRefusedAtTheCheck)
{
    std::vector<std::pair<std::string, Spelling>> rows;
    for (const KeptEntry &entry : kKeptEntries) {
        for (const Spelling &spelling : SpellingsOf(entry))
            rows.push_back({entry.folder ? "" : entry.name, spelling});
    }
    if (DropsLoneLeadBytes())
        rows.push_back({"", {"a device and a lead byte after it", "NUL\x81"}});
    for (const auto &row : rows) {
        const Spelling &spelling = row.second;
        SCOPED_TRACE(spelling.how + ": " + spelling.path);
        // A folder of a kept file's name is made where that file is not.
        bool asFolder = spelling.path.find('\\') != std::string::npos &&
                        spelling.path.rfind("\\x.dll") == spelling.path.size() - 6;
        std::string absent = asFolder && row.first != "QfwUpdate.ini" ? row.first : "";
        LayOut(absent);
        ServeWith(spelling.path);
        size_t asked = http.Requests().size();
        Run();
        EXPECT_EQ("box:ERR_CHECK_FAILED", Events("box:")) << Requests();
        EXPECT_EQ(kOldFiles, ProgramFiles());
        // Nothing was fetched after the description.
        EXPECT_EQ(asked + 1, http.Requests().size());
        ExpectKeptFilesStay(absent);
        EXPECT_FALSE(program.Exists("UpdateBack"));
        EXPECT_FALSE(program.Exists("UpdateInstalling"));
    }
}

TEST_F(UpdateSpelling, AFileThatReachesAKeptFileAtTheInstallIsNeverWritten)
{
    // A file that comes into UpdateTemp after the check under the short
    // name of the program rules: the install finds its long name and writes
    // nothing.
    LayOut("");
    std::string shortName = SystemShortName("ProgramsRule.dat", false);
    ASSERT_NE("", shortName);
    harness.reset(new StepsHarness(true));
    harness->View().onEvent = [&](const std::string &event) {
        if (event == "text:STEP_BACK" && !program.Exists("UpdateTemp\\" + shortName))
            program.Write("UpdateTemp\\" + shortName, kServers);
    };
    harness->Steps().Begin(program.Path().c_str());
    EXPECT_TRUE(harness->RunToEnd(60000));
    EXPECT_EQ("box:ERR_INSTALL_FAILED", Events("box:"));
    EXPECT_EQ(kOldFiles, ProgramFiles());
    ExpectKeptFilesStay("");
    EXPECT_FALSE(program.Exists("UpdateBack"));
    EXPECT_FALSE(program.Exists("UpdateInstalling"));
}

} // namespace
