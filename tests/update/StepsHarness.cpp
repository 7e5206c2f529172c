/*
 * Drives CUpdateSteps from a hidden window on the test's own thread. The constructor registers a
 * window class, stores the harness pointer in the window's GWLP_USERDATA so the static WindowProc
 * can pass each message to Handle, and gives the window and the recording view to a new
 * CUpdateSteps. Handle routes the messages the steps post back to their step, download, timer and
 * close methods, recording which steps ran. PumpUntil and RunToEnd dispatch the thread's messages
 * until a condition holds, and the destructor waits for the steps' workers before the window goes.
 */
#include "StepsHarness.h"
#include "ConsoleMessages.h"

void RecordingView::DestroyDialog()
{
    // The event is recorded before DestroyWindow, so it comes ahead of anything recorded while the
    // window is being destroyed.
    Add("destroy");
    DestroyWindow(window);
}

std::string RecordingView::Only(const std::string &prefix) const
{
    // For events "text:A", "box:B", "text:C" and the prefix "text:" the result is "text:A text:C";
    // an empty prefix keeps every event, and an event shorter than the prefix never matches.
    std::string text;
    for (const std::string &event : events) {
        if (event.compare(0, prefix.size(), prefix) == 0)
            text += (text.empty() ? "" : " ") + event;
    }
    return text;
}

DWORD RecordingView::TickOf(const std::string &prefix) const
{
    // Add pushes to events and ticks together, so the same index gives an event's tick.
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].compare(0, prefix.size(), prefix) == 0)
            return ticks[i];
    }
    return 0;
}

StepsHarness::StepsHarness(bool runSteps) : m_runSteps(runSteps)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QfwStepsHarness";
    // A second harness in the same process finds the class registered already, and its window is
    // still made from it, with the same WindowProc.
    RegisterClassA(&windowClass);
    m_window = CreateWindowA("QfwStepsHarness", "steps", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                             nullptr, windowClass.hInstance, nullptr);
    // Messages that arrive before this line, such as those of the window's creation, find no
    // harness and go to DefWindowProcA.
    SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_view.window = m_window;
    // The steps hold the window and the view, so both are set up before the steps are made.
    m_steps = std::make_shared<CUpdateSteps>(m_window, m_view);
}

StepsHarness::~StepsHarness()
{
    // As the dialog's end does.
    m_steps->WaitAtExit();
    // The steps are released before the window is destroyed, after WaitAtExit has let their
    // workers finish.
    m_steps.reset();
    // Close or DestroyDialog may already have destroyed the window.
    if (IsWindow(m_window))
        DestroyWindow(m_window);
}

LRESULT CALLBACK StepsHarness::WindowProc(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam)
{
    auto *harness = reinterpret_cast<StepsHarness *>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // A null pointer means the harness is not attached yet.
    if (harness)
        return harness->Handle(message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT StepsHarness::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_UPDATE_STEP:
        // Every step message is counted; with m_runSteps false it is only counted, which lets a
        // test see a step posted without it running.
        ++m_stepMessages;
        if (m_runSteps) {
            // Step() is read before RunStep, so the number recorded is the step about to run.
            m_stepsRun.push_back(m_steps->Step());
            m_steps->RunStep();
        }
        return 0;
    case WM_SHOW_STEP:
        // Shown steps are recorded whether or not m_runSteps is set.
        m_stepsRun.push_back(m_steps->Step());
        m_steps->ShowStep();
        return 0;
    case WM_DOWNLOAD_DONE:
        m_steps->OnDownloadDone(wParam);
        return 0;
    case WM_DOWNLOAD_PROGRESS:
        m_steps->OnDownloadProgress(wParam, lParam);
        return 0;
    case WM_TIMER:
        m_steps->OnTimer(wParam);
        return 0;
    case WM_UPDATE_CLOSE:
        Close();
        return 0;
    }
    return DefWindowProcA(m_window, message, wParam, lParam);
}

bool StepsHarness::Close()
{
    // "close-request" is recorded each time; "close" only when the steps agree to close.
    m_view.Add("close-request");
    if (!m_steps->RequestClose())
        return false;
    m_view.Add("close");
    // m_closed is set before DestroyWindow so that a PumpUntil condition sees the close even while
    // the window is being destroyed.
    m_closed = true;
    DestroyWindow(m_window);
    return true;
}

bool StepsHarness::PumpUntil(const std::function<bool()> &done, DWORD milliseconds)
{
    DWORD start = GetTickCount();
    while (!done()) {
        // The time is checked before each wait, so the call returns false once milliseconds have
        // passed without done() holding.
        if (GetTickCount() - start > milliseconds)
            return false;
        // With no handles this waits at most 20 ms for any input, then dispatches all queued
        // messages of every window on the thread, not only the harness's.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return true;
}

bool StepsHarness::RunToEnd(DWORD milliseconds)
{
    // The first pump ends on a close, on the window gone, or on a step that ends the run.
    bool ended = PumpUntil(
        [this] { return m_closed || !IsWindow(m_window) || m_steps->RunEnded(); }, milliseconds);
    // A box step posts the close after its box.
    PumpUntil([this] { return m_closed || !IsWindow(m_window); }, 300);
    return ended;
}

std::string StepsHarness::StepsRun() const
{
    std::string text;
    // The steps [0, 2, 3] give "0 2 3".
    for (int step : m_stepsRun)
        text += (text.empty() ? "" : " ") + std::to_string(step);
    return text;
}
