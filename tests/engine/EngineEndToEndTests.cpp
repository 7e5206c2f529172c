// The engine end to end, without the console's windows: this test program
// is the console (real rule databases, the rule image, the poller), a client
// program connects on loopback through the catalog router and QFW.DLL, and
// a hidden window on a thread of its own answers each question as the
// program page would.
#include <winsock2.h>
#include <gtest/gtest.h>
#include <string>
#include "InProcessProvider.h"
#include "LoopbackClient.h"
#include "ProviderTestSupport.h"
#include "ProgramsRuleLib.h"
#include "PublisherFixture.h"
#include "SessionMonitor.h"

namespace {

// The program page's part in a question: it takes the record, writes the
// user's answer and releases the waiting provider.
class CAnsweringPage {
public:
    explicit CAnsweringPage(BYTE answer) : m_answer(answer)
    {
        m_ready = CreateEventA(NULL, TRUE, FALSE, NULL);
        m_thread = CreateThread(NULL, 0, PageThread, this, 0, &m_threadId);
        WaitForSingleObject(m_ready, 60000);
    }
    ~CAnsweringPage()
    {
        PostThreadMessageA(m_threadId, WM_QUIT, 0, 0);
        WaitForSingleObject(m_thread, 60000);
        CloseHandle(m_thread);
        CloseHandle(m_ready);
    }
    CAnsweringPage(const CAnsweringPage &) = delete;
    CAnsweringPage &operator=(const CAnsweringPage &) = delete;

    HWND Window() const { return m_window; }
    LONG Answered() const { return InterlockedCompareExchange(&m_answered, 0, 0); }

private:
    static DWORD WINAPI PageThread(LPVOID self)
    {
        CAnsweringPage *page = static_cast<CAnsweringPage *>(self);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = GetModuleHandleA(NULL);
        windowClass.lpszClassName = "QfwTestAnsweringPage";
        RegisterClassA(&windowClass);
        page->m_window = CreateWindowExA(0, windowClass.lpszClassName, "", WS_OVERLAPPED, 0, 0,
                                         10, 10, NULL, NULL, windowClass.hInstance, NULL);
        SetWindowLongPtrA(page->m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(page));
        MSG msg;
        PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE); // the thread's queue exists from here
        SetEvent(page->m_ready);
        while (GetMessageA(&msg, NULL, 0, 0) > 0)
            DispatchMessageA(&msg);
        DestroyWindow(page->m_window);
        return 0;
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        CAnsweringPage *page =
            reinterpret_cast<CAnsweringPage *>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (page && message == WM_SESSION_QUERY && wParam == SESSION_SOURCE_TABLE)
            page->Answer(static_cast<DWORD>(lParam));
        return DefWindowProcA(window, message, wParam, lParam);
    }

    void Answer(DWORD index)
    {
        SessionRecord &record = CSessionMonitor::GetSessionTable()[index];
        if (record.State < SESSION_ASKING)
            return;
        record.State = SESSION_SHOWN;
        record.Verdict = m_answer;
        record.State = SESSION_OPEN;
        InterlockedIncrement(&m_answered);
    }

    BYTE m_answer;
    HANDLE m_ready;
    HANDLE m_thread;
    DWORD m_threadId = 0;
    HWND m_window = NULL;
    mutable volatile LONG m_answered = 0;
};

class EngineEndToEnd : public CInProcessConsoleFixture {
protected:
    void TearDown() override
    {
        CSessionMonitor::Stop();
        CInProcessConsoleFixture::TearDown();
    }

    // The console as it runs once its start-up is done.
    void StartConsole(CAnsweringPage &page)
    {
        BuildPublisher();
        ASSERT_NE(nullptr, m_publisher->GetHeader());
        m_provider.SetWorkMode(WORK_MODE_NORMAL);
        ASSERT_TRUE(CSessionMonitor::Start(m_provider.Entry(), page.Window(), NULL));
    }

