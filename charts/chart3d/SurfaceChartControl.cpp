// The 3D chart control on QtDataVisualization: the surface series, axes and colours, and the camera
// set from the view's rotation, elevation, zoom and offsets.

#include "charts/chart3d/SurfaceChartControl.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>
#include <QtDataVisualization/QValue3DAxis>
#include <QtDataVisualization/QValue3DAxisFormatter>
#include <algorithm>
#include <cmath>

#include "charts/chart3d/SurfacePage.h"
#include "charts/chart3d/SurfacePalette.h"
#include "charts/control/Chart3DMouse.h"
#include "charts/control/ChartPrintPreview.h"

namespace {

constexpr double kOffsetScale = 1500.0;  // an offset of 1500 moves the target by the graph's half width
// The camera's zoom level for a control zoom of 1: the views' reset zoom of 40 in a 650-pixel window
// gives 72, which shows the whole graph, its square base turned, with a margin.
constexpr double kZoomScale = 1.8;




// An angle in degrees brought into -180 .. 180.
float Normalised(int degrees) {
  // For example, 370 gives 10, 200 gives -160, -200 gives 160, and 540 gives 180, which is kept.
  int value = degrees % 360;
  if (value > 180) value -= 360;
  if (value < -180) value += 360;
  return static_cast<float>(value);
}

// Labels an axis with its values multiplied by a factor (volatilities held as fractions and read in
// percent), formatted as the axis's label format says.
class ScaledAxisFormatter final : public QValue3DAxisFormatter {
 public:
  // The factor changes only the label text; axis ranges and positions stay in stored units. A
  // factor of 100 labels the value 0.25 as 25, formatted as the axis says.
  explicit ScaledAxisFormatter(double factor) : m_factor(factor) {}
  double Factor() const { return m_factor; }

 protected:
  // Copies that the axis makes of its formatter keep the factor, through this and populateCopy.
  QValue3DAxisFormatter* createNewInstance() const override { return new ScaledAxisFormatter(m_factor); }
  QString stringForValue(qreal value, const QString& format) const override {
    return QValue3DAxisFormatter::stringForValue(value * m_factor, format);
  }
  void populateCopy(QValue3DAxisFormatter& copy) const override {
    QValue3DAxisFormatter::populateCopy(copy);
    static_cast<ScaledAxisFormatter&>(copy).m_factor = m_factor;
  }

 private:
  double m_factor;
};

}  // namespace

// The window stacks a header label above the chart or, when surfaces cannot be drawn, above a
// message.
CSurfaceChartControl::CSurfaceChartControl(QWidget* parent) : m_pWindow(new QWidget(parent)) {
  m_pWindow->setObjectName(QStringLiteral("Chart3DControl"));
  auto* layout = new QVBoxLayout(m_pWindow);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_pHeader = new QLabel(m_pWindow);
  m_pHeader->setObjectName(QStringLiteral("Chart3DHeader"));
  m_pHeader->setAlignment(Qt::AlignCenter);
  m_pHeader->setTextFormat(Qt::PlainText);  // titles carry symbols and document names
  m_pHeader->setAutoFillBackground(true);
  QPalette headerColours = m_pHeader->palette();
  headerColours.setColor(QPalette::Window, Qt::white);
  m_pHeader->setPalette(headerColours);
  // The default header font; the header stays hidden until a line is added.
  SetHeaderFont(QStringLiteral("Verdana"), 12, true, Qt::black);
  m_pHeader->hide();
  layout->addWidget(m_pHeader);

  // Checked once. Without drawing support the window shows the message, no graph is made, and the
  // event filter is never installed.
  m_bCanDraw = CanDrawSurfaces();
  if (!m_bCanDraw) {
    m_pMessage = new QLabel(NoOpenGLText(), m_pWindow);
    m_pMessage->setObjectName(QStringLiteral("Chart3DMessage"));
    m_pMessage->setAlignment(Qt::AlignCenter);
    m_pMessage->setWordWrap(true);
    layout->addWidget(m_pMessage, 1);
    return;
  }
  // The surface's window lives inside this window's own native window (made now, with its
  // ancestors'), so windows raised over the chart later stay above it.
  m_pWindow->setAttribute(Qt::WA_NativeWindow);
  // Installed only when surfaces can be drawn; the destructor removes it before releasing the
  // graph.
  m_pWindow->installEventFilter(this);
  MakeGraph();
}

