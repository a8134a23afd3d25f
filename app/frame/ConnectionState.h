#pragma once
// What the status pane shows for the data source's connection to the local data manager.

#include "app/frame/ColorStatic.h"

class IDataVendor;

struct ConnectionLook {
  const char* text;
  COLORREF background;
};

inline constexpr COLORREF kConnectionYellow = 0x00FFFF;
inline constexpr COLORREF kConnectionGreen = 0x00FF00;
inline constexpr COLORREF kConnectionRed = 0x0000FF;
inline constexpr COLORREF kConnectionText = 0x000000;

// The look of an enumConnectionStatus value; 0 and unknown values are "Closed".
ConnectionLook ConnectionLookOf(int status);
// The status of the data manager connection (server 1); 0 without a source or when it answers none.
int DataManagerStatus(IDataVendor* pSource);
