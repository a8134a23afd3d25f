#pragma once
// C3DChartVisualSettings: the look of a 3D surface (how it is coloured and whether it is drawn solid
// or as a wire frame), one set of user settings shared by every 3D chart view and kept in the
// registry under "Software\<company>\Velmora\Settings\3DChartVisualSettings". Each view holds one:
// it reads them when its window is made, puts them to its chart and value bar after every plot and
// on the page's Apply (writing them back), and restores the copy last read or written on Cancel. The
// last view to apply or close decides what the next view starts with.

#include <cstdint>
#include <string>

#include "charts/colors/ColorRef.h"

class C3DChart;
class IColorLegend;

class C3DChartVisualSettings {
 public:
  enum ColorMode { kSeriesColor = 0, kColorRange = 1, kPalette = 2 };
  enum PaletteStyle { kPale = 0, kStrong = 1 };
  enum DrawingMode { kSolid = 0, kWireFrame = 1 };

  struct Values {
    std::int32_t colorMode = kColorRange;
    std::int32_t paletteSteps = 36;
    std::int32_t paletteStyle = kStrong;
    COLORREF seriesColor = 0x00CC99;
    COLORREF rangeHighColor = 0xFFCC99;
    COLORREF rangeLowColor = 0x00CCFF;
    std::int32_t drawingMode = kSolid;
    bool operator==(const Values&) const = default;
  };

  // The settings of chart's view (chart may be null: nothing is put to a chart then).
  explicit C3DChartVisualSettings(C3DChart* chart);

  // The view's value bar, not owned; null until the view attaches it.
  void SetValueBar(IColorLegend* valueBar) { m_pValueBar = valueBar; }
  IColorLegend* ValueBar() const { return m_pValueBar; }

  // Reads every value the key holds (a missing one keeps its setting) and keeps a copy.
  void Read();
  // Writes the seven values and keeps a copy; nothing when the key cannot be made.
  void Write();
  // The value bar shows the colours the surface is drawn with: the series colour (mode 0), the
  // palette's bands (mode 2), or the range's two colours.
  void UpdateValueBar();
  // false: back to the copy last read or written. true: puts the settings to the chart's first
  // surface series, updates the value bar and writes.
  void Apply(bool apply);

  Values& Current() { return m_values; }
  const Values& Current() const { return m_values; }
  const Values& Saved() const { return m_saved; }

  // "Software\<company>\Velmora\Settings\3DChartVisualSettings", the company being the application's
  // registry key name ("Korvane" without an application).
  static std::string KeyPath();

 private:
  // Opens the key for reading (or makes it for writing), hands visit the key with each value, and
  // keeps a copy of the values; nothing when the key cannot be opened or made.
  template <typename Visit>
  void ExchangeWithKey(bool bWrite, Visit visit);
  void PutToChart();

  C3DChart* m_pChart;
  Values m_values;
  Values m_saved;
  IColorLegend* m_pValueBar = nullptr;
};
