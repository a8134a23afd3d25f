#pragma once
// A colour picker button: it shows its colour as a swatch and, when clicked, opens the colour pop-up
// (default, palette, recent colours, "More Colors..."). Accepting a colour tells the owner.

#include <QPushButton>
#include <functional>

class CColorPicker : public QPushButton {
 public:
  explicit CColorPicker(QWidget* parent = nullptr);

  QColor Color() const { return m_colour; }
  void SetColor(const QColor& colour);
  // Called with the chosen colour after the user accepted one.
  void SetAcceptedHandler(std::function<void(const QColor&)> handler) { m_onAccepted = std::move(handler); }
  // What a choice in the pop-up does: the colour becomes the picker's and the owner hears of it.
  void Accept(const QColor& colour);

 private:
  void Choose();

  QColor m_colour;
  std::function<void(const QColor&)> m_onAccepted;
};
