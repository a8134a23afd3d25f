#pragma once
// Velmora_OLECMDID: the commands other programs send to a document's active view. Each value stands
// for one menu command; a view lists the values it answers (its base classes' too), and a value is
// run as that menu command through the view's command route.

#include <cstddef>

enum Velmora_OLECMDID : unsigned {
  OLECMDID_VM_VIEW_ASSETSECION = 1,
  OLECMDID_VM_VIEW_OPTIONSECTION = 2,
  OLECMDID_VM_VIEW_POSITIONSECTION = 3,
  OLECMDID_VM_VIEW_POSITIONCOLUMNS = 4,
  OLECMDID_VM_VIEW_OWNEDOPTIONSONLY = 5,
  OLECMDID_VM_VIEW_MIRRORMODE = 6,
  OLECMDID_VM_VIEW_CHARTPOPUP = 7,
  OLECMDID_VM_VIEW_POSITIONDESC = 8,
  OLECMDID_VM_INSERT_SPREADFINDER = 9,
  OLECMDID_VM_INSERT_POSITION = 10,
  OLECMDID_VM_INSERT_TRADE = 11,
  OLECMDID_VM_INSERT_CHART_OPTIONPERFOMANCECHART = 12,
  OLECMDID_VM_INSERT_CHART_OPTIONCHAINCHART = 13,
  OLECMDID_VM_INSERT_CHART_UNDERLYINGPRICECHART = 14,
  OLECMDID_VM_INSERT_CHART_POSITIONPERFORMANCECHART = 15,
  OLECMDID_VM_INSERT_CHART_3DPOSITIONPERFOMANCE = 16,
  OLECMDID_VM_INSERT_CHART_3DVOLATILITYCHART = 17,
  OLECMDID_VM_FORMAT_SYMBOL = 18,
  OLECMDID_VM_FORMAT_DELETEPOSITION = 19,
  OLECMDID_VM_FORMAT_CLOSEPOSITION = 20,
  OLECMDID_VM_FORMAT_MODELS = 21,
  OLECMDID_VM_FORMAT_SETTINGS = 22,
  OLECMDID_VM_FORMAT_COLUMNS = 23,
  OLECMDID_VM_FORMAT_CHART_ZOOMIN = 24,
  OLECMDID_VM_FORMAT_CHART_ZOOMOUT = 25,
  OLECMDID_VM_FORMAT_CHART_ZOOMACTUAL = 26,
  OLECMDID_VM_FORMAT_CHART_PROPERTIES = 27,
};

inline constexpr unsigned kFirstOleCommand = OLECMDID_VM_VIEW_ASSETSECION;
inline constexpr unsigned kLastOleCommand = OLECMDID_VM_FORMAT_CHART_PROPERTIES;

// The values of the commands that add a tab (the charts and the Spreadfinder), which the grid views
// and the chart views answer alike (the underlying price chart's value has no command in them, so
// it stays disabled).
inline constexpr unsigned kInsertTabOleCommands[] = {
    OLECMDID_VM_INSERT_SPREADFINDER,
    OLECMDID_VM_INSERT_CHART_OPTIONPERFOMANCECHART,
    OLECMDID_VM_INSERT_CHART_OPTIONCHAINCHART,
    OLECMDID_VM_INSERT_CHART_UNDERLYINGPRICECHART,
    OLECMDID_VM_INSERT_CHART_POSITIONPERFORMANCECHART,
    OLECMDID_VM_INSERT_CHART_3DPOSITIONPERFOMANCE,
    OLECMDID_VM_INSERT_CHART_3DVOLATILITYCHART,
};

// Besides those, the values both kinds of grid view (one grid, or the calls, strikes and puts of the
// options section) answer with the commands they share.
inline constexpr unsigned kGridViewOleCommands[] = {
    OLECMDID_VM_VIEW_OWNEDOPTIONSONLY,
    OLECMDID_VM_VIEW_POSITIONDESC,
    OLECMDID_VM_FORMAT_DELETEPOSITION,
    OLECMDID_VM_FORMAT_CLOSEPOSITION,
    OLECMDID_VM_FORMAT_SETTINGS,
    OLECMDID_VM_FORMAT_COLUMNS,
};

// And those the 2D and the 3D chart views both answer.
inline constexpr unsigned kChartViewOleCommands[] = {
    OLECMDID_VM_FORMAT_CHART_ZOOMIN,
    OLECMDID_VM_FORMAT_CHART_ZOOMOUT,
    OLECMDID_VM_FORMAT_CHART_ZOOMACTUAL,
    OLECMDID_VM_FORMAT_CHART_PROPERTIES,
};

struct OleCommandInfo {
  unsigned nValue;
  const char* pszIdentifier;
  unsigned nCommandId;  // the menu command the value runs
};

// The value's entry, or null for a value outside 1-27.
const OleCommandInfo* FindOleCommand(unsigned nValue);
