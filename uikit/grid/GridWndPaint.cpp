// The grid on screen: each band's cells composed once, filled and ruled from kept lines, texts from kept glyphs.

#include <QPaintEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "uikit/grid/GridWnd.h"

namespace {

// The look of a trader's grid: light rules, a clear selection.
const QColor kHeaderRule(0xB8, 0xBF, 0xC8);
const QColor kCellRule(0xDD, 0xE1, 0xE6);
const QColor kSelectionBack(0xC9, 0xDD, 0xF5);
const QColor kCurrentFrame(0x2F, 0x5F, 0xA8);

}  // namespace

void CGridWnd::paintEvent(QPaintEvent* event) {
  const QRect area = event->rect();
  if (area.isEmpty()) return;
  // What is on screen, whatever part is repainted: the engine calculates only the rows reported.
  const CGridRange visible = VisibleRange();
  OnPaintVisibleRange(visible.top, visible.left, visible.bottom, visible.right);

  QPainter painter(viewport());
  const std::vector<int> rows = RowsIn(area.top(), area.bottom());
  const std::vector<int> cols = ColsIn(area.left(), area.right());
  OnBeginPaintCells(rows, cols, false);
  PaintCells(painter, rows, cols, ScreenRectsOf(rows, cols), true);
  OnEndPaintCells();

  // What no cell covers.
  const int nRight = cols.empty() ? 0 : ColLeft(cols.back()) + GetColWidth(cols.back());
  int nBottom = 0;
  if (!rows.empty()) {
    const int last = rows.back();
    nBottom = RowTop(last) + GetRowHeight(last);
  }
  const QColor back = palette().color(QPalette::Base);
  if (nRight < area.right() + 1) painter.fillRect(QRect(nRight, area.top(), area.right() + 1 - nRight, area.height()), back);
  if (nBottom < area.bottom() + 1)
    painter.fillRect(QRect(area.left(), nBottom, area.width(), area.bottom() + 1 - nBottom), back);

  if (m_drag == EDrag::Move && m_nDropBoundary >= 0) {
    const int x = m_nDropBoundary < GetColCount() ? ColLeft(m_nDropBoundary)
                                                   : ColLeft(GetColCount() - 1) + GetColWidth(GetColCount() - 1);
    painter.fillRect(QRect(x - 1, 0, 3, viewport()->height()), kCurrentFrame);
  }
}