CSurfaceChartControl::~CSurfaceChartControl() {
  m_pWindow->removeEventFilter(this);
  ReleaseGraph();
}

QString CSurfaceChartControl::NoOpenGLText() {
  return QStringLiteral("3D charts need OpenGL, which this display does not offer.");
}

void CSurfaceChartControl::Forward(const Chart3DMouseEvent& event) { DeliverChartMouse(m_pSink, event); }

void CSurfaceChartControl::ApplyCamera() {
  // Without a graph nothing is set, but the members keep the values.
  if (!m_pGraph) return;
  Q3DCamera* camera = m_pGraph->scene()->activeCamera();
  camera->setWrapYRotation(m_bFreeRotation);
  camera->setXRotation(Normalised(m_nRotation));
  // Elevation is turned into a Y rotation of 360 minus it: an elevation of 30 gives 330,
  // normalised to -30.
  camera->setYRotation(Normalised(360 - m_nElevation));
  // Zoom 40 at 100 percent gives 1.8 × 40 = 72; at 50 percent, 36. The level never goes below 1,
  // so a zoom of 0 gives 1.
  camera->setZoomLevel(static_cast<float>(std::max(1.0, kZoomScale * m_nZoom * m_dZoomPercent / 100.0)));
  // The horizontal offset is negated: 1500 moves the target to x -1.0, and a vertical offset of
  // 750 gives y 0.5.
  camera->setTarget(QVector3D(static_cast<float>(-m_nHorizOffset / kOffsetScale),
                              static_cast<float>(m_nVertOffset / kOffsetScale), 0.0f));
}

// Each camera setter stores its value and then applies the whole camera again.
template <typename T>
void CSurfaceChartControl::SetCamera(T& member, T value) {
  member = value;
  ApplyCamera();
}

void CSurfaceChartControl::PutRotation(int nDegrees) { SetCamera(m_nRotation, nDegrees); }

void CSurfaceChartControl::PutElevation(int nDegrees) { SetCamera(m_nElevation, nDegrees); }

void CSurfaceChartControl::PutZoom3D(int nZoom) { SetCamera(m_nZoom, nZoom); }

void CSurfaceChartControl::PutHorizOffset(int nOffset) { SetCamera(m_nHorizOffset, nOffset); }

void CSurfaceChartControl::PutVertOffset(int nOffset) { SetCamera(m_nVertOffset, nOffset); }

void CSurfaceChartControl::PutFreeRotation(bool bOn) { SetCamera(m_bFreeRotation, bOn); }

CSurfaceChartControl::Series* CSurfaceChartControl::Find(int nSeries) {
  // Null for any index outside the series list.
  if (nSeries < 0 || nSeries >= SeriesCount()) return nullptr;
  return &m_series[static_cast<std::size_t>(nSeries)];
}

const CSurfaceChartControl::Series* CSurfaceChartControl::Find(int nSeries) const {
  if (nSeries < 0 || nSeries >= SeriesCount()) return nullptr;
  return &m_series[static_cast<std::size_t>(nSeries)];
}

int CSurfaceChartControl::AddSeries(int nClass) {
  // Only surface series are taken; any other class returns -1 and adds nothing.
  if (nClass != CHART_SERIES_SURFACE) return -1;
  Series added;
  added.colour = QColor(0xFF, 0x80, 0x00);
  // Without a graph the series is kept without a surface: its data and looks are recorded but not
  // drawn.
  if (m_pGraph) {
    added.surface = new QSurface3DSeries;
    m_pGraph->addSeries(added.surface);
  }
  m_series.push_back(std::move(added));
  // Colours go to the element now in the list, since added was moved into it.
  ApplyColours(m_series.back());
  return SeriesCount() - 1;
}

void CSurfaceChartControl::RemoveSeries(int nIndex) {
  Series* found = Find(nIndex);
  if (!found) return;
  // A series without a surface only leaves the list. Erasing shifts the indices of every later
  // series down by one.
  if (found->surface) {
    m_pGraph->removeSeries(found->surface);
    delete found->surface;
  }
  m_series.erase(m_series.begin() + nIndex);
}

