#pragma once
// What a message box shows of its text, for texts that come from outside (file names, symbols, a
// page's links): whether its label shows the characters as written, and whether any spot of it is a
// link a click would follow.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

namespace boxtext {

struct ShownBox {
  bool shown = false;
  std::string text;                // the label's text
  bool asWritten = false;          // no markup in it is interpreted
  std::vector<std::string> links;  // what clicks across the label would have followed
};

// The label shows its text as written: plain text, or automatic text that Qt does not take for markup.
inline bool ShowsAsWritten(const QLabel& label) {
  return label.textFormat() == Qt::PlainText ||
         (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text()));
}

// Clicks every few pixels across the label and collects the links the clicks activate, each once.
// The label is told to report links instead of opening them, so that nothing outside the test starts.
inline std::vector<std::string> LinksUnderClicks(QLabel& label) {
  std::vector<std::string> links;
  label.setOpenExternalLinks(false);
  const auto connection = QObject::connect(&label, &QLabel::linkActivated, [&links](const QString& link) {
    const std::string text = link.toStdString();
    if (std::find(links.begin(), links.end(), text) == links.end()) links.push_back(text);
  });
  constexpr int kStep = 3;
  for (int y = 1; y < label.height(); y += kStep) {
    for (int x = 1; x < label.width(); x += kStep) QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(x, y));
  }
  QObject::disconnect(connection);
  return links;
}

// Reads the next message box once it shows (from inside its own event loop), then clicks the button
// given, or closes the box with its Escape answer.
inline void ReadNextBox(ShownBox& shown, QMessageBox::StandardButton button = QMessageBox::NoButton) {
  QTimer::singleShot(0, [&shown, button] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label != nullptr) {
      shown.shown = true;
      shown.text = label->text().toStdString();
      shown.asWritten = ShowsAsWritten(*label);
      shown.links = LinksUnderClicks(*label);
    }
    if (QAbstractButton* pButton = box->button(button)) {
      QTest::mouseClick(pButton, Qt::LeftButton);
    } else {
      box->reject();
    }
  });
}

}  // namespace boxtext
