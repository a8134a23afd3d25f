// A document in its real window, driven as a user would: two chart tabs, a click on the second
// chart's tab and on the strip's close button; then a symbol change over traded positions, which
// shows the real question box: Cancel changes nothing, No closes the other chart and applies the
// symbol, which the window's caption then shows.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "uikit/docview/DocTemplate.h"
#include "uikit/docview/MDIFrame.h"
#include "app/document/TabKindTable.h"
#include "app/document/VelmoraDoc.h"
#include "app/frame/ChildFrame.h"
#include "uikit/prompt/MessageBoxPrompt.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "app/mainview/VelmoraView.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "tests/app/document/DocumentTestApp.h"
#include "tests/app/document/RecordingDocumentTemplate.h"
#include "tests/app/document/RecordingEngine.h"

namespace {

// Tab titles count up from s_count in creation order, "Chart 1", "Chart 2" and so on. Returning
// true accepts the tab.
class ChartTestView final : public CView {
 public:
  bool OnTabViewInit(tagTABVIEWINIT& init) override {
    init.strTitle = "Chart " + std::to_string(++s_count);
    return true;
  }
  // This is one counter for all instances and all tests, and it is never reset.
  static inline int s_count = 0;
};

class DocumentWindow : public ::testing::Test {
 protected:
  // The real message-box prompt replaces DocumentTestApp's scripted one, so the symbol question is
  // a real QMessageBox. The main window must be exposed before simulated clicks can land on it.
  void SetUp() override {
    app_.SetPrompt(std::make_unique<prompt::MessageBoxPrompt>());
    app_.SetMainWnd(std::make_unique<CMDIFrame>());
    AddRecordingDocumentTemplate(app_, script_);
    app_.GetMainWnd()->resize(900, 600);
    app_.GetMainWnd()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app_.GetMainWnd()));
    // The new document's "Format Symbol" sheet is confirmed with the engine's symbol.
    doc_ = dynamic_cast<CVelmoraDoc*>(testmodal::RunModal([this] { return app_.OnFileNew(); }, [](QDialog& sheet) {
      sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }));
    // A null result means OnFileNew made no document, or made one that is not a CVelmoraDoc.
    ASSERT_NE(doc_, nullptr);
  }

  CVelmoraTabCtrl& Tabs() { return *doc_->GetTabCtrl(); }
  QTabBar& Strip() { return *Tabs().findChild<QTabBar*>(); }
  // The first MDI subwindow is the only one after SetUp.
  CMDIChildFrame& Window() { return *static_cast<CMDIChildFrame*>(app_.GetMainWnd()->MdiArea()->subWindowList().front()); }
  // rfind(prefix, 0) == 0 tests whether a log line starts with the prefix.
  bool EngineGot(const std::string& prefix) {
    return std::any_of(script_->log.begin(), script_->log.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
  }

  DocumentTestApp app_;
  // While the fixture lives, the performance kind is registered to ChartTestView, so InsertChart
  // of that kind makes one.
  CTabKindRegistration chartKind_{TAB_KIND_OPTION_PERFORMANCE, CRuntimeClass::Of<ChartTestView>("ChartTestView")};
  std::shared_ptr<EngineScript> script_ = std::make_shared<EngineScript>();
  CVelmoraDoc* doc_ = nullptr;
};

TEST_F(DocumentWindow, AUserClosesAChartTabThenChangesTheSymbolOverTradedPositions) {
  CView* first = doc_->InsertChart(nullptr, TAB_KIND_OPTION_PERFORMANCE);
  CView* second = doc_->InsertChart(first, TAB_KIND_OPTION_PERFORMANCE);
  ASSERT_NE(second, nullptr);
  // Three tabs: the document's first tab plus the two charts.
  ASSERT_EQ(Tabs().count(), 3);

  QTest::mouseClick(&Strip(), Qt::LeftButton, {}, Strip().tabRect(0).center());
  EXPECT_EQ(Window().GetActiveView(), Tabs().GetView(0));
  QTest::mouseClick(&Strip(), Qt::LeftButton, {}, Strip().tabRect(2).center());
  EXPECT_EQ(Tabs().currentIndex(), 2);
  EXPECT_EQ(Window().GetActiveView(), second) << "the chart the user clicked takes the commands";

  doc_->SetModifiedFlag(false);
  // The close button acts on the current tab, index 2. The first chart moves to index 1 and
  // becomes current, and closing the tab marks the document modified, which is why the flag was
  // cleared just before.
  QTest::mouseClick(Tabs().CloseButton(), Qt::LeftButton);
  ASSERT_EQ(Tabs().count(), 2);
  EXPECT_EQ(Tabs().GetView(1), first);
  EXPECT_TRUE(doc_->IsModified());
  EXPECT_EQ(Tabs().currentIndex(), 1);
  EXPECT_EQ(Window().GetActiveView(), first) << "its neighbour is active";

  // The engine holds IBM, and a position has traded it.
  script_->text = u"IBM";
  // Pos1 has traded IBM, so a symbol change must put the question to the user.
  script_->names = {u"Pos1"};
  script_->symbolsByPosition[u"Pos1"] = {u"IBM"};
  // The log is cleared so that EngineGot sees only calls made by the symbol changes.
  script_->log.clear();
  doc_->SetModifiedFlag(false);
  const CCompressionSettings daily{1, 1, 1, 15};

  // This builds a dialog handler that checks the box's text, icon and three buttons, then clicks
  // the given one.
  auto answer = [](QMessageBox::StandardButton button) {
    return [button](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text().toStdString(),
                "Changing the underlying symbol name will cause all positions to be removed.\n"
                "Do you want to save current document?");
      EXPECT_EQ(box->icon(), QMessageBox::Question);
      EXPECT_NE(box->button(QMessageBox::Yes), nullptr);
      EXPECT_NE(box->button(QMessageBox::No), nullptr);
      ASSERT_NE(box->button(QMessageBox::Cancel), nullptr);
      QTest::mouseClick(box->button(button), Qt::LeftButton);
    };
  };

  const std::string captionBefore = Window().windowTitle().toStdString();
  // Cancel returns false and leaves the tab count, the engine, the modified flag and the caption
  // as they were.
  EXPECT_FALSE(testmodal::RunModal([&] { return doc_->SetSymbolSettings("MSFT", daily, 0, 0, 1, 1.0); },
                                   answer(QMessageBox::Cancel)));
  EXPECT_EQ(Tabs().count(), 2);
  EXPECT_FALSE(EngineGot("SetAsset"));
  EXPECT_FALSE(doc_->IsModified());
  EXPECT_EQ(Window().windowTitle().toStdString(), captionBefore);

  // No returns true: the chart tab closes, the engine gets SetAsset for MSFT, the document is
  // marked modified and the caption shows MSFT.
  EXPECT_TRUE(testmodal::RunModal([&] { return doc_->SetSymbolSettings("MSFT", daily, 0, 0, 1, 1.0); },
                                  answer(QMessageBox::No)));
  EXPECT_EQ(Tabs().count(), 1) << "the chart tab closed";
  EXPECT_TRUE(EngineGot("SetAsset(MSFT, resolution 3, interval 1, point value 1)"));
  EXPECT_TRUE(doc_->IsModified());
  EXPECT_NE(Window().windowTitle().toStdString().find("MSFT"), std::string::npos);
  EXPECT_EQ(Window().GetActiveView(), Tabs().GetView(0));
}

}  // namespace
