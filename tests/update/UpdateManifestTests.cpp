/*
 * Checks how CUpdateManifest reads a working copy with ReadLocal and a server's copy with
 * ReadDownloaded, and how the comparison fills m_downloadList and marks the local entries. It also
 * checks which names, counts, sizes, programs and addresses make a server's copy refused, and the
 * exact bytes WriteLocal and RefreshEntry leave behind. Each test writes a ReleaseDescription's
 * text into the fixture folder and reads it back. ReadLocal goes first, since ReadDownloaded
 * compares against the lists it filled and the later writes go to the path it named. Further tests
 * hold CProfileReader to GetPrivateProfileStringA, call the release path helpers directly, and
 * read the description shipped with the build.
 */
#include "KeptNameSpellings.h"
#include "PathText.h"
#include "ProfileReader.h"
#include "ReleaseDescription.h"
#include "ReleasePath.h"
#include "UpdateManifest.h"
#include "UpdateMarkers.h"
#include "UpdateTestFolder.h"

#include <gtest/gtest.h>

namespace {

std::string StateName(int state)
{
    // Names the five states for Describe; any other value shows as "?", so a stray state is
    // visible in a failing comparison.
    switch (state) {
    case FILE_UNCHECKED: return "unchecked";
    case FILE_NEW: return "new";
    case FILE_CHANGED: return "changed";
    case FILE_LOCAL_ONLY: return "local-only";
    case FILE_CURRENT: return "current";
    }
    return "?";
}

// "file:state" for each entry, in list order.
std::string Describe(const std::vector<ManifestFile> &files)
{
    std::string text;
    // The blank goes before each entry but the first, as in "a.dll:new b.dll:current"; an empty
    // list gives an empty text.
    for (const ManifestFile &entry : files)
        text += std::string(text.empty() ? "" : " ") + static_cast<LPCSTR>(entry.file) + ":" +
                StateName(entry.state);
    return text;
}

class ManifestTest : public ::testing::Test
{
protected:
    UpdateTestFolder folder{"manifest"};

    // The copy lies in UpdateTemp, where the updater keeps its own, so checks that look at the
    // folder around it see the fixture folder as the program folder. Returns the full path.
    std::string WriteLocalCopy(const ReleaseDescription &description)
    {
        return folder.Write("UpdateTemp\\QfwUpdate.ini", description.Text());
    }
    // A server copy with the check address a server must give.
    std::string WriteServerCopy(ReleaseDescription description)
    {
        // Only an empty address is filled, since ReadDownloaded refuses a copy without a check
        // address; rows that set their own address keep it.
        if (description.checkUrl.empty())
            description.checkUrl = kCheckUrl;
        return folder.Write("server.ini", description.Text());
    }

