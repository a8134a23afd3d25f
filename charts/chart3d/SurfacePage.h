#pragma once
// The 3D surface on a printed page. The page keeps its square layout of kChartPageSize logical units
// (the header above, the chart below), but is drawn at the resolution its target has on the device,
// so that the surface's labels and axis titles print as sharply as the screen shows them; software
// OpenGL draws a page's width at 300 dpi in a fraction of a second, so the resolution stops there.
// The surface, with its axes and labels, is enlarged to fill the chart's part of the page as far as
// its shape allows: the view leaves room around it on the screen for turning it, which on paper
// would only make it small. Its labels and axis titles are set in points on the paper, whatever the
// font the system gives for their family, and however large the page's target is.

#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;
class Q3DSurface;

// The most pixels a side of the page is drawn with: a page's width at 300 dpi.
inline constexpr int kMostPagePixels = 2480;

// The side, in pixels, the page is drawn with into target: the target's size on the painter's
// device, at least the page's logical size and at most kMostPagePixels.
int PagePixels(const QPainter& painter, const QRect& target);

// How many of the page's nPixels pixels (drawn into target, see PagePixels) make a point on the
// painter's device, by its resolution.
double PagePixelsPerPoint(const QPainter& painter, const QRect& target, int nPixels);

// What is drawn of an image on its white background (its smallest rectangle); empty when nothing is.
QRect DrawnPart(const QImage& image);

// The surface drawn into an image of size, enlarged about what it draws so that this fills the
// image's width or height, whichever it reaches first, centred. Never made smaller than the
// surface's own drawing at size. Its labels and titles are drawn for dPixelsPerPoint pixels to a point.
QImage RenderFilling(Q3DSurface& graph, const QSize& size, double dPixelsPerPoint);
