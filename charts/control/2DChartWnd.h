#pragma once
// C2DChartWnd: the chart window of the 2D chart views, with the mouse buttons exchanged. A left drag
// reaches the control as a right drag (it pans the axes); a right press never reaches the control
// but asks the active view for the chart's properties (command 36807 through the main frame); a
// right release reaches it as a left release.
//
// Each exchanged event is sent to the control's own input window again; the flag bits say, for
// the duration of that one send, that the event is the exchanged one and may pass.

#include <cstdint>

#include "charts/control/TChartWnd.h"

class C2DChartWnd : public CTChartWnd {
 public:
  explicit C2DChartWnd(ChartControlFactory factory = {}, QWidget* parent = nullptr);

  static constexpr std::uint32_t kPassingRightPress = 0x1;
  static constexpr std::uint32_t kPassingLeftPress = 0x2;
  static constexpr std::uint32_t kPassingRightRelease = 0x4;
  static constexpr std::uint32_t kPassingLeftRelease = 0x8;

 protected:
  void OnControlCreated() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // True when the event is to be kept from the control.
  bool OnPress(QObject* pTarget, QMouseEvent* event);
  bool OnRelease(QObject* pTarget, QMouseEvent* event);
  // A left or right event goes to the control again as the other button, with its flag (left:
  // nLeftFlag) set; the exchanged one, sent with the other button's flag set, passes.
  bool PassExchanged(QObject* pTarget, QMouseEvent* event, std::uint32_t nLeftFlag, std::uint32_t nRightFlag);
  // Sends the event again as the other button while the flag is set.
  void SendExchanged(QObject* pTarget, QMouseEvent* event, Qt::MouseButton button, std::uint32_t nFlag);
  static void OpenProperties();

  std::uint32_t m_nFlags = 0;
};
