// Overlapped receives still outstanding when the program's last clean-up
// unloads QFW.DLL, as Winsock does: a program posts a receive with its own
// completion routine, closes the socket or not, lets the catalog router clean
// up and unload the provider, and only then waits alertably. A datagram
// longer than the receive's buffer ends the call at once with WSAEMSGSIZE,
// and still comes to the routine, as Winsock's own receive does. The program
// must live, its routine must run once with the receive's result, and the
// provider must be gone once the routine has run. Each case runs in a child
// process (a copy of this program), since the fault ends the process.
#include <winsock2.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "CatalogFixture.h"
#include "CatalogRouter.h"
#include "ChildRun.h"
#include "ProviderTestSupport.h"

namespace {

const char kChildSwitch[] = "--receive-across-unload";
const char kPayload[] = "late";
const char kLongPayload[] = "lateLATE"; // longer than a truncated receive's buffer
const DWORD kWaitMs = 30000;

// ---------------------------------------------------------------------------
// The child.

enum ChildFailure {
    CHILD_OK = 0,
    CHILD_NO_CATALOG = 101,
    CHILD_NO_PAIR,
    CHILD_NOT_PENDING,
    CHILD_CLOSE_FAILED,
    CHILD_SEND_FAILED,
    CHILD_ROUTINE_NEVER_RAN,
    CHILD_ROUTINE_RAN_AGAIN,
    CHILD_WRONG_RESULT,
    CHILD_PROVIDER_STAYS,
    CHILD_NO_PLAIN_ABORT,
    CHILD_NOTHING_WAITING,
};

// How the receive ends: by the close of its socket before the unload, by
// data that arrives after it, or at once, truncated, by a datagram already
// waiting that is longer than its buffer.
enum Ending { ENDS_CLOSED, ENDS_LATE, ENDS_TRUNCATED };

struct Completion {
    WSAOVERLAPPED Overlapped; // first: the routine finds the record from it
    LONG Calls;
    DWORD Error;
    DWORD Transferred;
};

void CALLBACK Completed(DWORD error, DWORD transferred, LPWSAOVERLAPPED overlapped, DWORD)
{
    Completion *completion = reinterpret_cast<Completion *>(overlapped);
    completion->Error = error;
    completion->Transferred = transferred;
    InterlockedIncrement(&completion->Calls);
}

sockaddr *Name(sockaddr_in &address)
{
    return reinterpret_cast<sockaddr *>(&address);
}

sockaddr_in Loopback()
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The receiving socket goes through the router and QFW.DLL; its peer is a
// plain socket of the process's own Winsock, which outlives the provider.
struct Pair {
    SOCKET Receiver = INVALID_SOCKET;
    SOCKET Peer = INVALID_SOCKET;
    sockaddr_in ReceiverName = {};
};

bool MakeStreamPair(CCatalogRouter &router, Pair &pair)
{
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = Loopback();
    int length = sizeof address;
    if (bind(listener, Name(address), sizeof address) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, Name(address), &length) != 0)
        return false;
    pair.Receiver = router.Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (pair.Receiver == INVALID_SOCKET || router.Connect(pair.Receiver, Name(address), sizeof address) != 0)
        return false;
    pair.Peer = accept(listener, nullptr, nullptr);
    closesocket(listener);
    return pair.Peer != INVALID_SOCKET;
}

bool MakeDatagramPair(CCatalogRouter &router, Pair &pair)
{
    pair.Receiver = router.Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    pair.ReceiverName = Loopback();
    int length = sizeof pair.ReceiverName;
    if (pair.Receiver == INVALID_SOCKET ||
        router.Bind(pair.Receiver, Name(pair.ReceiverName), sizeof pair.ReceiverName) != 0 ||
        getsockname(pair.Receiver, Name(pair.ReceiverName), &length) != 0)
        return false;
    pair.Peer = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    return pair.Peer != INVALID_SOCKET;
}

// Waits alertably until the condition holds, or the limit passes.
template <class Condition>
bool WaitAlertablyFor(Condition condition)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > kWaitMs)
            return false;
        SleepEx(20, TRUE);
    }
    return true;
}

// The error with which the process's own Winsock ends a receive whose
// socket is closed, or 0 when the routine never ran.
DWORD PlainAbortError(bool datagram)
{
    SOCKET s = socket(AF_INET, datagram ? SOCK_DGRAM : SOCK_STREAM, 0);
    SOCKET peer = INVALID_SOCKET;
    sockaddr_in address = Loopback();
    int length = sizeof address;
    if (datagram) {
        bind(s, Name(address), sizeof address);
    } else {
        SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        bind(listener, Name(address), sizeof address);
        listen(listener, 1);
        getsockname(listener, Name(address), &length);
        connect(s, Name(address), sizeof address);
        peer = accept(listener, nullptr, nullptr);
        closesocket(listener);
    }
    static char data[16];
    WSABUF buffer = {sizeof data, data};
    DWORD flags = 0;
    static Completion plain;
    WSARecv(s, &buffer, 1, nullptr, &flags, &plain.Overlapped, Completed);
    closesocket(s);
    WaitAlertablyFor([] { return plain.Calls > 0; });
    closesocket(peer);
    return plain.Calls ? plain.Error : 0;
}

