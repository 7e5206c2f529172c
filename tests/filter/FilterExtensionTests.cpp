// The extension functions that a program gets from WSAIoctl, end to end: a
// rule image published in the emulated driver's block, the work mode
// normal, and real loopback sockets of this program through the router and
// QFW.DLL, which hands out its own ConnectEx, AcceptEx, TransmitFile,
// TransmitPackets, WSASendMsg and WSARecvMsg. Each is refused where the
// plain call of its kind is, and recorded and counted where that passes.
// Sockets made with their family left to the catalog entry are decided too.
#include "FilterDecisionFixture.h"

#include <mswsock.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kPayload[] = "payload";
const int kPayloadLength = sizeof kPayload - 1;

const char kKeptConnectExSwitch[] = "--kept-connectex";
enum { KEPT_REFUSED, KEPT_PASSED, KEPT_FAILED, KEPT_UNLOADED };

// --kept-connectex PORT: gets ConnectEx through a router of its own, lets
// the router go (the last clean-up: it unloads the providers) and connects
// to the loopback port by the function it kept. The exit code says how it
// went: KEPT_REFUSED as the deny rule wants.
int RunKeptConnectEx(WORD port)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    LPFN_CONNECTEX connectEx = nullptr;
    SOCKET client = INVALID_SOCKET;
    {
        CCatalogRouter program;
        if (!program.Load())
            return KEPT_FAILED;
        client = program.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        DWORD returned = 0;
        GUID id = WSAID_CONNECTEX;
        sockaddr_in local = LoopbackName(0);
        if (program.Ioctl(client, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &connectEx, sizeof connectEx,
                          &returned) != 0 ||
            program.Bind(client, Name(local), sizeof local) != 0)
            return KEPT_FAILED;
    }
    HMODULE provider = nullptr;
    const LPCSTR address = reinterpret_cast<LPCSTR>(reinterpret_cast<uintptr_t>(connectEx));
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            address, &provider))
        return KEPT_UNLOADED;
    sockaddr_in target = LoopbackName(port);
    if (connectEx(client, Name(target), sizeof target, nullptr, 0, nullptr, nullptr))
        return KEPT_PASSED;
    return WSAGetLastError() == WSAECONNREFUSED ? KEPT_REFUSED : KEPT_FAILED;
}

