#pragma once
// What a 2D chart shows of an axis, checked against the unit its title names: the title, the labels
// the axis draws and the Data Window's row for the axis, which reads the chart cursor's value in the
// same unit as the labels.

#include <gtest/gtest.h>

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QString>
#include <algorithm>
#include <vector>

#include "charts/control/2DChartWnd.h"
#include "charts/datawindow/ChartDataWindow.h"
#include "charts/view2d/CommonChartView.h"

struct ShownUnit {
  QString title;         // on the axis and in the Data Window
  double perHeld;        // what a held value is multiplied by to read in the title's unit (100: percent)
  double lowest;         // every label lies within [lowest, highest]
  double highest;
  double topAtLeast;     // the highest label reaches this
};

inline void ExpectAxisReadsInItsUnit(CCommonChartView& view, Qt::Orientation orientation, const ShownUnit& unit) {
  SCOPED_TRACE(unit.title.toStdString());
  auto* pChartView = view.ChartWnd()->findChild<QChartView*>();
  ASSERT_NE(pChartView, nullptr);
  const QList<QAbstractAxis*> axes = pChartView->chart()->axes(orientation);
  ASSERT_FALSE(axes.isEmpty());
  auto* pAxis = qobject_cast<QCategoryAxis*>(axes.front());
  ASSERT_NE(pAxis, nullptr);
  EXPECT_EQ(pAxis->titleText().toStdString(), unit.title.toStdString());
  std::vector<double> labels;
  for (const QString& label : pAxis->categoriesLabels()) {
    bool bNumber = false;
    labels.push_back(label.toDouble(&bNumber));
    EXPECT_TRUE(bNumber) << label.toStdString();
  }
  ASSERT_GE(labels.size(), 2u);
  const auto [lowest, highest] = std::minmax_element(labels.begin(), labels.end());
  EXPECT_GE(*lowest, unit.lowest);
  EXPECT_LE(*highest, unit.highest);
  EXPECT_GE(*highest, unit.topAtLeast);

  CChartDataWindow* pWindow = view.DataWindow();
  ASSERT_NE(pWindow, nullptr);
  pWindow->Show(true);
  const bool bX = orientation == Qt::Horizontal;
  EXPECT_EQ((bX ? pWindow->XCaption() : pWindow->YCaption()).toStdString(), unit.title.toStdString());
  const double dHeld = bX ? pWindow->XValue() : pWindow->YValue();
  const QString shown = bX ? pWindow->XValueText() : pWindow->YValueText();
  EXPECT_EQ(shown.toStdString(), QString::asprintf("%.3f", dHeld * unit.perHeld).toStdString()) << "the cursor at " << dHeld;
  // The cursor stands inside the axis: its value reads among the labels.
  const double dInterval = labels.size() > 1 ? (*highest - *lowest) / static_cast<double>(labels.size() - 1) : 0.0;
  EXPECT_GE(shown.toDouble(), *lowest - dInterval);
  EXPECT_LE(shown.toDouble(), *highest + dInterval);
}
