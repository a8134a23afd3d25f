// The process's way of opening a web page: the desktop's browser unless a test entered its own.

#include "app/lookup/UrlOpener.h"

#include "platform/system/ShellExecute.h"

// Not Qt's own opener: it looks for the desktop's opener and browsers in every entry of PATH, the
// current folder included.
bool CDesktopUrlOpener::OpenUrl(const QUrl& url) {
  return url.isValid() && plat::OpenWithDesktop(url.toString(QUrl::FullyEncoded).toStdString());
}

bool IsWebPageUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}
