#pragma once
// The texts a chart window shows: every visible, non-empty text item of the graphics scenes below a
// widget (axis labels, titles, legend entries), as the next paint draws them.

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QWidget>
#include <set>
#include <string>

inline std::multiset<std::string> ChartSceneTexts(const QGraphicsView& view) {
  std::multiset<std::string> texts;
  for (const QGraphicsItem* pItem : view.scene()->items()) {
    const auto* pText = dynamic_cast<const QGraphicsTextItem*>(pItem);
    if (pText != nullptr && pText->isVisible() && !pText->toPlainText().isEmpty()) {
      texts.insert(pText->toPlainText().toStdString());
    }
  }
  return texts;
}

inline std::multiset<std::string> ChartSceneTexts(const QWidget& window) {
  std::multiset<std::string> texts;
  for (const QGraphicsView* pView : window.findChildren<QGraphicsView*>()) {
    if (pView->isVisible()) texts.merge(ChartSceneTexts(*pView));
  }
  return texts;
}