void CGridWnd::PaintCells(QPainter& painter, const std::vector<int>& rows, const std::vector<int>& cols,
                          const std::function<QRect(int, int)>& rectOf, bool bScreen) {
  // The scrolling part first, then the frozen bands over it, each clipped to its own area. Each
  // band composes its cells once, then fills them, rules them with one pen and writes their texts.
  const QRect all = painter.viewport();
  const int nHeaderHeight = HeaderHeight();
  const int nRowHeaderWidth = RowHeaderWidth();
  const std::vector<CGridRange>& joins = m_cells.Joins();
  const CGridStyle& standard = m_cells.StandardStyle();
  struct Band {
    bool frozenRow;
    bool frozenCol;
  };
  // The items' storage is kept from paint to paint: a large paint composes thousands of them.
  std::vector<PaintItem> items = std::move(m_paintItems);
  items.reserve(rows.size() * cols.size());
  std::vector<QRect> rules;  // one pixel wide or high: filled, which is far cheaper than drawing lines
  for (const Band band : {Band{false, false}, Band{false, true}, Band{true, false}, Band{true, true}}) {
    const QRect clip(band.frozenCol ? 0 : nRowHeaderWidth, band.frozenRow ? 0 : nHeaderHeight,
                     band.frozenCol ? nRowHeaderWidth : all.width() * 4,
                     band.frozenRow ? nHeaderHeight : all.height() * 4);
    if (clip.isEmpty()) continue;
    items.clear();
    std::vector<const CGridRange*> drawnJoins;
    for (const int row : rows) {
      if ((row < kHeaderRows) != band.frozenRow) continue;
      for (const int col : cols) {
        if ((col == 0) != band.frozenCol) continue;
        const CGridRange cover = GetCoveredRange(row, col);
        if (cover.top != cover.bottom || cover.left != cover.right) {
          const auto join = std::find(joins.begin(), joins.end(), cover);
          if (join != joins.end()) {
            if (std::find(drawnJoins.begin(), drawnJoins.end(), &*join) != drawnJoins.end()) continue;
            drawnJoins.push_back(&*join);
          }
        }
        const QRect rect = rectOf(cover.top, cover.left);
        if (!rect.isEmpty()) items.push_back({rect, cover.top, cover.left, ComposeStyle(cover.top, cover.left)});
      }
    }
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    const bool bHeader = band.frozenRow || band.frozenCol;
    // A band without joins is filled once and ruled with one line per row and column boundary;
    // only cells of another colour are filled again.
    const bool bPlain = !band.frozenRow && m_cells.JoinBottom() < kHeaderRows && !items.empty();
    const QColor plainBack = standard.HasBackColor() ? standard.BackColor() : QColor(Qt::white);
    rules.clear();
    const QColor rule = bHeader ? kHeaderRule : kCellRule;
    if (bPlain) {
      QRect area;
      std::vector<int> rights, bottoms;
      for (const PaintItem& item : items) {
        area |= item.rect;
        rights.push_back(item.rect.right());
        bottoms.push_back(item.rect.bottom());
      }
      std::sort(rights.begin(), rights.end());
      rights.erase(std::unique(rights.begin(), rights.end()), rights.end());
      std::sort(bottoms.begin(), bottoms.end());
      bottoms.erase(std::unique(bottoms.begin(), bottoms.end()), bottoms.end());
      FillRuled(painter, m_ruledLines[band.frozenCol ? 1 : 0], area, rights, bottoms, plainBack, rule);
      // Every cell's right and bottom edges are rules already.
      for (const PaintItem& item : items) {
        const QColor back = CellBackground(item.style, item.row, item.col, bScreen);
        if (back != plainBack) painter.fillRect(item.rect.adjusted(0, 0, -1, -1), back);
      }
    } else {
      for (const PaintItem& item : items) {
        painter.fillRect(item.rect, CellBackground(item.style, item.row, item.col, bScreen));
        rules.emplace_back(item.rect.right(), item.rect.top(), 1, item.rect.height());
        rules.emplace_back(item.rect.left(), item.rect.bottom(), item.rect.width(), 1);
      }
    }
    for (const QRect& line : rules) painter.fillRect(line, rule);
    m_glyphs.BeginPaint(painter);  // the band's area was just filled
    for (const PaintItem& item : items) PaintCellText(painter, item.rect, item.row, item.col, item.style, bScreen);
    painter.restore();
  }
  items.clear();
  m_paintItems = std::move(items);
}

void CGridWnd::FillRuled(QPainter& painter, RuledLines& kept, const QRect& area, const std::vector<int>& rights,
                         const std::vector<int>& bottoms, const QColor& back, const QColor& rule) {
  const std::optional<QImage::Format> format = m_bKeepPixels ? ExactCopyFormat(painter) : std::nullopt;
  if (!format) {
    painter.fillRect(area, back);
    for (const int x : rights) painter.fillRect(QRect(x, area.top(), 1, area.height()), rule);
    for (const int y : bottoms) painter.fillRect(QRect(area.left(), y, area.width(), 1), rule);
    return;
  }
  // A rule one pixel wide is filled line by line, a call for each line it crosses; the lines between
  // two row rules are all alike, so they are copied in blocks from lines ruled once.
  const int nLines = std::min(area.height(), kRuledLines);
  std::vector<int> ruledAt;
  for (const int x : rights) ruledAt.push_back(x - area.left());
  const bool bSame = kept.lines.size() == QSize(area.width(), nLines) && kept.lines.format() == *format &&
                     kept.back == back && kept.rule == rule && kept.at == ruledAt;
  if (!bSame) {
    kept.lines = QImage(area.width(), nLines, *format);
    QPainter linePainter(&kept.lines);
    linePainter.fillRect(kept.lines.rect(), back);
    for (const int x : ruledAt) linePainter.fillRect(QRect(x, 0, 1, nLines), rule);
    kept.back = back;
    kept.rule = rule;
    kept.at = std::move(ruledAt);
  }
  int y = area.top();
  auto nextRule = std::lower_bound(bottoms.begin(), bottoms.end(), y);
  while (y <= area.bottom()) {
    const int nEnd = nextRule != bottoms.end() ? std::min(*nextRule, area.bottom() + 1) : area.bottom() + 1;
    for (int from = y; from < nEnd; from += nLines) {
      const int nCount = std::min(nLines, nEnd - from);
      painter.drawImage(QRect(area.left(), from, area.width(), nCount), kept.lines, QRect(0, 0, area.width(), nCount));
    }
    if (nextRule == bottoms.end() || *nextRule > area.bottom()) break;
    painter.fillRect(QRect(area.left(), *nextRule, area.width(), 1), rule);
    y = *nextRule + 1;
    ++nextRule;
  }
}

