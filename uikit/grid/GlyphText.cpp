// A grid's cell texts drawn from glyphs looked up once per font and character.

#include "uikit/grid/GlyphText.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// The text whole, or its start cut with an ellipsis where it is wider than nWidth, measured in the
// painter's font as its device lays it out (a printer's metrics are not the screen's); empty when
// not even the ellipsis fits.
QString CutAtEnd(const QPainter& painter, const QString& text, int nWidth) {
  return QFontMetricsF(painter.font(), painter.device()).elidedText(text, Qt::ElideRight, nWidth);
}

// A clipped text may use the cell's margins too.
constexpr int kClipSlack = 3;
// Room around a text's area in which its rendering looks for pixels that reach beyond it.
constexpr int kSpillMargin = 16;
// Kept pixels, in bytes, of one generation: when the newer is full, the texts not drawn since the
// older one turned are let go.
constexpr qsizetype kGenerationBytes = CGlyphText::kKeptBytesLimit / 2;

// The font the painter would draw with after setFont(font): resolved against its device's font, and
// marked wholly set, so that another painter (of a scratch image) draws with it unchanged.
QFont DeviceResolved(const QPainter& painter, const QFont& font) {
  QPaintDevice* pDevice = painter.device();
  if (pDevice == nullptr || pDevice->devType() != QInternal::Widget) return font;
  QFont resolved = font.resolve(static_cast<QWidget*>(pDevice)->font());
  resolved.setResolveMask(QFont::AllPropertiesResolved);
  return resolved;
}

// The smallest rectangle of the pixels that differ from back. Most rows of a text's surroundings
// are all background, so whole rows are compared first.
QRect InkOf(const QImage& image, QRgb back) {
  const int width = image.width();
  const int height = image.height();
  const std::vector<QRgb> plain(static_cast<std::size_t>(width), back);
  const std::size_t nBytes = plain.size() * sizeof(QRgb);
  int left = width, top = -1, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y) {
    const auto* pLine = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    if (std::memcmp(pLine, plain.data(), nBytes) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    int first = 0;
    while (pLine[first] == back) ++first;
    int last = width - 1;
    while (pLine[last] == back) --last;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

std::optional<QImage::Format> ExactCopyFormat(QPainter& painter) {
  const QTransform transform = painter.deviceTransform();
  if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx()) ||
      transform.dy() != std::floor(transform.dy()))
    return std::nullopt;
  if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) return std::nullopt;
  QPaintEngine* pEngine = painter.paintEngine();
  if (pEngine == nullptr || pEngine->type() != QPaintEngine::Raster || pEngine->paintDevice() == nullptr)
    return std::nullopt;
  QPaintDevice* pDevice = pEngine->paintDevice();
  if (pDevice->devType() == QInternal::Image) {
    const QImage::Format format = static_cast<QImage*>(pDevice)->format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) return format;
  } else if (pDevice->devType() == QInternal::Pixmap && pDevice->depth() == 32) {
    return static_cast<QPixmap*>(pDevice)->hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32;
  }
  return std::nullopt;
}

struct CGlyphText::TextKey {
  QString text;
  int font;
  QRgb colour;
  QRgb back;
  int alignment;  // with the wrapping flag
  QRect rect;  // from the area's top left
  QSize area;
  bool operator==(const TextKey&) const = default;
};

size_t qHash(const CGlyphText::TextKey& key, size_t seed) {
  return qHashMulti(seed, key.text, key.font, key.colour, key.back, key.alignment, key.rect.left(), key.rect.top(),
                    key.rect.width(), key.rect.height(), key.area.width(), key.area.height());
}

// The device a paint draws on, when copies land on it as drawn texts would; the kept pixels are
// those of one such device kind at a time.
struct CGlyphText::Target {
  QImage::Format format;
  int dpiX;
  int dpiY;
  QFont font;  // the device's own: header texts and texts with a character their font lacks use it
  bool operator==(const Target&) const = default;
};

struct CGlyphText::TextPixels {
  QImage ink;      // the pixels the text changes, opaque; null when it changes none
  QPoint offset;   // of ink from the area's top left
  bool inside = true;
  QRect spill;     // when not inside: what it reaches, from the area's top left
};

// Two generations: the texts of the paints since the last turn, and those of the turn before, which
// come back into the newer one when drawn again and go when the newer one turns. Each generation
// holds at most kGenerationBytes.
struct CGlyphText::TextCache {
  QHash<TextKey, TextPixels> current;
  QHash<TextKey, TextPixels> previous;
  qsizetype nBytes = 0;
  qsizetype nPreviousBytes = 0;
  long nTurns = 0;

