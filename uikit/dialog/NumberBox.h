#pragma once
// Number boxes of dialogs and pages (an edit, or an up-down edit) wide enough for the widest value
// they take: measured in the box's own font and style, so that no digit of it scrolls out of sight.

#include <QString>
#include <QStringList>
#include <climits>

class QWidget;

// The width a box needs to show the text whole, its frame, margins and arrows included.
int NumberBoxWidth(const QWidget* pBox, const QString& text);
// Makes the box at least as wide as each text needs (a box of a fixed width keeps it fixed, wider).
void FitNumberBox(QWidget* pBox, const QStringList& widestTexts);
// The texts of a range's two ends: the widest an integer box of that range shows.
QStringList IntegerRangeTexts(int nLower = INT_MIN, int nUpper = INT_MAX);
