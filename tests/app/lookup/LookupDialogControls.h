/*
 * Finds the lookup dialog's controls by object name and wraps the waits that the dialog tests poll
 * on. Controls looks up its seven widget pointers once, when it is built. Complete must be true
 * before any other member is used, because Symbols, ClickRow and both waits use those pointers
 * without checking them. WaitCaption and WaitFocus run the Qt event loop for up to kWaitMs and
 * return false on timeout; they do not fail the test themselves.
 */
#pragma once
// The "Symbol Lookup" dialog's controls as a user finds them, and waits for what it shows.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "app/lookup/SymbolLookupDlg.h"

namespace lookupdialog {

inline constexpr int kWaitMs = 10000;

// The dialog's controls, found as a user sees them.
struct Controls {
  explicit Controls(QWidget& dialog)
      : search(dialog.findChild<QLineEdit*>("Search")),
        lookup(dialog.findChild<QPushButton*>("Lookup")),
        results(dialog.findChild<QLabel*>("Results")),
        list(dialog.findChild<QTreeWidget*>("ResultList")),
        information(dialog.findChild<QPushButton*>("Information")),
        ok(dialog.findChild<QPushButton*>("OK")),
        cancel(dialog.findChild<QPushButton*>("Cancel")) {}
  bool Complete() const { return search && lookup && results && list && information && ok && cancel; }
  std::vector<std::string> Symbols() const {
    std::vector<std::string> symbols;
    for (int i = 0; i < list->topLevelItemCount(); ++i) symbols.push_back(list->topLevelItem(i)->text(0).toStdString());
    return symbols;
  }
  // Clicks the centre of the row's visual rectangle on the viewport, so selection goes through the
  // same mouse handling a user triggers. The row index must exist, or topLevelItem gives null.
  void ClickRow(int nRow) const {
    const QRect rect = list->visualItemRect(list->topLevelItem(nRow));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  }
  QLineEdit* search;
  QPushButton* lookup;
  QLabel* results;
  QTreeWidget* list;
  QPushButton* information;
  QPushButton* ok;
  QPushButton* cancel;
};

inline bool WaitCaption(const Controls& controls, const QString& caption) {
  return QTest::qWaitFor([&] { return controls.results->text() == caption; }, kWaitMs);
}
inline bool WaitFocus(QWidget* pWidget) {
  return QTest::qWaitFor([&] { return QApplication::focusWidget() == pWidget; }, kWaitMs);
}

}  // namespace lookupdialog
