// The thread's modal loops ended as Cancel: a message box of any buttons and
// a modal dialog, nested in each other, end as IDCANCEL with their owner
// still there; a loop that would start while they are being ended returns
// IDCANCEL without showing; once the last has returned, loops run again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FoundationUi.h"
#include "GuiPump.h"
#include "ModalLoops.h"
#include "UiTestIds.h"

namespace
{
// Runs the step from inside whatever loop pumps, until it says it is done.
class CStepInLoop
{
public:
    explicit CStepInLoop(std::function<bool()> step) : m_step(std::move(step))
    {
        s_current = this;
        m_timer = ::SetTimer(NULL, 0, 50, OnTimer);
    }
    ~CStepInLoop()
    {
        ::KillTimer(NULL, m_timer);
        if (s_current == this)
            s_current = nullptr;
    }
    bool Ran() const { return m_ran; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        CStepInLoop *self = s_current;
        if (!self || self->m_ran)
            return;
        self->m_ran = self->m_step();
    }
    static CStepInLoop *s_current;
    std::function<bool()> m_step;
    UINT_PTR m_timer = 0;
    bool m_ran = false;
};

CStepInLoop *CStepInLoop::s_current = nullptr;

// The dialog's own message box runs inside its loop; the loops are ended
// from inside the box.
class CAskingDialog : public CDialog
{
public:
    CAskingDialog() : CDialog(IDD_MODAL) {}
    int m_nBoxResult = 0;
    bool m_bAliveAfterBox = false;
    std::vector<int> m_laterBoxes;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        PostMessage(WM_APP);
        return TRUE;
    }
    afx_msg LRESULT OnAsk(WPARAM, LPARAM)
    {
        m_nBoxResult = MessageBox("Delete?", "Question", MB_YESNO);
        m_bAliveAfterBox = ::IsWindow(m_hWnd) != FALSE;
        // Still ending: asked again, nothing shows.
        m_laterBoxes.push_back(MessageBox("Again?", "Question", MB_YESNO));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAskingDialog, CDialog)
    ON_MESSAGE(WM_APP, OnAsk)
END_MESSAGE_MAP()

BOOL CALLBACK FindVisibleBox(HWND window, LPARAM found)
{
    char name[16] = "";
    ::GetClassNameA(window, name, sizeof name);
    if (::IsWindowVisible(window) && std::string(name) == "#32770" && ::GetDlgItem(window, IDYES))
    {
        *reinterpret_cast<HWND *>(found) = window;
        return FALSE;
    }
    return TRUE;
}

HWND VisibleBox()
{
    HWND box = NULL;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindVisibleBox, reinterpret_cast<LPARAM>(&box));
    return box;
}

TEST(ModalLoops, AYesNoBoxEndsAsCancel)
{
    EXPECT_FALSE(AfxInModalLoop());
    bool inLoop = false;
    CStepInLoop end([&] {
        if (!VisibleBox())
            return false;
        inLoop = AfxInModalLoop() != FALSE;
        AfxEndModalLoops();
        return true;
    });
    EXPECT_EQ(IDCANCEL, AfxModalMessageBox(NULL, "Delete?", "Question", MB_YESNO | MB_ICONEXCLAMATION));
    EXPECT_TRUE(end.Ran());
    EXPECT_TRUE(inLoop);
    EXPECT_FALSE(AfxInModalLoop());
}

TEST(ModalLoops, ADialogAndTheBoxInItEndAsCancelAndTheDialogOutlivesItsBox)
{
    CAskingDialog dialog;
    CStepInLoop end([] {
        if (!VisibleBox())
            return false;
        AfxEndModalLoops();
        return true;
    });
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_EQ(IDCANCEL, dialog.m_nBoxResult);
    EXPECT_TRUE(dialog.m_bAliveAfterBox) << "nothing was destroyed under the box";
    EXPECT_EQ((std::vector<int>{IDCANCEL}), dialog.m_laterBoxes);
    EXPECT_FALSE(AfxInModalLoop());

    // The loops are over: the next box shows and takes its answer.
    CStepInLoop answer([] {
        HWND box = VisibleBox();
        if (box)
            ::PostMessageA(box, WM_COMMAND, IDNO, 0);
        return box != NULL;
    });
    EXPECT_EQ(IDNO, AfxModalMessageBox(NULL, "Delete?", "Question", MB_YESNO));
}

TEST(ModalLoops, EndingWithNoLoopChangesNothing)
{
    AfxEndModalLoops();
    CStepInLoop answer([] {
        HWND box = VisibleBox();
        if (box)
            ::PostMessageA(box, WM_COMMAND, IDYES, 0);
        return box != NULL;
    });
    EXPECT_EQ(IDYES, AfxModalMessageBox(NULL, "Keep?", "Question", MB_YESNO));
}

} // namespace
