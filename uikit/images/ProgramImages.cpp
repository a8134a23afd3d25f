// The program's icon and toolbar images, from the desktop's icon theme or our own.

#include "uikit/images/ProgramImages.h"

#include <QFile>
#include <QString>

// The resource lives in this static library: it is loaded by hand before its first use.
static void LoadImages() { Q_INIT_RESOURCE(velmora_icons); }

namespace {

QString OwnImagePath(const char* file) {
  static const bool loaded = (LoadImages(), true);
  (void)loaded;
  return QStringLiteral(":/icons/") + QString::fromLatin1(file);
}

}  // namespace

QIcon ProgramIcon() { return QIcon(OwnImagePath("velmora.svg")); }

QByteArray ProgramIconSvg() {
  QFile file(OwnImagePath("velmora.svg"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QIcon ThemedImage(const char* themeName, const char* ownFile) {
  const QIcon own(OwnImagePath(ownFile));
  if (themeName == nullptr) return own;
  return QIcon::fromTheme(QString::fromLatin1(themeName), own);
}
