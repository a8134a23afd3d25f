#pragma once
// Opening a web page in the user's browser, behind a small interface so tests see what would open.

#include <QUrl>

class IUrlOpener {
 public:
  virtual ~IUrlOpener() = default;
  // True when the page was handed to the browser.
  virtual bool OpenUrl(const QUrl& url) = 0;
};

// The desktop's browser, reached through its opener (plat::OpenWithDesktop).
class CDesktopUrlOpener final : public IUrlOpener {
 public:
  bool OpenUrl(const QUrl& url) override;
};

// Only an absolute http or https address with a host may be opened: anything else (a file, a
// program's scheme, a relative text) is refused.
bool IsWebPageUrl(const QUrl& url);
