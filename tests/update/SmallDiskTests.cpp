// The real Update.exe in a program folder on a small file system of its own
// (on-small-disk.sh mounts it and names it in QFW_SMALL_DISK): the folders
// the tests make, the program folder and the updater's temporary folder
// among them, all lie on it, as on a machine with one small disk.
#include "ForeignBoxes.h"
#include "UpdaterAppFixture.h"

#include <cstdio>

namespace {

ULONGLONG FreeBytes(const std::string &folder)
{
    ULARGE_INTEGER free = {};
    GetDiskFreeSpaceExA(folder.c_str(), &free, nullptr, nullptr);
    return free.QuadPart;
}

// What the file system's own bookkeeping may take of the free space.
const ULONGLONG kBookkeeping = 64 * 1024;

TEST_F(UpdaterApp, ADownloadThatFillsTheDiskEndsTheRunWithTheSpaceGivenBack)
{
    Publish();
    LayOutProgramFolder();
    StartConsole();
    const ULONGLONG before = FreeBytes(program.Path());
    ASSERT_GT(before, 1u << 20);
    ASSERT_LT(before, 64u << 20) << "the program folder is not on the small disk";
    // core.dll has room; New.bmp fills the disk while it arrives.
    std::string core = PatternBytes(static_cast<size_t>(before * 3 / 10), 'd');
    std::string bitmap = PatternBytes(static_cast<size_t>(before * 8 / 10), 'f');
    server.files[0] = FileOf("core.dll", "2004-02-01 10:00", core);
    server.files[1] = FileOf("Skins\\Default\\New.bmp", "2004-02-01 10:00", bitmap);
    http.Serve("/release/QfwUpdate.ini", server.Text());
    http.Serve("/mirror/core.dll", core);
    http.Serve("/mirror/Skins/Default/New.bmp", bitmap);
    ASSERT_TRUE(updater->Launch());

    // The space is back as the run says it failed...
    ForeignBox box;
    ASSERT_TRUE(WaitForForeignBox(updater->ProcessId(), box, 120000));
    EXPECT_GE(FreeBytes(program.Path()) + kBookkeeping, before);
    EXPECT_FALSE(program.Exists("UpdateTemp"));
    AnswerBox("ERR_DOWNLOAD_FAILED");
    EXPECT_EQ(kOldFiles, ProgramFiles());
    EXPECT_EQ(installed.Text(), UpdateTestFolder::Read(program.File("QfwUpdate.ini")));
    EXPECT_TRUE(console->Running());
    // ... and the console's log has room for its next megabyte.
    std::string logs = PatternBytes(1 << 20, 'l');
    program.Write("ProgramLogs.dat", logs);
    EXPECT_TRUE(logs == UpdateTestFolder::Read(program.File("ProgramLogs.dat")));
}

TEST_F(UpdaterApp, AnInstallThatFillsTheDiskEndsTheRunWithTheSpaceGivenBack)
{
    Publish();
    LayOutProgramFolder();
    const ULONGLONG before = FreeBytes(program.Path());
    ASSERT_LT(before, 64u << 20) << "the program folder is not on the small disk";
    // Two files of the installed release change. Both are fetched, but
    // while the second is written beside its place the disk fills: the
    // fetched files and the first one installed take room as well.
    std::string core = PatternBytes(static_cast<size_t>(before * 2 / 10), 'i');
    std::string newKeep = PatternBytes(static_cast<size_t>(before * 35 / 100), 'j');
    server.files = {FileOf("core.dll", "2004-02-01 10:00", core),
                    FileOf("keep.dll", "2004-02-01 10:00", newKeep)};
    http.Serve("/release/QfwUpdate.ini", server.Text());
    http.Serve("/mirror/core.dll", core);
    http.Serve("/mirror/keep.dll", newKeep);
    ASSERT_TRUE(updater->Launch());

    ForeignBox box;
    ASSERT_TRUE(WaitForForeignBox(updater->ProcessId(), box, 120000));
    EXPECT_GE(FreeBytes(program.Path()) + kBookkeeping, before);
    for (const CString &relative : ListTreeFiles(program.Path().c_str()))
        EXPECT_EQ(-1, relative.Find(INSTALL_WRITING_SUFFIX)) << static_cast<LPCSTR>(relative);
    AnswerBox("ERR_INSTALL_FAILED");
    EXPECT_EQ(kOldFiles, ProgramFiles());
    EXPECT_EQ(installed.Text(), UpdateTestFolder::Read(program.File("QfwUpdate.ini")));
}

} // namespace

int main(int argc, char **argv)
{
    char disk[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("QFW_SMALL_DISK", disk, sizeof disk)) {
        std::fprintf(stderr, "QFW_SMALL_DISK names no folder: run through on-small-disk.sh\n");
        return 1;
    }
    // The Unix path as the drive that holds the whole Unix tree names it.
    std::string folder = std::string("Z:") + disk + "\\";
    for (char &ch : folder) {
        if (ch == '/')
            ch = '\\';
    }
    SetEnvironmentVariableA("TMP", folder.c_str());
    SetEnvironmentVariableA("TEMP", folder.c_str());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
