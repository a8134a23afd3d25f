// The retitler catches the next print preview shown, and only that one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>

#include "charts/preview/PreviewRetitler.h"
#include "uikit/images/ProgramImages.h"

namespace {

// The title and icon a modal preview had while it ran.
struct Shown {
  QString title;
  QImage icon;
};

// Runs a real preview modally. The zero-delay timer fires once exec's event loop is running, reads
// the title and icon of whatever dialog is then the active modal widget, and rejects it so exec
// returns. If no modal is active, both fields stay empty.
Shown RunPreview(QWidget* pParent) {
  QPrinter printer;
  QPrintPreviewDialog preview(&printer, pParent);
  Shown shown;
  QTimer::singleShot(0, [&] {
    auto* pModal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (pModal == nullptr) return;
    shown.title = pModal->windowTitle();
    shown.icon = pModal->windowIcon().pixmap(32, 32).toImage();
    pModal->reject();
  });
  preview.exec();
  return shown;
}

// A plain dialog shown under the same parent keeps its title, so the retitler touches only a
// preview. The first preview gets the program's title and icon, and the retitler is then deleted,
// which QPointer shows as null. Because it is gone, a second preview keeps its default title.
TEST(PreviewRetitler, TheNextPreviewGetsTheProgramsTitleAndIconAndOtherWindowsAreLeftAlone) {
  QWidget view;
  view.show();
  QPointer<CPreviewRetitler> pRetitler = new CPreviewRetitler(&view);

  QDialog other(&view);
  other.setWindowTitle(QStringLiteral("Find"));
  other.show();
  EXPECT_EQ(other.windowTitle(), QStringLiteral("Find"));
  other.hide();

  const Shown first = RunPreview(&view);
  EXPECT_EQ(first.title, QStringLiteral("Velmora Preview"));
  ASSERT_FALSE(first.icon.isNull());
  EXPECT_EQ(first.icon, ProgramIcon().pixmap(32, 32).toImage());
  EXPECT_TRUE(pRetitler.isNull()) << "the retitler went with its preview";

  const Shown second = RunPreview(&view);
  EXPECT_NE(second.title, QStringLiteral("Velmora Preview")) << "one preview per retitler";
}

// The retitler is a child of the widget, so deleting the widget deletes it too. A later preview,
// even with no parent, is then left with its own title.
TEST(PreviewRetitler, WithoutAPreviewItEndsWithItsOwner) {
  auto pView = std::make_unique<QWidget>();
  QPointer<CPreviewRetitler> pRetitler = new CPreviewRetitler(pView.get());
  pView.reset();
  EXPECT_TRUE(pRetitler.isNull());
  const Shown later = RunPreview(nullptr);
  EXPECT_NE(later.title, QStringLiteral("Velmora Preview"));
}

}  // namespace
