// Which processes the provider takes for the console and for the system's
// own programs, end to end: this test program is the console (real rule
// databases, the rule publisher, QFW.DLL bound in process and registered
// with this process), and programs connect through the catalog router and
// QFW.DLL. The console's end turns filtering off for everyone; the end of a
// process that only bears the console's program name must not, and a
// process is a system program by where the system keeps its programs, not
// by what its environment says.
#include <winsock2.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include "CatalogRouter.h"
#include "ForeignFolder.h"
#include "InProcessProvider.h"
#include "LoopbackClient.h"
#include "ProgramName.h"
#include "ProviderControlBlock.h"
#include "ProviderTestSupport.h"

namespace {

const char kHoldSwitch[] = "--hold";
const char kConnectSwitch[] = "--connect";
const DWORD kChildWaitMs = 120000;

// ---------------------------------------------------------------------------
// The child: a copy of this program that goes through the catalog router.

// --hold PREFIX: loads the provider (a socket of its own), sets
// PREFIX.loaded and ends, normally, once PREFIX.end is set. 0 when it ran so.
int RunHold(CCatalogRouter &router, const std::string &prefix)
{
    HANDLE loaded = OpenEventA(EVENT_MODIFY_STATE, FALSE, (prefix + ".loaded").c_str());
    HANDLE end = OpenEventA(SYNCHRONIZE, FALSE, (prefix + ".end").c_str());
    if (!loaded || !end)
        return 100;
    SOCKET s = router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return 101;
    SetEvent(loaded);
    const bool ended = WaitForSingleObject(end, kChildWaitMs) == WAIT_OBJECT_0;
    router.CloseSocket(s);
    return ended ? 0 : 102;
}

// --connect PORT: one connect to the loopback port. 0 when it passed, 1
// when the filter refused it, 2 on any other failure.
int RunConnect(CCatalogRouter &router, WORD port)
{
    SOCKET s = router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return 2;
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(port);
    int result = router.Connect(s, reinterpret_cast<sockaddr *>(&target), sizeof target) == 0 ? 0
                 : WSAGetLastError() == WSAECONNREFUSED                                        ? 1
                                                                                               : 2;
    router.CloseSocket(s);
    return result;
}

int RunChild(char **argv)
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    CCatalogRouter router;
    if (!router.Load())
        return 103;
    if (strcmp(argv[1], kHoldSwitch) == 0)
        return RunHold(router, argv[2]);
    return RunConnect(router, static_cast<WORD>(atoi(argv[2])));
}

// ---------------------------------------------------------------------------
// The console's side.

// The name by which the provider knows the program at the path.
std::string ProgramName(const std::wstring &path)
{
    char name[MAX_PATH];
    ProgramNameOfPath(path.c_str(), name, sizeof name);
    return name;
}

std::wstring ShortPath(const std::wstring &path)
{
    wchar_t shortPath[MAX_PATH] = L"";
    DWORD length = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    return length > 0 && length < MAX_PATH ? shortPath : L"";
}

// Two folders side by side in parent whose names differ and whose short
// names are one: a short name is the first letters of the name and a hash
// of it, and letters of another script all give the same first letters.
// The other folders that it takes to find them are removed again.
bool MakeFoldersOfOneShortName(const std::wstring &parent, std::wstring &first, std::wstring &second)
{
    std::map<std::wstring, std::wstring> byShortName;
    bool found = false;
    for (int i = 0; i < 5000 && !found; ++i) {
        // "Hangul folder" and a number.
        std::wstring folder = parent + L"\uD55C\uAE00\uD3F4\uB354" + std::to_wstring(i);
        if (!CreateDirectoryW(folder.c_str(), nullptr))
            break;
        std::wstring shortName = ShortPath(folder);
        auto same = byShortName.find(shortName);
        if (!shortName.empty() && same != byShortName.end()) {
            first = same->second;
            second = folder;
            byShortName.erase(same);
            found = true;
        } else {
            byShortName[shortName] = folder;
        }
    }
    for (const auto &other : byShortName)
        RemoveDirectoryW(other.second.c_str());
    return found;
}