void CSurfaceChartControl::SetSeriesTitle(int nSeries, const QString& title) {
  if (Series* found = Find(nSeries)) {
    found->title = title;
    if (found->surface) found->surface->setName(title);
  }
}

void CSurfaceChartControl::ClearSeries(int nSeries) {
  if (Series* found = Find(nSeries)) {
    found->rows.clear();
    // The cleared rows reach the surface now, or when the last update lock is let go.
    found->dataChanged = true;
    HandOverData(*found);
  }
}

int CSurfaceChartControl::PointCount(int nSeries) const {
  const Series* found = Find(nSeries);
  if (!found) return 0;
  int count = 0;
  // Points are counted over all rows, so a point's index runs through the rows in order.
  for (const Row& row : found->rows) count += static_cast<int>(row.points.size());
  return count;
}

QString CSurfaceChartControl::PointLabel(int nSeries, int nPoint) const {
  const Series* found = Find(nSeries);
  if (!found || nPoint < 0) return {};
  // With rows of 3 and 4 points, point 5 falls in the second row at index 2.
  for (const Row& row : found->rows) {
    if (nPoint < static_cast<int>(row.points.size())) return row.points[static_cast<std::size_t>(nPoint)].label;
    nPoint -= static_cast<int>(row.points.size());
  }
  return {};
}

QColor CSurfaceChartControl::SeriesColor(int nSeries) const {
  const Series* found = Find(nSeries);
  return found ? found->colour : QColor();
}

void CSurfaceChartControl::SetSeriesColor(int nSeries, const QColor& colour) { SetLook(nSeries, &Series::colour, colour); }

int CSurfaceChartControl::AddSurfacePoint(int nSeries, double dX, double dY, double dZ, const QString& label,
                                          const QColor&) {
  Series* found = Find(nSeries);
  if (!found) return -1;
  // A new row starts whenever z differs from the last row's z, so points must come grouped by z: z
  // values 1, 1, 2, 1 make three rows.
  if (found->rows.empty() || found->rows.back().z != dZ) found->rows.push_back(Row{dZ, {}});
  found->rows.back().points.push_back(
      Point{QVector3D(static_cast<float>(dX), static_cast<float>(dY), static_cast<float>(dZ)), label});
  found->dataChanged = true;
  HandOverData(*found);
  // The new point is the last one, so its index is the count less one.
  return PointCount(nSeries) - 1;
}

void CSurfaceChartControl::HandOverData(Series& series) {
  // Skipped while updates are locked, when nothing changed, or without a surface; dataChanged
  // stays set, so LockWindowUpdates hands the data over later.
  if (m_nLocks > 0 || !series.dataChanged || !series.surface) return;
  series.dataChanged = false;
  // The surface needs rows of one length: each row is cut to the shortest.
  std::size_t columns = series.rows.empty() ? 0 : series.rows.front().points.size();
  for (const Row& row : series.rows) columns = std::min(columns, row.points.size());
  // resetArray takes the array and its rows over.
  auto* array = new QSurfaceDataArray;
  array->reserve(static_cast<qsizetype>(series.rows.size()));
  for (const Row& row : series.rows) {
    auto* dataRow = new QSurfaceDataRow(static_cast<qsizetype>(columns));
    for (std::size_t c = 0; c < columns; ++c)
      (*dataRow)[static_cast<qsizetype>(c)].setPosition(row.points[c].position);
    array->append(dataRow);
  }
  series.surface->dataProxy()->resetArray(array);
}

template <typename T>
void CSurfaceChartControl::SetLook(int nSeries, T Series::*member, const T& value) {
  if (Series* found = Find(nSeries)) {
    found->*member = value;
    ApplyColours(*found);
  }
}

