// The real updater ended by its process id while it writes a large file of
// a release into the real console's program folder, and the real console
// started there next, as at the next log-on: before the console runs, the
// folder holds one release again, each file of it whole. A console
// started while another program holds the install waits for it. An update
// whose mark another program holds open ends as its run reported, and the
// console's start puts back nothing that no install of the updater's left.
#include <ConsoleInstance.h>
#include <ConsoleMessages.h>
#include <FolderTree.h>
#include <ForeignBoxes.h>
#include <InstallRecovery.h>
#include <NetvaneControl.h>
#include <ProgramFolderFixture.h>

#include "ConsoleProcess.h"

#include <LoopbackHttpServer.h>
#include <ReleaseDescription.h>
#include <Standin.h>
#include <UpdateTestFolder.h>

#include <TestScreens.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const size_t kBigSize = 48 * 1024 * 1024;

struct ReleaseFileBytes {
    const char *name;
    std::string oldBytes, newBytes;
};

class UpdateCutShort : public ::testing::Test
{
protected:
    explicit UpdateCutShort(const wchar_t *folderLetters = L"") : m_folder(folderLetters) {}

    void SetUp() override
    {
        NetvaneReset();
        ASSERT_TRUE(InstallConsole(m_folder.Path()));
    }

    void TearDown() override
    {
        UninstallConsole();
        NetvaneReset();
    }

    std::string Folder() const { return std::string(m_folder.Path()); }

    // An install that had replaced the console itself was cut short: the
    // console started from the folder puts the old one back and starts it.
    void PutBackTheConsoleItselfAndStartAgain();

    // Lays release 1.0 into the program folder and serves release 2.0,
    // which changes every file of it.
    void Publish()
    {
        ReleaseDescription installed, server;
        installed.checkUrl = server.checkUrl = m_http.Url("/release/QfwUpdate.ini");
        server.version = "2.0";
        server.mirrors = {m_http.Url("/mirror")};
        for (const ReleaseFileBytes &file : m_files) {
            installed.files.push_back(FileOf(file.name, "2004-01-01 10:00", file.oldBytes));
            server.files.push_back(FileOf(file.name, "2004-02-01 10:00", file.newBytes));
            UpdateTestFolder::WriteFileBytes(Folder() + file.name, file.oldBytes);
            m_http.Serve(std::string("/mirror/") + file.name, file.newBytes);
        }
        m_oldDescription = installed.Text();
        UpdateTestFolder::WriteFileBytes(Folder() + "QfwUpdate.ini", m_oldDescription);
        m_http.Serve("/release/QfwUpdate.ini", server.Text());
    }

    // The size of a file, or -1 when there is none.
    static long long SizeOf(const std::string &path)
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
            return -1;
        return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    // Whether a big file of the release, or anything beside it, is being
    // written in the program folder: more than nothing, less than whole
    // (the old files are a byte longer than the new).
    bool BigFileHalfWritten() const
    {
        for (const ReleaseFileBytes &file : m_files) {
            if (file.newBytes.size() < kBigSize)
                continue;
            for (const char *suffix : {"", ".qfwnew"}) {
                long long size = SizeOf(Folder() + file.name + suffix);
                if (size > 0 && size < static_cast<long long>(kBigSize))
                    return true;
            }
        }
        return false;
    }

    // Whether a file of the release holds its new bytes already, told by
    // its size, which differs from the old one's.
    bool AnyFileInstalled() const
    {
        for (const ReleaseFileBytes &file : m_files) {
            if (SizeOf(Folder() + file.name) == static_cast<long long>(file.newBytes.size()))
                return true;
        }
        return false;
    }

