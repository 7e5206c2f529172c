// Ending a program's process from the traffic monitor: the question, the
// refusal while logged off, the check that the process ID still runs the
// node's program, and the console's own process that is never ended. The
// processes ended are copies of this program.
#include <ProcessEnd.h>

#include <FoundationUi.h>

#include <DialogDriver.h>
#include <GuiPump.h>
#include <ProgramFolderFixture.h>
#include <RecordingParent.h>

#include <LoggedOn.h>
#include <ProgramName.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Passed as the first argument, this switch sends main into its waiting branch instead of the
// tests, so each lingering copy is this test program waiting to be ended.
const char kLingerSwitch[] = "--linger";

// Gives the full path of the running executable in the ANSI code page; the tests pass it as the
// program name a node would record.
std::string ThisProgram()
{
    char path[MAX_PATH];
    GetModuleFileNameA(NULL, path, sizeof path);
    return path;
}

// Converts through the ANSI code page into a MAX_PATH buffer, so longer text is cut short.
std::wstring Wide(const std::string &text)
{
    wchar_t wide[MAX_PATH] = L"";
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, MAX_PATH);
    return wide;
}

// A copy of this program (by default this program's own file) that waits
// to be ended.
class CLingeringProcess {
public:
    // The quoted path followed by the linger switch makes the child run main's waiting branch. The
    // thread handle is closed at once because only the process handle is needed, for waiting and
    // for the exit code.
    explicit CLingeringProcess(const std::wstring &program = Wide(ThisProgram()))
    {
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        std::wstring command = L"\"" + program + L"\" " + Wide(kLingerSwitch);
        PROCESS_INFORMATION info = {};
        EXPECT_TRUE(CreateProcessW(NULL, &command[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info));
        CloseHandle(info.hThread);
        m_process = info.hProcess;
        m_id = info.dwProcessId;
    }
    // A copy still running is ended here with exit code 99, which differs from the 1 the tests
    // expect from the code under test. It is then waited for up to ten seconds before its handle
    // is closed.
    ~CLingeringProcess()
    {
        if (Running())
            TerminateProcess(m_process, 99);
        WaitForSingleObject(m_process, 10000);
        CloseHandle(m_process);
    }
    DWORD Id() const { return m_id; }
    // A zero-timeout wait that times out means the process has not ended yet.
    bool Running() const { return WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }
    // Waits up to ten seconds first, so a process just told to end has time to finish and report
    // its code.
    DWORD ExitCode() const
    {
        WaitForSingleObject(m_process, 10000);
        DWORD code = 0;
        GetExitCodeProcess(m_process, &code);
        return code;
    }

private:
    HANDLE m_process = NULL;
    DWORD m_id = 0;
};

class ProcessEndTest : public ::testing::Test
{
protected:
    // Message boxes are met through the pump filter, and the page is a bare CWnd attached to the
    // recording parent's window. LoggedOn is set to 1 so every test starts logged on.
    void SetUp() override
    {
        SetPumpFilter(AfxPreTranslateMessage);
        m_owner.reset(new CRecordingParent);
        m_page.Attach(m_owner->Handle());
        m_texts.SetSource(m_folder.LanguageFile(), "FRAME_MONITOR", "APP", "APP_NAME");
        LoggedOn = 1;
    }
    void TearDown() override
    {
        // LoggedOn is set again here because it is a shared global and some tests set it to 0.
        LoggedOn = 1;
        m_page.Detach();
        m_owner.reset();
        SetPumpFilter(NULL);
        AfxDeleteTempObjects();
    }

