#pragma once
// CChartDataWindow: the "Data Window" over a 2D chart: the chart cursor's Y and X values under the
// axis captions, a value drawn green when it is 0 or more and red when it is negative. It sits at
// the chart's top left until the user drags it elsewhere.

#include <QColor>
#include <QString>

#include "charts/datawindow/ShownTip.h"

class CChartDataWindow : public CShownTip {
 public:
  static constexpr const char* kTitle = "Data Window";
  static QColor PositiveColor() { return QColor(20, 200, 20); }
  static QColor NegativeColor() { return QColor(200, 20, 20); }

  explicit CChartDataWindow(QWidget* parent = nullptr);

  // Stores the values; while shown, refits, places the window at the chart's top left (only until
  // that succeeded once, so a window the user dragged stays) and repaints or shows it.
  void SetValues(double dX, double dY);

  // What the shown values are multiplied by, as the axes' labels are (the stored values keep theirs).
  void SetValueScales(double dXScale, double dYScale) {
    m_dXScale = dXScale;
    m_dYScale = dYScale;
    SetValues(m_dX, m_dY);
  }
  void SetXCaption(const QString& caption) { m_strXCaption = caption; }
  void SetYCaption(const QString& caption) { m_strYCaption = caption; }
  const QString& XCaption() const { return m_strXCaption; }
  const QString& YCaption() const { return m_strYCaption; }
  double XValue() const { return m_dX; }
  double YValue() const { return m_dY; }
  const QString& XValueText() const { return m_strX; }
  const QString& YValueText() const { return m_strY; }

  void MeasureContent(const QFontMetrics& metrics, QRect& rect) override;
  void DrawContent(QPainter& painter, const QRect& rect) override;
  bool PlaceInParent() override;

 protected:
  void PrepareToShow() override { FormatValues(); }

 private:
  void FormatValues();
  void DrawRow(QPainter& painter, const QRect& row, const QString& caption, const QString& text, double dValue);

  double m_dX = 0.0;
  double m_dY = 0.0;
  double m_dXScale = 1.0;
  double m_dYScale = 1.0;
  QString m_strX;
  QString m_strY;
  QRect m_rcTitle;
  QRect m_rcX;
  QRect m_rcY;
  QString m_strXCaption = QStringLiteral("X");
  QString m_strYCaption = QStringLiteral("Y");
};