    // "name:old", "name:new" or "name:other" for every file of the release,
    // and the description.
    std::string ProgramFiles() const
    {
        std::string text;
        for (const ReleaseFileBytes &file : m_files) {
            std::string bytes = UpdateTestFolder::Read(Folder() + file.name);
            text += std::string(text.empty() ? "" : " ") + file.name + ":" +
                    (bytes == file.oldBytes ? "old" : bytes == file.newBytes ? "new" : "other");
        }
        std::string description = UpdateTestFolder::Read(Folder() + "QfwUpdate.ini");
        return text + " QfwUpdate.ini:" + (description == m_oldDescription ? "old" : "other");
    }

    // Waits for the end of the updater, answering its boxes; the text of
    // each box, or nothing when the run ended without one.
    static std::string RunReport(ProgramCopy &updater, DWORD milliseconds = 180000)
    {
        std::string report;
        const DWORD start = GetTickCount();
        while (updater.WaitForExit(0) == STILL_ACTIVE && GetTickCount() - start < milliseconds) {
            ForeignBox box;
            if (!WaitForForeignBox(updater.ProcessId(), box, 200))
                continue;
            SaveTestScreen(box.window, "updater-box");
            report += (report.empty() ? "" : " | ") + box.text;
            ClickOk(box);
            for (DWORD shown = GetTickCount(); IsWindow(box.window) && GetTickCount() - shown < 5000;)
                Sleep(20);
        }
        EXPECT_NE(static_cast<DWORD>(STILL_ACTIVE), updater.WaitForExit(0));
        return report;
    }

    // The console's main window, once one shows within the time.
    static HWND WaitForConsoleWindow(DWORD milliseconds = 30000)
    {
        HWND main = nullptr;
        const DWORD start = GetTickCount();
        while (!(main = FindMarkedConsoleWindow()) && GetTickCount() - start < milliseconds)
            Sleep(50);
        return main;
    }

    static void EndConsole(HWND main)
    {
        DWORD id = 0;
        GetWindowThreadProcessId(main, &id);
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
        SendMessageA(main, WM_CONSOLE_EXIT, 0, 0);
        if (process) {
            EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 30000));
            CloseHandle(process);
        }
    }

    CProgramFolderFixture m_folder;
    OwnTempFolder m_temp;
    LoopbackHttpServer m_http;
    std::vector<ReleaseFileBytes> m_files = {
        {"core.dll", "core 1.0", PatternBytes(3000, 'c')},
        {"big1.bin", PatternBytes(kBigSize + 1, '1'), PatternBytes(kBigSize, 'A')},
        {"big2.bin", PatternBytes(kBigSize + 1, '2'), PatternBytes(kBigSize, 'B')},
    };
    std::string m_oldDescription;
};

TEST_F(UpdateCutShort, TheConsoleStartsOnTheOldReleaseWholeAfterAnUpdaterEndedMidFile)
{
    Publish();
    const std::string allOld = "core.dll:old big1.bin:old big2.bin:old QfwUpdate.ini:old";
    ASSERT_EQ(allOld, ProgramFiles());
    ProgramCopy updater(Folder(), "Update.exe", "Update.exe");
    ASSERT_TRUE(updater.Launch());

    // Watched as closely as the test can: the updater is ended the moment
    // a big file is seen half written after another file was installed, so
    // that the folder holds files of both releases. Whatever the order of
    // the install, the second big file comes after another.
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, updater.ProcessId());
    ASSERT_NE(process, nullptr);
    bool caught = false;
    const DWORD start = GetTickCount();
    while (!caught && GetTickCount() - start < 180000 &&
           WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
        caught = BigFileHalfWritten() && AnyFileInstalled();
    if (caught)
        TerminateProcess(process, 1);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 30000));
    CloseHandle(process);
    ASSERT_TRUE(caught) << "the updater was never seen writing a big file";
    // No file of the program folder was left cut short.
    std::string files = ProgramFiles();
    EXPECT_EQ(std::string::npos, files.substr(0, files.find(" QfwUpdate.ini")).find(":other"))
        << files;
    // The install was under way: its mark is there.
    EXPECT_TRUE(GetFileAttributesA((Folder() + "UpdateInstalling").c_str()) !=
                INVALID_FILE_ATTRIBUTES);

    CConsoleProcess console(m_folder.Path(), "");
    ASSERT_TRUE(console.Started());
    EXPECT_NE(console.WaitForMarkedWindow(), static_cast<HWND>(NULL));
    SaveTestScreen(nullptr, "console-started");
    // Every program file is the old release's, whole, and nothing of the
    // install is left.
    EXPECT_EQ(allOld, ProgramFiles());
    for (const char *left : {"UpdateInstalling", "UpdateBack", "big1.bin.qfwnew",
                             "big2.bin.qfwnew", "core.dll.qfwnew"})
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((Folder() + left).c_str())) << left;
}

