// What the end-to-end tests share: running the Winsock client program of
// the test folder to its end, and loopback listeners outside the provider
// for it to reach (one that waits, one that takes and closes every
// connection).
#pragma once

#include <winsock2.h>

#include <string>

#include <ChildRun.h>

#include "ProviderTestSupport.h"

// How RunProgram runs a program: in the folder given or this process's
// current one, with its standard output and error into output, for two
// minutes at most.
inline ChildRun ProgramRun(const std::string &program, const std::string &arguments, std::string &output,
                           const char *folder = NULL)
{
    ChildRun run;
    run.CommandLine = QuotedCommand(program, arguments);
    run.Folder = folder;
    run.Output = &output;
    run.ErrorToo = true;
    run.LimitMs = 120000;
    return run;
}

// Runs a program to its end as ProgramRun says: its exit code, and what it
// wrote in output; -1 when it did not end within two minutes.
inline int RunProgram(const std::string &program, const std::string &arguments, std::string &output,
                      const char *folder = NULL)
{
    return RunToEnd(ProgramRun(program, arguments, output, folder));
}

// Runs the Winsock client of the test folder to its end, as RunProgram.
inline int RunClient(const std::string &arguments, std::string &output)
{
    return RunProgram(TestFolder() + "wsclient.exe", arguments, output);
}

// A TCP socket of this process, outside the provider, listening on
// loopback at the port, or at one the system picks when the port is 0.
// The caller has started Winsock.
inline SOCKET ListenOnLoopback(WORD port, int backlog)
{
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    listen(listener, backlog);
    return listener;
}

// A loopback listener of this process, outside the provider.
class CListener {
public:
    CListener()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_socket = ListenOnLoopback(0, 4);
        sockaddr_in address = {};
        int length = sizeof address;
        getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~CListener()
    {
        closesocket(m_socket);
        WSACleanup();
    }
    CListener(const CListener &) = delete;
    CListener &operator=(const CListener &) = delete;

    WORD Port() const { return m_port; }

    // What the first waiting connection sent, or "" when none waits.
    std::string Received()
    {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_socket, &readable);
        timeval none = {0, 0};
        if (select(0, &readable, NULL, NULL, &none) != 1)
            return "";
        SOCKET peer = accept(m_socket, NULL, NULL);
        std::string data;
        char buffer[256];
        int got;
        while ((got = recv(peer, buffer, sizeof buffer, 0)) > 0)
            data.append(buffer, got);
        closesocket(peer);
        return data;
    }

private:
    SOCKET m_socket;
    WORD m_port = 0;
};

// A loopback port that no socket holds at this moment: the system's choice,
// so that test programs running at once, in this Wine server or another,
// never pick the same one.
inline WORD FreeLoopbackPort()
{
    CListener probe;
    return probe.Port();
}

// A loopback listener outside the provider that takes every connection and
// closes it, so that a connect that should have been refused and was not
// ends at once and is counted, instead of waiting for room in the backlog.
class CDrainingListener {
public:
    CDrainingListener()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_socket = ListenOnLoopback(0, SOMAXCONN);
        sockaddr_in address = {};
        int length = sizeof address;
        getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = CreateThread(NULL, 0, Drain, this, 0, NULL);
    }
    ~CDrainingListener()
    {
        InterlockedExchange(&m_stop, 1);
        WaitForSingleObject(m_thread, 60000);
        CloseHandle(m_thread);
        closesocket(m_socket);
        WSACleanup();
    }
    CDrainingListener(const CDrainingListener &) = delete;
    CDrainingListener &operator=(const CDrainingListener &) = delete;

    WORD Port() const { return m_port; }

private:
    static DWORD WINAPI Drain(LPVOID self)
    {
        CDrainingListener &listener = *static_cast<CDrainingListener *>(self);
        while (!InterlockedCompareExchange(&listener.m_stop, 0, 0)) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(listener.m_socket, &readable);
            timeval wait = {0, 50000};
            if (select(0, &readable, NULL, NULL, &wait) == 1)
                closesocket(accept(listener.m_socket, NULL, NULL));
        }
        return 0;
    }

    SOCKET m_socket;
    WORD m_port = 0;
    HANDLE m_thread;
    volatile LONG m_stop = 0;
};
