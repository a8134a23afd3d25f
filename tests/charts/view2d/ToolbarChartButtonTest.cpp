// The main window's toolbar over a document with a 2D chart tab: the Chart Data Window button shows
// pressed exactly while its command is checked, and with no chart to serve it, on the Chainscope tab
// or after the document closed, it is neither pressed nor (with no document) enabled.

#include <QToolBar>
#include <QToolButton>

#include "app/document/CommandIds.h"
#include "app/document/TabKindTable.h"
#include "app/frame/MainFrame.h"
#include "tests/app/chainscope/ChainscopeWindow.h"
#include "tests/charts/support/OptionTestChartView.h"
#include "tests/charts/support/SavedTab.h"

namespace {

class ToolbarChartButton : public ChainscopeWindow {
 protected:
  void SetUp() override {
    ChainscopeWindow::SetUp();
    main_.Create();
    main_.resize(1100, 800);
    main_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_));
  }
  void TearDown() override {
    Doc().SetModifiedFlag(false);
    if (window_ != nullptr) window_->close();
    QCoreApplication::processEvents();
    ChainscopeWindow::TearDown();
  }

  // The document's window in the main window, its Chainscope tab active.
  void OpenInMainWindow() {
    window_ = new CChildFrame;
    auto* pView = new CVelmoraView([this] { return chainscope_ = new CGridView; });
    window_->SetView(pView);
    pView->SetDocument(&Doc());
    main_.AddChildFrame(window_);
    window_->InitialUpdateFrame(true);
  }
  CCommonChartView* OpenChart() {
    return RestoreSavedTab<CCommonChartView>(Doc(), TAB_KIND_OPTION_PERFORMANCE, [](CArchive& ar) {
      ar.WriteStringArray(StringArray{CChainDocument::OptionName(true, 100)});
    });
  }
  QToolButton* Button() const {
    return qobject_cast<QToolButton*>(
        main_.StandardToolBar()->widgetForAction(main_.FindCommandAction(ID_CHART_DATA_WINDOW)));
  }
  // Lets the main window's status timer bring the toolbar up to date, as it does while the user works,
  // until the toolbar shows what it should (the timer comes late on a busy machine); false when it
  // never does.
  template <typename Condition>
  static bool LetTheToolbarFollow(Condition shows) {
    return QTest::qWaitFor(shows, 30000);
  }

  CTabKindRegistration kind_{TAB_KIND_OPTION_PERFORMANCE, CRuntimeClass::Of<OptionTestChartView>("OptionTestChartView")};
  CMainFrame main_{[] { return static_cast<IDataVendor*>(nullptr); }, nullptr};
  QPointer<CChildFrame> window_;
};

TEST_F(ToolbarChartButton, TheDataWindowButtonIsPressedOnlyWhileAChartShowsItsDataWindow) {
  OpenInMainWindow();
  CCommonChartView* pChart = OpenChart();
  ASSERT_NE(pChart, nullptr);
  ASSERT_EQ(main_.GetActiveView(), pChart);
  QToolButton* pButton = Button();
  ASSERT_NE(pButton, nullptr);
  (void)LetTheToolbarFollow([&] { return pButton->isEnabled(); });
  ASSERT_TRUE(pButton->isEnabled());

  // Pressed as the user presses it: the chart shows its data window and the button stays down.
  if (pChart->IsDataWindowShown()) QTest::mouseClick(pButton, Qt::LeftButton);
  (void)LetTheToolbarFollow([&] { return !pChart->IsDataWindowShown() && !pButton->isChecked(); });
  ASSERT_FALSE(pChart->IsDataWindowShown());
  EXPECT_FALSE(pButton->isChecked());
  QTest::mouseClick(pButton, Qt::LeftButton);
  (void)LetTheToolbarFollow([&] { return pChart->IsDataWindowShown() && pButton->isChecked(); });
  ASSERT_TRUE(pChart->IsDataWindowShown());
  EXPECT_TRUE(pButton->isChecked());

  // The Chainscope tab has no data window: the button is not pressed there.
  main_.MDIGetActive()->SetActiveView(chainscope_);
  (void)LetTheToolbarFollow([&] { return !pButton->isChecked(); });
  EXPECT_FALSE(pButton->isChecked()) << "pressed over the Chainscope";
  main_.MDIGetActive()->SetActiveView(pChart);
  (void)LetTheToolbarFollow([&] { return pButton->isChecked(); });
  EXPECT_TRUE(pButton->isChecked());

  // The document closed: no chart, no command; the button is neither pressed nor enabled.
  Doc().SetModifiedFlag(false);
  window_->close();
  (void)LetTheToolbarFollow([&] { return main_.MDIGetActive() == nullptr && !pButton->isEnabled() && !pButton->isChecked(); });
  ASSERT_EQ(main_.MDIGetActive(), nullptr);
  EXPECT_FALSE(pButton->isEnabled());
  EXPECT_FALSE(pButton->isChecked()) << "still pressed with no document open";
}

}  // namespace
