// CWinApp and the library's global queries.
#include "CWinApp.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "CWnd.h"
#include "ModalLoops.h"
#include "TempObjects.h"

// Set by the application object's constructor, before WinMain; constant
// initialised, so it is NULL until then.
static CWinApp *s_pApp = NULL;

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

// "QFW" for C:\Program Files\QFW\QFW.exe.
static CString ProgramBaseName()
{
    char szPath[MAX_PATH];
    const DWORD nLength = ::GetModuleFileNameA(NULL, szPath, sizeof szPath);
    // The returned length counts the copied bytes; 0 means failure and a value equal to the buffer
    // size means the path was cut short, and both give the empty string.
    if (nLength == 0 || nLength >= sizeof szPath)
        return CString();
    CString strName(szPath);
    // ReverseFind gives -1 when the path has no backslash, so the +1 makes the start 0 and the
    // whole text is kept; it also steps over double-byte characters, so a trail byte equal to '\\'
    // is not taken for a separator.
    strName = strName.Mid(strName.ReverseFind('\\') + 1);
    const int nDot = strName.ReverseFind('.');
    // Only a dot after the first byte is cut: "QFW.exe" has its dot at 3 and gives Left(3) =
    // "QFW", while a name with no dot (-1) or one starting with a dot is kept whole.
    return nDot > 0 ? strName.Left(nDot) : strName;
}

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_hInstance(::GetModuleHandleA(NULL)),
      m_strAppName(lpszAppName != NULL ? CString(lpszAppName) : ProgramBaseName())
{
    // m_pszAppName points at m_strAppName's text (or at "" when it is empty), so it stays valid
    // only while that member is not reassigned.
    m_pszAppName = m_strAppName;
    s_pApp = this;
}

CWinApp::~CWinApp()
{
    // A later application object may have replaced s_pApp; only the current one clears it.
    if (s_pApp == this)
        s_pApp = NULL;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return m_nQuitCode;
}

int CWinApp::Run()
{
    MSG msg;
    for (;;)
    {
        // While the queue is empty, OnIdle is called with 0, 1, 2, ... until it returns FALSE or a
        // message arrives; PM_NOREMOVE leaves the message for AfxPumpMessage, and the count starts
        // again at 0 after each message.
        for (LONG lIdleCount = 0; !::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);)
        {
            if (!OnIdle(lIdleCount++))
                break;
        }
        if (!AfxPumpMessage(&msg))
        {
            // When AfxPumpMessage returns FALSE, the message's wParam is kept as the quit code,
            // which the base ExitInstance returns.
            m_nQuitCode = static_cast<int>(msg.wParam);
            return ExitInstance();
        }
    }
}

BOOL CWinApp::PreTranslateMessage(MSG *pMsg)
{
    return AfxWalkPreTranslateTree(pMsg);
}

BOOL CWinApp::OnIdle(LONG)
{
    // Returning FALSE limits the base class to one idle pass per empty queue.
    AfxDeleteTempObjects();
    return FALSE;
}

void CWinApp::WinHelp(DWORD_PTR, UINT)
{
}

// Asks hWnd, then its parents and owners, for a help topic.
static BOOL AskForHelp(HWND hWnd)
{
    // The first window in the chain that answers nonzero stops the walk.
    for (; hWnd != NULL; hWnd = ::GetParent(hWnd))
    {
        if (::SendMessageA(hWnd, WM_COMMANDHELP, 0, 0))
            return TRUE;
    }
    return FALSE;
}

void CWinApp::OnHelp()
{
    // The capture window is asked before the focus window; when neither answers, the call falls
    // through to WinHelp, which in this class does nothing.
    if (AskForHelp(::GetCapture()) || AskForHelp(::GetFocus()))
        return;
    WinHelp(0, HELP_CONTEXT);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
}

void CWinApp::ParseCommandLine(CCommandLineInfo &rCmdInfo)
{
    // Index 0, the program itself, is skipped. A leading '-' or '/' is stripped and marks a flag,
    // so "/p" becomes ParseParam("p", TRUE, ...), and the last argument is passed with bLast TRUE.
    for (int i = 1; i < __argc; ++i)
    {
        LPCTSTR pszParam = __argv[i];
        const BOOL bFlag = pszParam[0] == '-' || pszParam[0] == '/';
        rCmdInfo.ParseParam(bFlag ? pszParam + 1 : pszParam, bFlag, i + 1 == __argc);
    }
}

// --- global queries ----------------------------------------------------------

CWinApp *AfxGetApp()
{
    return s_pApp;
}

CWnd *AfxGetMainWnd()
{
    // NULL before the application object is constructed or after it is destroyed.
    return s_pApp != NULL ? s_pApp->m_pMainWnd : NULL;
}

HINSTANCE AfxGetInstanceHandle()
{
    return s_pApp != NULL ? s_pApp->m_hInstance : ::GetModuleHandleA(NULL);
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

LPCTSTR AfxGetAppName()
{
    if (s_pApp != NULL)
        return s_pApp->m_pszAppName;
    // Computed once, on the first call made without an application object; the static lives to
    // program end, so the returned pointer stays valid.
    static const CString strName = ProgramBaseName();
    return strName;
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT)
{
    HWND hWndOwner = ::GetActiveWindow();
    if (hWndOwner == NULL)
    {
        CWnd *pMainWnd = AfxGetMainWnd();
        hWndOwner = pMainWnd != NULL ? pMainWnd->m_hWnd : NULL;
    }
    // A type with no icon bits gets the exclamation icon.
    if ((nType & MB_ICONMASK) == 0)
        nType |= MB_ICONEXCLAMATION;
    return AfxModalMessageBox(hWndOwner, lpszText, AfxGetAppName(), nType);
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    static std::mutex namesLock;
    static std::set<std::string> names;   // never shrinks: the names stay valid

    HINSTANCE hInstance = AfxGetInstanceHandle();
    char szName[96];
    // The name encodes the instance and every parameter, so each distinct combination maps to one
    // class and a repeated call reuses it.
    wsprintfA(szName, "Afx:%p:%x:%p:%p:%p", static_cast<void *>(hInstance), nClassStyle,
              static_cast<void *>(hCursor), static_cast<void *>(hbrBackground),
              static_cast<void *>(hIcon));

    // The lock covers both the insertion and the registration, so two threads never register the
    // same name twice.
    std::lock_guard<std::mutex> lock(namesLock);
    auto inserted = names.insert(szName);
    if (inserted.second)
    {
        WNDCLASSA wc = {};
        wc.style = nClassStyle;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = hInstance;
        wc.hIcon = hIcon;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        // The class name points into the set's node, which std::set never moves, so the same
        // pointer can be returned to every caller.
        wc.lpszClassName = inserted.first->c_str();
        // A class that already exists counts as success; on any other failure the name is dropped
        // again so that a later call retries the registration.
        if (!::RegisterClassA(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        {
            names.erase(inserted.first);
            return NULL;
        }
    }
    return inserted.first->c_str();
}
