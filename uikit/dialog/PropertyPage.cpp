// A property page: its controls made on first activation and its exchange with the sheet.

#include "uikit/dialog/PropertyPage.h"

#include <QPointer>
#include <vector>

#include "uikit/dialog/PropertySheet.h"

CPropertyPage::CPropertyPage(QString caption) : m_caption(std::move(caption)) {}

CPropertyPage::~CPropertyPage() {
  if (m_pSheet != nullptr) m_pSheet->RemovePage(this);
}

void CPropertyPage::SetModified(bool bChanged) {
  m_bModified = bChanged;
  if (m_pSheet != nullptr) m_pSheet->PageModifiedChanged();
}

bool CPropertyPage::OnInitDialog() {
  UpdateData(false);
  return true;
}

bool CPropertyPage::OnSetActive() { return true; }

bool CPropertyPage::OnKillActive() { return UpdateData(true); }

bool CPropertyPage::OnApply() {
  m_bModified = false;
  return true;
}

void CPropertyPage::Build() {
  m_bBuilt = true;
  m_bModified = false;
  CreateControls();
  OnInitDialog();
}

void CPropertyPage::DestroyControls() {
  // Every child object of the page (controls, layout, button groups) goes with the page's window.
  std::vector<QPointer<QObject>> children;
  for (QObject* pChild : this->children()) children.emplace_back(pChild);
  for (const QPointer<QObject>& pChild : children) delete pChild.data();
  m_bBuilt = false;
  m_bModified = false;
}