class FilterExtensionTest : public FilterDecisionTest {
protected:
    // The function as the program gets it, through the socket's provider.
    template <class Function> Function Extension(SOCKET s, GUID id)
    {
        Function function = nullptr;
        DWORD returned = 0;
        EXPECT_EQ(0, m_router.Ioctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &function,
                                    sizeof function, &returned))
            << WSAGetLastError();
        return function;
    }

    // An overlapped ConnectEx to the target, waited for; its error in error.
    static BOOL ConnectBy(LPFN_CONNECTEX connectEx, SOCKET s, sockaddr_in target, int &error)
    {
        WSAOVERLAPPED overlapped = {};
        overlapped.hEvent = WSACreateEvent();
        BOOL done = connectEx(s, Name(target), sizeof target, nullptr, 0, nullptr, &overlapped);
        error = done ? 0 : WSAGetLastError();
        DWORD transferred = 0, flags = 0;
        if (error == ERROR_IO_PENDING) {
            done = WSAGetOverlappedResult(s, &overlapped, &transferred, TRUE, &flags);
            error = done ? 0 : WSAGetLastError();
        }
        WSACloseEvent(overlapped.hEvent);
        return done;
    }

    // Whether a connection waits at the peer's listener to be accepted.
    static bool ConnectionWaits(SOCKET listener)
    {
        fd_set waiting;
        FD_ZERO(&waiting);
        FD_SET(listener, &waiting);
        timeval none = {0, 0};
        return select(0, &waiting, nullptr, nullptr, &none) != 0;
    }

    // Connected while filtering was off, so that the send decides.
    bool ConnectUndecided(SOCKET &client, SOCKET &peer)
    {
        s_publisher->SetWorkMode(0);
        bool connected = ConnectToPeer(0, client, peer);
        s_publisher->SetWorkMode(WORK_MODE_NORMAL);
        return connected;
    }

    // The payload sent over the stream socket by TransmitFile or
    // TransmitPackets; false with the error in WSAGetLastError when it
    // failed. (WSASendMsg serves datagram sockets only.)
    bool SendBy(const std::string &way, SOCKET s)
    {
        char *data = const_cast<char *>(kPayload);
        if (way == "TransmitFile") {
            // The payload as the head of an empty file's transmission.
            TRANSMIT_FILE_BUFFERS buffers = {data, kPayloadLength, nullptr, 0};
            auto transmitFile = Extension<LPFN_TRANSMITFILE>(s, WSAID_TRANSMITFILE);
            return transmitFile && transmitFile(s, nullptr, 0, 0, nullptr, &buffers, 0);
        }
        if (way == "TransmitPackets") {
            TRANSMIT_PACKETS_ELEMENT element = {};
            element.dwElFlags = TP_ELEMENT_MEMORY;
            element.cLength = kPayloadLength;
            element.pBuffer = data;
            auto transmitPackets = Extension<LPFN_TRANSMITPACKETS>(s, WSAID_TRANSMITPACKETS);
            return transmitPackets && transmitPackets(s, &element, 1, 0, nullptr, 0);
        }
        ADD_FAILURE() << "no such way: " << way;
        return false;
    }

    // A datagram received by WSARecvMsg; its byte count, or SOCKET_ERROR.
    int RecvMsg(SOCKET s, char (&buffer)[64])
    {
        WSABUF data = {sizeof buffer, buffer};
        sockaddr_in from = {};
        WSAMSG message = {};
        message.name = Name(from);
        message.namelen = sizeof from;
        message.lpBuffers = &data;
        message.dwBufferCount = 1;
        DWORD received = 0;
        auto recvMsg = Extension<LPFN_WSARECVMSG>(s, WSAID_WSARECVMSG);
        if (!recvMsg || recvMsg(s, &message, &received, nullptr, nullptr) != 0)
            return SOCKET_ERROR;
        return static_cast<int>(received);
    }

    // A UDP socket of this program bound to a loopback port of its own; its
    // name in name.
    SOCKET BoundDatagramSocket(sockaddr_in &name)
    {
        SOCKET s = m_router.Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in any = LoopbackName(0);
        EXPECT_EQ(0, m_router.Bind(s, Name(any), sizeof any));
        name = LocalName(s);
        return s;
    }
};

// Winsock unloads the provider at the program's last clean-up, but the
// program may keep an extension function it got: the call still runs the
// provider's code, which stays loaded, and is still decided. The program is
// a copy of this one, where nothing else loads the provider (the console's
// part here does).
TEST_F(FilterExtensionTest, AKeptExtensionFunctionOutlivesTheLastCleanUp)
{
    Publish(ACTION_DENY);
    sockaddr_in target;
    SOCKET listener = PeerListenWherePortIsFree(0, target);
    std::string arguments = std::string(kKeptConnectExSwitch) + " " + std::to_string(ntohs(target.sin_port));
    EXPECT_EQ(KEPT_REFUSED, WaitForExit(StartProgram(TestProgramPath(), arguments)));
    m_peer.CloseSocket(listener);
}

