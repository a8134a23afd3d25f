// The "Display Settings" page: each series' name, line colour and line width.

#include "charts/pages/ChartPage.h"

#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>
#include <algorithm>

#include "charts/colors/ColorRef.h"
#include "charts/pages/ChartSeriesSettings.h"
#include "charts/colors/ColorCellPopup.h"
#include "charts/colors/ColorNames.h"

namespace {

// The gap in pixels between the swatch and each edge of its square within the cell.
constexpr int kSwatchInset = 3;

// A colour cell holds its COLORREF as decimal text; text that does not parse yields 0.
std::uint32_t CellColor(const CGridStyle& style) { return style.Text().toUInt(); }

}  // namespace

CSeriesSettingsGrid::CSeriesSettingsGrid(CChartPage* pPage, QWidget* parent) : CGridWnd(parent), m_pPage(pPage) {}

QRect CSeriesSettingsGrid::ButtonRect(const QRect& cell, const CGridStyle& style) const {
  // As high as a line of text and a margin, at most the cell less one pixel above and below.
  const int nText = QFontMetrics(style.Font()).height() + 2;
  // For example, text 13 px high gives 15; a 20 px cell keeps 15, and a 12 px cell caps it at 10.
  const int nHeight = std::min(nText, cell.height() - 2);
  int nTop = cell.top() + 1;
  // Centred in a 20 px cell, a 15 px button starts 2 px below the top; bottom alignment places it
  // 1 px above the bottom edge.
  if (style.Alignment() & Qt::AlignVCenter) nTop = cell.top() + (cell.height() - nHeight) / 2;
  if (style.Alignment() & Qt::AlignBottom) nTop = cell.bottom() - 1 - nHeight;
  // The button is kButtonWidth wide and sits at the cell's right edge.
  return QRect(cell.right() - kButtonWidth, nTop, kButtonWidth, nHeight);
}

// The composed style gives the same font and alignment that DrawCellContent used, so a click is
// tested against the button as it was drawn.
QRect CSeriesSettingsGrid::DropDownRect(int nRow, int nCol) { return ButtonRect(CellRect(nRow, nCol), ComposeStyle(nRow, nCol)); }

void CSeriesSettingsGrid::DrawButton(QPainter& painter, const QRect& button) const {
  QStyleOption option;
  option.initFrom(this);
  option.rect = button;
  option.state |= QStyle::State_Raised | QStyle::State_Enabled;
  style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);
  // The arrow is drawn 3 px inside the button on every side.
  option.rect = button.adjusted(3, 3, -3, -3);
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, this);
}

// Returns false for cells without a colour or choice mark, so the grid draws those itself; true
// means the whole content was drawn here.
bool CSeriesSettingsGrid::DrawCellContent(QPainter& painter, const QRect& rect, int, int, const CGridStyle& style) {
  const int nMark = style.HasUserMark() ? style.UserMark() : 0;
  if (nMark != kColorCell && nMark != kChoiceCell) return false;
  const QRect button = ButtonRect(rect, style);
  // The text area keeps 4 px margins and stays clear of the button on the right.
  QRect text = rect.adjusted(4, 1, -(kButtonWidth + 4), -1);
  QString shown;
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  if (nMark == kColorCell) {
    const std::uint32_t crColor = CellColor(style);
    // The swatch is one and a half rows wide: a 20 px row gives 30 px, which the inset reduces to
    // a 24 by 14 box.
    const int nSwatch = rect.height() * 3 / 2;
    const QRect swatch = QRect(rect.left(), rect.top(), nSwatch, rect.height()).adjusted(kSwatchInset, kSwatchInset,
                                                                                           -kSwatchInset, -kSwatchInset);
    painter.fillRect(swatch, ColorFromRef(crColor));
    painter.setPen(Qt::black);
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    text.setLeft(swatch.right() + 1 + 4);
    shown = ColorName(crColor);
  } else {
    // A width cell holds the 1-based index of a choice. The default "0", or any index past the
    // list, shows blank.
    const int nChoice = style.Text().toInt();
    shown = nChoice >= 1 && nChoice <= m_choices.size() ? m_choices[nChoice - 1] : QString();
  }
  painter.setPen(style.HasTextColor() ? style.TextColor() : QColor(Qt::black));
  painter.setFont(style.Font());
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shown);
  DrawButton(painter, button);
  // Restoring also removes the clip that kept the swatch and text inside the cell.
  painter.restore();
  return true;
}

