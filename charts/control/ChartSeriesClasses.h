#pragma once
// The chart control's series classes, shared by the chart windows and the data sources that name
// the class of series they fill.

inline constexpr int CHART_SERIES_LINE = 0;
inline constexpr int CHART_SERIES_POINTS = 4;
inline constexpr int CHART_SERIES_SURFACE = 13;  // drawn by the 3D control only
