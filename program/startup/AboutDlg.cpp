// The about box and its version text.

#include "program/startup/AboutDlg.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

#include "uikit/version/FileVersionInfo.h"

// Each widget takes the dialog as its parent, so Qt deletes it with the dialog.
CAboutDlg::CAboutDlg(const CFileVersionInfo& version, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Velmora"));
  auto* layout = new QVBoxLayout(this);
  auto* name = new QLabel(QStringLiteral("Velmora"), this);
  QFont large = name->font();
  // The name is shown at one and a half times the label's default point size.
  large.setPointSizeF(large.pointSizeF() * 1.5);
  large.setBold(true);
  name->setFont(large);
  layout->addWidget(name);
  auto* details = new QLabel(VersionText(version), this);
  // The text can be selected so the version can be copied.
  details->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(details);
  auto* notice = new QLabel(QString::fromStdString(version.GetLegalCopyright()) +
                                QStringLiteral("\n\nThis program is provided as is, without warranty of any kind. "
                                               "Market data shown by it may be delayed or simulated."),
                            this);
  notice->setWordWrap(true);
  layout->addWidget(notice);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  // There is only an OK button, and it closes the dialog as accepted.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

// Each 32-bit half holds two 16-bit parts, high part first. Example: a dwFileVersionMS of
// 0x00020003 gives "2.3".
QString CAboutDlg::VersionText(const CFileVersionInfo& version) {
  const VS_FIXEDFILEINFO& fixed = version.GetFixedFileInfo();
  return QStringLiteral("Version %1.%2.%3.%4\nBuilt %5")
      .arg(fixed.dwFileVersionMS >> 16)
      .arg(fixed.dwFileVersionMS & 0xFFFF)
      .arg(fixed.dwFileVersionLS >> 16)
      .arg(fixed.dwFileVersionLS & 0xFFFF)
      .arg(QString::fromStdString(version.GetCreationTime()));
}