TEST_F(UpdateCutShort, TheConsoleWaitsForAnInstallUnderWayInAnotherProgram)
{
    // An install cut short, as above: the back-up whole, one file replaced.
    Publish();
    const ReleaseFileBytes &core = m_files[0];
    ASSERT_TRUE(BackUpAndMarkInstall(m_folder.Path(), {"core.dll"}));
    UpdateTestFolder::WriteFileBytes(Folder() + "core.dll", core.newBytes);

    // Another program, as an updater would, holds the install meanwhile.
    auto lock = std::make_unique<CInstallLock>(0);
    ASSERT_TRUE(lock->Held());
    CConsoleProcess console(m_folder.Path(), "");
    ASSERT_TRUE(console.Started());
    const DWORD start = GetTickCount();
    while (!ConsoleMutexExists() && GetTickCount() - start < 30000)
        Sleep(20);
    ASSERT_TRUE(ConsoleMutexExists());
    // It waits: no window, and the folder as the other program has it.
    EXPECT_EQ(console.WaitForMarkedWindow(2000), static_cast<HWND>(NULL));
    EXPECT_EQ(core.newBytes, UpdateTestFolder::Read(Folder() + "core.dll"));

    lock.reset();
    EXPECT_NE(console.WaitForMarkedWindow(), static_cast<HWND>(NULL));
    EXPECT_EQ("core.dll:old big1.bin:old big2.bin:old QfwUpdate.ini:old", ProgramFiles());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((Folder() + "UpdateInstalling").c_str()));
}

void UpdateCutShort::PutBackTheConsoleItselfAndStartAgain()
{
    // The install had replaced the console itself: the new release's
    // QFW.exe is the one the log-on starts.
    Publish();
    const std::string oldConsole = UpdateTestFolder::Read(Folder() + "QFW.exe");
    const std::string newConsole = oldConsole + "a newer build";
    ASSERT_TRUE(BackUpAndMarkInstall(m_folder.Path(), {"QFW.exe"}));
    UpdateTestFolder::WriteFileBytes(Folder() + "QFW.exe", newConsole);

    CConsoleProcess started(m_folder.Path(), "");
    ASSERT_TRUE(started.Started());
    // It puts the old console back and leaves the running to it.
    EXPECT_NE(STILL_ACTIVE, started.WaitForExit());
    HWND main = nullptr;
    const DWORD start = GetTickCount();
    while (!(main = FindMarkedConsoleWindow()) && GetTickCount() - start < 30000)
        Sleep(50);
    ASSERT_NE(main, static_cast<HWND>(NULL));
    DWORD running = 0;
    GetWindowThreadProcessId(main, &running);
    EXPECT_NE(started.Id(), running);
    EXPECT_EQ(oldConsole, UpdateTestFolder::Read(Folder() + "QFW.exe"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((Folder() + "UpdateInstalling").c_str()));

    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, running);
    SendMessageA(main, WM_CONSOLE_EXIT, 0, 0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 30000));
    CloseHandle(process);
}