  static qsizetype BytesOf(const TextKey& key, const TextPixels& pixels) {
    return pixels.ink.sizeInBytes() + static_cast<qsizetype>(sizeof(TextKey) + sizeof(TextPixels)) +
           key.text.size() * 2;
  }
  const TextPixels* Find(const TextKey& key) {
    const auto found = current.constFind(key);
    if (found != current.constEnd()) return &*found;
    const auto old = previous.find(key);
    if (old == previous.end()) return nullptr;
    // Taken out of the older generation before it joins the newer one: joining may turn them over.
    TextPixels pixels = std::move(*old);
    previous.erase(old);
    nPreviousBytes -= BytesOf(key, pixels);
    return Add(key, std::move(pixels));
  }
  // The pixels as kept; null when they alone would exceed a generation (they are drawn anew).
  const TextPixels* Add(const TextKey& key, TextPixels pixels) {
    const qsizetype nSize = BytesOf(key, pixels);
    if (nSize > kGenerationBytes) return nullptr;
    if (nBytes + nSize > kGenerationBytes) {
      previous = std::move(current);
      current = {};
      nPreviousBytes = nBytes;
      nBytes = 0;
      ++nTurns;
    }
    nBytes += nSize;
    return &*current.insert(key, std::move(pixels));
  }
};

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

  // The mark that ends a text cut to fit: an ellipsis, or three full stops in a font without one.
  QString MarkText() {
    if (Glyph(QChar(0x2026)).first != 0) return QString(QChar(0x2026));
    return QStringLiteral("...");
  }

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

CGlyphText::CGlyphText() : m_pCache(std::make_unique<TextCache>()) {}
CGlyphText::~CGlyphText() = default;

int CGlyphText::FontIndexOf(const QFont& font) {
  for (std::size_t i = 0; i < m_fonts.size(); ++i)
    if (m_fonts[i]->font == font) return static_cast<int>(i);
  m_fonts.push_back(std::make_unique<FontGlyphs>(font));
  return static_cast<int>(m_fonts.size() - 1);
}

CGlyphText::FontGlyphs& CGlyphText::GlyphsOf(const QFont& font) {
  return *m_fonts[static_cast<std::size_t>(FontIndexOf(font))];
}

bool CGlyphText::Shape(FontGlyphs& glyphs, const QString& text, qreal& width) {
  m_indexes.clear();
  m_advances.clear();
  width = 0;
  for (const QChar c : text) {
    const auto glyph = glyphs.Glyph(c);
    if (glyph.first == 0) return false;
    m_indexes.push_back(glyph.first);
    m_advances.push_back(glyph.second);
    width += glyph.second;
  }
  return true;
}

std::size_t CGlyphText::CutToFit(FontGlyphs& glyphs, int nWidth, qreal& width) {
  const QString mark = glyphs.MarkText();
  qreal markWidth = 0;
  for (const QChar c : mark) markWidth += glyphs.Glyph(c).second;
  std::size_t nKept = 1;
  qreal kept = m_advances.front();
  while (nKept < m_advances.size() && kept + m_advances[nKept] + markWidth <= nWidth) kept += m_advances[nKept++];
  if (nKept == m_advances.size()) return nKept;  // a single character: nothing to cut
  m_indexes.resize(nKept);
  m_advances.resize(nKept);
  for (const QChar c : mark) {
    const auto glyph = glyphs.Glyph(c);
    if (glyph.first == 0) continue;  // a font without full stops either: the text is just cut
    m_indexes.push_back(glyph.first);
    m_advances.push_back(glyph.second);
  }
  width = kept + markWidth;
  return nKept;
}

QString CGlyphText::Shown(const QFont& font, const QString& text, int nWidth, const QFont& fallbackFont) {
  FontGlyphs& glyphs = GlyphsOf(font);
  qreal width = 0;
  if (!glyphs.raw.isValid() || !Shape(glyphs, text, width))
    return QFontMetricsF(fallbackFont).elidedText(text, Qt::ElideRight, nWidth);
  if (text.isEmpty() || width <= nWidth) return text;
  const auto nKept = static_cast<qsizetype>(CutToFit(glyphs, nWidth, width));
  return nKept == text.size() ? text : text.left(nKept) + glyphs.MarkText();
}

