#pragma once
// What a page printed through a QPdfWriter shows as text, read back from the PDF file.

#include <QByteArray>
#include <QStringList>

// The texts of the file's text objects, in the order they were drawn, each mapped from its glyphs
// back to characters through its font's character map. A text clipped by its cell still reads whole:
// only what was drawn counts, not what the clip lets through.
QStringList PrintedTexts(const QByteArray& pdf);
