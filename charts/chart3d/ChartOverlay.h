#pragma once
// What the 3D chart window needs of the floating windows its view attaches over it (the state tip
// and the value bar): they are kept above the surface and fit themselves to their content when the
// chart is resized. The value bar also shows the surface's colours: a blend or a palette's bands.

#include <cstdint>
#include <vector>

class QWidget;

class IChartOverlay {
 public:
  virtual ~IChartOverlay() = default;
  virtual QWidget* OverlayWidget() = 0;
  virtual void FitToContent() = 0;
};

class IColorLegend {
 public:
  virtual ~IColorLegend() = default;
  // The colours of the low and the high end (COLORREF values), blended between them.
  virtual void SetColors(std::uint32_t low, std::uint32_t high) = 0;
  // Bands of one colour each, the lowest values' first, over equal shares of the range (COLORREF
  // values), as a palette draws the surface.
  virtual void SetBands(const std::vector<std::uint32_t>& bands) = 0;
};
