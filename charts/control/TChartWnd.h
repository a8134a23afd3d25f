#pragma once
// CTChartWnd: the window that hosts one chart control. The control comes from a factory (the
// program's Qt Charts control unless a test gives its recording one) and is made by Create; every
// call into it goes through Control(). The window handles none of the control's events itself: the
// view that owns a chart sets them on the control.

#include <QWidget>
#include <memory>

#include "charts/control/ChartControl.h"

class CTChartWnd : public QWidget {
 public:
  // An empty factory gives the Qt Charts control.
  explicit CTChartWnd(ChartControlFactory factory = {}, QWidget* parent = nullptr);
  ~CTChartWnd() override;

  static constexpr const char* kClassName = "CTChartWnd";

  // Makes the control and shows it filling this window, placed at rect in parent under the id
  // nId (the window's object name holds it). False when a control exists already or none was made.
  bool Create(const QString& windowName, const QRect& rect, QWidget* parent, int nId);
  // Null before Create.
  IChartControl* Control() const { return m_pControl.get(); }
  // Draws the chart on a printed page: its square layout in the page's shorter side, centred, three
  // quarters as high. Nothing without a control.
  void PrintOnPage(QPainter& painter, const QRect& page);
  int ControlId() const { return m_nId; }

 protected:
  // Called once the control exists, for derived windows that must reach its input.
  virtual void OnControlCreated() {}

 private:
  ChartControlFactory m_factory;
  std::unique_ptr<IChartControl> m_pControl;
  int m_nId = 0;
};
