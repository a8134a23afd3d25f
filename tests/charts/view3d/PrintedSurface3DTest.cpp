// File > Print on a 3D tab, on the real surface (virtual X display, software OpenGL): the print
// preview opens, and the page it shows, taken at 300 dpi as the printer gets it, has the chart across
// the printable width with its axis titles as tall as 8-point type and as sharp as on the screen;
// so with each of two fonts of different proportions as the labels' font (DejaVu Sans, and Nimbus
// Sans, which many systems give for the charts' Arial). With VELMORA_3D_PRINT_SHOT set, the page is
// also saved to that path, the font's name before its extension. Printed to a file, directly or from
// the preview, the page lands as a save would.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTest>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QValue3DAxis>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/document/CommandIds.h"
#include "tests/charts/support/PreviewWatch.h"
#include "tests/charts/view3d/ShownPositionTab.h"
#include "tests/support/PrintDialogRefusals.h"
#include "tests/support/PrintsToForeignFolder.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "uikit/flattab/CustXTFlatTabCtrl.h"

namespace {

constexpr int kDpi = 300;

// The preview's first page as its printer got it, drawn at kDpi, with the printable area in it.
struct PrintedPage {
  QImage image;
  QRect printable;
};

// The preview shows each page as an item of its scene, the paper inside a border: the page drawn
// again from what the printer was given.
std::optional<PrintedPage> TakeFirstPage(QPrintPreviewDialog& preview) {
  auto* pView = preview.findChild<QGraphicsView*>();
  if (pView == nullptr || pView->scene() == nullptr) return std::nullopt;
  const QGraphicsItem* pFirst = nullptr;
  for (const QGraphicsItem* pItem : pView->scene()->items()) {
    if (pItem->parentItem() == nullptr && (pFirst == nullptr || pItem->pos().y() < pFirst->pos().y())) pFirst = pItem;
  }
  if (pFirst == nullptr) return std::nullopt;
  const QRectF bounds = pFirst->boundingRect();
  const QRectF paper(pFirst->pos(), QSizeF(bounds.width() + 2 * bounds.left(), bounds.height() + 2 * bounds.top()));
  QPrinter& printer = *preview.printer();
  const double dScale = static_cast<double>(kDpi) / printer.resolution();
  PrintedPage page;
  page.image = QImage((paper.size() * dScale).toSize(), QImage::Format_RGB32);
  page.image.fill(Qt::white);
  {
    QPainter painter(&page.image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    pView->scene()->render(&painter, QRectF(page.image.rect()), paper);
  }
  page.printable = printer.pageLayout().paintRectPixels(kDpi);
  return page;
}

// File > Print on the view: how long the preview took to show, and its first page.
struct Preview {
  qint64 shownMs = -1;
  std::optional<PrintedPage> page;
};
Preview PrintPreview(CView& view) {
  Preview result;
  result.shownMs = WatchPrintPreview([&] { view.RouteCommand(ID_FILE_PRINT); },
                                     [&](QPrintPreviewDialog& preview) { result.page = TakeFirstPage(preview); });
  return result;
}

// Text is black on the page: a pixel near black without colour (the surface is coloured, the grid's
// lines grey). Only the body of a stroke counts, a pixel in a dark square of four: a lone dark pixel is
// an edge of something else.
bool IsDark(QRgb pixel) {
  const int nHigh = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
  const int nLow = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
  return nHigh < 60 && nHigh - nLow <= 12;
}
std::vector<char> TextMask(const QImage& image, const QRect& area) {
  std::vector<char> dark(static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height()), 0);
  const auto at = [&](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(area.width()) + static_cast<std::size_t>(x); };
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x) dark[at(x, y)] = IsDark(image.pixel(area.left() + x, area.top() + y)) ? 1 : 0;
  std::vector<char> text(dark.size(), 0);
  for (int y = 0; y + 1 < area.height(); ++y)
    for (int x = 0; x + 1 < area.width(); ++x)
      if (dark[at(x, y)] && dark[at(x + 1, y)] && dark[at(x, y + 1)] && dark[at(x + 1, y + 1)])
        text[at(x, y)] = text[at(x + 1, y)] = text[at(x, y + 1)] = text[at(x + 1, y + 1)] = 1;
  return text;
}

// The mask grown by nReach pixels each way along one direction: nCount runs of nLength cells, a run
// starting every nRunStep cells and its cells nStep apart.
std::vector<char> GrownAlong(const std::vector<char>& mask, int nCount, int nLength, int nRunStep, int nStep,
                             int nReach) {
  std::vector<char> grown(mask.size(), 0);
  for (int nRun = 0; nRun < nCount; ++nRun) {
    const auto at = [&](int i) { return static_cast<std::size_t>(nRun) * nRunStep + static_cast<std::size_t>(i) * nStep; };
    int nLast = -1000000;
    for (int i = 0; i < nLength + nReach; ++i) {
      if (i < nLength && mask[at(i)]) nLast = i;
      const int nTo = i - nReach;
      if (nTo >= 0 && nTo < nLength && i - nLast <= 2 * nReach) grown[at(nTo)] = 1;
    }
  }
  return grown;
}