// A runtime's connect: bound first, then ConnectEx. Refused, the socket
// stays open as after a refused plain connect; passed, the socket is known
// to the filter, and what it sends is counted.
TEST_F(FilterExtensionTest, ConnectExIsDecidedAsAConnect)
{
    for (BYTE action : {ACTION_DENY, ACTION_PASS}) {
        SCOPED_TRACE(action == ACTION_DENY ? "deny" : "pass");
        Publish(action);
        sockaddr_in target;
        SOCKET listener = PeerListenWherePortIsFree(0, target);
        SOCKET client = m_router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in local = LoopbackName(0);
        ASSERT_EQ(0, m_router.Bind(client, Name(local), sizeof local));
        auto connectEx = Extension<LPFN_CONNECTEX>(client, WSAID_CONNECTEX);
        ASSERT_NE(nullptr, connectEx);
        int error = 0;
        const BOOL done = ConnectBy(connectEx, client, target, error);

        const SessionRecord &out = RecordOf(client);
        EXPECT_EQ(DIR_OUTBOUND, out.Direction);
        EXPECT_EQ(ntohs(target.sin_port), out.RemotePort);
        EXPECT_EQ(1, out.Decided);
        EXPECT_EQ(action, out.Verdict);
        if (action == ACTION_DENY) {
            EXPECT_FALSE(done);
            EXPECT_EQ(WSAECONNREFUSED, error);
            EXPECT_EQ(SESSION_OPEN, out.State) << "a refused connect leaves the socket open";
            EXPECT_FALSE(ConnectionWaits(listener)) << "a connection reached the peer";
        } else {
            ASSERT_TRUE(done) << error;
            ASSERT_EQ(0, m_router.SetSockOpt(client, SOL_SOCKET, SO_UPDATE_CONNECT_CONTEXT, nullptr, 0));
            SOCKET peer = m_peer.Accept(listener, nullptr, nullptr);
            ASSERT_TRUE(SendText(client, kPayload));
            char buffer[16] = {};
            EXPECT_EQ(kPayloadLength, m_peer.Recv(peer, buffer, sizeof buffer));
            EXPECT_EQ(kPayloadLength, out.BytesSent);
            EXPECT_EQ(1, out.ByRule);
            m_peer.CloseSocket(peer);
        }
        m_router.CloseSocket(client);
        m_peer.CloseSocket(listener);
    }
}

// A program may ask with one buffer for both the function's GUID and the
// function, which the answer overwrites: it still gets the provider's
// ConnectEx, and the deny rule still refuses the connect.
TEST_F(FilterExtensionTest, AFunctionAskedForInTheBufferOfItsAnswerIsStillDecided)
{
    Publish(ACTION_DENY);
    sockaddr_in target;
    SOCKET listener = PeerListenWherePortIsFree(0, target);
    SOCKET client = m_router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in local = LoopbackName(0);
    ASSERT_EQ(0, m_router.Bind(client, Name(local), sizeof local));
    union {
        GUID Id;
        LPFN_CONNECTEX Function;
    } shared = {WSAID_CONNECTEX};
    DWORD returned = 0;
    ASSERT_EQ(0, m_router.Ioctl(client, SIO_GET_EXTENSION_FUNCTION_POINTER, &shared, sizeof shared.Id, &shared,
                                sizeof shared.Function, &returned))
        << WSAGetLastError();
    ASSERT_NE(nullptr, shared.Function);
    int error = 0;
    EXPECT_FALSE(ConnectBy(shared.Function, client, target, error));
    EXPECT_EQ(WSAECONNREFUSED, error);
    EXPECT_EQ(ACTION_DENY, RecordOf(client).Verdict);
    EXPECT_FALSE(ConnectionWaits(listener)) << "a connection reached the peer";
    m_router.CloseSocket(client);
    m_peer.CloseSocket(listener);
}

