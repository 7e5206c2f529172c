/*
 * Builds an update scenario: an installed folder holding an old core library, and a server
 * description offering newer files through a mirror. Publish writes the installed side into the
 * folder and serves the server side over HTTP. Run then drives a steps harness over the folder
 * until it ends. ProgramFiles and Requests summarise the outcome as space-separated text for
 * assertions. Folder locks can be taken at once or held back until the check text is shown.
 */
#include "UpdateRunFixture.h"
#include "UpdateMarkers.h"

UpdateRunFixture::UpdateRunFixture(const wchar_t *programFolderLetters) : program("run", programFolderLetters)
{
    EndProcessesNamed("qfw.exe");
    installed.version = "1.0";
    installed.swVersion = "sw-1";
    installed.checkUrl = http.Url("/release/QfwUpdate.ini");
    installed.files = {FileOf("core.dll", "2004-01-01 10:00", oldCore),
                       FileOf("keep.dll", "2004-01-01 10:00", keep),
                       {"gone.dll", "2003-01-01", "3"}};
    server.version = "2.0";
    server.swVersion = "sw-server";
    server.updateTime = "2004-02-02";
    server.checkUrl = http.Url("/release/QfwUpdate.ini");
    server.files = {FileOf("core.dll", "2004-02-01 10:00", newCore),
                    FileOf("Skins\\Default\\New.bmp", "2004-02-01 10:00", newBitmap),
                    FileOf("keep.dll", "2004-01-01 10:00", keep)};
    server.programs = {{"qfw.exe", CONSOLE_INSTANCE_MARKER, "2357"}};
    server.mirrors = {http.Url("/mirror")};
}

UpdateRunFixture::~UpdateRunFixture()
{
    harness.reset();
    EndProcessesNamed("qfw.exe");
}

void UpdateRunFixture::Publish()
{
    program.Write("core.dll", oldCore);
    program.Write("keep.dll", keep);
    program.Write("QfwUpdate.ini", installed.Text());
    http.Serve("/release/QfwUpdate.ini", server.Text());
    http.Serve("/mirror/core.dll", newCore);
    http.Serve("/mirror/Skins/Default/New.bmp", newBitmap);
    http.Serve("/mirror/keep.dll", keep);
}

void UpdateRunFixture::HoldFolder(const std::string &relative)
{
    // The lock is kept in locks, so the held file stays locked until the fixture is destroyed.
    locks.emplace_back(new FileLock(program.Write(relative + "\\held", "held")));
    ASSERT_TRUE(locks.back()->Held());
}

void UpdateRunFixture::HoldFolderWhenChecking(const std::string &relative)
{
    // Run's event handler takes these locks when the check text appears.
    holdWhenChecking.push_back(relative);
}

void UpdateRunFixture::StartConsole()
{
    console.reset(new ProgramCopy(program.Path(), "QFW.exe"));
    ASSERT_TRUE(console->Start());
}

void UpdateRunFixture::StartOver()
{
    EndProcessesNamed("qfw.exe");
    // Wipes and recreates the folder so that the next run starts from the same installed state.
    UpdateTestFolder::RemoveTree(program.Path());
    CreateDirectoryA(program.Path().c_str(), nullptr);
    Publish();
}

std::string UpdateRunFixture::Run(DWORD milliseconds)
{
    harness.reset(new StepsHarness(true));
    harness->View().onEvent = [this](const std::string &event) {
        if (event != "text:MINFOR_CHECK")
            return;
        for (const std::string &relative : holdWhenChecking)
            HoldFolder(relative);
        // Clearing the list means each deferred folder is locked only once, even if the event
        // fires again.
        holdWhenChecking.clear();
    };
    harness->Steps().Begin(program.Path().c_str());
    // A timeout is recorded as a failure, but the steps run so far are still returned.
    EXPECT_TRUE(harness->RunToEnd(milliseconds)) << "the run did not end";
    return harness->StepsRun();
}

std::string UpdateRunFixture::ProgramFiles()
{
    std::string text;
    for (const char *file : {"core.dll", "keep.dll", "Skins\\Default\\New.bmp"}) {
        std::string content = UpdateTestFolder::Read(program.File(file));
        // Tests run in order, so content equal to keep reports "kept" and unmatched content
        // reports "other".
        std::string state = content == "<missing>" ? "missing"
                            : content == oldCore   ? "old"
                            : content == keep      ? "kept"
                            : content == newCore || content == newBitmap ? "new"
                                                                         : "other";
        text += (text.empty() ? "" : " ") + std::string(file) + ":" + state;
    }
    return text;
}

std::string UpdateRunFixture::Requests()
{
    std::string text;
    for (const std::string &path : http.Requests())
        text += (text.empty() ? "" : " ") + path;
    return text;
}