// A child run of a program at a path that the code page may not hold.
ChildRun ProgramAt(const std::wstring &program, const std::string &arguments, std::string &output)
{
    ChildRun run = ProgramRun("", arguments, output);
    run.Program = program;
    run.CommandLine = "\"child\" " + arguments;
    return run;
}

// A copy of this program run with --hold, from its start until it is told
// to end and has ended.
class CHeldChild {
public:
    explicit CHeldChild(const std::wstring &program)
        : m_prefix("QfwConsoleIdentity." + std::to_string(GetCurrentProcessId()) + "." +
                   std::to_string(GetTickCount())),
          m_loaded(CreateEventA(nullptr, TRUE, FALSE, (m_prefix + ".loaded").c_str())),
          m_end(CreateEventA(nullptr, TRUE, FALSE, (m_prefix + ".end").c_str())),
          m_run(ProgramAt(program, std::string(kHoldSwitch) + " " + m_prefix, m_output))
    {
        m_run.LimitMs = kChildWaitMs;
        m_thread = std::thread([this] { m_exitCode = RunToEnd(m_run); });
    }
    ~CHeldChild()
    {
        SetEvent(m_end);
        if (m_thread.joinable())
            m_thread.join();
        CloseHandle(m_loaded);
        CloseHandle(m_end);
    }
    CHeldChild(const CHeldChild &) = delete;
    CHeldChild &operator=(const CHeldChild &) = delete;

    // True once the child has the provider loaded.
    bool Loaded() const { return WaitForSingleObject(m_loaded, kChildWaitMs) == WAIT_OBJECT_0; }
    // Lets it end; its exit code.
    int End()
    {
        SetEvent(m_end);
        m_thread.join();
        return m_exitCode;
    }
    const std::string &Output() const { return m_output; }

private:
    std::string m_prefix;
    HANDLE m_loaded, m_end;
    std::string m_output;
    ChildRun m_run;
    int m_exitCode = -1;
    std::thread m_thread;
};

class ConsoleIdentity : public CInProcessConsoleFixture {
protected:
    static std::string ClientPath() { return TestFolder() + "wsclient.exe"; }

    // The console as it runs once its start-up is done; the bystander, the
    // Winsock client of the test folder, is refused by its rule.
    void StartConsole()
    {
        StoreRule(ClientPath().c_str(), ACTION_DENY, ACTION_DENY, ACTION_DENY, 0);
        BuildPublisher();
        ASSERT_NE(nullptr, m_publisher->GetHeader());
        m_provider.SetWorkMode(WORK_MODE_NORMAL);
    }

    static HMODULE Provider() { return GetModuleHandleA((TestFolder() + "QFW.DLL").c_str()); }
    static const ProviderControlBlock &Control()
    {
        return *ModuleSection<ProviderControlBlock>(Provider(), PROVIDER_CONTROL_SECTION);
    }
    static std::string RegisteredPath() { return ModuleSection<char>(Provider(), PROVIDER_CONSOLE_PATH_SECTION); }

    // The bystander's connect: refused by its rule, or, when filtering is
    // off, through.
    static void ExpectBystanderRefused()
    {
        CListener listener;
        std::string output;
        EXPECT_EQ(1, RunClient("send 127.0.0.1 " + std::to_string(listener.Port()) + " --line hello", output))
            << output;
        EXPECT_EQ("", listener.Received());
    }
};