    static std::string ClientPath() { return TestFolder() + "wsclient.exe"; }

    static std::string SendLine(const CListener &listener)
    {
        return "send 127.0.0.1 " + std::to_string(listener.Port()) + " --line hello";
    }

    // The client connects by ConnectEx, as a runtime's socket layer does,
    // and sends a line.
    static std::string ConnectExLine(const CListener &listener)
    {
        return "connectex 127.0.0.1 " + std::to_string(listener.Port()) + " hello";
    }

    // The client gets a rule for the internet zone that lets it connect out
    // over TCP and UDP when its action is pass; the page would answer deny.
    void StoreClientRule(BYTE internetAction)
    {
        DWORD id = StoreRule(ClientPath().c_str(), internetAction, internetAction, ACTION_DENY, 0);
        CProgramsRuleLib store;
        ASSERT_TRUE(store.Open(RulesPath().c_str()));
        NetRuleSettings settings;
        settings.ID = id;
        settings.TcpAccess = 1;
        settings.UdpAccess = 1;
        ASSERT_TRUE(store.SetInetSettings(id, settings));
    }

    void ConnectUnderRule(BYTE internetAction, int exitCode, const char *received,
                          std::string (*command)(const CListener &) = SendLine)
    {
        ASSERT_NO_FATAL_FAILURE(StoreClientRule(internetAction));
        CAnsweringPage page(ACTION_DENY);
        StartConsole(page);
        CListener listener;
        std::string output;
        EXPECT_EQ(exitCode, RunClient(command(listener), output)) << output;
        EXPECT_EQ(0, page.Answered());
        EXPECT_EQ(received, listener.Received());
    }

    // The client's closed record of its connection to the port, or null.
    static const SessionRecord *ClientRecord(WORD remotePort)
    {
        const SessionRecord *table = CSessionMonitor::GetSessionTable();
        for (int i = 0; table && i < SESSION_RECORD_COUNT; ++i) {
            const SessionRecord &record = table[i];
            if (record.Socket && record.RemotePort == remotePort && _stricmp(record.Path, ClientPath().c_str()) == 0)
                return &record;
        }
        return nullptr;
    }
};

// A loopback UDP socket of this process, outside the provider, that tells
// whether a datagram came.
class CDatagramSink {
public:
    CDatagramSink()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
        getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~CDatagramSink()
    {
        closesocket(m_socket);
        WSACleanup();
    }
    CDatagramSink(const CDatagramSink &) = delete;
    CDatagramSink &operator=(const CDatagramSink &) = delete;

    // The client sends a datagram there by WSASendMsg.
    std::string Command() const { return "udpmsg 127.0.0.1 " + std::to_string(m_port) + " hello"; }

    // The datagram that has come, or "" (the client has ended, so what it
    // sent has come by now).
    std::string Received()
    {
        char buffer[64];
        u_long waiting = 0;
        ioctlsocket(m_socket, FIONREAD, &waiting);
        int got = waiting ? recv(m_socket, buffer, sizeof buffer, 0) : 0;
        return std::string(buffer, got > 0 ? got : 0);
    }

private:
    SOCKET m_socket;
    WORD m_port = 0;
};

TEST_F(EngineEndToEnd, AnAnswerOfPassLetsTheConnectionThrough)
{
    CAnsweringPage page(ACTION_PASS);
    StartConsole(page);
    CListener listener;
    std::string output;
    EXPECT_EQ(0, RunClient(SendLine(listener), output)) << output;
    EXPECT_EQ(1, page.Answered());
    EXPECT_EQ("hello\r\n", listener.Received());
}

TEST_F(EngineEndToEnd, AnAnswerOfDenyRefusesTheConnection)
{
    CAnsweringPage page(ACTION_DENY);
    StartConsole(page);
    CListener listener;
    std::string output;
    EXPECT_EQ(1, RunClient(SendLine(listener), output));
    EXPECT_NE(std::string::npos, output.find("error 10061")) << output;
    EXPECT_EQ(1, page.Answered());
    EXPECT_EQ("", listener.Received());
}

