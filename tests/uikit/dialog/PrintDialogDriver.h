#pragma once
// Prints to a file as the user would, through whichever of Qt's print windows comes up while it
// lives: in a print preview it presses the print button; in the print dialog it picks "Print to File
// (PDF)", types the file's name and presses Print. A message box of Qt's (the program asks its own
// questions through its prompt) is noted and closed, so nothing unforeseen hangs a test. A
// window it drove that is the one in front again later (a print dialog that refused the name and
// stayed open, a preview whose print dialog was so cancelled) is cancelled, as the user would give up.
// Given a name to try first, it types that one in the print dialog and clicks Print with it (through
// the test's own press, which may click it as another user), tells the test what it sees then, and,
// with the dialog still up, types the file's name and prints as above.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

class PrintDialogDriver {
 public:
  // The name the print dialog is given first; press clicks Print (the test may wrap the click, to
  // make it as another user); pressed is called once the click has returned, the dialog as it is then.
  struct FirstName {
    QString name;
    std::function<void(const std::function<void()>& click)> press = [](const std::function<void()>& click) { click(); };
    std::function<void(QPrintDialog& dialog)> pressed = [](QPrintDialog&) {};
  };

  explicit PrintDialogDriver(QString file) : m_file(std::move(file)) {
    m_poll.setInterval(10);
    QObject::connect(&m_poll, &QTimer::timeout, [this] { Drive(); });
    m_poll.start();
  }
  PrintDialogDriver(QString file, FirstName first) : PrintDialogDriver(std::move(file)) {
    m_first = std::move(first);
    m_bFirstPending = true;
  }
  PrintDialogDriver(const PrintDialogDriver&) = delete;
  PrintDialogDriver& operator=(const PrintDialogDriver&) = delete;

  std::vector<std::string> unforeseen;  // the texts of other message boxes, closed unanswered

 private:
  void Drive() {
    QWidget* pModal = QApplication::activeModalWidget();
    if (pModal == nullptr) return;
    if (std::find(m_handled.begin(), m_handled.end(), pModal) != m_handled.end()) {
      if (auto* pDialog = qobject_cast<QDialog*>(pModal)) QMetaObject::invokeMethod(pDialog, &QDialog::reject, Qt::QueuedConnection);
      return;
    }
    m_handled.emplace_back(pModal);
    if (auto* pPreview = qobject_cast<QPrintPreviewDialog*>(pModal)) {
      PressPrint(*pPreview);
    } else if (auto* pDialog = qobject_cast<QPrintDialog*>(pModal)) {
      PrintToFile(*pDialog);
    } else if (auto* pBox = qobject_cast<QMessageBox*>(pModal)) {
      Answer(*pBox);
    }
  }
  // The print button opens the print dialog in a loop of its own: pressed from the event loop.
  static void PressPrint(QPrintPreviewDialog& preview) {
    for (QAction* pAction : preview.findChildren<QAction*>())
      if (pAction->text() == QStringLiteral("Print"))
        QMetaObject::invokeMethod(pAction, &QAction::trigger, Qt::QueuedConnection);
  }
  void PrintToFile(QPrintDialog& dialog) {
    if (auto* pPrinters = dialog.findChild<QComboBox*>(QStringLiteral("printers")))
      pPrinters->setCurrentIndex(pPrinters->findText(QStringLiteral("Print to File (PDF)")));
    auto* pName = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* pButtons = dialog.findChild<QDialogButtonBox*>();
    if (m_bFirstPending && pName != nullptr && pButtons != nullptr) {
      m_bFirstPending = false;
      const QPointer<QPrintDialog> alive = &dialog;
      pName->setText(m_first.name);
      m_first.press([pButtons] { QTest::mouseClick(pButtons->button(QDialogButtonBox::Ok), Qt::LeftButton); });
      if (alive == nullptr) return;
      m_first.pressed(dialog);
      if (!dialog.isVisible()) return;  // it took the name: nothing more to print to
    }
    if (pName != nullptr) pName->setText(m_file);
    if (pButtons != nullptr)
      QMetaObject::invokeMethod(pButtons->button(QDialogButtonBox::Ok), &QPushButton::click, Qt::QueuedConnection);
  }
  void Answer(QMessageBox& box) {
    unforeseen.push_back(box.text().toStdString());
    QMetaObject::invokeMethod(&box, &QMessageBox::reject, Qt::QueuedConnection);
  }

  QString m_file;
  FirstName m_first;
  bool m_bFirstPending = false;
  QTimer m_poll;
  std::vector<QPointer<QWidget>> m_handled;  // each window is driven once, when it first comes up
};