bool CSeriesSettingsGrid::OnLButtonClickedRowCol(int nRow, int nCol, Qt::KeyboardModifiers, const QPoint& point) {
  const CGridStyle style = ComposeStyle(nRow, nCol);
  const int nMark = style.HasUserMark() ? style.UserMark() : 0;
  // The click point is mapped into viewport coordinates, the same coordinates DropDownRect uses.
  const QPoint inViewport = viewport()->mapFrom(this, point);
  // A colour cell opens only on its button; a choice cell opens on a click anywhere in it.
  if (nMark == kColorCell && DropDownRect(nRow, nCol).contains(inViewport)) {
    OpenColorPopup(nRow, nCol);
    return true;
  }
  if (nMark == kChoiceCell) {
    OpenChoices(nRow, nCol);
    return true;
  }
  // False leaves every other click to the grid's own handling.
  return false;
}

void CSeriesSettingsGrid::OpenColorPopup(int nRow, int nCol) {
  SetCurrentCell(nRow, nCol);
  Redraw();
  const std::uint32_t crCurrent = GetValueRowCol(nRow, nCol).toUInt();
  // The popup starts at the cell's current colour and writes the chosen one back as decimal text
  // through TakeValue.
  auto* pPopup = new CColorCellPopup(
      crCurrent, [this, nRow, nCol](std::uint32_t crColor) { TakeValue(nRow, nCol, QString::asprintf("%d", static_cast<int>(crColor))); },
      this);
  const QRect cell = CellRect(nRow, nCol);
  // The popup is placed over the cell, in global screen coordinates.
  pPopup->Open(QRect(viewport()->mapToGlobal(cell.topLeft()), cell.size()));
}

void CSeriesSettingsGrid::OpenChoices(int nRow, int nCol) {
  SetCurrentCell(nRow, nCol);
  QMenu menu(this);
  // Choices are stored as i + 1, which matches the 1-based lookup in DrawCellContent.
  for (int i = 0; i < m_choices.size(); ++i) {
    QAction* pAction = menu.addAction(m_choices[i]);
    QObject::connect(pAction, &QAction::triggered, this,
                     [this, nRow, nCol, i] { TakeValue(nRow, nCol, QString::number(i + 1)); });
  }
  const QRect cell = CellRect(nRow, nCol);
  // exec blocks until a choice is made or the menu is dismissed; the menu is local and goes when
  // this returns.
  menu.exec(viewport()->mapToGlobal(cell.bottomLeft()));
}

void CSeriesSettingsGrid::TakeValue(int nRow, int nCol, const QString& value) {
  // Choosing the value already in the cell neither marks the page modified nor redraws.
  if (GetValueRowCol(nRow, nCol) == value) return;
  m_pPage->SetModified(true);
  SetValueRowCol(nRow, nCol, value);
  Redraw();
}

CChartPage::CChartPage(IChartSeriesSettings* pSettings)
    : CPropertyPage(QStringLiteral("Display Settings")), m_pSettings(pSettings) {}

void CChartPage::CreateControls() {
  auto* pLayout = new QVBoxLayout(this);
  // The grid is given this page so that TakeValue can mark it modified.
  m_pGrid = new CSeriesSettingsGrid(this, this);
  m_pGrid->SetDlgCtrlID(1016);
  m_pGrid->setMinimumHeight(180);
  pLayout->addWidget(m_pGrid);
}

