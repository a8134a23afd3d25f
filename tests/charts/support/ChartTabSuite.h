#pragma once
// A test suite whose tests share one chart tab window: the suite's SetUpTestSuite opens s_pWindow,
// every test's chart tabs close after it, and the window goes with the suite.

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

#include "tests/uikit/dialog/ModalDriver.h"
#include "tests/charts/support/ChartTabWindow.h"

class CChartTabSuite : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { s_pWindow.reset(); }
  void TearDown() override {
    Doc().CloseChartTabs();
    QCoreApplication::processEvents();
  }

  static CVelmoraDoc& Doc() { return s_pWindow->Doc(); }

  testmodal::PromptingApplication m_app;
  static inline std::unique_ptr<CChartTabWindow> s_pWindow;
};