TEST_F(UpdateCutShort, AnUpdateWhoseMarkAnotherProgramHoldsEndsAsItsRunReported)
{
    // A scanner opens the mark the moment it is written and keeps it open
    // without letting it be deleted, until after the console's start.
    m_files.resize(1);
    Publish();
    const std::string newRelease = "core.dll:new QfwUpdate.ini:other";
    ProgramCopy updater(Folder(), "Update.exe", "Update.exe");
    ASSERT_TRUE(updater.Launch());
    std::unique_ptr<FileLock> scanner;
    const DWORD start = GetTickCount();
    while (updater.WaitForExit(0) == STILL_ACTIVE && GetTickCount() - start < 120000) {
        auto held = std::make_unique<FileLock>(Folder() + "UpdateInstalling",
                                               FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (held->Held()) {
            scanner = std::move(held);
            break;
        }
        Sleep(5);
    }
    ASSERT_TRUE(scanner) << "the mark was never seen";
    std::string report = RunReport(updater);

    // Only the mark is held: the back-up can be put aside, so the run ends
    // as a whole update, without a box, and restarts the console.
    EXPECT_EQ("", report);
    HWND main = WaitForConsoleWindow();
    ASSERT_NE(main, static_cast<HWND>(NULL));
    SaveTestScreen(nullptr, "console-after-held-mark");
    // The console's start put nothing back: the release the run reported.
    EXPECT_EQ(newRelease, ProgramFiles());
    EndConsole(main);

    // Once the mark is free, the next start removes it and puts nothing back.
    scanner.reset();
    CConsoleProcess next(m_folder.Path(), "");
    ASSERT_TRUE(next.Started());
    HWND again = next.WaitForMarkedWindow();
    ASSERT_NE(again, static_cast<HWND>(NULL));
    EXPECT_EQ(newRelease, ProgramFiles());
    for (const char *left : {"UpdateInstalling", "UpdateBack.qfwold"})
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((Folder() + left).c_str())) << left;
    EndConsole(again);
}

TEST_F(UpdateCutShort, APlantedBackUpWithAFolderForAMarkPutsNothingBack)
{
    m_files.resize(1);
    Publish();
    ASSERT_TRUE(CreateDirectoryA((Folder() + "UpdateBack").c_str(), nullptr));
    UpdateTestFolder::WriteFileBytes(Folder() + "UpdateBack\\Config.dat", "planted settings");
    UpdateTestFolder::WriteFileBytes(Folder() + "UpdateBack\\core.dll", "planted core");
    ASSERT_TRUE(CreateDirectoryA((Folder() + "UpdateInstalling").c_str(), nullptr));

    CConsoleProcess console(m_folder.Path(), "");
    ASSERT_TRUE(console.Started());
    HWND main = console.WaitForMarkedWindow();
    ASSERT_NE(main, static_cast<HWND>(NULL));
    SaveTestScreen(nullptr, "console-after-planted-back-up");
    EXPECT_NE("planted settings", UpdateTestFolder::Read(Folder() + "Config.dat"));
    EXPECT_EQ("core.dll:old QfwUpdate.ini:old", ProgramFiles());
    // What is no install's is left as it was found.
    EXPECT_EQ("planted core", UpdateTestFolder::Read(Folder() + "UpdateBack\\core.dll"));
    EndConsole(main);
}

TEST_F(UpdateCutShort, AConsoleWhoseOwnFileIsPutBackRunsTheOldOne)
{
    PutBackTheConsoleItselfAndStartAgain();
}

// The same in a program folder named with letters the code page cannot
// hold, the console started by its long path: it starts its program file
// again by its whole path.
class UpdateCutShortInForeignFolder : public UpdateCutShort
{
protected:
    UpdateCutShortInForeignFolder() : UpdateCutShort(L"-\xD55C\xAD6D") {}
};

TEST_F(UpdateCutShortInForeignFolder, AConsoleWhoseOwnFileIsPutBackRunsTheOldOne)
{
    ASSERT_NE(-1, m_folder.Path().Find('~')) << "the folder is reached by its short path";
    PutBackTheConsoleItselfAndStartAgain();
}

} // namespace
