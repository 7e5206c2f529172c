#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

namespace {

// Between two sends of header lines: never quiet long enough for a time
// limit on silence, about a megabyte a second.
const DWORD kHeaderPause = 50;

} // namespace

LoopbackHttpServer::LoopbackHttpServer()
{
    WSADATA data;
    // Paired with WSACleanup in the destructor. Failures of bind and listen fail the test but do
    // not stop construction.
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    EXPECT_EQ(0, bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address));
    EXPECT_EQ(0, listen(m_listener, 8));
    int length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last: AcceptLoop needs the listener, and Url needs m_port.
    m_thread = CreateThread(nullptr, 0, ThreadEntry, this, 0, nullptr);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    InterlockedExchange(&m_stopping, 1);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    // The listener is closed only after the thread is joined, so the thread never selects on a
    // closed socket.
    closesocket(m_listener);
    WSACleanup();
}

void LoopbackHttpServer::Serve(const std::string &path, const std::string &body, Way way)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_routes[path] = Route{body, way};
}

std::string LoopbackHttpServer::Url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> LoopbackHttpServer::Requests() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_requests;
}

unsigned long long LoopbackHttpServer::BytesSent(const std::string &path) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_sent.find(path);
    return found == m_sent.end() ? 0 : found->second;
}

DWORD WINAPI LoopbackHttpServer::ThreadEntry(LPVOID server)
{
    static_cast<LoopbackHttpServer *>(server)->AcceptLoop();
    return 0;
}

void LoopbackHttpServer::AcceptLoop()
{
    // Connections are answered one by one, so a STALL or endless route keeps later clients waiting
    // in the backlog of 8.
    while (!m_stopping) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_listener, &readable);
        timeval wait = {0, 100000};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
            continue;
        SOCKET client = accept(m_listener, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            continue;
        Answer(client);
        // Shutting the send side ends the body for ways that send no length.
        shutdown(client, SD_SEND);
        closesocket(client);
    }
}

bool LoopbackHttpServer::SendAll(SOCKET client, const char *data, size_t length)
{
    while (length > 0) {
        // send may take fewer bytes than asked; the loop goes on from where it stopped, and a
        // return of 0 or an error means the client is gone.
        int sent = send(client, data, static_cast<int>(length), 0);
        if (sent <= 0)
            return false;
        data += sent;
        length -= sent;
    }
    return true;
}

void LoopbackHttpServer::WaitForClientToGo(SOCKET client)
{
    char buffer[256];
    while (!m_stopping) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(client, &readable);
        timeval wait = {0, 100000};
        int ready = select(0, &readable, nullptr, nullptr, &wait);
        // Anything the client sends is read and thrown away. The wait ends when recv reports a
        // close or an error.
        if (ready < 0 || (ready > 0 && recv(client, buffer, sizeof buffer, 0) <= 0))
            return;
    }
}

