/*
 * Draws and measures grid cell texts from per-font tables of glyph indexes and advances. GlyphsOf
 * finds or adds the tables for a font. Shape turns a text into glyphs in the shared scratch
 * vectors, and Draw lays those glyphs out as one glyph run at the cell's alignment and vertical
 * centre. A text with a character the font lacks (glyph 0), or a font whose raw form is not valid,
 * goes through QFontMetricsF or QPainter::drawText instead. Draw shapes the text just before it
 * builds the run, because the run reads the scratch vectors.
 */
#include "app/grid/GlyphText.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <array>

namespace {

// A clipped text may use the cell's margins too.
constexpr int kClipSlack = 3;

}  // namespace

// The lookups of one font keep characters below 256 in flat arrays and all others in a hash. Each
// character is looked up in the raw font once, and its result is kept for later texts whether or
// not it was found.
struct CGlyphText::FontGlyphs {
  explicit FontGlyphs(const QFont& f) : font(f), raw(QRawFont::fromFont(f)), metrics(f) {
    known.fill(false);
  }
  QFont font;
  QRawFont raw;
  QFontMetricsF metrics;
  std::array<bool, 256> known{};
  std::array<quint32, 256> latinIndex{};
  std::array<qreal, 256> latinAdvance{};
  QHash<char16_t, QPair<quint32, qreal>> others;

  // The glyph of one character and its advance; index 0 when the font lacks it.
  QPair<quint32, qreal> Glyph(QChar c) {
    const char16_t code = c.unicode();
    if (code < 256 && known[code]) return {latinIndex[code], latinAdvance[code]};
    if (code >= 256) {
      const auto found = others.constFind(code);
      if (found != others.constEnd()) return *found;
    }
    quint32 index = 0;
    int count = 1;
    if (raw.isValid()) raw.glyphIndexesForChars(&c, 1, &index, &count);
    QPointF advance;
    if (index != 0) raw.advancesForGlyphIndexes(&index, &advance, 1);
    const QPair<quint32, qreal> glyph{index, advance.x()};
    if (code < 256) {
      known[code] = true;
      latinIndex[code] = glyph.first;
      latinAdvance[code] = glyph.second;
    } else {
      others.insert(code, glyph);
    }
    return glyph;
  }
};

CGlyphText::CGlyphText() = default;
CGlyphText::~CGlyphText() = default;

CGlyphText::FontGlyphs& CGlyphText::GlyphsOf(const QFont& font) {
  for (auto& entry : m_fonts)
    if (entry->font == font) return *entry;
  m_fonts.push_back(std::make_unique<FontGlyphs>(font));
  return *m_fonts.back();
}

bool CGlyphText::Shape(FontGlyphs& glyphs, const QString& text, qreal& width) {
  m_indexes.clear();
  m_advances.clear();
  width = 0;
  for (const QChar c : text) {
    const auto glyph = glyphs.Glyph(c);
    // One missing character makes the whole text fall back, so a text is never drawn partly from
    // glyphs.
    if (glyph.first == 0) return false;
    m_indexes.push_back(glyph.first);
    m_advances.push_back(glyph.second);
    width += glyph.second;
  }
  return true;
}

int CGlyphText::Width(const QFont& font, const QString& text) {
  FontGlyphs& glyphs = GlyphsOf(font);
  qreal width = 0;
  if (!Shape(glyphs, text, width)) width = glyphs.metrics.horizontalAdvance(text);
  // Rounds up to whole pixels: 12.3 becomes 13, while 12.0 stays 12.
  return static_cast<int>(width + 0.999);
}

void CGlyphText::Draw(QPainter& painter, const QFont& font, const QColor& color, const QRect& rect,
                      Qt::Alignment alignment, const QString& text) {
  if (text.isEmpty()) return;
  FontGlyphs& glyphs = GlyphsOf(font);
  qreal width = 0;
  if (painter.pen().color() != color) painter.setPen(color);
  if (!glyphs.raw.isValid() || !Shape(glyphs, text, width)) {
    painter.setFont(font);
    painter.drawText(rect, static_cast<int>(alignment), text);
    return;
  }
  // Right alignment ends the text at the rect's last pixel: a rect from x 10 of width 50 ends at
  // 59, so a text 20 wide starts at 40.
  qreal x = rect.left();
  if (alignment & Qt::AlignRight)
    x = rect.right() + 1 - width;
  else if (alignment & Qt::AlignHCenter)
    x = rect.left() + (rect.width() - width) / 2;
  const qreal ascent = glyphs.raw.ascent();
  const qreal height = ascent + glyphs.raw.descent();
  // Centres the line box vertically: with top 0, height 20, ascent 11 and descent 3, the baseline
  // is 0 + 3 + 11 = 14, rounded to a whole pixel when drawn.
  const qreal baseline = rect.top() + (rect.height() - height) / 2 + ascent;
  m_positions.clear();
  qreal pen = 0;
  // The positions are relative to the run's origin, which drawGlyphRun places at x and the
  // baseline.
  for (const qreal advance : m_advances) {
    m_positions.push_back(QPointF(pen, 0));
    pen += advance;
  }
  // The run reads the glyphs and positions where they are; they outlive the drawing.
  QGlyphRun run;
  run.setRawFont(glyphs.raw);
  run.setRawData(m_indexes.data(), m_positions.data(), static_cast<int>(m_indexes.size()));
  // Only a text wider than its place is clipped: clipping every cell would cost more than its text.
  const bool bClip = width > rect.width();
  if (bClip) {
    painter.save();
    // The widened clip is intersected with the caller's clip, and the save and restore return the
    // painter to that clip afterwards.
    painter.setClipRect(rect.adjusted(-kClipSlack, 0, kClipSlack, 0), Qt::IntersectClip);
  }
  painter.drawGlyphRun(QPointF(x, std::round(baseline)), run);
  if (bClip) painter.restore();
}
