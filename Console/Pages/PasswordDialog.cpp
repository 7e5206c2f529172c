/*
 * Changes the stored password in a modal dialog. OnInitDialog labels the dialog from the language
 * file's DLG_PW section and reads the stored password, closing with IDCANCEL when the store
 * refuses the read. OnOK checks the typed old password against a fresh read of the stored one,
 * then checks the confirmation, and asks before an empty new password is accepted. Only then does
 * it store the new password and read it back. Tell puts up a language-text box captioned with the
 * application name, and FocusOn moves the focus back to the field that needs correcting.
 */
#include "PasswordDialog.h"

#include "OptionsResources.h"

#include <DataExchange.h>
#include <EditRefusal.h>

CPasswordDialog::CPasswordDialog(CDataBase &settings, const CString &languageFile, CWnd *pParent)
    : CDialog(IDD_PASSWORD, pParent), m_settings(settings), m_languageFile(languageFile)
{
}

void CPasswordDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PW_OLD, m_oldPassword);
    DDX_Text(pDX, IDC_PW_NEW, m_newPassword);
    DDX_Text(pDX, IDC_PW_CONFIRM, m_confirmation);
}

BOOL CPasswordDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_texts.SetSource(m_languageFile, "DLG_PW", "APP", "APP_NAME");
    SetWindowText(m_texts.GetText("L_Title"));
    GetDlgItem(IDC_PW_OLD_LABEL)->SetWindowText(m_texts.GetText("L_Old"));
    GetDlgItem(IDC_PW_NEW_LABEL)->SetWindowText(m_texts.GetText("L_New"));
    GetDlgItem(IDC_PW_CONFIRM_LABEL)->SetWindowText(m_texts.GetText("L_Confirm"));
    // A password the store does not give cannot be checked: no change.
    CString stored;
    if (!m_settings.GetPassword(stored)) {
        TellReadRefused(m_hWnd, m_texts);
        EndDialog(IDCANCEL);
        // The dialog has already ended here, so the return value only satisfies the dialog
        // procedure.
        return TRUE;
    }
    // An empty stored password needs no proof. The disabled Old field stays empty, so the check
    // against the stored password in OnOK passes.
    if (stored.IsEmpty()) {
        // Nothing to prove: the old entry stays empty, which matches.
        GetDlgItem(IDC_PW_OLD)->EnableWindow(FALSE);
        FocusOn(IDC_PW_NEW);
        // Returning FALSE tells the dialog framework that the focus was set here, so it goes to
        // the New field rather than the disabled Old one.
        return FALSE;
    }
    return TRUE;
}

int CPasswordDialog::Tell(LPCTSTR key, UINT type)
{
    return MessageBox(m_texts.GetText(key), m_texts.GetAppName(), type);
}

void CPasswordDialog::FocusOn(int controlId)
{
    GotoDlgCtrl(GetDlgItem(controlId));
}

BOOL CPasswordDialog::StoreNewPassword()
{
    // Success needs both the write and a reread that equals the new password. A store that accepts
    // the write but gives back something else counts as a failure.
    return m_settings.SetPassword(m_newPassword) && m_settings.GetPassword() == m_newPassword;
}

void CPasswordDialog::OnOK()
{
    UpdateData(TRUE);
    // A refused read gives no password to compare with, not an empty one.
    CString stored;
    if (!m_settings.GetPassword(stored)) {
        TellReadRefused(m_hWnd, m_texts);
        return;
    }
    // An empty old password against a non-empty stored one gets its own message before the general
    // mismatch test below.
    if (m_oldPassword.IsEmpty() && !stored.IsEmpty()) {
        Tell("ERR_OldEmpty", MB_ICONHAND);
        FocusOn(IDC_PW_OLD);
        return;
    }
    if (m_oldPassword != stored) {
        Tell("ERR_OldErr", MB_ICONHAND);
        FocusOn(IDC_PW_OLD);
        return;
    }
    if (m_confirmation != m_newPassword) {
        Tell("ERR_ConfirmError", MB_ICONHAND);
        FocusOn(IDC_PW_CONFIRM);
        return;
    }
    // The && only asks when the new password is empty. Any answer but Yes keeps the dialog open,
    // with the focus on the New field.
    if (m_newPassword.IsEmpty() && Tell("ERR_NewEmpty", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        FocusOn(IDC_PW_NEW);
        return;
    }
    if (!StoreNewPassword()) {
        Tell("ERR_SaveFailed", MB_ICONHAND);
        FocusOn(IDC_PW_NEW);
        return;
    }
    EndDialog(IDOK);
}
