// The 3D surfaces' look: read from and written to the registry, and put to a chart and its value bar.

#include "charts/chart3d/3DChartVisualSettings.h"

#include <QColor>
#include <utility>
#include <vector>

#include "uikit/docview/Application.h"
#include "uikit/registrykey/RegistryKey.h"
#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/ChartOverlay.h"
#include "charts/chart3d/SurfacePalette.h"
#include "charts/colors/ColorRef.h"

namespace {

// Used by KeyPath whenever there is no application profile or the profile's company name is empty.
constexpr char kDefaultCompany[] = "Korvane";

// The registry value of each setting.
template <typename Visit>
void ForEachValue(C3DChartVisualSettings::Values& values, Visit visit) {
  // Visits the seven settings in this order, each with its registry value name and a reference to
  // its field, so Read and Write go over one list of names.
  visit("ColorMode", reinterpret_cast<DWORD&>(values.colorMode));
  visit("nPaletteSteps", reinterpret_cast<DWORD&>(values.paletteSteps));
  visit("PaletteStyle", reinterpret_cast<DWORD&>(values.paletteStyle));
  visit("crSeries", values.seriesColor);
  visit("crRangeHigh", values.rangeHighColor);
  visit("crRangeLow", values.rangeLowColor);
  visit("DrawingMode", reinterpret_cast<DWORD&>(values.drawingMode));
}

}  // namespace

// m_values is declared before m_saved, so it already holds its defaults when copied here, and a
// Cancel before any Read or Write returns to the defaults.
C3DChartVisualSettings::C3DChartVisualSettings(C3DChart* chart) : m_pChart(chart), m_saved(m_values) {}

std::string C3DChartVisualSettings::KeyPath() {
  const CAppProfile* profile = AfxGetProfile();
  // Read and Write both go through this path, so settings written by one view are the ones the
  // next view reads.
  const std::string company = profile && !profile->Company().empty() ? profile->Company() : kDefaultCompany;
  return "Software\\" + company + "\\Velmora\\Settings\\3DChartVisualSettings";
}

template <typename Visit>
void C3DChartVisualSettings::ExchangeWithKey(bool bWrite, Visit visit) {
  CRegistryKey key(FALSE, bWrite ? FALSE : TRUE);
  // Writing creates the key when it is missing, while reading only opens it. A missing key leaves
  // every setting, and m_saved, as it was.
  if (!(bWrite ? key.Create(KeyPath()) : key.Open(KeyPath()))) return;
  ForEachValue(m_values, [&key, &visit](const char* name, DWORD& value) { visit(key, name, value); });
  key.Close();
  // m_saved follows the values only after the key was opened or made, so a later Cancel returns to
  // what was last read from or written to the registry.
  m_saved = m_values;
}

void C3DChartVisualSettings::Read() {
  // A value that is missing or unreadable leaves its setting as it was.
  ExchangeWithKey(false, [](CRegistryKey& key, const char* name, DWORD& value) { key.ReadDword(name, value); });
}

void C3DChartVisualSettings::Write() {
  ExchangeWithKey(true, [](CRegistryKey& key, const char* name, DWORD& value) { key.WriteDword(name, value); });
}

void C3DChartVisualSettings::UpdateValueBar() {
  // Nothing to do until the view attaches its value bar.
  if (!m_pValueBar) return;
  switch (m_values.colorMode) {
    case kSeriesColor:
      m_pValueBar->SetColors(m_values.seriesColor, m_values.seriesColor);
      break;
    // The bands are the palette's colours for the current steps and style, converted to COLORREF
    // in the order PaletteBandColours gives them.
    case kPalette: {
      std::vector<COLORREF> bands;
      for (const QColor& colour : PaletteBandColours(m_values.paletteSteps, m_values.paletteStyle))
        bands.push_back(RefFromColor(colour));
      m_pValueBar->SetBands(bands);
      break;
    }
    // Colour range, and any unknown mode, show a blend from the low colour to the high colour.
    default:
      m_pValueBar->SetColors(m_values.rangeLowColor, m_values.rangeHighColor);
      break;
  }
}

void C3DChartVisualSettings::Apply(bool apply) {
  // Cancel only restores the values; the chart, value bar and registry keep what they were last
  // given.
  if (!apply) {
    m_values = m_saved;
    return;
  }
  // Chart first, then value bar, then Write, which also refreshes m_saved so a later Cancel keeps
  // these settings.
  PutToChart();
  UpdateValueBar();
  Write();
}

void C3DChartVisualSettings::PutToChart() {
  IChart3DControl* control = m_pChart ? m_pChart->Control3D() : nullptr;
  // Nothing is put when there is no chart, its control is inactive or it has no series; Apply
  // still updates the value bar and writes.
  if (!control || !control->IsActive() || control->SeriesCount() <= 0) return;
  // Only the first series takes the settings.
  constexpr int first = 0;
  control->PutWireFrame(first, m_values.drawingMode == kWireFrame);
  switch (m_values.colorMode) {
    case kSeriesColor:
      // Each mode clears the flag of every other mode before setting its own, so no flag from an
      // earlier mode stays on.
      control->PutUseColorRange(first, false);
      control->PutUsePalette(first, false);
      control->SetSeriesColor(first, ColorFromRef(m_values.seriesColor));
      break;
    case kColorRange:
      control->PutUsePalette(first, false);
      control->PutUseColorRange(first, true);
      control->PutRangeHighColor(first, ColorFromRef(m_values.rangeHighColor));
      control->PutRangeLowColor(first, ColorFromRef(m_values.rangeLowColor));
      break;
    case kPalette:
      control->PutUseColorRange(first, false);
      control->PutUsePalette(first, true);
      control->PutPaletteSteps(first, m_values.paletteSteps);
      control->PutPaletteStyle(first, m_values.paletteStyle);
      break;
    default:
      break;  // an unknown mode sets no colour
  }
}
