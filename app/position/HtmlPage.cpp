// A property page that shows its HTML text in a browser, written once the page is first shown.

#include "app/position/HtmlPage.h"

#include <QVBoxLayout>

CHtmlPage::CHtmlPage(QString caption, CVelmoraDoc* pDocument, std::string position)
    : CPropertyPage(std::move(caption)), m_pDocument(pDocument), m_strPosition(std::move(position)) {}

void CHtmlPage::CreateControls() {
  auto* pLayout = new QVBoxLayout(this);
  pLayout->setContentsMargins(9, 11, 9, 9);
  m_pBrowser = new CExplorer(this);
  // Room for the text of a few trades or symbols without scrolling.
  m_pBrowser->setMinimumSize(420, 240);
  m_pBrowser->SetDocumentCompleteHandler([this](const std::string&) { OnDocumentComplete(); });
  pLayout->addWidget(m_pBrowser);
}

bool CHtmlPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_strPendingHtml = BuildHtml();
  m_pBrowser->Navigate2(CExplorer::kBlankAddress);
  return true;
}

void CHtmlPage::OnDocumentComplete() {
  if (m_pBrowser == nullptr) return;
  WriteHtmlDocument(m_pBrowser->Document(), m_strPendingHtml.c_str());
}
