#pragma once
// The names of colours as the "Display Settings" page shows them: the 16 basic colours, then the 40
// colours of the colour pop-up's palette, a later match replacing an earlier one; a colour in neither
// shows its channels as "red; green; blue".

#include <QString>
#include <cstdint>
#include <vector>

struct NamedColor {
  std::uint32_t crColor;  // COLORREF, 0x00BBGGRR
  const char* pszName;
};

const std::vector<NamedColor>& BasicColors();
const std::vector<NamedColor>& PaletteColors();
QString ColorName(std::uint32_t crColor);
