#pragma once
// Runs a "Chart Properties" sheet holding one chart editor page the way a user meets it: modal, with
// the test driving it from the event loop until it closes the sheet.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "charts/chart3d/ChartEditorPage.h"
#include "uikit/dialog/PropertySheet.h"

// act drives the sheet while it runs and closes it.
inline void RunPageSheet(CChartEditorPage& page, const std::function<void(CPropertySheet&)>& act) {
  CPropertySheet sheet(QStringLiteral("Chart Properties"));
  sheet.AddPage(&page);
  bool acted = false;
  QTimer::singleShot(0, [&] {
    ASSERT_EQ(QApplication::activeModalWidget(), &sheet);
    acted = true;
    act(sheet);
  });
  sheet.DoModal();
  EXPECT_TRUE(acted);
}

inline QPushButton* SheetButton(CPropertySheet& sheet, QDialogButtonBox::StandardButton which) {
  return sheet.findChild<QDialogButtonBox*>()->button(which);
}
