#pragma once
// A chart tab that comes on screen because the one shown before it went, in the program's own
// window: a document file with three restored chart tabs of one kind (and, for the routes that close
// a whole document, a second such document under it). The shown chart is closed the way the case
// says; the chart then shown must draw as one shown by a click does. How much a chart draws is
// measured by the test program (the 3D surface's own picture, or the 2D chart's).

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QTabBar>
#include <QToolButton>
#include <functional>
#include <set>
#include <string>

#include "app/vmfile/DocumentFile.h"
#include "tests/app/document/ProgramWindowFixture.h"
#include "tests/app/document/SavedTabKinds.h"

// The number of different colours in every third pixel of every third row: a blank picture has one.
inline int ColourCount(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  return static_cast<int>(colours.size());
}

// How a shown chart is closed.
enum class CloseRoute { TabCloseButton, FileMenuClose, CloseKey };

struct NextTabCase {
  const char* name;
  CloseRoute route;
};

inline void PrintTo(const NextTabCase& c, std::ostream* out) { *out << c.name; }

class NextChartTab : public ProgramWindowFixture {
 protected:
  // How much the chart of a tab view draws (the colours of its picture); 0 when it has no chart.
  virtual int DrawnColours(CView& view) = 0;
  // The kind of chart tab the documents hold.
  virtual int TabKind() const = 0;
  // A tab's saved state: the small document's position "Pos1".
  virtual std::vector<std::uint8_t> TabState() const = 0;

  // A copy of the small document holding three restored chart tabs.
  std::string WriteDocument(const char* name) {
    tagDOCUMENTCONTENTS contents;
    std::string why, file;
    EXPECT_TRUE(ReadDocumentFile(Path("first.vm"), contents, why)) << why;
    contents.vTabs.assign(3, {TabKind(), TabState()});
    EXPECT_TRUE(MakeDocumentFile(contents, file, why)) << why;
    WriteWholeFile(Path(name), file);
    return Path(name);
  }

  CVelmoraView* ActiveMainView() const {
    QMdiSubWindow* active = app_->MainFrame()->MdiArea()->activeSubWindow();
    return active != nullptr ? dynamic_cast<CVelmoraView*>(active->widget()) : nullptr;
  }

  // Clicks a tab of the view's strip and answers how much its chart draws once it has settled.
  int ClickAndMeasure(CVelmoraView& view, int nTab) {
    CVelmoraTabCtrl& tabs = view.TabCtrl();
    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(nTab).center());
    EXPECT_EQ(tabs.currentIndex(), nTab);
    return SettledColours(*tabs.GetView(nTab));
  }

  // The colours of the view's chart once they have stopped growing (a chart makes itself, plots and
  // paints from the event loop), within a generous hang guard.
  int SettledColours(CView& view) {
    int nBest = 0;
    int nSame = 0;
    for (int i = 0; i < 100 && nSame < 5; ++i) {
      QTest::qWait(100);
      const int n = DrawnColours(view);
      nSame = n > 0 && n <= nBest ? nSame + 1 : 0;
      nBest = std::max(nBest, n);
    }
    return nBest;
  }

  // The desktop's Close key (Ctrl+F4 where it is one of them), where the user's keys go.
  void PressCloseKey() {
    CMainFrame* frame = app_->MainFrame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(QKeySequence::Close);
    ASSERT_FALSE(bindings.isEmpty());
    const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : frame;
    QTest::keySequence(target, bindings.contains(ctrlF4) ? ctrlF4 : bindings.front());
  }

  void CloseShown(CloseRoute route, CVelmoraView& view) {
    switch (route) {
      case CloseRoute::TabCloseButton:
        QTest::mouseClick(view.TabCtrl().CloseButton(), Qt::LeftButton);
        return;
      case CloseRoute::FileMenuClose:
        view.GetDocument()->SetModifiedFlag(false);
        ChooseFromFileMenu('c');
        return;
      case CloseRoute::CloseKey:
        view.GetDocument()->SetModifiedFlag(false);
        PressCloseKey();
        return;
    }
  }

  // The shown chart closed the case's way: within its document the next tab, never shown, comes on
  // screen; a whole document closed brings back the one under it, whose tab was shown before.
  void RunCase(const NextTabCase& c) {
    SCOPED_TRACE(c.name);
    const bool bWholeDocument = c.route != CloseRoute::TabCloseButton;
    StartWith(WriteDocument("under.vm"));
    app_->MainFrame()->resize(1050, 675);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app_->MainFrame()));
    CVelmoraView* under = ActiveMainView();
    ASSERT_NE(under, nullptr);
    int nClicked = ClickAndMeasure(*under, 1);
    ASSERT_GT(nClicked, 10) << "a clicked tab draws its chart";

    CVelmoraView* closing = under;
    if (bWholeDocument) {
      chooser_->QueueAnswer(WriteDocument("over.vm"));
      ChooseFromFileMenu('o');
      ASSERT_EQ(Windows().size(), 2);
      closing = ActiveMainView();
      ASSERT_NE(closing, under);
      ASSERT_GT(ClickAndMeasure(*closing, 1), 10) << "a clicked tab draws its chart";
    }
    CView* next = under->TabCtrl().GetView(bWholeDocument ? 1 : 2);
    CloseShown(c.route, *closing);
    QTest::qWait(100);
    ASSERT_EQ(ActiveMainView(), under);
    ASSERT_EQ(under->TabCtrl().GetActiveView(), next);
    ASSERT_TRUE(next->isVisible());
    const int nNext = SettledColours(*next);
    EXPECT_GT(nNext, nClicked / 2) << "the chart shown next draws " << nNext << " colours, a clicked one " << nClicked;

    // Still drawing after the user looks elsewhere and comes back.
    ClickAndMeasure(*under, 0);
    const int nBack = ClickAndMeasure(*under, under->TabCtrl().indexOf(next));
    EXPECT_GT(nBack, nClicked / 2) << "back on the tab it draws " << nBack << " colours, a clicked one " << nClicked;
  }

  SavedTabKinds tabKinds_;
};

inline const NextTabCase kNextTabCases[] = {
    {"the tab strip's close button", CloseRoute::TabCloseButton},
    {"File > Close of the document above", CloseRoute::FileMenuClose},
    {"the Close key (Ctrl+F4) on the document above", CloseRoute::CloseKey},
};
