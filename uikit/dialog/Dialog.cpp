// The dialog base: its first load, OK with its save and checks, and Cancel.

#include "uikit/dialog/Dialog.h"

#include "uikit/prompt/Prompt.h"

CDialog::CDialog(QWidget* pParent) : QDialog(pParent) {}

int CDialog::DoModal() {
  m_bInitialized = false;
  return exec();
}

void CDialog::setVisible(bool bVisible) {
  if (bVisible && !m_bInitialized) {
    m_bInitialized = true;
    OnInitDialog();
  }
  QDialog::setVisible(bVisible);
}

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CDialog::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(prompt::IDOK);
}

void CDialog::OnCancel() { EndDialog(prompt::IDCANCEL); }