    static constexpr const char *kCheckUrl = "http://127.0.0.1/QfwUpdate.ini";
};

// Every field of a working copy reads back as it was written.
TEST_F(ManifestTest, ReadsTheWorkingCopyFieldByField)
{
    ReleaseDescription local;
    local.version = "2.1 beta";
    local.swVersion = "7";
    local.updateTime = "2004-06-01 10:00";
    local.checkUrl = "http://127.0.0.1:80/QfwUpdate.ini";
    // A size of "12abc" reads as its leading digits, 12.
    local.files = {{"QFW.exe", "2004-06-01 09:00", "123"}, {"Skins\\Default\\a.bmp", "t2", "12abc"}};
    local.programs = {{"qfw.exe", CONSOLE_INSTANCE_MARKER, "2357"}};

    CUpdateManifest manifest;
    ASSERT_TRUE(manifest.ReadLocal(WriteLocalCopy(local).c_str()));
    EXPECT_STREQ("2.1 beta", manifest.m_strVersion);
    EXPECT_STREQ("7", manifest.m_strSWVersion);
    EXPECT_STREQ("2004-06-01 10:00", manifest.m_strUpdateTime);
    EXPECT_STREQ("http://127.0.0.1:80/QfwUpdate.ini", manifest.m_strCheckVeisionUrl);
    ASSERT_EQ(2u, manifest.m_localFiles.size());
    EXPECT_STREQ("QFW.exe", manifest.m_localFiles[0].file);
    EXPECT_STREQ("2004-06-01 09:00", manifest.m_localFiles[0].modify_time);
    EXPECT_EQ(123, manifest.m_localFiles[0].size);
    // The working copy gives no rar_size, so it reads as 0, and every entry starts FILE_UNCHECKED
    // until a comparison.
    EXPECT_EQ(0, manifest.m_localFiles[0].rar_size);
    EXPECT_EQ(FILE_UNCHECKED, manifest.m_localFiles[0].state);
    EXPECT_STREQ("Skins\\Default\\a.bmp", manifest.m_localFiles[1].file);
    EXPECT_EQ(12, manifest.m_localFiles[1].size);
    ASSERT_EQ(1u, manifest.m_localPrograms.size());
    EXPECT_STREQ("qfw.exe", manifest.m_localPrograms[0].FileName);
    EXPECT_STREQ(CONSOLE_INSTANCE_MARKER, manifest.m_localPrograms[0].MName);
    EXPECT_EQ(2357, manifest.m_localPrograms[0].MID);
    // Programs read from a working copy carry W1 1 and W2 2, whereas those from a server's copy
    // read as 0.
    EXPECT_EQ(1, manifest.m_localPrograms[0].W1);
    EXPECT_EQ(2, manifest.m_localPrograms[0].W2);
}

TEST_F(ManifestTest, AWorkingCopyWithoutItsMarkerIsRefusedWithTheListsFilled)
{
    ReleaseDescription local;
    local.files = {{"a.dll", "1", "5"}};
    for (bool withMarker : {false, true}) {
        local.withMarker = withMarker;
        local.marker = "{9075D242-9EA9-4ca3-AE3C-5D4FAE69A9Ae}";  // one letter's case differs
        CUpdateManifest manifest;
        // Refused both without the marker line and with the marker in the wrong letter case, so
        // the marker compares exactly; the files list is filled all the same.
        EXPECT_FALSE(manifest.ReadLocal(WriteLocalCopy(local).c_str()));
        EXPECT_EQ(1u, manifest.m_localFiles.size());
    }
}

TEST_F(ManifestTest, MissingOrOddValuesReadAsTheSpecSays)
{
    // Number=two reads as no entries, [MAIN_INFOR] placed after [END_FLAG] is still found, and the
    // version is 1500 characters long.
    std::string path = folder.Write("odd.ini",
        "[FILES]\r\nNumber=two\r\n[SFILES]\r\n[END_FLAG]\r\nMARK_STR=" +
        std::string(UPDATE_FILE_MARKER) + "\r\n[MAIN_INFOR]\r\nVersion=" + std::string(1500, 'v') +
        "\r\n");
    CUpdateManifest manifest;
    EXPECT_TRUE(manifest.ReadLocal(path.c_str()));
    EXPECT_TRUE(manifest.m_localFiles.empty());
    EXPECT_TRUE(manifest.m_localPrograms.empty());
    // The long value comes back cut to 1022 characters rather than refused.
    EXPECT_EQ(1022, manifest.m_strVersion.GetLength());
    EXPECT_TRUE(manifest.m_strCheckVeisionUrl.IsEmpty());
}

TEST_F(ManifestTest, TheServerCopyKeepsTheLocalSWVersionAndTheMirrorOrder)
{
    ReleaseDescription local;
    local.swVersion = "local-sw";
    ReleaseDescription server;
    server.version = "2.0";
    server.swVersion = "server-sw";
    server.updateTime = "2004-07-01";
    server.checkUrl = "http://server/next.ini";
    server.mirrors = {"http://m1", "http://m2/x", "http://m3"};
    server.files = {{"a.dll", "t", "10"}};
    server.programs = {{"qfw.exe", "M", "2357"}};

    CUpdateManifest manifest;
    ASSERT_TRUE(manifest.ReadLocal(WriteLocalCopy(local).c_str()));
    ASSERT_TRUE(manifest.ReadDownloaded(WriteServerCopy(server).c_str()));
    EXPECT_STREQ("2.0", manifest.m_strServerVersion);
    // The server's SWVersion is not taken: m_strServerSWVersion keeps the working copy's.
    EXPECT_STREQ("local-sw", manifest.m_strServerSWVersion);
    EXPECT_STREQ("2004-07-01", manifest.m_strServerUpdateTime);
    EXPECT_STREQ("http://server/next.ini", manifest.m_strServerCheckVeisionUrl);
    ASSERT_EQ(3u, manifest.m_mirrors.size());
    EXPECT_STREQ("http://m1", manifest.m_mirrors[0]);
    EXPECT_STREQ("http://m2/x", manifest.m_mirrors[1]);
    EXPECT_STREQ("http://m3", manifest.m_mirrors[2]);
    ASSERT_EQ(1u, manifest.m_serverFiles.size());
    // Server entries carry a rar_size of 7 whatever the description holds, as new local entries
    // do.
    EXPECT_EQ(7, manifest.m_serverFiles[0].rar_size);
    ASSERT_EQ(1u, manifest.m_serverPrograms.size());
    EXPECT_EQ(2357, manifest.m_serverPrograms[0].MID);
    EXPECT_EQ(0, manifest.m_serverPrograms[0].W1);
    EXPECT_EQ(0, manifest.m_serverPrograms[0].W2);
    // TotalSize adds the sizes on the download list: a.dll is new to the empty working copy, so
    // the total is 10.
    EXPECT_EQ(10, manifest.TotalSize());
}

// One comparison: the working copy's files, the server's files, and what the download list, the
// local list and TotalSize must be afterwards.
struct CompareCase {
    const char *name;
    std::vector<ReleaseFile> local;
    std::vector<ReleaseFile> server;
    const char *downloads;   // the download list, in order
    const char *localAfter;  // the local files after the comparison
    int total;
};

// Times compare as texts: "2004-9-1" against "2004-10-01" first differs at '9' and '1', so the
// local time counts as later and nothing is fetched. Names match in any letter case, and the local
// spelling stays. New files join the local list after the existing ones, while the download list
// keeps server order. With two equal local entries, only the first is compared and the second is
// marked current. An empty server list leaves every local entry unchecked.
const CompareCase kCompareCases[] = {
    {"a new file is fetched and listed locally as new", {},
     {{"a.dll", "2004-01-01", "10"}}, "a.dll:new", "a.dll:new", 10},
    {"an older local time fetches the changed file",
     {{"a.dll", "2004-01-01", "9"}}, {{"a.dll", "2004-02-01", "10"}},
     "a.dll:changed", "a.dll:changed", 10},
    {"equal times fetch nothing", {{"a.dll", "2004-01-01", "9"}},
     {{"a.dll", "2004-01-01", "10"}}, "", "a.dll:current", 0},
    {"a later local time fetches nothing", {{"a.dll", "2004-03-01", "9"}},
     {{"a.dll", "2004-02-01", "10"}}, "", "a.dll:current", 0},
    {"times compare as texts, not dates", {{"a.dll", "2004-9-1", "9"}},
     {{"a.dll", "2004-10-01", "10"}}, "", "a.dll:current", 0},
    {"a path differing only in case names the same file", {{"A.dll", "1", "9"}},
     {{"a.dll", "1", "10"}}, "", "A.dll:current", 0},
    {"and an older one of it is fetched as changed", {{"A.dll", "1", "9"}},
     {{"a.dll", "2", "10"}}, "a.dll:changed", "A.dll:changed", 10},
    {"a file only in the working copy stays local-only", {{"old.dll", "1", "9"}},
     {{"a.dll", "1", "10"}}, "a.dll:new", "old.dll:local-only a.dll:new", 10},
    {"the first of two equal local entries is compared",
     {{"a.dll", "1", "9"}, {"a.dll", "5", "9"}}, {{"a.dll", "3", "10"}},
     "a.dll:changed", "a.dll:changed a.dll:current", 10},
    {"server order is kept", {{"b.dll", "1", "1"}},
     {{"c.dll", "1", "3"}, {"b.dll", "2", "4"}, {"a\\d.dll", "1", "5"}},
     "c.dll:new b.dll:changed a\\d.dll:new", "b.dll:changed c.dll:new a\\d.dll:new", 12},
    {"an empty server list fetches nothing", {{"a.dll", "1", "9"}}, {}, "",
     "a.dll:unchecked", 0},
    {"zero-sized files are still fetched", {}, {{"empty.txt", "1", "0"}},
     "empty.txt:new", "empty.txt:new", 0},
};

TEST_F(ManifestTest, ComparisonTable)
{
    for (const CompareCase &row : kCompareCases) {
        SCOPED_TRACE(row.name);
        ReleaseDescription local, server;
        local.files = row.local;
        server.files = row.server;
        server.mirrors = {"http://m"};
        CUpdateManifest manifest;
        ASSERT_TRUE(manifest.ReadLocal(WriteLocalCopy(local).c_str()));
        ASSERT_TRUE(manifest.ReadDownloaded(WriteServerCopy(server).c_str()));
        EXPECT_EQ(row.downloads, Describe(manifest.m_downloadList));
        EXPECT_EQ(row.localAfter, Describe(manifest.m_localFiles));
        EXPECT_EQ(row.total, manifest.TotalSize());
    }
}

// A file the working copy lacks joins the local list with the server's time and size before it has
// been fetched.
TEST_F(ManifestTest, NewEntriesCarryTheServerTimeAndSizes)
{
    ReleaseDescription server;
    server.files = {{"n.dll", "2004-08-08", "77"}};
    CUpdateManifest manifest;
    manifest.ReadLocal(WriteLocalCopy(ReleaseDescription()).c_str());
    ASSERT_TRUE(manifest.ReadDownloaded(WriteServerCopy(server).c_str()));
    ASSERT_EQ(1u, manifest.m_localFiles.size());
    EXPECT_STREQ("2004-08-08", manifest.m_localFiles[0].modify_time);
    EXPECT_EQ(77, manifest.m_localFiles[0].size);
    EXPECT_EQ(7, manifest.m_localFiles[0].rar_size);
}

// A file added after good.dll, with fileNumber put as the count of files; it is empty for each row
// but the count row.
struct RefusedCase {
    const char *name;
    ReleaseFile file;
    const char *fileNumber;
};

const RefusedCase kRefusedCases[] = {
    {"empty name", {"", "1", "1"}, ""},
    {"parent folder", {"..\\x.dll", "1", "1"}, ""},
    {"parent inside", {"a\\..\\..\\x.dll", "1", "1"}, ""},
    {"current folder part", {"a\\.\\x.dll", "1", "1"}, ""},
    {"rooted", {"\\Windows\\x.dll", "1", "1"}, ""},
    {"trailing backslash", {"a\\", "1", "1"}, ""},
    {"empty part", {"a\\\\x.dll", "1", "1"}, ""},
    {"drive", {"C:\\x.dll", "1", "1"}, ""},
    {"stream", {"x.dll:evil", "1", "1"}, ""},
    {"forward slash", {"a/../x.dll", "1", "1"}, ""},
    {"part ending in a dot", {"a.\\x.dll", "1", "1"}, ""},
    {"part ending in a blank", {"a \\x.dll", "1", "1"}, ""},
    {"device", {"CON", "1", "1"}, ""},
    {"device with extension", {"a\\nul.txt", "1", "1"}, ""},
    {"numbered device", {"Com1.dll", "1", "1"}, ""},
    {"printer device", {"LPT9", "1", "1"}, ""},
    {"control character", {"a\x01.dll", "1", "1"}, ""},
    {"wildcard", {"*.dll", "1", "1"}, ""},
    {"question mark", {"a?.dll", "1", "1"}, ""},
    {"quote", {"a\".dll", "1", "1"}, ""},
    {"angle bracket", {"a<b.dll", "1", "1"}, ""},
    {"pipe", {"a|b.dll", "1", "1"}, ""},
    {"negative size", {"a.dll", "1", "-1"}, ""},
    {"size beyond 32 bits", {"a.dll", "1", "4294967306"}, ""},
    {"size beyond the signed range", {"a.dll", "1", "2147483648"}, ""},
    {"count of files beyond reason", {"a.dll", "1", "1"}, "10001"},
    {"the updater's working folder", {"UpdateTemp", "1", "1"}, ""},
    {"a file in the working folder", {"updatetemp\\QfwUpdate.ini", "1", "1"}, ""},
    {"the back-up folder", {"UpdateBack\\core.dll", "1", "1"}, ""},
    {"the installed description", {"QFWUPDATE.INI", "1", "1"}, ""},
    {"the settings", {"Config.dat", "1", "1"}, ""},
    {"the program log", {"ProgramLogs.dat", "1", "1"}, ""},
    {"the zone rules", {"Firewall.dat", "1", "1"}, ""},
    {"the program rules", {"ProgramsRule.dat", "1", "1"}, ""},
    {"the engine's error log", {"sqlite_err.log", "1", "1"}, ""},
    {"the other error log", {"kv_err.log", "1", "1"}, ""},
    {"the rules' journal", {"ProgramsRule.dat-journal", "1", "1"}, ""},
    {"the settings' write-ahead log", {"config.DAT-wal", "1", "1"}, ""},
    {"the zones' shared memory", {"Firewall.dat-shm", "1", "1"}, ""},
    {"a super-journal of the log", {"ProgramLogs.dat-mj0A1B2C3D", "1", "1"}, ""},
    {"a file named twice", {"good.dll", "1", "1"}, ""},
    {"a file named twice in another letter case", {"GOOD.DLL", "1", "2"}, ""},
};

TEST_F(ManifestTest, RefusedServerCopies)
{
    for (const RefusedCase &row : kRefusedCases) {
        SCOPED_TRACE(row.name);
        ReleaseDescription server;
        server.files = {{"good.dll", "1", "1"}, row.file};
        server.fileNumber = row.fileNumber;
        CUpdateManifest manifest;
        manifest.ReadLocal(WriteLocalCopy(ReleaseDescription()).c_str());
        // An entry set beforehand, to show that a refused copy leaves the download list as it was.
        manifest.m_downloadList.push_back(ManifestFile());
        manifest.m_downloadList.back().file = "before";
        EXPECT_FALSE(manifest.ReadDownloaded(WriteServerCopy(server).c_str()));
        EXPECT_EQ("before:unchecked", Describe(manifest.m_downloadList));
        // No file from the refused copy joins the local list.
        EXPECT_TRUE(manifest.m_localFiles.empty());
    }
}

// Every mirror must be http or https with a host; one empty or bad mirror among good ones refuses
// the whole copy.
TEST_F(ManifestTest, EveryMirrorMustBeAWebServersAddress)
{
    struct Row {
        const char *name;
        std::vector<std::string> mirrors;
        bool accepted;
    } rows[] = {
        {"web servers", {"http://127.0.0.1/m", "https://update.example/m"}, true},
        {"a folder on the disk", {"file:///C:/windows"}, false},
        {"a path", {"C:\\windows"}, false},
        {"a share", {"\\\\server\\share"}, false},
        {"another protocol", {"ftp://127.0.0.1/m"}, false},
        {"no host", {"http:///m"}, false},
        {"an empty one among good ones", {"http://127.0.0.1/m", ""}, false},
        {"a bad one after a good one", {"http://127.0.0.1/m", "file:///C:/"}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ReleaseDescription server;
        server.files = {{"good.dll", "1", "1"}};
        server.mirrors = row.mirrors;
        CUpdateManifest manifest;
        manifest.ReadLocal(WriteLocalCopy(ReleaseDescription()).c_str());
        EXPECT_EQ(row.accepted, manifest.ReadDownloaded(WriteServerCopy(server).c_str()) != 0);
    }
}

TEST_F(ManifestTest, AShortNameOfAKeptFileOrFolderIsRefused)
{
    // The working copy lies in UpdateTemp of the program folder; the files
    // named land there and then in the program folder.
    std::string working = WriteLocalCopy(ReleaseDescription());
    // Made first, so that each kept file and folder exists and the system gives it a short name.
    folder.Write("ProgramsRule.dat", "rules");
    folder.Write("UpdateBack\\core.dll", "old");
    struct Row {
        const char *kept;
        bool installedDescription;  // QfwUpdate.ini in the program folder
    } rows[] = {
        {"ProgramsRule.dat", true}, {"UpdateBack", true}, {"UpdateTemp", true},
        {"QfwUpdate.ini", true},
        // Only the working copy in UpdateTemp has the name.
        {"UpdateTemp\\QfwUpdate.ini", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.kept);
        // The installed description is written for the rows that need it and removed for the row
        // where only UpdateTemp's copy carries the name.
        if (row.installedDescription)
            folder.Write("QfwUpdate.ini", "installed");
        else
            DeleteFileA(folder.File("QfwUpdate.ini").c_str());
        char shortPath[MAX_PATH] = {};
        // Zero would mean no short path was found; the last part of the short path is the name the
        // server gives.
        ASSERT_NE(0u, GetShortPathNameA(folder.File(row.kept).c_str(), shortPath, MAX_PATH));
        std::string name = std::string(shortPath).substr(std::string(shortPath).rfind('\\') + 1);
        // The short name must not be a tail of the long name, or the row would only test the long
        // spelling.
        ASSERT_EQ(std::string::npos, std::string(row.kept).rfind(name));
        ReleaseDescription server;
        server.files = {{name, "1", "1"}};
        CUpdateManifest manifest;
        manifest.ReadLocal(working.c_str());
        EXPECT_FALSE(manifest.ReadDownloaded(WriteServerCopy(server).c_str())) << name;
    }
    // A name of a short name's shape may reach a file or folder made later,
    // whatever it is called: it is refused, kept or not. Names of other
    // shapes, with a '~' or not, are only names.
    struct Shape {
        const char *name;
        bool accepted;
    } shapes[] = {
        {"PROGRA~9.DAT", false}, {"UPDA~PWQ\\core.dll", false}, {"sub\\UPDA~CI4", false},
        {"a~1", false},          {"QFW.exe", true},               {"a~long name.dll", true},
        {"PROGRAM.DAT", true},   {"x~y.long", true},              {"~", false},
    };
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        ReleaseDescription server;
        server.files = {{shape.name, "1", "1"}};
        CUpdateManifest manifest;
        manifest.ReadLocal(working.c_str());
        EXPECT_EQ(shape.accepted, manifest.ReadDownloaded(WriteServerCopy(server).c_str()) != 0);
    }
}

TEST_F(ManifestTest, EverySpellingOfAKeptFileOrFolderIsRefused)
{
    // Each kept entry by every spelling that reaches it in this code page,
    // and the devices by names the system takes for them.
    std::vector<Spelling> spellings;
    // Gathers every spelling SpellingsOf gives for each kept entry, with the entry's name put
    // before its description for the trace.
    for (const KeptEntry &entry : kKeptEntries) {
        for (Spelling spelling : SpellingsOf(entry)) {
            spelling.how = std::string(entry.name) + ", " + spelling.how;
            spellings.push_back(spelling);
        }
    }
    spellings.push_back({"a device with a superscript digit", "COM\xb9"});
    spellings.push_back({"a side file of a database in another case", "PROGRAMLOGS.DAT-journal"});
    // Names ending in .qfwnew or .QFWOLD are refused as well.
    spellings.push_back({"the copy a rename puts in place", "core.dll.qfwnew"});
    spellings.push_back({"a file put aside", "Skins\\x.bmp.QFWOLD"});
    // This spelling reaches a device only in a code page where the system drops a lone lead byte.
    if (DropsLoneLeadBytes())
        spellings.push_back({"a device and a lead byte after it", "NUL\x81"});
    for (const Spelling &spelling : spellings) {
        SCOPED_TRACE(spelling.how + ": " + spelling.path);
        ReleaseDescription server;
        server.files = {{"good.dll", "1", "1"}, {spelling.path, "1", "1"}};
        CUpdateManifest manifest;
        manifest.ReadLocal(WriteLocalCopy(ReleaseDescription()).c_str());
        EXPECT_FALSE(manifest.ReadDownloaded(WriteServerCopy(server).c_str()));
        // A refused copy leaves the download list empty, so even good.dll is not listed.
        EXPECT_TRUE(manifest.m_downloadList.empty());
    }
    // A name of double-byte characters, one with a trail byte of '\\', is
    // a name like any other.
    ReleaseDescription server;
    server.files = {{"\xb4\xf2\xbf\xaa.dll", "1", "1"}, {"Skins\\\xd7\x5c.bmp", "1", "1"}};
    for (const ReleaseFile &file : server.files) {
        // Both helpers judge the names directly as well, and then the whole copy must be accepted.
        EXPECT_TRUE(IsSafeReleasePath(file.file.c_str())) << file.file;
        EXPECT_FALSE(IsReservedReleasePath(file.file.c_str())) << file.file;
    }
    CUpdateManifest manifest;
    manifest.ReadLocal(WriteLocalCopy(ReleaseDescription()).c_str());
    EXPECT_TRUE(manifest.ReadDownloaded(WriteServerCopy(server).c_str()));
}

// IsSoundInstallTarget looks at the folder as it stands. Kept files and folders are refused
// whether named in any letter case or by the short names the system gives them. New files and new
// folders are sound.
TEST_F(ManifestTest, AnInstallTargetIsJudgedByItsLongNameAsTheFolderHoldsItNow)
{
    folder.Write("ProgramsRule.dat", "rules");
    folder.Write("UpdateBack\\core.dll", "old");
    folder.Write("Skins\\Default\\a.bmp", "picture");
    struct Row {
        std::string path;
        bool sound;
    } rows[] = {
        {"core.dll", true},
        {"Skins\\Default\\b.bmp", true},
        {"new folder\\x.dll", true},
        {"config.dat", false},
        {"updateback\\core.dll", false},
        {SystemShortName("ProgramsRule.dat", false), false},
        {SystemShortName("UpdateBack", true) + "\\core.dll", false},
        {"..\\outside.dll", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        // An empty path from SystemShortName would make a refused row prove nothing about short
        // names.
        ASSERT_FALSE(row.path.empty());
        EXPECT_EQ(row.sound, IsSoundInstallTarget(folder.Path().c_str(), row.path.c_str()));
    }
}

TEST_F(ManifestTest, WhatTheServerMayNameToStopAndToAskNext)
{
    struct Row {
        const char *name;
        const char *program;
        const char *checkUrl;
        bool accepted;
    } rows[] = {
        {"the console", "qfw.exe", kCheckUrl, true},
        {"a program in any letter case", "QFW.EXE", kCheckUrl, true},
        {"no program file", "", kCheckUrl, true},
        {"an https address", "qfw.exe", "https://update.example/QfwUpdate.ini", true},
        {"a part of a name", "zz", kCheckUrl, false},
        {"no program", "qfw.dll", kCheckUrl, false},
        {"a program with a folder", "sub\\qfw.exe", kCheckUrl, false},
        {"a program elsewhere", "..\\qfw.exe", kCheckUrl, false},
        {"a program by its full path", "C:\\Windows\\explorer.exe", kCheckUrl, false},
        {"a wildcard", "*.exe", kCheckUrl, false},
        {"no check address", "qfw.exe", "", false},
        {"a blank check address", "qfw.exe", " ", false},
        {"an address of no web server", "qfw.exe", "ftp://h/QfwUpdate.ini", false},
        {"a file as the address", "qfw.exe", "file:///C:/QfwUpdate.ini", false},
        {"an address without a host", "qfw.exe", "http:///QfwUpdate.ini", false},
        {"an address with a blank inside", "qfw.exe", "http://h/a b.ini", false},
    };
    // A program to stop must be a bare file name ending in .exe, in any letter case, or be empty.
    // The next check address must be an http or https address with a host and no blanks.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ReleaseDescription server;
        server.files = {{"good.dll", "1", "1"}};
        server.programs = {{row.program, "{mutex}", "2357"}};
        server.checkUrl = row.checkUrl;
        CUpdateManifest manifest;
        manifest.ReadLocal(WriteLocalCopy(ReleaseDescription()).c_str());
        // Written as it is: an empty address stays empty.
        EXPECT_EQ(row.accepted,
                  manifest.ReadDownloaded(folder.Write("server.ini", server.Text()).c_str()) != 0);
    }
}

TEST_F(ManifestTest, AcceptedUnusualButSoundNames)
{
    // Names that only look odd: a blank inside, leading dots, device names with more after them,
    // and a size of 0.
    ReleaseDescription server;
    server.files = {{"Skins\\Default\\Title Left.bmp", "1", "1"}, {"...x", "1", "1"},
                    {"console.dll", "1", "1"}, {"COM10.txt", "1", "1"}, {"a.b.c", "1", "0"}};
    CUpdateManifest manifest;
    manifest.ReadLocal(WriteLocalCopy(ReleaseDescription()).c_str());
    EXPECT_TRUE(manifest.ReadDownloaded(WriteServerCopy(server).c_str()));
    EXPECT_EQ(5u, manifest.m_downloadList.size());
}

TEST_F(ManifestTest, RefusedCountsAndTotals)
{
    struct Row {
        const char *name;
        const char *section;
    } rows[] = {{"programs", "SFILES"}, {"mirrors", "DOWNLOAD_URL"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A Number above 10000 in the programs' or the mirrors' section refuses the copy.
        std::string text = "[" + std::string(row.section) +
                           "]\r\nNumber=10001\r\n[END_FLAG]\r\nMARK_STR=" + UPDATE_FILE_MARKER +
                           "\r\n";
        CUpdateManifest manifest;
        manifest.ReadLocal(WriteLocalCopy(ReleaseDescription()).c_str());
        EXPECT_FALSE(manifest.ReadDownloaded(folder.Write("counts.ini", text).c_str()));
    }
    // Exactly the bound is still read; each mirror must be an address.
    std::string bound = "[MAIN_INFOR]\r\nCheckVeisionUrl=" + std::string(kCheckUrl) +
                        "\r\n[DOWNLOAD_URL]\r\nNumber=10000\r\n";
    // 10000 mirrors, each an http address with a host, so only the bound itself is tested.
    for (int i = 1; i <= 10000; ++i)
        bound += std::to_string(i) + "=http://m/" + std::to_string(i) + "\r\n";
    bound += "[END_FLAG]\r\nMARK_STR=" + std::string(UPDATE_FILE_MARKER) + "\r\n";
    CUpdateManifest manifest;
    manifest.ReadLocal(WriteLocalCopy(ReleaseDescription()).c_str());
    EXPECT_TRUE(manifest.ReadDownloaded(folder.Write("bound.ini", bound).c_str()));
    EXPECT_EQ(10000u, manifest.m_mirrors.size());

    // Two sizes that fit alone but not together.
    ReleaseDescription big;
    // Each size fits a signed 32-bit int, but 2147483647 + 1 = 2147483648 does not, so the total
    // refuses the copy and both lists stay empty.
    big.files = {{"a.dll", "1", "2147483647"}, {"b.dll", "1", "1"}};
    CUpdateManifest overflow;
    overflow.ReadLocal(WriteLocalCopy(ReleaseDescription()).c_str());
    EXPECT_FALSE(overflow.ReadDownloaded(WriteServerCopy(big).c_str()));
    EXPECT_TRUE(overflow.m_downloadList.empty());
    EXPECT_TRUE(overflow.m_localFiles.empty());
}

TEST_F(ManifestTest, AServerCopyWithoutTheMarkerLeavesTheDownloadListAsItWas)
{
    ReleaseDescription server;
    server.files = {{"a.dll", "1", "1"}};
    server.withMarker = false;
    CUpdateManifest manifest;
    manifest.ReadLocal(WriteLocalCopy(ReleaseDescription()).c_str());
    EXPECT_FALSE(manifest.ReadDownloaded(WriteServerCopy(server).c_str()));
    EXPECT_TRUE(manifest.m_downloadList.empty());
    // m_serverFiles is still filled, but no comparison added to the download list.
    EXPECT_EQ(1u, manifest.m_serverFiles.size());
}

// Builds a manifest directly, without ReadLocal, with one entry of each state and sizes counting
// up from 100: cur.dll 100, new.dll 101, old.dll 102, chg.dll 103, unk.dll 104, sub\cur2.dll 105.
CUpdateManifest ManifestForWriting(const std::string &path)
{
    CUpdateManifest manifest;
    manifest.m_strLocalPath = path.c_str();
    manifest.m_strVersion = "2.0";
    manifest.m_strSWVersion = "sw1";
    manifest.m_strUpdateTime = "2004-07-01";
    manifest.m_strCheckVeisionUrl = "http://h/QfwUpdate.ini";
    const struct {
        const char *file;
        int state;
    } entries[] = {{"cur.dll", FILE_CURRENT}, {"new.dll", FILE_NEW}, {"old.dll", FILE_LOCAL_ONLY},
                   {"chg.dll", FILE_CHANGED}, {"unk.dll", FILE_UNCHECKED},
                   {"sub\\cur2.dll", FILE_CURRENT}};
    int size = 100;
    for (const auto &entry : entries) {
        ManifestFile file;
        file.file = entry.file;
        file.modify_time = "2004-01-01 12:00";
        file.size = size++;
        file.rar_size = 5;
        file.state = entry.state;
        manifest.m_localFiles.push_back(file);
    }
    // A program and a mirror that WriteLocal must leave out, as the golden bytes show.
    ManifestProgram program;
    program.FileName = "qfw.exe";
    manifest.m_localPrograms.push_back(program);
    manifest.m_mirrors.push_back("http://m");
    return manifest;
}

TEST_F(ManifestTest, WriteLocalGoldenBytes)
{
    std::string path = folder.File("golden.ini");
    CUpdateManifest manifest = ManifestForWriting(path);
    ASSERT_TRUE(manifest.WriteLocal());
    // Only the current and local-only entries are written, numbered again from 1, so the sizes
    // 100, 102 and 105 appear. rar_size, the program and the mirror do not appear, and Number
    // follows the entries.
    std::string expected =
        "[MAIN_INFOR]\r\n"
        "\tVersion=2.0\r\n"
        "\tSWVersion=sw1\r\n"
        "\tUpdateTime=2004-07-01\r\n"
        "\tCheckVeisionUrl=http://h/QfwUpdate.ini\r\n"
        "[FILES]\r\n"
        "\t1_file=cur.dll\r\n\t1_modify_time=2004-01-01 12:00\r\n\t1_size=100\r\n\r\n"
        "\t2_file=old.dll\r\n\t2_modify_time=2004-01-01 12:00\r\n\t2_size=102\r\n\r\n"
        "\t3_file=sub\\cur2.dll\r\n\t3_modify_time=2004-01-01 12:00\r\n\t3_size=105\r\n\r\n"
        "\tNumber=3\r\n\r\n"
        "[END_FLAG]\r\n"
        "\tMARK_STR={9075D242-9EA9-4ca3-AE3C-5D4FAE69A9AE}\r\n";
    EXPECT_EQ(expected, UpdateTestFolder::Read(path));
    // No golden.ini.new stays once the write has succeeded.
    EXPECT_FALSE(folder.Exists("golden.ini.new"));
}

TEST_F(ManifestTest, WriteLocalReadsBackThroughTheProfileFunctions)
{
    std::string path = folder.File("roundtrip.ini");
    CUpdateManifest written = ManifestForWriting(path);
    ASSERT_TRUE(written.WriteLocal());
    CUpdateManifest read;
    ASSERT_TRUE(read.ReadLocal(path.c_str()));
    EXPECT_STREQ("2.0", read.m_strVersion);
    EXPECT_STREQ("sw1", read.m_strSWVersion);
    EXPECT_STREQ("2004-07-01", read.m_strUpdateTime);
    EXPECT_STREQ("http://h/QfwUpdate.ini", read.m_strCheckVeisionUrl);
    // Entries read back as unchecked, and the program list is empty because WriteLocal wrote none.
    EXPECT_EQ("cur.dll:unchecked old.dll:unchecked sub\\cur2.dll:unchecked",
              Describe(read.m_localFiles));
    EXPECT_EQ(105, read.m_localFiles[2].size);
    EXPECT_STREQ("2004-01-01 12:00", read.m_localFiles[2].modify_time);
    EXPECT_TRUE(read.m_localPrograms.empty());
}

TEST_F(ManifestTest, RefreshEntryMakesTheFetchedFileCurrentAndRewrites)
{
    ReleaseDescription local;
    local.files = {{"chg.dll", "1", "1"}};
    ReleaseDescription server;
    server.files = {{"chg.dll", "2", "20"}, {"new.dll", "2", "30"}};
    CUpdateManifest manifest;
    manifest.ReadLocal(WriteLocalCopy(local).c_str());
    ASSERT_TRUE(manifest.ReadDownloaded(WriteServerCopy(server).c_str()));

    // Right after the comparison neither file is in place: neither is listed.
    ASSERT_TRUE(manifest.WriteLocal());
    CUpdateManifest reread;
    reread.ReadLocal(manifest.m_strLocalPath);
    EXPECT_EQ("", Describe(reread.m_localFiles));

    // RefreshEntry marks the entry current in the local list and rewrites the working copy, so
    // new.dll now appears with the server's size, 30.
    ASSERT_TRUE(manifest.RefreshEntry(manifest.m_downloadList[1]));
    reread.ReadLocal(manifest.m_strLocalPath);
    EXPECT_EQ("new.dll:unchecked", Describe(reread.m_localFiles));
    EXPECT_EQ(30, reread.m_localFiles[0].size);

    ASSERT_TRUE(manifest.RefreshEntry(manifest.m_downloadList[0]));
    reread.ReadLocal(manifest.m_strLocalPath);
    // chg.dll comes first because it keeps its old place in the local list and new.dll was
    // appended after it; it now has the server's time.
    EXPECT_EQ("chg.dll:unchecked new.dll:unchecked", Describe(reread.m_localFiles));
    EXPECT_STREQ("2", reread.m_localFiles[0].modify_time);

    // An entry no local file has still rewrites the copy.
    ManifestFile stranger;
    stranger.file = "stranger.dll";
    // The copy is deleted first, so its reappearance proves the rewrite.
    DeleteFileA(manifest.m_strLocalPath);
    EXPECT_TRUE(manifest.RefreshEntry(stranger));
    EXPECT_TRUE(folder.Exists("UpdateTemp\\QfwUpdate.ini"));
}

TEST_F(ManifestTest, AnInterruptedRunFetchesTheFilesStillMissing)
{
    ReleaseDescription local;
    local.files = {{"chg.dll", "1", "1"}, {"keep.dll", "1", "1"}};
    ReleaseDescription server;
    server.files = {{"chg.dll", "2", "20"}, {"new1.dll", "2", "30"}, {"new2.dll", "2", "40"},
                    {"keep.dll", "1", "1"}};
    CUpdateManifest first;
    first.ReadLocal(WriteLocalCopy(local).c_str());
    ASSERT_TRUE(first.ReadDownloaded(WriteServerCopy(server).c_str()));
    ASSERT_TRUE(first.RefreshEntry(first.m_downloadList[1]));  // only new1.dll arrived

    CUpdateManifest second;
    ASSERT_TRUE(second.ReadLocal(first.m_strLocalPath));
    // m_strDownloadedPath is the server's copy the first run read.
    ASSERT_TRUE(second.ReadDownloaded(first.m_strDownloadedPath));
    EXPECT_EQ("chg.dll:new new2.dll:new", Describe(second.m_downloadList));
}

TEST_F(ManifestTest, TheFinalRewriteCarriesTheServerStringsAndNoOtherSections)
{
    ReleaseDescription local;
    local.swVersion = "old-sw";
    ReleaseDescription server;
    server.version = "3.0";
    server.updateTime = "2004-12-12";
    server.checkUrl = "http://new/QfwUpdate.ini";
    server.files = {{"a.dll", "1", "1"}};
    server.programs = {{"qfw.exe", "M", "2357"}};
    server.mirrors = {"http://m"};
    CUpdateManifest manifest;
    manifest.ReadLocal(WriteLocalCopy(local).c_str());
    ASSERT_TRUE(manifest.ReadDownloaded(WriteServerCopy(server).c_str()));
    manifest.RefreshEntry(manifest.m_downloadList[0]);
    // Copies the server's strings into the local ones before the last write. SWVersion stays
    // old-sw because the server's SWVersion was taken from the working copy.
    manifest.m_strVersion = manifest.m_strServerVersion;
    manifest.m_strSWVersion = manifest.m_strServerSWVersion;
    manifest.m_strCheckVeisionUrl = manifest.m_strServerCheckVeisionUrl;
    manifest.m_strUpdateTime = manifest.m_strServerUpdateTime;
    ASSERT_TRUE(manifest.WriteLocal());

    std::string text = UpdateTestFolder::Read(folder.File("UpdateTemp\\QfwUpdate.ini"));
    EXPECT_NE(std::string::npos, text.find("\tVersion=3.0\r\n"));
    EXPECT_NE(std::string::npos, text.find("\tSWVersion=old-sw\r\n"));
    EXPECT_NE(std::string::npos, text.find("\tUpdateTime=2004-12-12\r\n"));
    EXPECT_NE(std::string::npos, text.find("\tCheckVeisionUrl=http://new/QfwUpdate.ini\r\n"));
    // Only the sections WriteLocal writes appear: no programs, no mirrors and no rar_size.
    EXPECT_EQ(std::string::npos, text.find("SFILES"));
    EXPECT_EQ(std::string::npos, text.find("DOWNLOAD_URL"));
    EXPECT_EQ(std::string::npos, text.find("rar_size"));
}

TEST_F(ManifestTest, WriteLocalFailsWithoutHarmingTheWorkingCopy)
{
    // A folder that does not exist.
    CUpdateManifest nowhere = ManifestForWriting(folder.File("missing\\QfwUpdate.ini"));
    // A folder that does not exist fails the write.
    EXPECT_FALSE(nowhere.WriteLocal());

    // A working copy that another program holds: it is not replaced, and the
    // half-made file does not stay behind.
    std::string path = folder.Write("held.ini", "[END_FLAG]\r\nMARK_STR=old\r\n");
    CUpdateManifest held = ManifestForWriting(path);
    {
        // While the lock is held, WriteLocal fails, the old text stays, and no held.ini.new is
        // left behind.
        FileLock lock(path);
        ASSERT_TRUE(lock.Held());
        EXPECT_FALSE(held.WriteLocal());
    }
    EXPECT_EQ("[END_FLAG]\r\nMARK_STR=old\r\n", UpdateTestFolder::Read(path));
    EXPECT_FALSE(folder.Exists("held.ini.new"));
}

} // namespace

namespace {

// Every lookup must give what GetPrivateProfileStringA gives for the same file, whatever that is.
// The file covers padded keys and values, letter case, duplicate keys and sections, quotes, a line
// without '=', tabs, bare line feeds and a last line without an end.
TEST_F(ManifestTest, TheReaderReadsAsTheProfileFunctionsDo)
{
    std::string longValue(1500, 'v');
    std::string path = folder.Write(
        "odd.ini",
        "top=before any section\r\n"
        "[Main]\r\n"
        "  Padded  =   value with blanks   \r\n"
        "Case=first\r\n"
        "CASE=second\r\n"
        "quoted=\"in quotes\"\r\n"
        "single='in single quotes'\r\n"
        "half=\"open only\r\n"
        "empty=\r\n"
        "novalue\r\n"
        "equals=a=b\r\n"
        "long=" + longValue + "\r\n"
        "\ttabbed\t=\ttab\t\r\n"
        "[ spaced ]\r\n"
        "k=spaced section\r\n"
        "[broken\r\n"
        "k=after a broken header\r\n"
        "[main]\r\n"
        "later=in a second section of the name\r\n"
        "Case=third\r\n"
        "[Unix]\n"
        "lf=line feeds only\n"
        "[last]\r\n"
        "end=no line end");
    const std::pair<const char *, const char *> lookups[] = {
        {"", "top"},       {"Main", "Padded"}, {"main", "padded"},  {"MAIN", "case"},
        {"Main", "quoted"}, {"Main", "single"}, {"Main", "half"},   {"Main", "empty"},
        {"Main", "novalue"}, {"Main", "equals"}, {"Main", "long"},  {"Main", "tabbed"},
        {" spaced ", "k"}, {"spaced", "k"},    {"broken", "k"},     {"Main", "later"},
        {"Unix", "lf"},    {"last", "end"},    {"Main", "missing"}, {"missing", "k"},
    };
    CProfileReader reader(path.c_str());
    for (const auto &lookup : lookups) {
        char expected[1024] = {};
        // The size passed is one less than the buffer, so the last byte stays zero.
        GetPrivateProfileStringA(lookup.first, lookup.second, "", expected, sizeof expected - 1,
                                 path.c_str());
        EXPECT_STREQ(expected, reader.Text(lookup.first, lookup.second))
            << "[" << lookup.first << "] " << lookup.second;
    }
    // A file that does not exist reads as empty.
    EXPECT_STREQ("", CProfileReader(folder.File("none.ini").c_str()).Text("Main", "Case"));
}

TEST_F(ManifestTest, ADescriptionOfTenThousandFilesIsReadWhole)
{
    ReleaseDescription local;
    local.files = {{"core.dll", "2004-01-01", "3"}};
    ReleaseDescription server = local;
    server.checkUrl = "http://127.0.0.1/QfwUpdate.ini";
    server.files.clear();
    // 10000 entries of size 1, none of them in the working copy, so each is new and the total is
    // 10000.
    for (int i = 1; i <= MANIFEST_MAX_ENTRIES; ++i)
        server.files.push_back({"files\\f" + std::to_string(i) + ".dll", "2004-02-01", "1"});
    CUpdateManifest manifest;
    ASSERT_TRUE(manifest.ReadLocal(WriteLocalCopy(local).c_str()));
    ASSERT_TRUE(manifest.ReadDownloaded(folder.Write("server.ini", server.Text()).c_str()));
    ASSERT_EQ(static_cast<size_t>(MANIFEST_MAX_ENTRIES), manifest.m_downloadList.size());
    // The last entry is present, so the list was not cut short of the bound.
    EXPECT_STREQ("files\\f10000.dll", manifest.m_downloadList.back().file);
    EXPECT_EQ(MANIFEST_MAX_ENTRIES, manifest.TotalSize());
}

TEST(ShippedDescription, ListsEveryFileOfTheReleaseWithItsSize)
{
    // The program folder beside the folder GetModuleDir gives, reached through ..\program\.
    CString program = GetModuleDir(nullptr, false) + "..\\program\\";
    CUpdateManifest manifest;
    ASSERT_TRUE(manifest.ReadLocal(program + "QfwUpdate.ini"));
    EXPECT_FALSE(manifest.m_strVersion.IsEmpty());
    // The shipped description keeps Version and SWVersion equal.
    EXPECT_STREQ(manifest.m_strVersion, manifest.m_strSWVersion);
    // No build asks a real server.
    EXPECT_STREQ("http://update.invalid/QfwUpdate.ini", manifest.m_strCheckVeisionUrl);

    std::string files;
    for (const ManifestFile &entry : manifest.m_localFiles) {
        files += (files.empty() ? "" : " ") + std::string(entry.file);
        EXPECT_TRUE(IsSafeReleasePath(entry.file)) << entry.file;
        // Each modify time is exactly 19 characters long.
        EXPECT_EQ(19, entry.modify_time.GetLength()) << entry.file;
        // The programs lie in bin, the rest in program.
        bool isProgram = entry.file == "QFW.exe" || entry.file == "QFW.DLL" ||
                         entry.file == "Update.exe";
        // Reads each file from where it lies and compares its length with the listed size.
        CString path = (isProgram ? GetModuleDir(nullptr, false) : program) + entry.file;
        EXPECT_EQ(static_cast<long long>(UpdateTestFolder::Read(static_cast<LPCSTR>(path)).size()),
                  entry.size)
            << entry.file;
    }
    // Only these files are listed, and in this order.
    EXPECT_EQ("QFW.exe QFW.DLL Update.exe Language.ini Ferrowind.chm Skins\\Default\\BigIcon.bmp "
              "sound\\Alert.wav",
              files);
}

} // namespace
