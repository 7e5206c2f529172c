// Which calls the socket filter lets through undecided, by the entry it
// keeps of each socket: a socket of a family it does not filter passes
// while it is open; once it is closed its value is known as closed, as is
// any value that names no socket the filter was told of, until a new socket
// gets the value. The values are the filter's alone here: no call reaches
// a provider beneath.
#include <winsock2.h>
#include <gtest/gtest.h>
#include "SocketFilter.h"

namespace {

BYTE ConnectVerdict(CSocketFilter &filter, SOCKET s)
{
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(80);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return filter.OnConnect(s, reinterpret_cast<const sockaddr *>(&peer), sizeof peer);
}

BYTE SendVerdict(CSocketFilter &filter, SOCKET s)
{
    WSABUF data = {};
    return filter.OnSend(s, data);
}

void Close(CSocketFilter &filter, SOCKET s)
{
    filter.EndClose(filter.BeginClose(s), true);
}

// Handle values that no socket of this process has: the filter is told of
// them alone.
const SOCKET kListener = 0x7FFF0000;
const SOCKET kSocket = 0x7FFF0004;

TEST(SocketEntry, ASocketOfAnotherFamilyPassesWhileOpenAndIsRefusedOnceClosed)
{
    CSocketFilter filter;
    filter.OnSocket(kSocket, AF_INET6, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_EQ(ACTION_PASS, ConnectVerdict(filter, kSocket));
    EXPECT_EQ(ACTION_PASS, SendVerdict(filter, kSocket));
    Close(filter, kSocket);
    EXPECT_EQ(VERDICT_CLOSING, ConnectVerdict(filter, kSocket));
    EXPECT_EQ(VERDICT_CLOSING, SendVerdict(filter, kSocket));
}

// The accepted socket is no IPv4 one (it is no socket at all here).
TEST(SocketEntry, ASocketAcceptedOnAListenerOfAnotherFamilyIsKnownUntilClosed)
{
    CSocketFilter filter;
    filter.OnSocket(kListener, AF_INET6, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_EQ(ACTION_PASS, filter.OnAccept(kListener, kSocket));
    EXPECT_EQ(ACTION_PASS, SendVerdict(filter, kSocket));
    Close(filter, kSocket);
    EXPECT_EQ(VERDICT_CLOSING, SendVerdict(filter, kSocket));
}

TEST(SocketEntry, AValueThatNamesNoSocketOfTheFilterIsRefusedAsClosed)
{
    CSocketFilter filter;
    WSABUF data = {};
    sockaddr_in name = {};
    name.sin_family = AF_INET;
    EXPECT_EQ(VERDICT_CLOSING, ConnectVerdict(filter, kSocket));
    EXPECT_EQ(VERDICT_CLOSING, SendVerdict(filter, kSocket));
    EXPECT_EQ(VERDICT_CLOSING, filter.OnSendTo(kSocket, reinterpret_cast<const sockaddr *>(&name), sizeof name, data));
    EXPECT_EQ(VERDICT_CLOSING, filter.OnRecv(kSocket, data, 0));
    EXPECT_EQ(VERDICT_CLOSING, filter.OnRecvFrom(kSocket, nullptr, nullptr, data, 0));
    EXPECT_EQ(VERDICT_CLOSING, filter.OnBind(kSocket, reinterpret_cast<const sockaddr *>(&name), sizeof name));
    EXPECT_EQ(VERDICT_CLOSING, filter.OnListen(kSocket));
    EXPECT_EQ(VERDICT_CLOSING, filter.OnUnseenRecv(kSocket));
}

} // namespace