// The mask grown by nReach pixels each way (a square), so that letters and words of a line join.
std::vector<char> Grown(const std::vector<char>& mask, int nWidth, int nHeight, int nReach) {
  const std::vector<char> across = GrownAlong(mask, nHeight, nWidth, nWidth, 1, nReach);
  return GrownAlong(across, nWidth, nHeight, 1, nWidth, nReach);
}

// A line of text drawn on the page, at any angle: its pixels, their length along the line and the
// text's height across it.
struct TextLine {
  std::vector<QPoint> pixels;
  double length = 0.0;
  double height = 0.0;
};

// The length and height of the pixels along and across their main direction.
void Measure(TextLine& line) {
  double dMeanX = 0.0, dMeanY = 0.0;
  for (const QPoint& p : line.pixels) {
    dMeanX += p.x();
    dMeanY += p.y();
  }
  const double n = static_cast<double>(line.pixels.size());
  dMeanX /= n;
  dMeanY /= n;
  double dXX = 0.0, dXY = 0.0, dYY = 0.0;
  for (const QPoint& p : line.pixels) {
    dXX += (p.x() - dMeanX) * (p.x() - dMeanX);
    dXY += (p.x() - dMeanX) * (p.y() - dMeanY);
    dYY += (p.y() - dMeanY) * (p.y() - dMeanY);
  }
  const double dAngle = 0.5 * std::atan2(2.0 * dXY, dXX - dYY);
  const double dAlongX = std::cos(dAngle), dAlongY = std::sin(dAngle);
  double dLowAlong = 1e9, dHighAlong = -1e9, dLowAcross = 1e9, dHighAcross = -1e9;
  for (const QPoint& p : line.pixels) {
    const double dAlong = p.x() * dAlongX + p.y() * dAlongY;
    const double dAcross = -p.x() * dAlongY + p.y() * dAlongX;
    dLowAlong = std::min(dLowAlong, dAlong);
    dHighAlong = std::max(dHighAlong, dAlong);
    dLowAcross = std::min(dLowAcross, dAcross);
    dHighAcross = std::max(dHighAcross, dAcross);
  }
  line.length = dHighAlong - dLowAlong + 1.0;
  line.height = dHighAcross - dLowAcross + 1.0;
}

// The lines of text in a part of the image, the longest first: text pixels closer than nGap join.
std::vector<TextLine> TextLines(const QImage& image, const QRect& area, int nGap) {
  const int nWidth = area.width(), nHeight = area.height();
  const std::vector<char> text = TextMask(image, area);
  const std::vector<char> grown = Grown(text, nWidth, nHeight, std::max(1, nGap / 2));
  std::vector<int> group(text.size(), -1);
  std::vector<TextLine> lines;
  std::vector<std::size_t> stack;
  for (std::size_t start = 0; start < text.size(); ++start) {
    if (!text[start] || group[start] >= 0) continue;
    TextLine line;
    const int nGroup = static_cast<int>(lines.size());
    group[start] = nGroup;
    stack.assign(1, start);
    while (!stack.empty()) {
      const std::size_t at = stack.back();
      stack.pop_back();
      const int x = static_cast<int>(at % static_cast<std::size_t>(nWidth));
      const int y = static_cast<int>(at / static_cast<std::size_t>(nWidth));
      if (text[at]) line.pixels.emplace_back(area.left() + x, area.top() + y);
      for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
        const int nx = x + d.x(), ny = y + d.y();
        if (nx < 0 || ny < 0 || nx >= nWidth || ny >= nHeight) continue;
        const std::size_t next = static_cast<std::size_t>(ny) * static_cast<std::size_t>(nWidth) + static_cast<std::size_t>(nx);
        if (!grown[next] || group[next] >= 0) continue;
        group[next] = nGroup;
        stack.push_back(next);
      }
    }
    Measure(line);
    lines.push_back(std::move(line));
  }
  std::sort(lines.begin(), lines.end(), [](const TextLine& a, const TextLine& b) { return a.length > b.length; });
  return lines;
}

// A title as it would be printed in 8-point type of the surface's label font at kDpi.
TextLine EightPointTitle(const QFont& labelFont, const QString& title) {
  QImage image(2000, 300, QImage::Format_RGB32);
  image.setDotsPerMeterX(static_cast<int>(kDpi / 0.0254));
  image.setDotsPerMeterY(static_cast<int>(kDpi / 0.0254));
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    QFont font = labelFont;
    font.setPointSizeF(8.0);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, title);
  }
  std::vector<TextLine> lines = TextLines(image, image.rect(), 20);
  return lines.empty() ? TextLine{} : lines.front();
}

