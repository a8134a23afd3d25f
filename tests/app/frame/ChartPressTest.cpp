// A press in a 3D chart makes its document current, on the real program window and a display with
// OpenGL: two documents tiled, each showing a 3D tab, the second current; a click, or a drag that
// turns the surface, inside the first one's chart, pressed with the X server's own pointer. The
// surface draws in a native window of its own inside the document window, which takes the press
// before any widget sees it; the document must become current all the same, its tab's view the
// active view, and the keys typed next (Ctrl+S) must save that document, not the other.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QTabBar>
#include <QtDataVisualization/Q3DSurface>
#include <filesystem>

#include "app/chainscope/ChainscopeView.h"
#include "charts/chart3d/SurfaceChartControl.h"
#include "charts/view3d/3DPositionChartView.h"
#include "tests/app/document/ProgramWindowFixture.h"
#include "tests/app/document/SavedTabKinds.h"

namespace {

// Runs xdotool on the display the test draws on: what it does goes through the X server as a
// user's hand would. False when it did not run or failed.
bool XdoTool(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    return false;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    ADD_FAILURE() << "xdotool " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                  << process.readAllStandardError().toStdString();
    return false;
  }
  return true;
}

QString Number(int n) { return QString::number(n); }

class ChartPress : public ProgramWindowFixture {
 protected:
  void SetUp() override {
    ProgramWindowFixture::SetUp();
    firstTab_ = [] { return new CGridView; };
    for (const char* name : {"left.vm", "right.vm"})
      ASSERT_NO_FATAL_FAILURE(WriteDocumentWithTabs(name, {{TAB_KIND_3D_POSITION, {}}}));
  }

  QMdiArea* Area() const { return app_->MainFrame()->MdiArea(); }
  static CVelmoraView* ViewOf(QMdiSubWindow* window) { return dynamic_cast<CVelmoraView*>(window->widget()); }
  static C3DPositionChartView* ChartOf(QMdiSubWindow* window) {
    return dynamic_cast<C3DPositionChartView*>(ViewOf(window)->TabCtrl().widget(1));
  }
  static CSurfaceChartControl* SurfaceOf(QMdiSubWindow* window) {
    C3DPositionChartView* chart = ChartOf(window);
    return chart != nullptr ? dynamic_cast<CSurfaceChartControl*>(chart->Control()) : nullptr;
  }

  // Opens a file with File > Open; the window it opened in, or null.
  QMdiSubWindow* Open(const std::string& path) {
    const qsizetype before = Windows().size();
    chooser_->QueueAnswer(path);
    app_->MainFrame()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(app_->MainFrame()));
    QTest::keySequence(app_->MainFrame(), QKeySequence::keyBindings(QKeySequence::Open).front());
    return Windows().size() == before + 1 ? Area()->activeSubWindow() : nullptr;
  }

  // Clicks the window's 3D tab in its tab strip (which makes its document current, as any click in
  // a document window should) and waits until its surface is on the screen.
  void ClickChartTab(QMdiSubWindow* window) {
    QTabBar* tabs = ViewOf(window)->TabCtrl().tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(ViewOf(window)->TabCtrl().currentIndex(), 1);
    ASSERT_NE(ChartOf(window), nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          CSurfaceChartControl* surface = SurfaceOf(window);
          return surface != nullptr && surface->Graph() != nullptr && surface->Graph()->isExposed();
        },
        30000))
        << "the 3D chart did not show its surface (no OpenGL on this display?)";
  }

  bool IsCurrent(QMdiSubWindow* window) const {
    return Area()->activeSubWindow() == window && app_->MainFrame()->GetActiveView() == ChartOf(window);
  }

  SavedTabKinds savedTabKinds_;
};

enum class Gesture { click, drag };
enum class Saving { keys, fileMenu };

// For a click and for a drag that turns the surface: the first document becomes current with its
// 3D view active, the frame's title names it, the keyboard is with it, and Ctrl+S typed next (or
// File > Save) saves it and not the other.
TEST_F(ChartPress, MakesTheChartsDocumentCurrentBeforeTheKeysTypedNext) {
  StartWith(Path("left.vm"));
  ASSERT_EQ(Windows().size(), 1);
  QMdiSubWindow* left = Windows().front();
  QMdiSubWindow* right = Open(Path("right.vm"));
  ASSERT_NE(right, nullptr) << "the second document did not open";
  Area()->tileSubWindows();
  ASSERT_NO_FATAL_FAILURE(ClickChartTab(left));
  ASSERT_NO_FATAL_FAILURE(ClickChartTab(right));

  const struct {
    const char* name;
    Gesture gesture;
    Saving saving;
  } routes[] = {{"a click, then Ctrl+S", Gesture::click, Saving::keys},
                {"a drag, then File > Save", Gesture::drag, Saving::fileMenu}};
  for (const auto& each : routes) {
    SCOPED_TRACE(each.name);
    // The second document current, neither file on the disk holding anything.
    ASSERT_NO_FATAL_FAILURE(ClickChartTab(right));
    ASSERT_TRUE(IsCurrent(right));
    for (const char* name : {"left.vm", "right.vm"}) std::filesystem::resize_file(Path(name), 0);

    Q3DSurface* graph = SurfaceOf(left)->Graph();
    const QPoint centre = graph->mapToGlobal(QPoint(graph->width() / 2, graph->height() / 2));
    const int nRotation = SurfaceOf(left)->GetRotation();
    const QStringList moveThere = {"mousemove", "--sync", Number(centre.x()), Number(centre.y())};
    if (each.gesture == Gesture::click) {
      ASSERT_TRUE(XdoTool(moveThere + QStringList{"click", "1"}));
    } else {
      ASSERT_TRUE(XdoTool(moveThere + QStringList{"mousedown", "1", "mousemove", "--sync", Number(centre.x() + 40),
                                                  Number(centre.y()), "mouseup", "1"}));
      EXPECT_TRUE(QTest::qWaitFor([&] { return SurfaceOf(left)->GetRotation() == nRotation + 40; }, 30000))
          << "the drag did not turn the surface: rotation " << SurfaceOf(left)->GetRotation() << " from " << nRotation;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return IsCurrent(left); }, 20000))
        << "the pressed document is not current: " << app_->MainFrame()->windowTitle().toStdString();
    EXPECT_TRUE(app_->MainFrame()->windowTitle().endsWith(left->windowTitle()))
        << app_->MainFrame()->windowTitle().toStdString();

    // The keyboard is with the pressed document, as after a press in its grid: not with the surface's
    // own window, which takes no keys, and not with the other document.
    const auto keyboardWithLeft = [&] {
      return QApplication::focusWidget() != nullptr && left->isAncestorOf(QApplication::focusWidget());
    };
    EXPECT_TRUE(QTest::qWaitFor(keyboardWithLeft, 20000))
        << "the keyboard is with "
        << (QGuiApplication::focusWindow() != nullptr ? QGuiApplication::focusWindow()->metaObject()->className()
                                                      : "no window");
    if (each.saving == Saving::keys)
      ASSERT_TRUE(XdoTool({"key", "ctrl+s"}));
    else
      ASSERT_NO_FATAL_FAILURE(ChooseFromFileMenu('s'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::file_size(Path("left.vm")) > 0; }, 20000))
        << "the pressed document was not saved";
    EXPECT_EQ(std::filesystem::file_size(Path("right.vm")), 0u) << "the other document was saved";
  }
}

}  // namespace
