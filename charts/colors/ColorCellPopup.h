#pragma once
// CColorCellPopup: the colour pop-up of a colour cell: the default colour, the 40 palette colours,
// the colours chosen lately in "More Colors..." (shared by every pop-up of the program, newest
// first, at most kMaxRecent) and "More Colors...", which opens the colour dialog. A choice that
// differs from the current colour is handed to the owner; the pop-up then closes.

#include <QFrame>
#include <cstdint>
#include <deque>
#include <functional>

class CColorCellPopup : public QFrame {
 public:
  static constexpr std::size_t kMaxRecent = 8;
  static constexpr std::uint32_t kDefaultColor = 0;  // black

  using Chosen = std::function<void(std::uint32_t crColor)>;
  // Asks for the colour "More Colors..." offers; false when the user cancelled.
  using ColorDialog = std::function<bool(std::uint32_t crCurrent, std::uint32_t& crChosen)>;

  CColorCellPopup(std::uint32_t crCurrent, Chosen onChosen, QWidget* parent = nullptr);

  // Opens under the cell's screen rectangle and takes the focus.
  void Open(const QRect& cellOnScreen);
  // What choosing does: a colour different from the current one goes to the owner; then it closes.
  void Choose(std::uint32_t crColor);
  void ChooseMore();

  // The colour dialog of "More Colors..." (tests give their own).
  static void SetColorDialog(ColorDialog dialog);
  static const std::deque<std::uint32_t>& RecentColors();
  static void AddRecentColor(std::uint32_t crColor);

 private:
  std::uint32_t m_crCurrent;
  Chosen m_onChosen;
};
