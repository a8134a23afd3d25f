#pragma once
// CFlatStopButton: the flat button of the Spreadfinder progress strip. It always shows a one-pixel
// frame in the shadow colour, a highlight frame and fill while the mouse is over it or it is pressed,
// and, when it has the focus and is neither, a double frame instead of a dotted focus rectangle: in
// the custom border colour when one is set, else in the flat-border colour.

#include <QColor>
#include <QPushButton>
#include <optional>

class CFlatStopButton : public QPushButton {
 public:
  explicit CFlatStopButton(const QString& text, QWidget* pParent = nullptr);

  void SetCustomBorderColor(std::optional<QColor> colour) { m_customBorder = std::move(colour); }
  // The colour of the focus frame now.
  QColor FocusFrameColor() const;

 protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void enterEvent(QEnterEvent* pEvent) override;
  void leaveEvent(QEvent* pEvent) override;

 private:
  std::optional<QColor> m_customBorder;
  bool m_bHot = false;
};
