// A client program run to its end on a thread of its own, so that the
// test's thread can answer the questions it raises meanwhile.
#pragma once

#include "LoopbackClient.h"

#include <GuiPump.h>

#include <string>

class CClientRun {
public:
    // Started in the folder given, or in this process's current one.
    explicit CClientRun(const std::string &arguments, const std::string &program = TestFolder() + "wsclient.exe",
                        const std::string &folder = "")
        : m_program(program), m_arguments(arguments), m_folder(folder)
    {
        Start();
    }
    // A copy of the client at a path that the code page cannot hold.
    CClientRun(const std::string &arguments, const std::wstring &program)
        : m_program("wsclient.exe"), m_wideProgram(program), m_arguments(arguments)
    {
        Start();
    }
    // A client still running when a test gives up on it (an assertion
    // failed) gets a while to end by itself, then it is ended.
    ~CClientRun()
    {
        PumpUntil([this] { return Ended(); }, kEndOnItsOwnMs);
        SetEvent(m_cancel);
        Wait();
        CloseHandle(m_cancel);
    }
    CClientRun(const CClientRun &) = delete;
    CClientRun &operator=(const CClientRun &) = delete;

    bool Ended() const { return !m_thread || WaitForSingleObject(m_thread, 0) == WAIT_OBJECT_0; }
    // The client's exit code once it ended (-1 when it did not end within
    // RunProgram's limit), this thread's windows kept running meanwhile.
    int Wait()
    {
        if (m_thread) {
            while (WaitForSingleObject(m_thread, 0) != WAIT_OBJECT_0)
                PumpFor(50);
            CloseHandle(m_thread);
            m_thread = NULL;
        }
        return m_code;
    }
    const std::string &Output() const { return m_output; }

private:
    void Start()
    {
        m_cancel = CreateEventA(NULL, TRUE, FALSE, NULL);
        m_thread = CreateThread(NULL, 0, Run, this, 0, NULL);
    }

    static DWORD WINAPI Run(LPVOID self)
    {
        CClientRun *run = static_cast<CClientRun *>(self);
        ChildRun child = ProgramRun(run->m_program, run->m_arguments, run->m_output,
                                    run->m_folder.empty() ? NULL : run->m_folder.c_str());
        child.Cancel = run->m_cancel;
        child.Program = run->m_wideProgram;
        run->m_code = RunToEnd(child);
        return 0;
    }

    std::string m_program;
    std::wstring m_wideProgram;
    std::string m_arguments;
    std::string m_folder;
    std::string m_output;
    static const DWORD kEndOnItsOwnMs = 10000;

    int m_code = -1;
    HANDLE m_cancel;
    HANDLE m_thread;
};