void CSurfaceChartControl::ApplyColours(Series& series) {
  // Without a surface the looks are only stored.
  if (!series.surface) return;
  QSurface3DSeries* surface = series.surface;
  surface->setDrawMode(series.wireFrame ? QSurface3DSeries::DrawWireframe : QSurface3DSeries::DrawSurface);
  // A uniform colour is used only when neither flag is set; when both are set the palette wins.
  if (!series.usePalette && !series.useRange) {
    surface->setBaseColor(series.colour);
    surface->setColorStyle(Q3DTheme::ColorStyleUniform);
    return;
  }
  const QGradientStops stops = series.usePalette
                                   ? PaletteStops(PaletteBandColours(series.paletteSteps, series.paletteStyle))
                                   : QGradientStops{{0.0, series.rangeLow}, {1.0, series.rangeHigh}};
  // The stops are fitted using the series' colour value range and the Y axis's current minimum and
  // maximum.
  const QValue3DAxis* axis = m_pGraph->axisY();
  QLinearGradient gradient(0, 0, 0, 100);
  gradient.setStops(StopsOverAxis(stops, series.colourLow, series.colourHigh, axis->min(), axis->max()));
  surface->setBaseGradient(gradient);
  surface->setColorStyle(Q3DTheme::ColorStyleRangeGradient);
}

void CSurfaceChartControl::PutWireFrame(int nSeries, bool bOn) { SetLook(nSeries, &Series::wireFrame, bOn); }

void CSurfaceChartControl::PutUseColorRange(int nSeries, bool bOn) { SetLook(nSeries, &Series::useRange, bOn); }

void CSurfaceChartControl::PutUsePalette(int nSeries, bool bOn) { SetLook(nSeries, &Series::usePalette, bOn); }

void CSurfaceChartControl::PutRangeHighColor(int nSeries, const QColor& colour) { SetLook(nSeries, &Series::rangeHigh, colour); }

void CSurfaceChartControl::PutRangeLowColor(int nSeries, const QColor& colour) { SetLook(nSeries, &Series::rangeLow, colour); }

void CSurfaceChartControl::PutPaletteSteps(int nSeries, int nSteps) { SetLook(nSeries, &Series::paletteSteps, nSteps); }

void CSurfaceChartControl::PutPaletteStyle(int nSeries, int nStyle) { SetLook(nSeries, &Series::paletteStyle, nStyle); }

void CSurfaceChartControl::PutColorValueRange(int nSeries, double dLow, double dHigh) {
  if (Series* found = Find(nSeries)) {
    found->colourLow = dLow;
    found->colourHigh = dHigh;
    ApplyColours(*found);
  }
}

// Left maps to Y, Bottom to X and Depth to Z; null without a graph.
QValue3DAxis* CSurfaceChartControl::AxisOf(EChartAxis eAxis) const {
  if (!m_pGraph) return nullptr;
  switch (eAxis) {
    case EChartAxis::Left:
      return m_pGraph->axisY();
    case EChartAxis::Bottom:
      return m_pGraph->axisX();
    case EChartAxis::Depth:
      return m_pGraph->axisZ();
  }
  return nullptr;
}

CSurfaceChartControl::Axis& CSurfaceChartControl::AxisState(EChartAxis eAxis) {
  // Left is slot 0, Bottom slot 1, and any other axis slot 2.
  return m_axes[eAxis == EChartAxis::Left ? 0 : eAxis == EChartAxis::Bottom ? 1 : 2];
}

const CSurfaceChartControl::Axis& CSurfaceChartControl::AxisState(EChartAxis eAxis) const {
  return m_axes[eAxis == EChartAxis::Left ? 0 : eAxis == EChartAxis::Bottom ? 1 : 2];
}

void CSurfaceChartControl::ApplyAxis(EChartAxis eAxis) {
  QValue3DAxis* axis = AxisOf(eAxis);
  if (!axis) return;
  const Axis& state = AxisState(eAxis);
  axis->setTitle(state.title);
  axis->setTitleVisible(!state.title.isEmpty());
  axis->setAutoAdjustRange(state.automatic);
  // A fixed range is put only when the axis is not automatic.
  if (!state.automatic) axis->setRange(state.minimum, state.maximum);
  const auto* current = dynamic_cast<const ScaledAxisFormatter*>(axis->formatter());
  // The formatter is replaced only when the factor changes: a scaled one with the same factor, or
  // a plain one with factor 1, is kept.
  if (current ? current->Factor() == state.labelScale : state.labelScale == 1.0) return;
  // The axis owns its formatter and drops the one it had.
  axis->setFormatter(state.labelScale == 1.0 ? new QValue3DAxisFormatter : new ScaledAxisFormatter(state.labelScale));
}

