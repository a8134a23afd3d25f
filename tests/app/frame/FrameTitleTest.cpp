// The main window's title as the window manager reads it, on an X server: the program named as it
// names itself at start, two documents open, the current one maximized and not. The title is the
// frame's own, once: the program's name, then the current document's title (in brackets while its
// window is maximized), with nothing the toolkit adds on its own.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <functional>
#include <string>

#include "program/startup/VelmoraApp.h"
#include "tests/app/document/ProgramWindowFixture.h"
#include "uikit/docview/Document.h"

namespace {

class FrameTitle : public ProgramWindowFixture {
 protected:
  QMdiArea* Area() const { return app_->MainFrame()->MdiArea(); }
  QMdiSubWindow* Window(const char* name) const {
    for (QMdiSubWindow* window : Windows())
      if (window->windowTitle() == QString::fromLatin1(name)) return window;
    return nullptr;
  }

  // The main window's title on the X server (_NET_WM_NAME, or WM_NAME), once the program has sent
  // what it has to say.
  std::string NativeTitle() const {
    QApplication::processEvents();
    QGuiApplication::sync();
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("getwindowname"), QString::number(app_->MainFrame()->winId())});
    if (!xdotool.waitForFinished(30000) || xdotool.exitCode() != 0) {
      ADD_FAILURE() << "xdotool getwindowname did not answer: " << xdotool.readAllStandardError().toStdString();
      return {};
    }
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed().toStdString();
  }
};

TEST_F(FrameTitle, NamesTheProgramAndTheCurrentDocumentOnce) {
  NameTheProgram();
  StartWith(Path("first.vm"));
  ASSERT_NE(app_->OpenDocumentFile(Path("second.vm")), nullptr);
  QMdiSubWindow* first = Window("first.vm");
  QMdiSubWindow* second = Window("second.vm");
  ASSERT_TRUE(first && second);
  // Unchanged, so that their windows close without a question.
  for (QMdiSubWindow* window : {first, second})
    dynamic_cast<CView*>(window->widget())->GetDocument()->SetModifiedFlag(false);

  // Each step from the one before it, and the title it leaves.
  const struct {
    const char* step;
    std::function<void()> act;
    const char* title;
  } steps[] = {
      {"the second document current, not maximized",
       [&] {
         second->showNormal();
         Area()->setActiveSubWindow(second);
       },
       "Velmora - second.vm"},
      {"maximized", [&] { second->showMaximized(); }, "Velmora - [second.vm]"},
      {"the first one current, maximized as the area is", [&] { Area()->setActiveSubWindow(first); },
       "Velmora - [first.vm]"},
      {"its title changed while maximized",
       [&] {
         CDocument* document = dynamic_cast<CView*>(first->widget())->GetDocument();
         document->SetTitle("IBM");
         document->SetModifiedFlag(false);
       },
       "Velmora - [IBM]"},
      {"restored", [&] { first->showNormal(); }, "Velmora - IBM"},
      {"maximized again", [&] { first->showMaximized(); }, "Velmora - [IBM]"},
      {"the second one current again", [&] { Area()->setActiveSubWindow(second); }, "Velmora - [second.vm]"},
      {"closed, the first one maximized in its place", [&] { second->close(); }, "Velmora - [IBM]"},
      {"no document open", [&] { first->close(); }, "Velmora"},
  };
  for (const auto& each : steps) {
    SCOPED_TRACE(each.step);
    each.act();
    EXPECT_EQ(NativeTitle(), each.title);
    EXPECT_EQ(app_->MainFrame()->windowTitle().toStdString(), each.title);
  }
  app_->Shutdown();
}

}  // namespace