// The sends of the extension functions on a socket connected while
// filtering was off: each is decided as a send, refused (nothing leaves,
// the socket is closed) or passed and counted.
TEST_F(FilterExtensionTest, ExtensionSendsAreDecidedAsSends)
{
    for (const char *way : {"TransmitFile", "TransmitPackets"}) {
        for (BYTE action : {ACTION_DENY, ACTION_PASS}) {
            SCOPED_TRACE(std::string(way) + (action == ACTION_DENY ? " deny" : " pass"));
            Publish(action);
            SOCKET client, peer;
            ASSERT_TRUE(ConnectUndecided(client, peer));
            const bool sent = SendBy(way, client);
            const int error = WSAGetLastError();
            const SessionRecord &out = RecordOf(client);
            EXPECT_EQ(1, out.Decided);
            EXPECT_EQ(action, out.Verdict);
            if (action == ACTION_DENY) {
                EXPECT_FALSE(sent);
                EXPECT_EQ(WSAECONNABORTED, error);
                EXPECT_EQ(SESSION_CLOSED, out.State);
                EXPECT_EQ(0, out.BytesSent);
                ExpectClosedWithoutData(peer);
            } else {
                ASSERT_TRUE(sent) << error;
                EXPECT_EQ(kPayload, [&] {
                    char buffer[16] = {};
                    int n = m_peer.Recv(peer, buffer, sizeof buffer);
                    return std::string(buffer, n > 0 ? n : 0);
                }());
                EXPECT_EQ(kPayloadLength, out.BytesSent);
                m_router.CloseSocket(client);
            }
            m_peer.CloseSocket(peer);
        }
    }
}

// The datagram that a program's WSPSendTo could not send, WSASendMsg cannot
// either.
TEST_F(FilterExtensionTest, WSASendMsgIsDecidedAsASendTo)
{
    for (BYTE action : {ACTION_DENY, ACTION_PASS}) {
        SCOPED_TRACE(action == ACTION_DENY ? "deny" : "pass");
        Publish(action);
        SOCKET receiver = m_peer.Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in target = LoopbackName(FreeUdpPort());
        ASSERT_EQ(0, m_peer.Bind(receiver, Name(target), sizeof target));
        SOCKET sender = m_router.Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        WSABUF buffer = {kPayloadLength, const_cast<char *>(kPayload)};
        WSAMSG message = {};
        message.name = Name(target);
        message.namelen = sizeof target;
        message.lpBuffers = &buffer;
        message.dwBufferCount = 1;
        DWORD sent = 0;
        auto sendMsg = Extension<LPFN_WSASENDMSG>(sender, WSAID_WSASENDMSG);
        ASSERT_NE(nullptr, sendMsg);
        int result = sendMsg(sender, &message, 0, &sent, nullptr, nullptr);
        const int error = WSAGetLastError();
        const SessionRecord &out = RecordOf(sender);
        EXPECT_EQ(DIR_OUTBOUND, out.Direction);
        EXPECT_EQ(ntohs(target.sin_port), out.RemotePort);
        EXPECT_EQ(action, out.Verdict);
        fd_set arrived;
        FD_ZERO(&arrived);
        FD_SET(receiver, &arrived);
        timeval wait = {action == ACTION_DENY ? 0L : 10L, 0};
        const int datagrams = select(0, &arrived, nullptr, nullptr, &wait);
        if (action == ACTION_DENY) {
            EXPECT_EQ(SOCKET_ERROR, result);
            EXPECT_EQ(WSAECONNABORTED, error);
            EXPECT_EQ(0, datagrams) << "a datagram arrived";
            EXPECT_EQ(SESSION_CLOSED, out.State);
        } else {
            EXPECT_EQ(0, result) << error;
            EXPECT_EQ(1, datagrams);
            EXPECT_EQ(kPayloadLength, out.BytesSent);
            m_router.CloseSocket(sender);
        }
        m_peer.CloseSocket(receiver);
    }
}

