#pragma once
// Draws a grid's cell texts from glyphs looked up once per font and character: far cheaper than
// laying each text out anew when a paint draws a thousand short numbers. A text with a character
// its font lacks is drawn the ordinary way, so that the font's fallbacks apply.
//
// On a screen, a text drawn over a plain background is kept as the pixels it leaves there, per text,
// font, colours, alignment and area size; drawing it there again copies those pixels, which is
// cheaper still and gives the very same picture. A text whose pixels reach beyond its area is drawn
// anew each time, and no copy made later in the same paint covers what it left outside its area.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <Qt>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// The format of the painter's raster image when copied pixels land on it exactly as drawn ones
// would (a whole-pixel offset, no opacity or other composition, an opaque 32-bit image); none
// otherwise.
std::optional<QImage::Format> ExactCopyFormat(QPainter& painter);

class CGlyphText {
 public:
  CGlyphText();
  ~CGlyphText();
  // The text in rect (already clipped by the caller) with the alignment. A text drawn the ordinary
  // way takes pFallbackFont when given (the font as the painted device resolves it).
  void Draw(QPainter& painter, const QFont& font, const QColor& color, const QRect& rect, Qt::Alignment alignment,
            const QString& text, const QFont* pFallbackFont = nullptr);
  // The text the ordinary way in rect, clipped to clip, with the alignment and text flags (such as
  // word wrapping); pFallbackFont as for Draw. With bCutAtEnd, a line wider than rect keeps its start
  // and is cut with an ellipsis, measured on the painted device, as Draw shows it on screen.
  void DrawLaidOut(QPainter& painter, const QFont& font, const QColor& color, const QRect& clip, const QRect& rect,
                   int nFlags, const QString& text, const QFont* pFallbackFont = nullptr, bool bCutAtEnd = false);
  // As Draw (or, with bWrapped, as DrawLaidOut wrapping words within the cell), for a rect inside an
  // area (the cell without its rules) that holds nothing but the back colour yet; bKeepOut draws
  // anew all the same (the area carries more, such as the current cell's frame).
  void DrawOver(QPainter& painter, const QFont& font, const QColor& color, const QColor& back, const QRect& area,
                const QRect& rect, Qt::Alignment alignment, const QString& text, bool bKeepOut = false,
                bool bWrapped = false);
  // A new paint, or a new band of one that fills its area again: earlier spills no longer count,
  // and whether the painter's device takes copies is asked once.
  void BeginPaint(QPainter& painter);
  // On by default; off draws every text anew, as the kept pixels must look.
  void SetKeepPixels(bool bKeep) { m_bKeepPixels = bKeep; }
  // The text's width in pixels of the painter's device.
  int Width(const QFont& font, const QString& text);
  // The text as Draw shows it in nWidth pixels: whole, or cut with the mark; fallbackFont is the
  // font a text with a character its font lacks is drawn with.
  QString Shown(const QFont& font, const QString& text, int nWidth, const QFont& fallbackFont);

  // What the kept pixels have done so far: texts copied from them, texts drawn anew, how often the
  // older generation was let go, and the bytes they hold now (never more than kKeptBytesLimit).
  struct KeptStats {
    long nCopied = 0;
    long nDrawn = 0;
    long nTurns = 0;
    qsizetype nBytes = 0;
  };
  KeptStats Kept() const;
  // Two generations of kept pixels, each of at most half of it.
  static constexpr qsizetype kKeptBytesLimit = 16 * 1024 * 1024;

 private:
  struct FontGlyphs;
  FontGlyphs& GlyphsOf(const QFont& font);
  int FontIndexOf(const QFont& font);
  // The text's glyphs and advances; false when the font lacks a character.
  bool Shape(FontGlyphs& glyphs, const QString& text, qreal& width);
  // Cuts the shaped glyphs to those that fit in nWidth with the mark after them, one at least, and
  // appends the mark's glyphs; returns how many of the text's glyphs stay (all of a single one,
  // which gets no mark) and sets width anew.
  std::size_t CutToFit(FontGlyphs& glyphs, int nWidth, qreal& width);

  struct TextKey;
  friend size_t qHash(const TextKey& key, size_t seed);
  struct TextPixels;
  struct TextCache;
  struct Target;
  // The text's pixels over the back colour, rendered once and kept; null when the painter's device
  // cannot take copies that match what drawing there would leave.
  const TextPixels* PixelsOf(QPainter& painter, const QFont& font, const QColor& color, const QColor& back,
                             const QRect& area, const QRect& rect, Qt::Alignment alignment, const QString& text,
                             bool bWrapped);
  // Draws as DrawOver's caller asked: one line of glyphs, or wrapped within the cell around area.
  void DrawAs(QPainter& painter, const QFont& font, const QColor& color, const QRect& area, const QRect& rect,
              Qt::Alignment alignment, const QString& text, bool bWrapped, const QFont* pFallbackFont = nullptr);

  std::vector<std::unique_ptr<FontGlyphs>> m_fonts;
  std::unique_ptr<TextCache> m_pCache;
  std::vector<QRect> m_spills;  // where texts drawn anew in this paint reached beyond their areas
  QRect m_spilled;              // all of them
  std::unique_ptr<Target> m_pTarget;  // the device the kept pixels were made for
  bool m_bCopying = false;            // whether the device of this paint takes copies
  bool m_bKeepPixels = true;
  long m_nCopied = 0;
  long m_nDrawn = 0;
  std::vector<quint32> m_indexes;  // scratch, reused between texts
  std::vector<qreal> m_advances;
  std::vector<QPointF> m_positions;
};