int CGlyphText::Width(const QFont& font, const QString& text) {
  FontGlyphs& glyphs = GlyphsOf(font);
  qreal width = 0;
  if (!Shape(glyphs, text, width)) width = glyphs.metrics.horizontalAdvance(text);
  return static_cast<int>(width + 0.999);
}

void CGlyphText::Draw(QPainter& painter, const QFont& font, const QColor& color, const QRect& rect,
                      Qt::Alignment alignment, const QString& text, const QFont* pFallbackFont) {
  if (text.isEmpty()) return;
  FontGlyphs& glyphs = GlyphsOf(font);
  qreal width = 0;
  if (painter.pen().color() != color) painter.setPen(color);
  if (!glyphs.raw.isValid() || !Shape(glyphs, text, width)) {
    painter.setFont(pFallbackFont != nullptr ? *pFallbackFont : font);
    painter.drawText(rect, static_cast<int>(alignment), CutAtEnd(painter, text, rect.width()));
    return;
  }
  if (width > rect.width()) CutToFit(glyphs, rect.width(), width);
  qreal x = rect.left();
  // Only a place too narrow for one character and the mark leaves the text wider: it is then shown
  // from its start.
  if (width > rect.width())
    x = rect.left();
  else if (alignment & Qt::AlignRight)
    x = rect.right() + 1 - width;
  else if (alignment & Qt::AlignHCenter)
    x = rect.left() + (rect.width() - width) / 2;
  const qreal ascent = glyphs.raw.ascent();
  const qreal height = ascent + glyphs.raw.descent();
  const qreal baseline = rect.top() + (rect.height() - height) / 2 + ascent;
  m_positions.clear();
  qreal pen = 0;
  for (const qreal advance : m_advances) {
    m_positions.push_back(QPointF(pen, 0));
    pen += advance;
  }
  // The run reads the glyphs and positions where they are; they outlive the drawing.
  QGlyphRun run;
  run.setRawFont(glyphs.raw);
  run.setRawData(m_indexes.data(), m_positions.data(), static_cast<int>(m_indexes.size()));
  // Only a text still wider than its place is clipped: clipping every cell would cost more than its text.
  const bool bClip = width > rect.width();
  if (bClip) {
    painter.save();
    painter.setClipRect(rect.adjusted(-kClipSlack, 0, kClipSlack, 0), Qt::IntersectClip);
  }
  painter.drawGlyphRun(QPointF(x, std::round(baseline)), run);
  if (bClip) painter.restore();
}

void CGlyphText::BeginPaint(QPainter& painter) {
  m_spills.clear();
  m_spilled = QRect();
  const std::optional<QImage::Format> format = m_bKeepPixels ? ExactCopyFormat(painter) : std::nullopt;
  m_bCopying = format.has_value();
  if (!m_bCopying) return;
  const Target target{*format, painter.device()->logicalDpiX(), painter.device()->logicalDpiY(),
                      DeviceResolved(painter, QFont())};
  // Pixels kept for another kind of device, or another font of it, would not match this one's.
  if (m_pTarget != nullptr && !(*m_pTarget == target)) m_pCache = std::make_unique<TextCache>();
  m_pTarget = std::make_unique<Target>(target);
}

