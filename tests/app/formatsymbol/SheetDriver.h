#pragma once
// What the sheet tests share: the controls of a running "Format Symbol" sheet found as a user finds
// them, and the profile images of string lists written out by hand (count, then each string's
// length byte and characters; every string here is shorter than 255 characters).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "uikit/dialog/UpDownEdit.h"

namespace sheettest {

struct Sheet {
  QDialog& dialog;

  template <typename T>
  T* Find(const char* name) const {
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QComboBox* Symbol() const { return Find<QComboBox>("Symbol"); }
  QLineEdit* PointValue() const { return Find<QLineEdit>("PointValue"); }
  CUpDownEdit* Strikes() const { return Find<CUpDownEdit>("Strikes"); }
  QTreeWidget* Expirations() const { return Find<QTreeWidget>("Expirations"); }
  QComboBox* Minutes() const { return Find<QComboBox>("Minutes"); }
  QComboBox* SortBy() const { return Find<QComboBox>("SortBy"); }
  QPushButton* Lookup() const { return Find<QPushButton>("Lookup"); }

  // The button (push, radio or check) with that text on the current page or the sheet.
  QAbstractButton* Button(const char* text) const {
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
      if (button->text() == QString::fromLatin1(text) && button->isVisible()) return button;
    ADD_FAILURE() << "no button " << text;
    return nullptr;
  }
  int Page() const { return dialog.findChild<QTabBar*>()->currentIndex(); }
  void ClickTab(int index) const {
    QTabBar* tabs = dialog.findChild<QTabBar*>();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
  }
  // Replaces an edit's text by typing, as a user does.
  static void Type(QWidget* edit, const char* text) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromUtf8(text));
  }
  void TypeSymbol(const char* text) const { Type(Symbol()->lineEdit(), text); }
  void Ok() const { dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); }
  void Cancel() const { dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click(); }

  // The month rows as the user reads them, each with its tick.
  std::vector<std::pair<std::string, bool>> Rows() const {
    std::vector<std::pair<std::string, bool>> rows;
    QTreeWidget* list = Expirations();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      rows.emplace_back(list->topLevelItem(i)->text(0).toStdString(),
                        list->topLevelItem(i)->checkState(0) == Qt::Checked);
    return rows;
  }
  // Ticks or unticks a row with the keyboard.
  void ToggleRow(int row) const {
    QTreeWidget* list = Expirations();
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(row));
    QTest::keyClick(list, Qt::Key_Space);
  }
};

// Runs the Qt thread's queued work (lists posted by a data source's sink).
inline void Deliver() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

inline std::vector<std::uint8_t> ArrayImage(const std::vector<std::string>& strings) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(strings.size()), 0};
  for (const std::string& text : strings) {
    bytes.push_back(static_cast<std::uint8_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  return bytes;
}

}  // namespace sheettest
