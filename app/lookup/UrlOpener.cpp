// The process's way of opening a web page: the desktop's browser unless a test entered its own.

#include "app/lookup/UrlOpener.h"

#include <QDesktopServices>

bool CDesktopUrlOpener::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool IsWebPageUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}