const CGlyphText::TextPixels* CGlyphText::PixelsOf(QPainter& painter, const QFont& font, const QColor& color,
                                                  const QColor& back, const QRect& area, const QRect& rect,
                                                  Qt::Alignment alignment, const QString& text, bool bWrapped) {
  if (!m_bCopying || !back.isValid() || back.alpha() != 255 || rect.isEmpty() || !area.contains(rect))
    return nullptr;
  const QRect placed = rect.translated(-area.topLeft());
  const int nHow = static_cast<int>(alignment) | (bWrapped ? Qt::TextWordWrap : 0);
  const TextKey key{text, FontIndexOf(font), color.rgba(), back.rgba(), nHow, placed, area.size()};
  if (const TextPixels* pPixels = m_pCache->Find(key)) return pPixels;
  // Rendered as the painter would draw it, on the same background, with room to see what spills.
  QImage scratch(area.width() + 2 * kSpillMargin, area.height() + 2 * kSpillMargin, m_pTarget->format);
  scratch.setDotsPerMeterX(qRound(m_pTarget->dpiX / 0.0254));
  scratch.setDotsPerMeterY(qRound(m_pTarget->dpiY / 0.0254));
  if (scratch.isNull() || scratch.logicalDpiX() != m_pTarget->dpiX || scratch.logicalDpiY() != m_pTarget->dpiY)
    return nullptr;
  scratch.fill(back);
  const QRgb backPixel = reinterpret_cast<const QRgb*>(scratch.constScanLine(0))[0];
  {
    QPainter scratchPainter(&scratch);
    const QFont fallback = DeviceResolved(painter, font);
    DrawAs(scratchPainter, font, color, QRect(QPoint(kSpillMargin, kSpillMargin), area.size()),
           placed.translated(kSpillMargin, kSpillMargin), alignment, text, bWrapped, &fallback);
  }
  const QRect ink = InkOf(scratch, backPixel);
  const QRect inner(kSpillMargin, kSpillMargin, area.width(), area.height());
  TextPixels pixels;
  if (ink.isEmpty()) return m_pCache->Add(key, std::move(pixels));
  pixels.inside = inner.contains(ink);
  if (pixels.inside) {
    pixels.ink = scratch.copy(ink).convertToFormat(QImage::Format_RGB32);
    pixels.offset = ink.topLeft() - inner.topLeft();
  } else if (ink.left() == 0 || ink.top() == 0 || ink.right() == scratch.width() - 1 ||
             ink.bottom() == scratch.height() - 1) {
    pixels.spill = QRect(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21);  // it may reach anywhere
  } else {
    pixels.spill = ink.translated(-inner.topLeft());
  }
  return m_pCache->Add(key, std::move(pixels));
}

void CGlyphText::DrawOver(QPainter& painter, const QFont& font, const QColor& color, const QColor& back,
                          const QRect& area, const QRect& rect, Qt::Alignment alignment, const QString& text,
                          bool bKeepOut, bool bWrapped) {
  if (text.isEmpty()) return;
  const TextPixels* pPixels = PixelsOf(painter, font, color, back, area, rect, alignment, text, bWrapped);
  const auto spilledOn = [this](const QRect& target) {
    return m_spilled.intersects(target) &&
           std::any_of(m_spills.begin(), m_spills.end(), [&target](const QRect& spill) { return spill.intersects(target); });
  };
  if (pPixels != nullptr && pPixels->inside && !bKeepOut) {
    const QPoint at = area.topLeft() + pPixels->offset;
    if (pPixels->ink.isNull()) return;
    if (!spilledOn(QRect(at, pPixels->ink.size()))) {
      painter.drawImage(at, pPixels->ink);
      ++m_nCopied;
      return;
    }
  }
  ++m_nDrawn;
  DrawAs(painter, font, color, area, rect, alignment, text, bWrapped);
  if (pPixels != nullptr && !pPixels->inside) {
    m_spills.push_back(pPixels->spill.translated(area.topLeft()));
    m_spilled |= m_spills.back();
  }
}

CGlyphText::KeptStats CGlyphText::Kept() const {
  return {m_nCopied, m_nDrawn, m_pCache->nTurns, m_pCache->nBytes + m_pCache->nPreviousBytes};
}

void CGlyphText::DrawLaidOut(QPainter& painter, const QFont& font, const QColor& color, const QRect& clip,
                             const QRect& rect, int nFlags, const QString& text, const QFont* pFallbackFont,
                             bool bCutAtEnd) {
  painter.save();
  painter.setClipRect(clip, Qt::IntersectClip);
  painter.setPen(color);
  painter.setFont(pFallbackFont != nullptr ? *pFallbackFont : font);
  const QString shown = bCutAtEnd ? CutAtEnd(painter, text, rect.width()) : text;
  // A place too narrow for even the mark shows the text from its start, clipped.
  if (shown.isEmpty() && !text.isEmpty())
    painter.drawText(rect, (nFlags & ~static_cast<int>(Qt::AlignHorizontal_Mask)) | Qt::AlignLeft, text);
  else
    painter.drawText(rect, nFlags, shown);
  painter.restore();
}

void CGlyphText::DrawAs(QPainter& painter, const QFont& font, const QColor& color, const QRect& area,
                        const QRect& rect, Qt::Alignment alignment, const QString& text, bool bWrapped,
                        const QFont* pFallbackFont) {
  if (!bWrapped) {
    Draw(painter, font, color, rect, alignment, text, pFallbackFont);
    return;
  }
  // The cell around the area: its rules are part of the clip.
  DrawLaidOut(painter, font, color, area.adjusted(0, 0, 1, 1), rect, static_cast<int>(alignment) | Qt::TextWordWrap,
              text, pFallbackFont);
}
