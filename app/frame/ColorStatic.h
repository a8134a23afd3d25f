#pragma once
// A centred text label with its own text and background colours (COLORREF values 0x00BBGGRR).

#include <QLabel>
#include <cstdint>

using COLORREF = std::uint32_t;

inline constexpr COLORREF RGBRef(int r, int g, int b) {
  return static_cast<COLORREF>(r & 0xFF) | static_cast<COLORREF>(g & 0xFF) << 8 | static_cast<COLORREF>(b & 0xFF) << 16;
}
QColor ColorOf(COLORREF colour);

class CColorStatic : public QLabel {
 public:
  // Starts with the system's window-text colour on the system's window colour.
  explicit CColorStatic(QWidget* parent = nullptr);

  COLORREF TextColor() const { return m_crText; }
  COLORREF BackgroundColor() const { return m_crBackground; }
  void SetTextColor(COLORREF colour);
  void SetBackgroundColor(COLORREF colour);

 private:
  void ApplyColours();

  COLORREF m_crText;
  COLORREF m_crBackground;
};
