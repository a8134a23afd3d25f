#pragma once
// What a page printed through a QPdfWriter shows as text, read back from the PDF file.

#include <QByteArray>
#include <QStringList>
#include <vector>

// The texts of the file's text objects, in the order they were drawn, each mapped from its glyphs
// back to characters through its font's character map. A text clipped by its cell still reads whole:
// only what was drawn counts, not what the clip lets through.
QStringList PrintedTexts(const QByteArray& pdf);

// One text object of a printed page and where it lies, in the pixels of the device that printed it
// (the space that the page's own first transformation maps onto the paper): from the first glyph's
// origin to the last one's plus a glyph's width, on its baseline.
struct PrintedRun {
  QString text;
  double left = 0;
  double right = 0;
  double baseline = 0;
};

// The text objects of every page, pages in order, each page's in the order they were drawn.
std::vector<std::vector<PrintedRun>> PrintedPages(const QByteArray& pdf);
