#pragma once
// IChartSeriesSettings: what the "Display Settings" page reads and writes of a 2D chart's series:
// their names (in the chart's order, by name), colours and line widths. An index past the last
// series reaches the width that new series get.

#include <cstdint>
#include <string>

class IChartSeriesSettings {
 public:
  virtual ~IChartSeriesSettings() = default;
  virtual int GetSeriesCount() = 0;
  // Empty outside the range.
  virtual std::string GetSeriesName(int nIndex) = 0;
  virtual void SetLineWidth(int nIndex, int nWidth) = 0;
  virtual int GetLineWidth(int nIndex) = 0;
  // Colours are COLORREF values (0x00BBGGRR). Setting one recolours the line, its points, its
  // markers and its swatch; nothing outside the range.
  virtual void SetSeriesColor(int nIndex, std::uint32_t crColor) = 0;
  // 0 outside the range.
  virtual std::uint32_t GetSeriesColor(int nIndex) = 0;
};
