#include "UpdateApp.h"
#include "ConsoleMessages.h"
#include "FetchProcess.h"
#include "UpdateDialog.h"
#include "UpdateMarkers.h"

#include <cstring>

namespace {

// The running updater's dialog, found by its property.
HWND FindRunningUpdater()
{
    for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window && IsWindow(window);
         window = GetWindow(window, GW_HWNDNEXT)) {
        if (GetPropA(window, UPDATE_INSTANCE_MARKER))
            return window;
    }
    return NULL;
}

} // namespace

BEGIN_MESSAGE_MAP(CUpdateApp, CWinApp)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CUpdateApp::CUpdateApp() {}

BOOL CUpdateApp::InitInstance()
{
    // Started by the updater to fetch a file: no dialog, no mutex.
    LPCSTR commandLine = m_lpCmdLine ? m_lpCmdLine : "";
    size_t switchLength = strlen(FETCH_SWITCH);
    if (strncmp(commandLine, FETCH_SWITCH, switchLength) == 0 && commandLine[switchLength] == ' ')
        ExitProcess(static_cast<UINT>(RunFetchProcess(commandLine + switchLength + 1)));
    m_hMutex = CreateMutexA(NULL, FALSE, UPDATE_INSTANCE_MARKER);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (HWND running = FindRunningUpdater()) {
            PostMessageA(running, WM_UPDATE_CLOSE, 0, 0);
            return FALSE;
        }
    }
    AfxEnableControlContainer();
    Enable3dControls();

    CUpdateDialog dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = NULL;
    return FALSE;
}

int CUpdateApp::ExitInstance()
{
    // The mutex was never owned; the handle closes with the process.
    ReleaseMutex(m_hMutex);
    return CWinApp::ExitInstance();
}
