#pragma once
// Draws a grid's cell texts from glyphs looked up once per font and character: far cheaper than
// laying each text out anew when a paint draws a thousand short numbers. A text with a character
// its font lacks is drawn the ordinary way, so that the font's fallbacks apply.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <Qt>
#include <memory>
#include <vector>

class QPainter;

class CGlyphText {
 public:
  CGlyphText();
  ~CGlyphText();
  // The text in rect (already clipped by the caller) with the alignment.
  void Draw(QPainter& painter, const QFont& font, const QColor& color, const QRect& rect, Qt::Alignment alignment,
            const QString& text);
  // The text's width in pixels of the painter's device.
  int Width(const QFont& font, const QString& text);

 private:
  struct FontGlyphs;
  FontGlyphs& GlyphsOf(const QFont& font);
  // The text's glyphs and advances; false when the font lacks a character.
  bool Shape(FontGlyphs& glyphs, const QString& text, qreal& width);

  std::vector<std::unique_ptr<FontGlyphs>> m_fonts;
  std::vector<quint32> m_indexes;  // scratch, reused between texts
  std::vector<qreal> m_advances;
  std::vector<QPointF> m_positions;
};