QColor CGridWnd::CellBackground(const CGridStyle& style, int nRow, int nCol, bool bScreen) const {
  const QColor back = style.HasBackColor() ? style.BackColor() : QColor(Qt::white);
  if (!bScreen || nRow < kHeaderRows || nCol == 0 || !IsCellSelected(nRow, nCol)) return back;
  // The selection tints the cell's own colour, so coloured columns stay recognisable.
  return QColor((back.red() + kSelectionBack.red() * 2) / 3, (back.green() + kSelectionBack.green() * 2) / 3,
                (back.blue() + kSelectionBack.blue() * 2) / 3);
}

void CGridWnd::PaintCellText(QPainter& painter, const QRect& rect, int nRow, int nCol, const CGridStyle& style,
                             bool bScreen) {
  const bool bFramed = bScreen && nRow == m_nCurRow && nCol == m_nCurCol && !IsEditing();
  if (bFramed) {
    painter.setPen(QPen(kCurrentFrame, 2));
    painter.drawRect(rect.adjusted(1, 1, -1, -1));
  }
  if (DrawCellContent(painter, rect, nRow, nCol, style)) return;
  if (!style.HasText() || style.Text().isEmpty()) return;
  const QRect textRect = TextRectOf(rect);
  const QColor text = style.HasTextColor() ? style.TextColor() : QColor(Qt::black);
  const Qt::Alignment alignment = style.Alignment();
  // Header texts wrap within their cells; data cells are one line, drawn from cached glyphs.
  const bool bHeader = nRow < kHeaderRows;
  if (bScreen && (bHeader || !style.Text().contains(QLatin1Char('\n')))) {
    m_glyphs.DrawOver(painter, style.Font(), text, CellBackground(style, nRow, nCol, bScreen),
                      rect.adjusted(0, 0, -1, -1), textRect, alignment, style.Text(), bFramed, bHeader);
    return;
  }
  const int wrap = bHeader ? Qt::TextWordWrap : 0;
  // On paper too, a one-line data text that does not fit keeps its start: its last digits alone
  // would read as another number.
  const bool bOneLine = !bHeader && !style.Text().contains(QLatin1Char('\n'));
  m_glyphs.DrawLaidOut(painter, style.Font(), text, rect, textRect, static_cast<int>(alignment) | wrap, style.Text(),
                       nullptr, bOneLine);
}

QString CGridWnd::ShownText(int nRow, int nCol) { return ShownTextOf(nRow, nCol, ComposeStyle(nRow, nCol)); }

QString CGridWnd::ShownTextOf(int nRow, int nCol, const CGridStyle& style) {
  const QRect rect = CellRect(nRow, nCol);
  if (!style.HasText() || rect.isEmpty() || nRow < kHeaderRows || style.Text().contains(QLatin1Char('\n')))
    return style.Text();
  return m_glyphs.Shown(style.Font(), style.Text(), TextRectOf(rect).width(), style.Font().resolve(viewport()->font()));
}

bool CGridWnd::ShowCutTextTip(const QPoint& point, const QPoint& globalPoint) {
  int nRow = -1;
  int nCol = -1;
  if (!HitTest(point, nRow, nCol)) return false;
  const CGridRange cover = GetCoveredRange(nRow, nCol);
  const CGridStyle style = ComposeStyle(cover.top, cover.left);
  if (ShownTextOf(cover.top, cover.left, style) == style.Text()) return false;
  // Cell texts come from outside (symbols, descriptions): never read as markup.
  QToolTip::showText(globalPoint, Qt::convertFromPlainText(style.Text(), Qt::WhiteSpaceNormal), viewport(),
                     CellRect(cover.top, cover.left));
  return true;
}