TEST_F(EngineEndToEnd, AProgramWithAPassRuleIsLetThroughUnasked)
{
    ConnectUnderRule(ACTION_PASS, 0, "hello\r\n");
}

TEST_F(EngineEndToEnd, AProgramWithADenyRuleIsRefusedUnasked)
{
    ConnectUnderRule(ACTION_DENY, 1, "");
}

// A runtime's connect, by ConnectEx: asked about, refused by a deny rule
// and let through by a pass rule as a plain connect is, and what it then
// sends is counted.
TEST_F(EngineEndToEnd, AConnectByConnectExIsAskedAbout)
{
    CAnsweringPage page(ACTION_DENY);
    StartConsole(page);
    CListener listener;
    std::string output;
    EXPECT_EQ(1, RunClient(ConnectExLine(listener), output));
    EXPECT_NE(std::string::npos, output.find("ConnectEx failed, error 10061")) << output;
    EXPECT_EQ(1, page.Answered());
    EXPECT_EQ("", listener.Received());
}

TEST_F(EngineEndToEnd, AConnectByConnectExWithADenyRuleIsRefusedUnasked)
{
    ConnectUnderRule(ACTION_DENY, 1, "", ConnectExLine);
}

TEST_F(EngineEndToEnd, AConnectByConnectExWithAPassRuleIsLetThroughAndCounted)
{
    ASSERT_NO_FATAL_FAILURE(StoreClientRule(ACTION_PASS));
    CAnsweringPage page(ACTION_DENY);
    StartConsole(page);
    CListener listener;
    std::string output;
    EXPECT_EQ(0, RunClient(ConnectExLine(listener), output)) << output;
    EXPECT_EQ(0, page.Answered());
    EXPECT_EQ("hello\r\n", listener.Received());
    const SessionRecord *record = ClientRecord(listener.Port());
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(DIR_OUTBOUND, record->Direction);
    EXPECT_EQ(1, record->Decided);
    EXPECT_EQ(ACTION_PASS, record->Verdict);
    EXPECT_EQ(1, record->ByRule);
    EXPECT_EQ(7, record->BytesSent);
}

// A datagram by WSASendMsg: asked about, refused by a deny rule, let
// through by a pass rule, as a datagram of sendto.
class EngineDatagramEndToEnd : public EngineEndToEnd {
protected:
    // rule: the client has one with the action; otherwise the page answers
    // with it.
    void SendDatagram(bool rule, BYTE action)
    {
        if (rule)
            ASSERT_NO_FATAL_FAILURE(StoreClientRule(action));
        CAnsweringPage page(action);
        StartConsole(page);
        CDatagramSink sink;
        std::string output;
        const bool passes = action == ACTION_PASS;
        EXPECT_EQ(passes ? 0 : 1, RunClient(sink.Command(), output)) << output;
        EXPECT_EQ(rule ? 0 : 1, page.Answered());
        EXPECT_EQ(passes ? "hello" : "", sink.Received());
        if (!passes)
            EXPECT_NE(std::string::npos, output.find("WSASendMsg failed, error 10053")) << output;
    }
};

TEST_F(EngineDatagramEndToEnd, ADatagramByWSASendMsgIsAskedAbout)
{
    SendDatagram(false, ACTION_DENY);
}

TEST_F(EngineDatagramEndToEnd, ADatagramByWSASendMsgWithADenyRuleIsRefusedUnasked)
{
    SendDatagram(true, ACTION_DENY);
}

TEST_F(EngineDatagramEndToEnd, ADatagramByWSASendMsgWithAPassRuleIsLetThrough)
{
    SendDatagram(true, ACTION_PASS);
}

} // namespace
