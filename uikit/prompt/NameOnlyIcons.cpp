// File icons and type names that never read a file.

#include "uikit/prompt/NameOnlyIcons.h"

#include <QCompleter>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPointer>

namespace prompt {

namespace {

class CNameOnlyIconProvider final : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;
  // What the entry is comes from the stat the listing made; a file's own icon would come from its
  // content.
  QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QStringLiteral("Folder");
    if (!info.isFile()) return QStringLiteral("Special file");
    const QMimeType byName = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    return byName.comment().isEmpty() ? byName.name() : byName.comment();
  }
};

}  // namespace

QAbstractFileIconProvider& NameOnlyIconProvider() {
  // Never deleted: the models that use it stop their listing threads when they go, which may be
  // after any owner of ours.
  static CNameOnlyIconProvider* const pProvider = new CNameOnlyIconProvider;
  return *pProvider;
}

void CompleteFileNamesByNameOnly(QLineEdit& field) {
  const QPointer<QCompleter> old = field.completer();
  const QPointer<QAbstractItemModel> oldModel = old != nullptr ? old->model() : nullptr;
  auto* pModel = new QFileSystemModel(&field);
  pModel->setIconProvider(&NameOnlyIconProvider());
  pModel->setRootPath(QDir::homePath());
  field.setCompleter(new QCompleter(pModel, &field));
  // The field's own completion and its listing, which setCompleter may have deleted already.
  delete old.data();
  if (oldModel != nullptr && oldModel->parent() == &field) delete oldModel.data();
}

}  // namespace prompt
