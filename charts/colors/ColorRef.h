#pragma once
// COLORREF values (0x00BBGGRR), as the 3D charts' settings keep their colours, and Qt's colours.

#include <QColor>
#include <cstdint>

using COLORREF = std::uint32_t;

inline QColor ColorFromRef(COLORREF colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

inline COLORREF RefFromColor(const QColor& colour) {
  return static_cast<COLORREF>(colour.red()) | static_cast<COLORREF>(colour.green()) << 8 |
         static_cast<COLORREF>(colour.blue()) << 16;
}