// A datagram socket bound to port 0 is decided at its first datagram, from
// its sender, as with WSPRecvFrom: a deny rule refuses it, and so does a
// pass rule for a blocked sender; passed, it is counted.
TEST_F(FilterExtensionTest, WSARecvMsgIsDecidedAsAReceiveFrom)
{
    struct Case {
        const char *Name;
        BYTE Action;
        DWORD Blocked;
    };
    const Case cases[] = {
        {"deny rule", ACTION_DENY, kBlockedAddress},
        {"blocked sender", ACTION_PASS, kLoopback},
        {"pass", ACTION_PASS, kBlockedAddress},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Publish(c.Action, nullptr, c.Blocked);
        sockaddr_in target;
        SOCKET receiver = BoundDatagramSocket(target);
        SOCKET sender = m_peer.Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        ASSERT_EQ(kPayloadLength, m_peer.SendTo(sender, kPayload, kPayloadLength, Name(target), sizeof target));
        char buffer[64];
        const int received = RecvMsg(receiver, buffer);
        const int error = WSAGetLastError();
        const SessionRecord &in = RecordOf(receiver);
        EXPECT_EQ(DIR_INBOUND, in.Direction);
        EXPECT_EQ(ntohs(LocalName(sender).sin_port), in.RemotePort);
        EXPECT_EQ(kPayloadLength, in.BytesReceived);
        const bool refused = c.Action == ACTION_DENY || c.Blocked == kLoopback;
        EXPECT_EQ(refused ? ACTION_DENY : ACTION_PASS, in.Verdict);
        if (refused) {
            EXPECT_EQ(SOCKET_ERROR, received);
            EXPECT_EQ(WSAECONNABORTED, error);
            EXPECT_EQ(SESSION_CLOSED, in.State);
        } else {
            EXPECT_EQ(kPayloadLength, received) << error;
            m_router.CloseSocket(receiver);
        }
        m_peer.CloseSocket(sender);
    }
}

// AcceptEx completes where the provider does not see it; the accepted
// connection is decided as an accepted one at the latest when the program
// updates its accept context, or at its first receive, and never before it
// has come (a call made before fails, and decides nothing). From a blocked
// address it is refused and closed; otherwise it passes, decided inbound.
TEST_F(FilterExtensionTest, AcceptExIsDecidedAsAnAccept)
{
    struct Case {
        const char *Name;
        DWORD From;
        bool UpdatesContext;
        bool SendsFirst; // before the peer has connected: the call fails
    };
    const Case cases[] = {
        {"blocked, context updated", kBlockedAddress, true, false},
        {"blocked, received at once", kBlockedAddress, false, false},
        {"blocked, sent on before it connected", kBlockedAddress, true, true},
        {"passed", kLoopback, true, false},
    };
    Publish(ACTION_PASS);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        WORD port = 0;
        SOCKET listener = Listen(port);
        SOCKET accepted = m_router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        auto acceptEx = Extension<LPFN_ACCEPTEX>(listener, WSAID_ACCEPTEX);
        ASSERT_NE(nullptr, acceptEx);
        char addresses[2 * (sizeof(sockaddr_in) + 16)];
        DWORD received = 0;
        WSAOVERLAPPED overlapped = {};
        overlapped.hEvent = WSACreateEvent();
        BOOL done = acceptEx(listener, accepted, addresses, 0, sizeof(sockaddr_in) + 16, sizeof(sockaddr_in) + 16,
                             &received, &overlapped);
        ASSERT_TRUE(done || WSAGetLastError() == ERROR_IO_PENDING) << WSAGetLastError();

        if (c.SendsFirst) {
            EXPECT_EQ(SOCKET_ERROR, m_router.Send(accepted, "data", 4));
            EXPECT_EQ(WSAENOTCONN, WSAGetLastError());
        }
        SOCKET peer = m_peer.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in from = AddressName(c.From, 0);
        ASSERT_EQ(0, m_peer.Bind(peer, Name(from), sizeof from));
        sockaddr_in target = LoopbackName(port);
        ASSERT_EQ(0, m_peer.Connect(peer, Name(target), sizeof target));
        DWORD flags = 0;
        ASSERT_TRUE(done || WSAGetOverlappedResult(listener, &overlapped, &received, TRUE, &flags));
        WSACloseEvent(overlapped.hEvent);
        ASSERT_EQ(4, m_peer.Send(peer, "data", 4));

        char buffer[16];
        int result = c.UpdatesContext ? m_router.SetSockOpt(accepted, SOL_SOCKET, SO_UPDATE_ACCEPT_CONTEXT,
                                                            &listener, sizeof listener)
                                      : m_router.Recv(accepted, buffer, sizeof buffer);
        const int error = WSAGetLastError();
        const SessionRecord &in = RecordOf(accepted);
        EXPECT_EQ(DIR_INBOUND, in.Direction);
        EXPECT_EQ(port, in.RemotePort);
        EXPECT_EQ(c.From, in.RemoteIp);
        EXPECT_EQ(1, in.Decided);
        if (c.From == kBlockedAddress) {
            EXPECT_EQ(SOCKET_ERROR, result);
            EXPECT_EQ(c.UpdatesContext ? WSAECONNREFUSED : WSAECONNABORTED, error);
            EXPECT_EQ(ZONE_BLOCKED, in.Zone);
            EXPECT_EQ(ACTION_DENY, in.Verdict);
            EXPECT_EQ(SESSION_CLOSED, in.State);
            EXPECT_EQ(0, in.BytesReceived);
            char none[16];
            const DWORD kWaitMs = 20000;
            setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&kWaitMs), sizeof kWaitMs);
            // Ended, or reset for the data it left unread; not waited out.
            EXPECT_GE(0, m_peer.Recv(peer, none, sizeof none));
            EXPECT_NE(WSAETIMEDOUT, WSAGetLastError()) << "the refused connection stayed open";
        } else {
            EXPECT_EQ(0, result) << error;
            EXPECT_EQ(ACTION_PASS, in.Verdict);
            EXPECT_EQ(4, m_router.Recv(accepted, buffer, sizeof buffer));
            EXPECT_EQ(4, in.BytesReceived);
            m_router.CloseSocket(accepted);
        }
        m_peer.CloseSocket(peer);
        m_router.CloseSocket(listener);
    }
}

