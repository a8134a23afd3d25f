#pragma once
// Where a painted flat tab strip puts the text of its current tab's label: the strip is given a
// palette whose window text (the current label's colour) is pure red on white, grabbed as the screen
// would show it, and the red pixels over the current tab are looked for row by row.

#include <gtest/gtest.h>

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <algorithm>

#include "uikit/flattab/CustXTFlatTabCtrl.h"

namespace labelpixels {

// The rows (control coordinates) that hold a pixel of the current label's text; empty when none.
struct Rows {
  int top = -1;
  int bottom = -1;
  bool Empty() const { return top < 0; }
  int Height() const { return Empty() ? 0 : bottom - top + 1; }
};

inline bool IsTextPixel(QRgb pixel) {
  // Red text over white: antialiased edges keep more red than green or blue.
  return qRed(pixel) > qGreen(pixel) + 60 && qRed(pixel) > qBlue(pixel) + 60;
}

inline Rows CurrentLabelRows(CCustXTFlatTabCtrl& strip) {
  QPalette palette = strip.palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, QColor(255, 0, 0));
  strip.setPalette(palette);
  Rows rows;
  QRect tab;
  if (!strip.GetItemRect(strip.GetCurSel(), tab)) return rows;
  const QImage image = strip.grab().toImage();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = std::max(0, tab.left()); x <= std::min(image.width() - 1, tab.right()); ++x) {
      if (!IsTextPixel(image.pixel(x, y))) continue;
      if (rows.Empty()) rows.top = y;
      rows.bottom = y;
      break;
    }
  }
  return rows;
}

// The current label shows whole inside its strip: no text pixel on the strip's outline or the line
// inside it, and as many rows of text as the label's own glyphs take in the bold font.
inline void ExpectCurrentLabelWhole(CCustXTFlatTabCtrl& strip) {
  const QString label = strip.GetItemText(strip.GetCurSel());
  SCOPED_TRACE(label.toStdString());
  const Rows rows = CurrentLabelRows(strip);
  ASSERT_FALSE(rows.Empty()) << "the label shows";
  const QRect area = strip.StripRect();
  EXPECT_GE(rows.top, area.top() + 2) << "strip rows " << area.top() << " to " << area.bottom();
  EXPECT_LE(rows.bottom, area.bottom() - 2) << "strip rows " << area.top() << " to " << area.bottom();
  QFont bold = strip.font();
  bold.setBold(true);
  // Antialiasing may leave a faint end row of the glyphs' own box too pale to count.
  EXPECT_GE(rows.Height(), QFontMetrics(bold).tightBoundingRect(label).height() - 1);
}

}  // namespace labelpixels