// The console is its own process. Another process of its program file, or
// of a program elsewhere that bears the same name (here a folder whose short
// name is that of the console's folder), can load the provider before the
// console registers and end while it runs: filtering goes on for everyone.
// Other programs' loads leave the registration as it was, and the console's
// program file stays exempt by its name.
TEST_F(ConsoleIdentity, OnlyTheConsolesOwnEndTurnsFilteringOff)
{
    std::wstring consoleFolder, sameNamed;
    ASSERT_TRUE(MakeFoldersOfOneShortName(CForeignFolder::Wide(m_folder.File("")), consoleFolder, sameNamed));
    const std::wstring self = CForeignFolder::Wide(TestProgramPath());
    const std::wstring consoleProgram = consoleFolder + L"\\QFW.exe", sameNamedProgram = sameNamed + L"\\QFW.exe";
    ASSERT_TRUE(CopyFileW(self.c_str(), consoleProgram.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(self.c_str(), sameNamedProgram.c_str(), FALSE));
    ASSERT_EQ(ShortPath(consoleProgram), ShortPath(sameNamedProgram));
    const std::string consoleName = ProgramName(consoleProgram);
    // A rule that the console's program file passes by as long as it is
    // exempt by its name.
    StoreRule(consoleName.c_str(), ACTION_DENY, ACTION_DENY, ACTION_DENY, 0);
    ASSERT_NO_FATAL_FAILURE(StartConsole());

    struct Case {
        const char *What;
        std::wstring Program;
    } cases[] = {
        {"a second process of the console's program", consoleProgram},
        {"a program of the same name in another folder", sameNamedProgram},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        m_provider.SetWorkMode(WORK_MODE_NORMAL); // each case on its own
        CHeldChild child(c.Program);
        ASSERT_TRUE(child.Loaded()) << child.Output();
        ExpectBystanderRefused();
        m_provider.RegisterConsole(consoleName.c_str());
        ASSERT_EQ(0, child.End()) << child.Output();
        EXPECT_EQ(WORK_MODE_NORMAL, Control().WorkMode);
        ExpectBystanderRefused();
    }

    EXPECT_EQ(consoleName, RegisteredPath()) << "after other programs' loads";
    CListener listener;
    std::string output;
    EXPECT_EQ(0, RunToEnd(ProgramAt(consoleProgram, std::string(kConnectSwitch) + " " +
                                                        std::to_string(listener.Port()), output)))
        << "the console's program passes by its name; " << output;
    DeleteFileW(consoleProgram.c_str());
    DeleteFileW(sameNamedProgram.c_str());
    RemoveDirectoryW(consoleFolder.c_str());
    RemoveDirectoryW(sameNamed.c_str());
}

// A program at the system folder's place under another Windows folder, and
// started with an environment that names that folder, is not the system's:
// its rule decides it.
TEST_F(ConsoleIdentity, AProgramStartedWithAnotherWindowsFolderIsDecidedByItsRule)
{
    const std::string windows = m_folder.File("fakewin"), system = windows + "\\system32";
    const std::string program = system + "\\svchost.exe";
    ASSERT_TRUE(CreateDirectoryA(windows.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(system.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(ClientPath().c_str(), program.c_str(), FALSE));
    StoreRule(program.c_str(), ACTION_DENY, ACTION_DENY, ACTION_DENY, 0);
    ASSERT_NO_FATAL_FAILURE(StartConsole());

    const std::vector<std::string> environments[] = {
        {},
        {"windir=" + windows},
        {"windir=" + windows, "SystemRoot=" + windows},
    };
    for (const std::vector<std::string> &environment : environments) {
        SCOPED_TRACE(environment.empty() ? "its own environment" : environment.back());
        CListener listener;
        std::string output;
        ChildRun run = ProgramRun(program, "send 127.0.0.1 " + std::to_string(listener.Port()) + " --line hello",
                                  output);
        run.Environment = environment;
        EXPECT_EQ(1, RunToEnd(run)) << output;
        EXPECT_NE(std::string::npos, output.find("error 10061")) << output;
        EXPECT_EQ("", listener.Received());
    }
    DeleteFileA(program.c_str());
    RemoveDirectoryA(system.c_str());
    RemoveDirectoryA(windows.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && (strcmp(argv[1], kHoldSwitch) == 0 || strcmp(argv[1], kConnectSwitch) == 0))
        return RunChild(argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