void CSurfaceChartControl::SetAxisAutomatic(EChartAxis eAxis, bool bAutomatic) {
  Axis& state = AxisState(eAxis);
  if (QValue3DAxis* axis = AxisOf(eAxis); axis && !bAutomatic) {
    // The range the surface chose stays until another is put.
    state.minimum = axis->min();
    state.maximum = axis->max();
  }
  state.automatic = bAutomatic;
  if (QValue3DAxis* axis = AxisOf(eAxis)) axis->setAutoAdjustRange(bAutomatic);
}

void CSurfaceChartControl::SetAxisRange(EChartAxis eAxis, double dMinimum, double dMaximum) {
  Axis& state = AxisState(eAxis);
  // The range is stored as float, which is the precision the axis takes.
  state.minimum = static_cast<float>(dMinimum);
  state.maximum = static_cast<float>(dMaximum);
  state.automatic = false;
  if (QValue3DAxis* axis = AxisOf(eAxis)) axis->setRange(state.minimum, state.maximum);
}

double CSurfaceChartControl::AxisMinimum(EChartAxis eAxis) const {
  const QValue3DAxis* axis = AxisOf(eAxis);
  return axis ? axis->min() : AxisState(eAxis).minimum;
}

double CSurfaceChartControl::AxisMaximum(EChartAxis eAxis) const {
  const QValue3DAxis* axis = AxisOf(eAxis);
  return axis ? axis->max() : AxisState(eAxis).maximum;
}

void CSurfaceChartControl::SetAxisMinimum(EChartAxis eAxis, double dMinimum) {
  Axis& state = AxisState(eAxis);
  state.minimum = static_cast<float>(dMinimum);
  // The other end is taken from the axis, or from the state without a graph, so the state holds a
  // whole fixed range once automatic is off.
  state.maximum = static_cast<float>(AxisMaximum(eAxis));
  state.automatic = false;
  if (QValue3DAxis* axis = AxisOf(eAxis)) axis->setMin(state.minimum);
}

void CSurfaceChartControl::SetAxisMaximum(EChartAxis eAxis, double dMaximum) {
  Axis& state = AxisState(eAxis);
  // As for the minimum: the current minimum is kept with the new maximum, and automatic ranging
  // ends.
  state.minimum = static_cast<float>(AxisMinimum(eAxis));
  state.maximum = static_cast<float>(dMaximum);
  state.automatic = false;
  if (QValue3DAxis* axis = AxisOf(eAxis)) axis->setMax(state.maximum);
}

void CSurfaceChartControl::SetAxisTitle(EChartAxis eAxis, const QString& title) {
  AxisState(eAxis).title = title;
  if (QValue3DAxis* axis = AxisOf(eAxis)) {
    axis->setTitle(title);
    axis->setTitleVisible(!title.isEmpty());
  }
}

void CSurfaceChartControl::PutAxisLabelScale(EChartAxis eAxis, double dFactor) {
  AxisState(eAxis).labelScale = dFactor;
  ApplyAxis(eAxis);
}

void CSurfaceChartControl::SetHeaderFont(const QString& family, int nPointSize, bool bBold, const QColor& colour) {
  QFont font(family, nPointSize);
  font.setBold(bBold);
  m_pHeader->setFont(font);
  QPalette palette = m_pHeader->palette();
  // An invalid colour falls back to black.
  palette.setColor(QPalette::WindowText, colour.isValid() ? colour : QColor(Qt::black));
  m_pHeader->setPalette(palette);
}

void CSurfaceChartControl::ClearHeaderLines() {
  m_headerLines.clear();
  m_pHeader->clear();
  m_pHeader->hide();
}

void CSurfaceChartControl::AddHeaderLine(const QString& text) {
  m_headerLines.append(text);
  // Lines are joined with newlines, and the header shows from the first line on until
  // ClearHeaderLines hides it.
  m_pHeader->setText(m_headerLines.join(QLatin1Char('\n')));
  m_pHeader->show();
}

void CSurfaceChartControl::Zoom(double dPercent) {
  // Zooming multiplies: two calls with 50 leave 25 percent, until ResetZoom returns to 100.
  m_dZoomPercent = m_dZoomPercent * dPercent / 100.0;
  ApplyCamera();
}