// A datagram longer than the receive's buffer, sent to the receiver and
// waiting there.
bool SendLongDatagram(const Pair &pair)
{
    const int length = int(sizeof kLongPayload - 1);
    if (sendto(pair.Peer, kLongPayload, length, 0, reinterpret_cast<const sockaddr *>(&pair.ReceiverName),
               sizeof pair.ReceiverName) != length)
        return false;
    u_long waiting = 0;
    return WaitAlertablyFor([&] { return ioctlsocket(pair.Receiver, FIONREAD, &waiting) == 0 && waiting > 0; });
}

// --receive-across-unload stream|datagram close|open|truncated
int RunChild(bool datagram, Ending ending)
{
    const bool closeFirst = ending == ENDS_CLOSED;
    // A fault ends the child with its code instead of starting a debugger.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    const DWORD abortError = closeFirst ? PlainAbortError(datagram) : 0;
    if (closeFirst && abortError == 0)
        return CHILD_NO_PLAIN_ABORT;
    CCatalogRouter *router = new CCatalogRouter;
    if (!router->Load())
        return CHILD_NO_CATALOG;
    Pair pair;
    if (!(datagram ? MakeDatagramPair(*router, pair) : MakeStreamPair(*router, pair)))
        return CHILD_NO_PAIR;

    if (ending == ENDS_TRUNCATED && !SendLongDatagram(pair))
        return CHILD_NOTHING_WAITING;
    static char data[64];
    WSABUF buffer = {ending == ENDS_TRUNCATED ? 4u : sizeof data, data};
    DWORD flags = 0;
    static Completion completion;
    sockaddr_in from = {};
    int fromLength = sizeof from;
    int result = datagram ? router->RecvFromOverlapped(pair.Receiver, &buffer, 1, nullptr, &flags, Name(from),
                                                       &fromLength, &completion.Overlapped, Completed)
                          : router->RecvOverlapped(pair.Receiver, &buffer, 1, nullptr, &flags,
                                                   &completion.Overlapped, Completed);
    const int expected = ending == ENDS_TRUNCATED ? WSAEMSGSIZE : WSA_IO_PENDING;
    if (result != SOCKET_ERROR || (WSAGetLastError() != WSA_IO_PENDING && WSAGetLastError() != expected))
        return CHILD_NOT_PENDING;
    if (closeFirst && router->CloseSocket(pair.Receiver) != 0)
        return CHILD_CLOSE_FAILED;

    // The process's last clean-up: the router cleans up and unloads QFW.DLL.
    delete router;

    if (ending == ENDS_LATE) {
        int sent = datagram ? sendto(pair.Peer, kPayload, 4, 0, Name(pair.ReceiverName), sizeof pair.ReceiverName)
                            : send(pair.Peer, kPayload, 4, 0);
        if (sent != 4)
            return CHILD_SEND_FAILED;
    }
    if (!WaitAlertablyFor([] { return completion.Calls > 0; }))
        return CHILD_ROUTINE_NEVER_RAN;
    // Whatever the provider queued as it completed runs now, too.
    SleepEx(200, TRUE);
    if (completion.Calls != 1)
        return CHILD_ROUTINE_RAN_AGAIN;
    const DWORD endError = ending == ENDS_TRUNCATED ? WSAEMSGSIZE : 0;
    const bool received =
        completion.Error == endError && completion.Transferred == 4 && memcmp(data, kPayload, 4) == 0;
    // The close ended the receive: the routine hears so, as without the provider.
    const bool aborted = completion.Error == abortError && completion.Transferred == 0;
    if (closeFirst ? !aborted : !received) {
        printf("error=%lu transferred=%lu\n", completion.Error, completion.Transferred);
        return CHILD_WRONG_RESULT;
    }
    if (!WaitAlertablyFor([] { return GetModuleHandleA("QFW.DLL") == nullptr; }))
        return CHILD_PROVIDER_STAYS;
    closesocket(pair.Peer);
    if (!closeFirst)
        closesocket(pair.Receiver);
    return CHILD_OK;
}

// ---------------------------------------------------------------------------
// The test.

class ReceiveAcrossUnload : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string folder = TestFolder();
        ASSERT_TRUE(CCatalogFixture::WriteInstalledCatalog((folder + "QFW.DLL").c_str(),
                                                           (folder + "TcpipBase.dll").c_str()));
    }
    void TearDown() override { CCatalogFixture::Clear(); }
};

// No console runs, so every call passes: the routine must see the data the
// peer sent after the unload, the abort of the receive by the close of its
// socket before it, or the start of a datagram too long for its buffer.
TEST_F(ReceiveAcrossUnload, EachRoutineRunsOnceAndTheProgramLives)
{
    const std::pair<const char *, const char *> cases[] = {
        {"stream", "close"},   {"stream", "open"},   {"datagram", "close"},
        {"datagram", "open"}, {"datagram", "truncated"},
    };
    for (const auto &[kind, ending] : cases) {
        SCOPED_TRACE(std::string(kind) + ", " + ending);
        ChildRun run;
        run.CommandLine = QuotedCommand(TestProgramPath(), std::string(kChildSwitch) + " " + kind + " " + ending);
        EXPECT_EQ(CHILD_OK, RunToEnd(run)) << "(0xC0000005 is -1073741819)";
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], kChildSwitch) == 0)
        return RunChild(strcmp(argv[2], "datagram") == 0, strcmp(argv[3], "close") == 0  ? ENDS_CLOSED
                                                          : strcmp(argv[3], "open") == 0 ? ENDS_LATE
                                                                                         : ENDS_TRUNCATED);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
