#pragma once
// The about box: the program's name, its file version and build time, and its legal notice.

#include <QDialog>

class CFileVersionInfo;

class CAboutDlg : public QDialog {
 public:
  CAboutDlg(const CFileVersionInfo& version, QWidget* parent = nullptr);
  // "a.b.c.d" from the fixed file version, then the file's creation time.
  static QString VersionText(const CFileVersionInfo& version);
};