// A socket whose family the call leaves 0 is the first matching entry's,
// an IPv4 one here: decided like any other.
TEST_F(FilterExtensionTest, ASocketOfFamilyZeroIsDecided)
{
    for (BYTE action : {ACTION_DENY, ACTION_PASS}) {
        SCOPED_TRACE(action == ACTION_DENY ? "deny" : "pass");
        Publish(action);
        sockaddr_in target;
        SOCKET listener = PeerListenWherePortIsFree(0, target);
        SOCKET client = m_router.Socket(AF_UNSPEC, SOCK_STREAM, IPPROTO_TCP);
        ASSERT_NE(INVALID_SOCKET, client) << WSAGetLastError();
        const int result = m_router.Connect(client, Name(target), sizeof target);
        const int error = WSAGetLastError();
        const SessionRecord &out = RecordOf(client);
        EXPECT_EQ(PROTO_TCP, out.Protocol);
        EXPECT_EQ(DIR_OUTBOUND, out.Direction);
        EXPECT_EQ(1, out.Decided);
        EXPECT_EQ(action, out.Verdict);
        if (action == ACTION_DENY) {
            EXPECT_EQ(SOCKET_ERROR, result);
            EXPECT_EQ(WSAECONNREFUSED, error);
        } else {
            EXPECT_EQ(0, result) << error;
            SOCKET peer = m_peer.Accept(listener, nullptr, nullptr);
            ASSERT_TRUE(SendText(client, kPayload));
            EXPECT_EQ(kPayloadLength, out.BytesSent);
            m_peer.CloseSocket(peer);
        }
        m_router.CloseSocket(client);
        m_peer.CloseSocket(listener);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], kKeptConnectExSwitch) == 0)
        return RunKeptConnectEx(static_cast<WORD>(atoi(argv[2])));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