void CSurfaceChartControl::ResetZoom() {
  m_dZoomPercent = 100.0;
  ApplyCamera();
}

void CSurfaceChartControl::LockWindowUpdates(bool bLock) {
  // Locks nest and the count never goes below zero. Lock, lock, unlock leaves 1; the next unlock
  // reaches 0 and hands over every changed series.
  m_nLocks = std::max(0, m_nLocks + (bLock ? 1 : -1));
  if (m_nLocks == 0)
    for (Series& series : m_series) HandOverData(series);
}

void CSurfaceChartControl::Draw(QPainter& painter, const QRect& target) {
  // The page's side in pixels and its pixels per point come from the painter and the target.
  const int nPixels = PagePixels(painter, target);
  DrawPage(painter, target, RenderPage(nPixels, PagePixelsPerPoint(painter, target, nPixels)));
}

QImage CSurfaceChartControl::RenderPage(int nPixels, double dPixelsPerPoint) {
  // Laid out in kChartPageSize logical units, drawn with nPixels a side.
  const double dScale = static_cast<double>(nPixels) / kChartPageSize;
  QImage page(nPixels, nPixels, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter pagePainter(&page);
    pagePainter.scale(dScale, dScale);
    // The header is drawn in layout units, and the chart starts below its bottom.
    const int nTop = DrawHeader(pagePainter, QRect(0, 0, kChartPageSize, kChartPageSize));
    const QRect chart(0, nTop, kChartPageSize, kChartPageSize - nTop);
    // A chart off screen has let its surface go: one is made for the page, and let go again after.
    MakeGraph();
    if (m_pGraph) {
      // The surface image is drawn in device pixels, so the scale is dropped and the header's
      // bottom is converted to pixels.
      pagePainter.resetTransform();
      const int nChartTop = static_cast<int>(std::lround(nTop * dScale));
      pagePainter.drawImage(QPoint(0, nChartTop),
                            RenderFilling(*m_pGraph, QSize(nPixels, nPixels - nChartTop), dPixelsPerPoint));
    } else {
      pagePainter.drawText(chart, Qt::AlignCenter | Qt::TextWordWrap, NoOpenGLText());
    }
  }
  // A hidden window lets the surface go again, as it had before this page was rendered.
  if (!m_pWindow->isVisible()) OnWindowHidden();
  return page;
}

void CSurfaceChartControl::DrawPage(QPainter& painter, const QRect& target, const QImage& page) {
  painter.save();
  // The page image is scaled to the target, so smooth scaling is turned on and the painter's state
  // is restored afterwards.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(target), page);
  painter.restore();
}

int CSurfaceChartControl::DrawHeader(QPainter& painter, const QRect& page) const {
  if (m_headerLines.isEmpty()) return 0;
  painter.setFont(m_pHeader->font());
  painter.setPen(m_pHeader->palette().color(QPalette::WindowText));
  QRect drawn;
  painter.drawText(page.adjusted(0, 4, 0, 0), Qt::AlignHCenter | Qt::AlignTop, m_headerLines.join(QLatin1Char('\n')),
                   &drawn);
  // The text's bottom plus a margin of 4 below it, matching the 4 left above.
  return drawn.bottom() + 1 + 4;
}

void CSurfaceChartControl::PrintPreview() {
  // The preview asks for its pages again whenever its page setup or zoom changes, and one rendering
  // of the surface takes the interface thread for a second or more on software OpenGL: the chart
  // cannot change under the modal preview, so the pages of the last sizes asked for are kept and
  // drawn again, any other rendered anew; all go when the preview closes.
  m_previewPages.Clear();
  ShowChartPrintPreview(m_pWindow, [this](QPainter& painter, const QRect& target) {
    const int nPixels = PagePixels(painter, target);
    const double dPixelsPerPoint = PagePixelsPerPoint(painter, target, nPixels);
    // Pages are kept by pixels and pixels per point, so going back to a size already rendered
    // draws the kept page.
    DrawPage(painter, target, m_previewPages.Page({nPixels, dPixelsPerPoint}, [&] {
      return RenderPage(nPixels, dPixelsPerPoint);
    }));
  });
  // The kept pages are let go when the preview closes, freeing their memory.
  m_previewPages.Clear();
}