void LoopbackHttpServer::Answer(SOCKET client)
{
    std::string request;
    char buffer[2048];
    // Only the head up to the blank line is read. A client that closes first gets no answer and is
    // not logged.
    while (request.find("\r\n\r\n") == std::string::npos) {
        int received = recv(client, buffer, sizeof buffer, 0);
        if (received <= 0)
            return;
        request.append(buffer, received);
    }
    size_t start = request.find(' ') + 1;
    // From "GET /a/b.bin HTTP/1.1" this takes "/a/b.bin", with any query string kept.
    std::string path = request.substr(start, request.find(' ', start) - start);

    // An unserved path is still logged, and gets a 404.
    Route route{"<html>not found</html>", NOT_FOUND};
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_requests.push_back(path);
        auto found = m_routes.find(path);
        if (found != m_routes.end())
            route = found->second;
    }

    const std::string &body = route.body;
    if (route.way == ENDLESS_HEADERS) {
        std::string line = "X-Padding: " + std::string(100, 'h') + "\r\n";
        std::string lines;
        // Lines of 113 bytes grow to 580, or 65540 bytes, per send.
        while (lines.size() < 64 * 1024)
            lines += line;
        // 17 is the length of the status line. The head never ends with a blank line.
        if (SendAll(client, "HTTP/1.1 200 OK\r\n", 17))
            SendEndlessly(client, path, lines, kHeaderPause);
        return;
    }
    std::string head = route.way == NOT_FOUND       ? "HTTP/1.1 404 Not Found\r\n"
                       : route.way == REDIRECT_LOOP ? "HTTP/1.1 302 Found\r\nLocation: " + path + "\r\n"
                                                    : "HTTP/1.1 200 OK\r\n";
    head += "Content-Type: application/octet-stream\r\nConnection: close\r\nCache-Control: no-cache\r\n";
    // ENDLESS_ANNOUNCED announces ANNOUNCED_BYTES but goes on past it. NO_LENGTH and ENDLESS send
    // no length, so the close ends the body.
    if (route.way == ENDLESS_ANNOUNCED)
        head += "Content-Length: " + std::to_string(ANNOUNCED_BYTES) + "\r\n";
    else if (route.way == REDIRECT_LOOP)
        head += "Content-Length: 0\r\n";
    else if (route.way != NO_LENGTH && route.way != ENDLESS)
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += "\r\n";
    if (!SendAll(client, head.data(), head.size()))
        return;

    switch (route.way) {
    case SLOW:
        // About 80 KB a second. A 10000-byte body goes as 4096, 4096, then 1808.
        for (size_t sent = 0; sent < body.size() && !m_stopping; sent += 4096) {
            if (!SendAll(client, body.data() + sent, std::min<size_t>(4096, body.size() - sent)))
                return;
            Sleep(50);
        }
        break;
    case CUT_SHORT:
        // Half, rounded down: a 5-byte body sends 2 bytes against a Content-Length of 5.
        SendAll(client, body.data(), body.size() / 2);
        break;
    case STALL:
        WaitForClientToGo(client);
        break;
    case DRIP:
        for (size_t sent = 0; sent < body.size() && !m_stopping; ++sent) {
            if (!SendAll(client, body.data() + sent, 1))
                return;
            Sleep(500);
        }
        break;
    case ENDLESS:
    case ENDLESS_ANNOUNCED:
        SendEndlessly(client, path, std::string(64 * 1024, 'x'));
        break;
    case REDIRECT_LOOP:
        break;
    default:
        SendAll(client, body.data(), body.size());
        break;
    }
}

void LoopbackHttpServer::SendEndlessly(SOCKET client, const std::string &path,
                                       const std::string &chunk, DWORD pause)
{
    // Keeps m_endlessOpen at 1 for as long as this loop runs, and puts it back to 0 on every
    // return.
    struct Open {
        volatile LONG &open;
        explicit Open(volatile LONG &open) : open(open) { InterlockedExchange(&open, 1); }
        ~Open() { InterlockedExchange(&open, 0); }
    } open(m_endlessOpen);
    // Not blocking, so that a client that stops reading without going
    // cannot hold the server.
    u_long nonBlocking = 1;
    ioctlsocket(client, FIONBIO, &nonBlocking);
    while (!m_stopping) {
        int sent = send(client, chunk.data(), static_cast<int>(chunk.size()), 0);
        if (sent > 0) {
            {
                std::lock_guard<std::mutex> hold(m_lock);
                // Only the bytes send accepted are counted, so a partial send adds less than a
                // chunk.
                m_sent[path] += sent;
            }
            if (pause)
                Sleep(pause);
            continue;
        }
        // WSAEWOULDBLOCK means the client is slow, and the loop waits up to 100 ms for room. Any
        // other error means it went.
        if (sent == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK)
            return;
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(client, &writable);
        timeval wait = {0, 100000};
        select(0, nullptr, &writable, nullptr, &wait);
    }
}
