// The back-up, mark and putting back of an install on a real folder: what
// a start puts back is only what an install of the updater's backed up,
// under names a release may write; and an install settled while another
// program holds its mark open puts nothing back.
#include "FolderTree.h"
#include "InstallRecovery.h"
#include "UpdateTestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>

namespace {

using Files = std::map<std::string, std::string>;

// The release 1.0 files in the folder, and 2.0's core.dll over 1.0's.
const Files kOldFiles = {{"core.dll", "core 1.0"}, {"Config.dat", "the user's settings"},
                         {"QfwUpdate.ini", "description 1.0"}};

struct RecoveryRow {
    const char *name;
    // Lays the back-up and the mark, after the old files, then makes the
    // install's changes.
    std::function<void(UpdateTestFolder &)> layOut;
    InstallRecovery result;
    Files after;  // "<missing>": absent
};

void PrintTo(const RecoveryRow &row, std::ostream *out) { *out << row.name; }

CString FolderOf(const UpdateTestFolder &folder) { return folder.Path().c_str(); }

const RecoveryRow kRecoveryRows[] = {
    {"an install of the updater's cut short",
     [](UpdateTestFolder &f) {
         ASSERT_TRUE(BackUpAndMarkInstall(FolderOf(f), {"core.dll", "QfwUpdate.ini", "New.dll"}));
         f.Write("core.dll", "core 2.0");
         f.Write("QfwUpdate.ini", "description 2.0");
     },
     INSTALL_PUT_BACK,
     {{"core.dll", "core 1.0"}, {"QfwUpdate.ini", "description 1.0"}, {"UpdateBack", "<missing>"},
      {"UpdateInstalling", "<missing>"}}},
    {"files added to its back-up stay where they are",
     [](UpdateTestFolder &f) {
         ASSERT_TRUE(BackUpAndMarkInstall(FolderOf(f), {"core.dll"}));
         f.Write("UpdateBack\\Config.dat", "planted settings");
         f.Write("UpdateBack\\evil.dll", "planted");
         f.Write("core.dll", "core 2.0");
     },
     INSTALL_PUT_BACK,
     {{"core.dll", "core 1.0"}, {"Config.dat", "the user's settings"}, {"evil.dll", "<missing>"}}},
    {"a listed name no release may write is not put back",
     [](UpdateTestFolder &f) {
         ASSERT_TRUE(BackUpAndMarkInstall(FolderOf(f), {"core.dll", "Config.dat"}));
         f.Write("UpdateBack\\Config.dat", "planted settings");
         f.Write("core.dll", "core 2.0");
     },
     INSTALL_PUT_BACK,
     {{"core.dll", "core 1.0"}, {"Config.dat", "the user's settings"}}},
    {"a folder for a mark",
     [](UpdateTestFolder &f) {
         f.Write("UpdateBack\\core.dll", "planted core");
         f.Write("UpdateBack\\Config.dat", "planted settings");
         CreateDirectoryA(f.File("UpdateInstalling").c_str(), nullptr);
     },
     INSTALL_NOTHING_TO_RECOVER,
     {{"core.dll", "core 1.0"}, {"Config.dat", "the user's settings"},
      {"UpdateBack\\core.dll", "planted core"}}},
    {"a mark without the updater's content",
     [](UpdateTestFolder &f) {
         f.Write("UpdateBack\\core.dll", "planted core");
         f.Write("UpdateInstalling", "");
     },
     INSTALL_NOTHING_TO_RECOVER, {{"core.dll", "core 1.0"}, {"UpdateInstalling", ""}}},
    {"a mark cut short in its writing",
     [](UpdateTestFolder &f) {
         ASSERT_TRUE(BackUpAndMarkInstall(FolderOf(f), {"core.dll"}));
         std::string mark = UpdateTestFolder::Read(f.File("UpdateInstalling"));
         f.Write("UpdateInstalling", mark.substr(0, mark.size() - 3));
         f.Write("core.dll", "core 2.0");
     },
     INSTALL_NOTHING_TO_RECOVER, {{"core.dll", "core 2.0"}}},
    {"a back-up that lost a file it lists is put back whole or not at all",
     [](UpdateTestFolder &f) {
         ASSERT_TRUE(BackUpAndMarkInstall(FolderOf(f), {"core.dll", "QfwUpdate.ini"}));
         DeleteFileA(f.File("UpdateBack\\QfwUpdate.ini").c_str());
         f.Write("core.dll", "core 2.0");
         f.Write("QfwUpdate.ini", "description 2.0");
     },
     INSTALL_NOT_PUT_BACK,
     {{"core.dll", "core 2.0"}, {"QfwUpdate.ini", "description 2.0"},
      {"UpdateBack\\core.dll", "core 1.0"}}},
    {"a mark without its back-up",
     [](UpdateTestFolder &f) {
         ASSERT_TRUE(BackUpAndMarkInstall(FolderOf(f), {"core.dll"}));
         ASSERT_TRUE(DeleteTree(f.File("UpdateBack").c_str()));
         f.Write("core.dll", "core 2.0");
     },
     INSTALL_MARK_ALONE, {{"core.dll", "core 2.0"}, {"UpdateInstalling", "<missing>"}}},
};

class InstallRecoveryTable : public ::testing::TestWithParam<RecoveryRow>
{
};

TEST_P(InstallRecoveryTable, PutsBackOnlyWhatAnInstallOfTheUpdaterBackedUp)
{
    const RecoveryRow &row = GetParam();
    UpdateTestFolder folder("recovery");
    for (const auto &file : kOldFiles)
        folder.Write(file.first, file.second);
    row.layOut(folder);
    EXPECT_EQ(row.result, RecoverUnfinishedInstall(FolderOf(folder)));
    for (const auto &file : row.after)
        EXPECT_EQ(file.second, UpdateTestFolder::Read(folder.File(file.first))) << file.first;
}

INSTANTIATE_TEST_SUITE_P(Rows, InstallRecoveryTable, ::testing::ValuesIn(kRecoveryRows),
                         [](const ::testing::TestParamInfo<RecoveryRow> &info) {
                             std::string name;
                             for (const char *c = info.param.name; *c; ++c)
                                 name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(InstallSettling, AMarkHeldOpenPutsNothingBackOnceTheInstallIsSettled)
{
    UpdateTestFolder folder("settle");
    for (const auto &file : kOldFiles)
        folder.Write(file.first, file.second);
    ASSERT_TRUE(BackUpAndMarkInstall(FolderOf(folder), {"core.dll"}));
    folder.Write("core.dll", "core 2.0");
    {
        // A scanner holds the mark: it can be neither deleted nor renamed.
        FileLock scanner(folder.File("UpdateInstalling"), FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(scanner.Held());
        ASSERT_FALSE(DeleteFileA(folder.File("UpdateInstalling").c_str()));
        EXPECT_TRUE(SettleInstall(FolderOf(folder)));
        EXPECT_TRUE(folder.Exists("UpdateInstalling"));
        EXPECT_FALSE(folder.Exists("UpdateBack"));
        EXPECT_EQ(INSTALL_NOTHING_TO_RECOVER, RecoverUnfinishedInstall(FolderOf(folder)));
        EXPECT_EQ("core 2.0", UpdateTestFolder::Read(folder.File("core.dll")));
    }
    EXPECT_EQ(INSTALL_NOTHING_TO_RECOVER, RecoverUnfinishedInstall(FolderOf(folder)));
    EXPECT_EQ("core 2.0", UpdateTestFolder::Read(folder.File("core.dll")));
    EXPECT_FALSE(folder.Exists("UpdateInstalling"));
    EXPECT_FALSE(folder.Exists("UpdateBack.qfwold"));

    // The next install backs up afresh; cut short, it is put back.
    ASSERT_TRUE(BackUpAndMarkInstall(FolderOf(folder), {"core.dll"}));
    folder.Write("core.dll", "core 3.0");
    EXPECT_EQ(INSTALL_PUT_BACK, RecoverUnfinishedInstall(FolderOf(folder)));
    EXPECT_EQ("core 2.0", UpdateTestFolder::Read(folder.File("core.dll")));
}

TEST(InstallSettling, ARunCutShortInItsBackUpWhileTheMarkBeforeIsHeldPutsNothingBack)
{
    UpdateTestFolder folder("settle-next");
    for (const auto &file : kOldFiles)
        folder.Write(file.first, file.second);
    folder.Write("locked.dll", "locked 1.0");
    ASSERT_TRUE(BackUpAndMarkInstall(FolderOf(folder), {"core.dll"}));
    folder.Write("core.dll", "core 2.0");
    FileLock scanner(folder.File("UpdateInstalling"), FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(scanner.Held());
    ASSERT_TRUE(SettleInstall(FolderOf(folder)));

    // The next run backs up while the mark of 2.0's install is still held,
    // and is ended before its own mark: its back-up stops at a file held by
    // a running program, and its copy of core.dll was cut short.
    {
        FileLock program(folder.File("locked.dll"));
        ASSERT_TRUE(program.Held());
        ASSERT_FALSE(BackUpAndMarkInstall(FolderOf(folder), {"core.dll", "locked.dll"}));
    }
    folder.Write("UpdateBack\\core.dll", "co");
    EXPECT_EQ(INSTALL_NOTHING_TO_RECOVER, RecoverUnfinishedInstall(FolderOf(folder)));
    EXPECT_EQ("core 2.0", UpdateTestFolder::Read(folder.File("core.dll")));
}

TEST(InstallSettling, AMarkThatCannotBeReadNowKeepsTheInstallCutShortForLater)
{
    UpdateTestFolder folder("unreadable-mark");
    for (const auto &file : kOldFiles)
        folder.Write(file.first, file.second);
    ASSERT_TRUE(BackUpAndMarkInstall(FolderOf(folder), {"core.dll"}));
    folder.Write("core.dll", "core 2.0");
    {
        // A program holds the mark without sharing even its reading: it may
        // be the updater's, and its back-up the only copy of the old files.
        FileLock scanner(folder.File("UpdateInstalling"));
        ASSERT_TRUE(scanner.Held());
        EXPECT_EQ(INSTALL_NOT_PUT_BACK, RecoverUnfinishedInstall(FolderOf(folder)));
        EXPECT_EQ("core 1.0", UpdateTestFolder::Read(folder.File("UpdateBack\\core.dll")));
    }
    EXPECT_EQ(INSTALL_PUT_BACK, RecoverUnfinishedInstall(FolderOf(folder)));
    EXPECT_EQ("core 1.0", UpdateTestFolder::Read(folder.File("core.dll")));
}

TEST(InstallBackUp, ACopyAnotherProgramOpensIsStillPutOnTheDisk)
{
    UpdateTestFolder folder("backup-scanned");
    const std::string big = PatternBytes(48 << 20, 'b');
    folder.Write("core.dll", "core 1.0");
    folder.Write("big.dll", big);
    // A scanner opens each new file as soon as it is there, sharing all
    // access, and keeps it open a while.
    const std::string copy = folder.File("UpdateBack\\big.dll");
    std::atomic<bool> done(false);
    HANDLE scanned = INVALID_HANDLE_VALUE;
    std::thread scanner([&] {
        while (!done && scanned == INVALID_HANDLE_VALUE)
            scanned = CreateFileA(copy.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    });
    const bool backedUp = BackUpAndMarkInstall(FolderOf(folder), {"core.dll", "big.dll"});
    done = true;
    scanner.join();
    ASSERT_NE(INVALID_HANDLE_VALUE, scanned) << "the scanner never saw the copy";
    CloseHandle(scanned);
    EXPECT_TRUE(backedUp);
    EXPECT_TRUE(UpdateTestFolder::Read(copy) == big);
}

} // namespace
