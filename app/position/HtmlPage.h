#pragma once
// A property page that shows one HTML text about a position in a browser filling the page. The text
// is built when the page is first shown; the browser is first sent to a blank page and the text is
// written into that page's document once the browser reports it complete.

#include <QPointer>
#include <string>

#include "uikit/dialog/PropertyPage.h"
#include "app/position/Explorer.h"

class CVelmoraDoc;

class CHtmlPage : public CPropertyPage {
 public:
  CHtmlPage(QString caption, CVelmoraDoc* pDocument, std::string position);

  // The page's browser while the page's controls exist, else null.
  CExplorer* Browser() const { return m_pBrowser; }

  bool OnInitDialog() override;

 protected:
  void CreateControls() override;
  // The page's HTML as of now.
  virtual std::string BuildHtml() = 0;

  CVelmoraDoc* m_pDocument;
  std::string m_strPosition;  // the engine's full name

 private:
  void OnDocumentComplete();

  QPointer<CExplorer> m_pBrowser;
  std::string m_strPendingHtml;
};