// The horizontal extent of everything drawn (not white) in a part of the image.
int DrawnWidth(const QImage& image, const QRect& area) {
  int nLeft = area.right(), nRight = area.left();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(image.pixel(x, y)) < 235) {
        nLeft = std::min(nLeft, x);
        nRight = std::max(nRight, x);
      }
  return std::max(0, nRight - nLeft + 1);
}

// A font file for the surface's labels, of the packages scripts/deps.sh installs.
struct LabelFont {
  const char* name;
  const char* file;
};
void PrintTo(const LabelFont& font, std::ostream* out) { *out << font.name; }

// The font of file made the labels' font of the graph, at the size the labels have: the family
// loaded from the file and the one the labels then have; none when the file cannot be loaded.
struct UsedFont {
  std::string loaded;
  std::string used;
};
UsedFont UseLabelFont(Q3DSurface& graph, const QString& file) {
  const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(file));
  if (families.isEmpty()) return {};
  QFont font = graph.activeTheme()->font();
  font.setFamilies({families.front()});
  graph.activeTheme()->setFont(font);
  // Without its foundry, which names a family that more than one foundry has ("Nimbus Sans [urw]").
  return {families.front().toStdString(),
          QFontInfo(graph.activeTheme()->font()).family().section(QStringLiteral(" ["), 0, 0).toStdString()};
}

// The longest wait for the preview: a hang guard only, however busy the machine (its time is measured
// by bench_surface_print).
constexpr qint64 kPreviewHangMs = 60000;

class PrintedSurface3D : public ::testing::TestWithParam<LabelFont> {};

INSTANTIATE_TEST_SUITE_P(
    LabelFonts, PrintedSurface3D,
    ::testing::Values(LabelFont{"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                      LabelFont{"NimbusSans", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"}),
    [](const ::testing::TestParamInfo<LabelFont>& info) { return std::string(info.param.name); });

TEST_P(PrintedSurface3D, FilePrintShowsTheChartAcrossThePageWithTitlesAtLeastEightPoint) {
  const LabelFont& labelFont = GetParam();
  CChainDocument chain({90, 95, 100, 105, 110});
  ASSERT_TRUE(chain.Build()) << chain.Error();
  ASSERT_NO_FATAL_FAILURE(AddSpread(chain, true));
  CTabKindRegistration kind(TAB_KIND_3D_POSITION, CRuntimeClass::Of<C3DPositionChartView>("C3DPositionChartView"));
  ShownPositionTab shown;
  ASSERT_NO_FATAL_FAILURE(ShowPositionTab(chain.Doc(), shown));
  // The volatility along X, the days along Z: the titles the user printed.
  QRect tab;
  ASSERT_TRUE(shown.pView->XTabs()->GetItemRect(2, tab));
  QTest::mouseClick(shown.pView->XTabs(), Qt::LeftButton, {}, tab.center());
  ASSERT_TRUE(Plotted(*shown.pView));
  Q3DSurface& graph = *shown.pSurface->Graph();
  const QStringList titles = {graph.axisX()->title(), graph.axisZ()->title(), graph.axisY()->title()};
  ASSERT_EQ(titles, QStringList({"Volatility (%)", "Days to Exp (Days)", "Profit/Loss ($)"}));
  const UsedFont used = UseLabelFont(graph, QString::fromLatin1(labelFont.file));
  ASSERT_FALSE(used.loaded.empty()) << labelFont.file << " (scripts/deps.sh installs it)";
  ASSERT_EQ(used.used, used.loaded) << "the labels' font";
  // One strong colour for the surface, so that its shadows are never taken for black text.
  shown.pSurface->PutUseColorRange(0, false);
  shown.pSurface->PutUsePalette(0, false);
  shown.pSurface->SetSeriesColor(0, Qt::red);
  QTest::qWait(500);

  const Preview preview = PrintPreview(*shown.pView);
  ASSERT_GE(preview.shownMs, 0) << "no preview was shown";
  RecordProperty("previewMs", static_cast<int>(preview.shownMs));
  EXPECT_LT(preview.shownMs, kPreviewHangMs) << "the preview took " << preview.shownMs << " ms to open";
  ASSERT_TRUE(preview.page.has_value()) << "the preview shows no page";
  const PrintedPage& page = *preview.page;
  if (const char* path = std::getenv("VELMORA_3D_PRINT_SHOT")) {
    const QFileInfo shot(QString::fromLocal8Bit(path));
    page.image.save(shot.dir().filePath(shot.completeBaseName() + "-" + labelFont.name + "." + shot.suffix()));
  }

  const int nDrawn = DrawnWidth(page.image, page.printable);
  RecordProperty("drawnWidth", QStringLiteral("%1 of %2").arg(nDrawn).arg(page.printable.width()).toStdString());
  EXPECT_GE(nDrawn, page.printable.width() * 8 / 10)
      << "the chart spans " << nDrawn << " of the printable width " << page.printable.width();

  // The titles are the three longest lines of text; each as tall as in 8-point type.
  std::vector<TextLine> eightPoint;
  for (const QString& title : titles) eightPoint.push_back(EightPointTitle(graph.activeTheme()->font(), title));
  const TextLine& shortest = *std::min_element(eightPoint.begin(), eightPoint.end(),
                                               [](const TextLine& a, const TextLine& b) { return a.length < b.length; });
  const double dEightPointHeight =
      std::max_element(eightPoint.begin(), eightPoint.end(), [](const TextLine& a, const TextLine& b) {
        return a.height < b.height;
      })->height;
  ASSERT_GT(dEightPointHeight, 20.0) << "8-point type at " << kDpi << " dpi";
  // Below the header, which heads the page in 12-point type: 40 of the page's 800 units are enough.
  const QRect chart = page.printable.adjusted(0, page.printable.width() * 40 / 800, 0, 0);
  const std::vector<TextLine> lines = TextLines(page.image, chart, static_cast<int>(dEightPointHeight * 0.6));
  ASSERT_GE(lines.size(), 3u) << "no text on the page";
  for (int i = 0; i < 3; ++i) {
    const TextLine& line = lines[static_cast<std::size_t>(i)];
    RecordProperty("title" + std::to_string(i),
                   QStringLiteral("%1 long, %2 high").arg(line.length).arg(line.height).toStdString());
    EXPECT_GE(line.length, shortest.length) << "title " << i << " is " << line.length << " long";
    EXPECT_GE(line.height, dEightPointHeight)
        << "title " << i << " is " << line.height << " high, 8-point type " << dEightPointHeight;
  }
  chain.Doc().CloseChartTabs();
  QCoreApplication::processEvents();
}