bool CChartPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  font.setWeight(QFont::Normal);
  m_pGrid->StandardStyle().SetFont(font).SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_pGrid->SetColCount(3);
  // Row 0 is hidden with a height of 0; row 1 carries the column titles.
  m_pGrid->SetRowHeight(0, 0);
  m_pGrid->SetValueRowCol(1, 0, QStringLiteral("Chart Series"));
  m_pGrid->SetValueRowCol(1, 1, QStringLiteral("Line Color"));
  m_pGrid->SetValueRowCol(1, 2, QStringLiteral("Line Width"));
  m_pGrid->SetColWidth(0, 100);
  m_pGrid->SetColWidth(1, 120);
  m_pGrid->SetColWidth(2, 80);
  CGridStyle colour;
  // The user marks route these columns' cells to the custom drawing and click handling; the text
  // "0" is each cell's default value.
  colour.SetControl(EGridControl::Static).SetUserMark(CSeriesSettingsGrid::kColorCell).SetText(QStringLiteral("0"));
  m_pGrid->SetColStyle(1, colour);
  CGridStyle width;
  width.SetControl(EGridControl::Static).SetUserMark(CSeriesSettingsGrid::kChoiceCell).SetText(QStringLiteral("0"));
  m_pGrid->SetColStyle(2, width);
  // Splitting kWidths on newlines gives the four width choices, numbered 1 to 4 in the cells.
  m_pGrid->SetChoices(QString::fromLatin1(kWidths).split(QLatin1Char('\n')));
  FillRows();
  return true;
}

void CChartPage::FillRows() {
  const int nCount = m_pSettings->GetSeriesCount();
  // The grid is resized to exactly the header rows plus one row per series.
  m_pGrid->SetRowCount(CGridWnd::kHeaderRows + nCount);
  // Series names are read whole: a long one widens their column beyond its usual 100 pixels.
  const QFontMetrics metrics(m_pGrid->StandardStyle().Font());
  int nNames = 100;
  for (int i = 0; i < nCount; ++i) {
    // Each name gets 12 px of padding; a name 150 px wide makes the column 162 px.
    nNames = std::max(nNames, metrics.horizontalAdvance(QString::fromStdString(m_pSettings->GetSeriesName(i))) + 12);
  }
  m_pGrid->SetColWidth(0, nNames);
  // The minimum width is the three columns (names, 120 and 80) plus both frame edges and 20 px, so
  // no column is squeezed.
  m_pGrid->setMinimumWidth(nNames + 120 + 80 + 2 * m_pGrid->frameWidth() + 20);
  for (int i = 0; i < nCount; ++i) {
    m_pGrid->SetValueRowCol(GridRow(i), 0, QString::fromStdString(m_pSettings->GetSeriesName(i)));
    // The colour is written as unsigned decimal, which CellColor and OnApply read back with
    // toUInt.
    m_pGrid->SetValueRowCol(GridRow(i), 1, QString::asprintf("%lu", static_cast<unsigned long>(m_pSettings->GetSeriesColor(i))));
    // The width value becomes the cell's text, which DrawCellContent reads as a 1-based choice
    // index.
    m_pGrid->SetValueRowCol(GridRow(i), 2, QString::asprintf("%ld", static_cast<long>(m_pSettings->GetLineWidth(i))));
  }
  m_pGrid->Redraw();
}

bool CChartPage::OnApply() {
  if (m_pGrid != nullptr) {
    // Each data row r is handed back as series r - kHeaderRows, the inverse of GridRow.
    for (int r = CGridWnd::kHeaderRows; r < m_pGrid->GetRowCount(); ++r) {
      const int nSeries = r - CGridWnd::kHeaderRows;
      // toUInt and toInt return 0 for text that does not parse.
      m_pSettings->SetSeriesColor(nSeries, m_pGrid->GetValueRowCol(r, 1).toUInt());
      m_pSettings->SetLineWidth(nSeries, m_pGrid->GetValueRowCol(r, 2).toInt());
    }
    // The rows are refilled from the settings, so the grid shows what the chart kept.
    FillRows();
  }
  return CPropertyPage::OnApply();
}
