// Number boxes fitted to the widest value they take: an edit, a right-aligned edit, an edit with text
// margins and an up-down edit, in the dialog font and a large one, each shows the widest integer
// whole once fitted, where the narrow box it was cut it; a wider box stays as wide, a fixed one fixed.

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>

#include "tests/uikit/dialog/NumberBoxShown.h"
#include "uikit/dialog/NumberBox.h"
#include "uikit/dialog/UpDownEdit.h"

namespace {

struct BoxKind {
  const char* name;
  std::function<QWidget*(QWidget*)> make;
};

const BoxKind kKinds[] = {
    {"edit", [](QWidget* pParent) { return new QLineEdit(pParent); }},
    {"right-aligned edit",
     [](QWidget* pParent) {
       auto* pEdit = new QLineEdit(pParent);
       pEdit->setAlignment(Qt::AlignRight);
       return pEdit;
     }},
    {"edit with text margins",
     [](QWidget* pParent) {
       auto* pEdit = new QLineEdit(pParent);
       pEdit->setTextMargins(6, 0, 9, 0);
       return pEdit;
     }},
    {"up-down edit", [](QWidget* pParent) { return new CUpDownEdit(pParent); }},
};

// A box in a row of a shown window, as a dialog lays it out.
struct Shown {
  explicit Shown(const BoxKind& kind, int nPointSize) {
    window.setLayout(new QHBoxLayout);
    if (nPointSize > 0) {
      QFont font = window.font();
      font.setPointSize(nPointSize);
      window.setFont(font);
    }
    box = kind.make(&window);
    window.layout()->addWidget(box);
    static_cast<QHBoxLayout*>(window.layout())->addStretch(1);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void Settle() {
    window.layout()->activate();
    QCoreApplication::processEvents();
  }
  QWidget window;
  QWidget* box = nullptr;
};

TEST(NumberBox, AFittedBoxShowsTheWidestIntegerWholeWhereTheNarrowOneCutIt) {
  const QString widest = QString::number(INT_MIN);
  for (const BoxKind& kind : kKinds) {
    for (const int nPointSize : {0, 16}) {
      SCOPED_TRACE(std::string(kind.name) + " at " + std::to_string(nPointSize) + " pt");
      Shown shown(kind, nPointSize);
      shown.box->setFixedWidth(60);
      shown.Settle();
      std::string why;
      EXPECT_FALSE(numberbox::ShowsWhole(shown.box, widest, why)) << "the check sees a cut text: " << why;

      FitNumberBox(shown.box, IntegerRangeTexts());
      shown.Settle();
      EXPECT_TRUE(numberbox::ShowsWhole(shown.box, widest, why)) << why;
      EXPECT_TRUE(numberbox::ShowsWhole(shown.box, QString::number(INT_MAX), why)) << why;
      EXPECT_EQ(shown.box->minimumWidth(), shown.box->maximumWidth()) << "a fixed box stays fixed";
      EXPECT_LE(shown.box->width(), NumberBoxWidth(shown.box, widest) + 1) << "and no wider than it needs";
    }
  }
}

TEST(NumberBox, ABoxWideEnoughAlreadyKeepsItsWidth) {
  Shown shown(kKinds[0], 0);
  shown.box->setMinimumWidth(400);
  FitNumberBox(shown.box, IntegerRangeTexts(0, 12));
  EXPECT_EQ(shown.box->minimumWidth(), 400);
  EXPECT_EQ(shown.box->maximumWidth(), QWIDGETSIZE_MAX) << "a box that may grow still may";
}

}  // namespace