// The 3D position chart of a spread on a small chain, shown in its tab, for prints to a file.
class PrintedSurface3DToAFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_chain.Build()) << m_chain.Error();
    ASSERT_NO_FATAL_FAILURE(AddSpread(m_chain, true));
    ASSERT_NO_FATAL_FAILURE(ShowPositionTab(m_chain.Doc(), m_shown));
  }
  void TearDown() override {
    if (m_shown.pView == nullptr) return;
    m_chain.Doc().CloseChartTabs();
    QCoreApplication::processEvents();
  }
  bool Route(unsigned command) { return m_shown.pView->RouteCommand(command); }

  testmodal::PromptingApplication m_app;  // the printer, and the boxes read instead of shown
  CChainDocument m_chain{{90, 95, 100, 105, 110}};
  CTabKindRegistration m_kind{TAB_KIND_3D_POSITION, CRuntimeClass::Of<C3DPositionChartView>("C3DPositionChartView")};
  ShownPositionTab m_shown;
};

// A 3D chart printed to a file lands as a save would, directly and from the preview (whose printer is
// its own, the file chosen in its print dialog): never through another user's link, and over another
// user's file as a new file of this user's own, on one page; its print dialog refuses another user's
// FIFO before anything opens it. The preview renders its page for seconds on software OpenGL, so
// each way is taken to few names; the print dialog leads to the direct print's code, which the 2D
// chart's tests take from the dialog too.
TEST_F(PrintedSurface3DToAFile, APrintToAFileIsWrittenAsASaveIs) {
  if (const std::string why = ForeignPrintFolder().whyNot; !why.empty()) GTEST_SKIP() << why;
  const PrintToFileCase cases[] = {
      {"the direct print to their link", ID_FILE_PRINT_DIRECT, TheirName::link},
      {"the preview's print button to their file", ID_FILE_PRINT, TheirName::file},
      {"the preview's print button to their FIFO", ID_FILE_PRINT, TheirName::fifo},
  };
  for (const PrintToFileCase& c : cases)
    ExpectPrintedAsASaveWould(c, m_app, [&](unsigned command) { return Route(command); }, 1);
}

// The print dialog of the 3D chart's preview refuses a folder this user may not write while it is
// up, and it stays open for another name, the preview behind it; the preview renders for seconds, so
// it is taken to that name alone (the 2D chart's tests take the dialogs to every refused name).
TEST_F(PrintedSurface3DToAFile, ThePreviewsPrintDialogRefusesAFolderNotWritableStayingOpen) {
  const RefusedNameCase c{"the preview's print dialog, a folder this user may not write", ID_FILE_PRINT,
                          RefusedName::inAFolderNotWritable};
  ExpectRefusedWithTheDialogUp(c, m_app, [&](unsigned command) { return Route(command); }, 1);
}

}  // namespace