    CProgramFolderFixture m_folder;
    std::unique_ptr<CRecordingParent> m_owner;
    CWnd m_page;
    CLanguageText m_texts;
    CDialogDriver m_driver;
};

TEST_F(ProcessEndTest, YesEndsTheProgramWithExitCodeOne)
{
    CLingeringProcess program;
    m_driver.AnswerNextBox(IDYES);
    // The code under test ends the process with exit code 1, which the lingering copy's own return
    // would never give.
    EXPECT_TRUE(ConfirmAndEndProcess(&m_page, m_texts, program.Id(), ThisProgram().c_str()));
    EXPECT_EQ(1u, program.ExitCode());
    ASSERT_EQ(1u, m_driver.Boxes().size());
    const BoxRecord &box = m_driver.Boxes()[0];
    EXPECT_EQ("End this program now?\r\nWork it has not saved will be lost.", box.text);
    EXPECT_EQ("Ferrowind", box.caption);
    EXPECT_EQ(UINT(MB_ICONEXCLAMATION), box.icon);
    EXPECT_EQ((std::vector<int>{IDYES, IDNO}), box.buttons);
}

TEST_F(ProcessEndTest, NoEndsNothing)
{
    CLingeringProcess program;
    m_driver.AnswerNextBox(IDNO);
    EXPECT_FALSE(ConfirmAndEndProcess(&m_page, m_texts, program.Id(), ThisProgram().c_str()));
    PumpFor(200);
    EXPECT_TRUE(program.Running());
    EXPECT_EQ(1u, m_driver.Boxes().size());
}

TEST_F(ProcessEndTest, LoggedOffShowsTheRefusalAndEndsNothing)
{
    CLingeringProcess program;
    LoggedOn = 0;
    m_driver.AnswerNextBox(IDOK);
    EXPECT_FALSE(ConfirmAndEndProcess(&m_page, m_texts, program.Id(), ThisProgram().c_str()));
    PumpFor(200);
    EXPECT_TRUE(program.Running());
    ASSERT_EQ(1u, m_driver.Boxes().size());
    EXPECT_EQ(std::string(m_texts.GetText("LOG_DONT", "APP")), m_driver.Boxes()[0].text);
    EXPECT_EQ(UINT(MB_ICONEXCLAMATION), m_driver.Boxes()[0].icon);
    EXPECT_EQ(std::vector<int>{IDOK}, m_driver.Boxes()[0].buttons);
}

TEST_F(ProcessEndTest, TheConsoleItselfIsNeverEndedNorAsked)
{
    // The console's own process ID returns false and shows no box, whether it goes through the
    // question or straight to EndProgramProcess.
    EXPECT_FALSE(ConfirmAndEndProcess(&m_page, m_texts, GetCurrentProcessId(), ThisProgram().c_str()));
    EXPECT_TRUE(m_driver.Boxes().empty());
    EXPECT_FALSE(EndProgramProcess(GetCurrentProcessId(), ThisProgram().c_str()));
}

TEST_F(ProcessEndTest, AnIdThatRunsAnotherProgramNowIsLeftAlone)
{
    CLingeringProcess program;
    m_driver.AnswerNextBox(IDYES);
    // The ID runs this test program, not the named path, so nothing is ended even after Yes. An
    // empty program name is refused too.
    EXPECT_FALSE(ConfirmAndEndProcess(&m_page, m_texts, program.Id(), "C:\\Tools\\wsclient.exe"));
    PumpFor(200);
    EXPECT_TRUE(program.Running());
    EXPECT_FALSE(EndProgramProcess(program.Id(), ""));
    EXPECT_TRUE(program.Running());
}

// A program file whose name the code page cannot hold: named by its whole
// path, as the monitor's node has it, its process is told and ended.
TEST_F(ProcessEndTest, AProgramNamedByItsWholePathIsEnded)
{
    // The copy sits in the fixture's folder under a wide-character name, and IsWholePathName
    // confirms that the node name becomes the whole path.
    const std::wstring copy = Wide(std::string(m_folder.Path())) + L"\xD55C\xAD6D.exe";
    ASSERT_TRUE(CopyFileW(Wide(ThisProgram()).c_str(), copy.c_str(), FALSE));
    char name[4 * MAX_PATH] = "";
    ProgramNameOfPath(copy.c_str(), name, sizeof name);
    ASSERT_TRUE(IsWholePathName(name));
    {
        // The inner block ends the copy and closes its handle before DeleteFileW runs, because a
        // running executable's file cannot be deleted.
        CLingeringProcess program(copy);
        EXPECT_TRUE(EndProgramProcess(program.Id(), name));
        EXPECT_EQ(1u, program.ExitCode());
    }
    DeleteFileW(copy.c_str());
}

TEST_F(ProcessEndTest, AProcessThatHasEndedIsNoError)
{
    // The copy's destructor ends it and waits for it when the block closes, so the ID names a
    // process that has gone and ending it must return false.
    DWORD ended = 0;
    {
        CLingeringProcess program;
        ended = program.Id();
    }
    EXPECT_FALSE(EndProgramProcess(ended, ThisProgram().c_str()));
}

} // namespace

int main(int argc, char **argv)
{
    // The waiting branch keeps the copy alive for sixty seconds, long enough for any test, and
    // returns 0 if nothing ends it sooner.
    if (argc > 1 && strcmp(argv[1], kLingerSwitch) == 0) {
        Sleep(60000);
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
