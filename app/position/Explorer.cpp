// The browser a page writes its own HTML into, which never loads anything from outside.

#include "app/position/Explorer.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Shows what is written into it and nothing more.
class CClosedBrowser final : public QTextBrowser {
 public:
  // With setOpenLinks off, a clicked link only reports itself and nothing navigates. The viewport
  // is the widget that receives mouse events, so it needs its own NoContextMenu as well.
  explicit CClosedBrowser(QWidget* pParent) : QTextBrowser(pParent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setContextMenuPolicy(Qt::NoContextMenu);
  }
  // Images, style sheets and linked pages are never loaded, from files or elsewhere.
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

}  // namespace

// Write collects text and Close hands the whole buffer to the browser in one go. The first Write
// after a Close starts a fresh buffer, so Write "a", Close, Write "b", Close shows just "b".
class CExplorer::CBlankDocument final : public IHtmlDocument {
 public:
  explicit CBlankDocument(QTextBrowser* pBrowser) : m_pBrowser(pBrowser) {}
  void Write(const QString& text) override {
    if (m_bClosed) {
      m_html.clear();
      m_bClosed = false;
    }
    m_html += text;
  }
  void Close() override {
    m_bClosed = true;
    m_pBrowser->setHtml(m_html);
  }
  const QString& Html() const { return m_html; }

 private:
  QTextBrowser* m_pBrowser;
  QString m_html;
  bool m_bClosed = false;
};

CExplorer::CExplorer(QWidget* pParent) : QWidget(pParent), m_pBrowser(new CClosedBrowser(this)) {
  auto* pLayout = new QVBoxLayout(this);
  pLayout->setContentsMargins(0, 0, 0, 0);
  pLayout->addWidget(m_pBrowser);
  setContextMenuPolicy(Qt::NoContextMenu);
}

CExplorer::~CExplorer() = default;

void CExplorer::Navigate2(const std::string& address) {
  // Each call takes a new number, and a queued Complete left over from an earlier call finds a
  // newer one and does nothing.
  const int nNavigation = ++m_nNavigation;
  m_pDocument.reset();
  m_pBrowser->clear();
  if (address != kBlankAddress) return;
  // The address is captured by value because the caller's string may be gone when the call runs.
  // Because this is the context object, Qt drops the call if the explorer is destroyed first.
  QMetaObject::invokeMethod(this, [this, nNavigation, address] { Complete(nNavigation, address); },
                            Qt::QueuedConnection);
}

void CExplorer::Complete(int nNavigation, const std::string& address) {
  if (nNavigation != m_nNavigation) return;
  // The document exists before the handler runs, so the handler can write into Document() straight
  // away.
  m_pDocument = std::make_unique<CBlankDocument>(m_pBrowser);
  if (m_onDocumentComplete) m_onDocumentComplete(address);
}

IHtmlDocument* CExplorer::Document() { return m_pDocument.get(); }

const QString& CExplorer::WrittenHtml() const {
  // An empty static string, so a reference can still be returned when there is no document.
  static const QString kNothing;
  return m_pDocument ? m_pDocument->Html() : kNothing;
}
