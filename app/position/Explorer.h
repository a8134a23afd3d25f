#pragma once
// CExplorer: the browser a page shows its own HTML in. It never loads anything from outside: the
// only address it goes to is "about:blank", which empties it and, once the event loop runs again,
// reports the document complete; the page then writes its HTML into Document(). Links do not open,
// no image, style sheet or other resource is fetched, and there is no context menu.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "uikit/dialog/HtmlDocument.h"

class QTextBrowser;

class CExplorer : public QWidget {
 public:
  static constexpr const char* kBlankAddress = "about:blank";

  explicit CExplorer(QWidget* pParent = nullptr);
  ~CExplorer() override;

  // Goes to the address. "about:blank" empties the browser and reports DocumentComplete from a
  // queued call (only the latest of several navigations is reported); any other address loads
  // nothing, leaves the browser empty and without a document, and reports nothing.
  void Navigate2(const std::string& address);
  // The document of the blank page once it is complete, or null.
  IHtmlDocument* Document();
  // Called with the address when a navigation completes.
  void SetDocumentCompleteHandler(std::function<void(const std::string& address)> handler) {
    m_onDocumentComplete = std::move(handler);
  }

  // What the browser shows and the HTML last written into it.
  QTextBrowser* Browser() const { return m_pBrowser; }
  const QString& WrittenHtml() const;

 private:
  class CBlankDocument;
  void Complete(int nNavigation, const std::string& address);

  QTextBrowser* m_pBrowser;
  std::unique_ptr<CBlankDocument> m_pDocument;
  std::function<void(const std::string&)> m_onDocumentComplete;
  int m_nNavigation = 0;
};
