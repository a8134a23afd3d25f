// The edit with its up-down buddy: any text may be typed; arrows and Up/Down step the integer it
// holds within the range.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "uikit/dialog/UpDownEdit.h"

namespace {

TEST(UpDownEdit, StepsTheIntegerWithinTheRangeAndTakesAnyText) {
  CUpDownEdit edit;
  edit.SetRange(1, 1000);
  edit.show();
  edit.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
  edit.setFocus();

  struct Step {
    const char* typed;  // null: keep the text
    Qt::Key key;
    const char* shown;
  };
  const Step steps[] = {
      {"5", Qt::Key_Up, "6"},   {nullptr, Qt::Key_Down, "5"},  {"1000", Qt::Key_Up, "1000"},
      {"1", Qt::Key_Down, "1"}, {"2000", Qt::Key_Down, "999"}, {"x", Qt::Key_Up, "1000"},
  };
  for (const Step& step : steps) {
    if (step.typed) edit.SetText(QString::fromLatin1(step.typed));
    QTest::keyClick(&edit, step.key);
    EXPECT_EQ(edit.Text().toStdString(), step.shown) << "after " << (step.typed ? step.typed : "(kept)");
  }

  edit.SetText(QString());
  QTest::keyClicks(&edit, "12abc");
  EXPECT_EQ(edit.Text().toStdString(), "12abc") << "the edit refuses nothing; the exchange does";
}

}  // namespace
