#include "LogonDialog.h"

#include "OptionsResources.h"

#include <DataExchange.h>
#include <EditRefusal.h>

CLogonDialog::CLogonDialog(CDataBase &settings, const CString &languageFile, CWnd *pParent)
    : CDialog(IDD_LOGON, pParent), m_settings(settings), m_languageFile(languageFile)
{
}

void CLogonDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_LOGON_PASSWORD, m_password);
}

BOOL CLogonDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_texts.SetSource(m_languageFile, "DLG_LOGON", "APP", "APP_NAME");
    SetWindowText(m_texts.GetText("L_Title"));
    GetDlgItem(IDC_LOGON_LABEL)->SetWindowText(m_texts.GetText("L_PW"));
    return TRUE;
}

void CLogonDialog::OnOK()
{
    UpdateData(TRUE);
    // A password the store does not give is told as such, not as a wrong
    // one; an empty stored text is no password and never lets an empty
    // entry in.
    CString stored;
    if (!m_settings.GetPassword(stored)) {
        TellReadRefused(m_hWnd, m_texts);
        GetDlgItem(IDC_LOGON_PASSWORD)->SetFocus();
        return;
    }
    if (!stored.IsEmpty() && m_password == stored) {
        EndDialog(IDOK);
        return;
    }
    MessageBox(m_texts.GetText("ERR_PWError"), m_texts.GetAppName(), MB_ICONHAND);
    GetDlgItem(IDC_LOGON_PASSWORD)->SetFocus();
}
