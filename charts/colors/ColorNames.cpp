// The names the "Display Settings" page gives colours.

#include "charts/colors/ColorNames.h"

// ColorName prints these values' bytes low byte first, so the names follow that order: 0x0000FF is
// "Red", 0xFF0000 "Blue".
const std::vector<NamedColor>& BasicColors() {
  static const std::vector<NamedColor> colors = {
      {0x000000, "Black"}, {0x808080, "Gray"},   {0x000080, "Maroon"}, {0x008080, "Olive"},
      {0x008000, "Green"}, {0x808000, "Teal"},   {0x800000, "Navy"},   {0x800080, "Purple"},
      {0xFFFFFF, "White"}, {0xC0C0C0, "Silver"}, {0x0000FF, "Red"},    {0x00FFFF, "Yellow"},
      {0x00FF00, "Lime"},  {0xFFFF00, "Aqua"},   {0xFF0000, "Blue"},   {0xFF00FF, "Fuchsia"},
  };
  return colors;
}

// The 40 pop-up colours, in the order the pop-up lays them out row by row, eight to a row.
const std::vector<NamedColor>& PaletteColors() {
  static const std::vector<NamedColor> colors = {
      {0x000000, "Black"},        {0x003399, "Brown"},           {0x003333, "Olive Green"}, {0x003300, "Dark Green"},
      {0x663300, "Dark Teal"},    {0x800000, "Dark Blue"},       {0x993333, "Indigo"},      {0x333333, "Gray-80%"},
      {0x000080, "Dark Red"},     {0x0066FF, "Orange"},          {0x008080, "Dark Yellow"}, {0x008000, "Green"},
      {0x808000, "Teal"},         {0xFF0000, "Blue"},            {0x996666, "Blue Gray"},   {0x808080, "Gray-50%"},
      {0x0000FF, "Red"},          {0x0099FF, "Light Orange"},    {0x00CC99, "Lime"},        {0x669933, "Sea Green"},
      {0xCCCC33, "Aqua"},         {0xFF6633, "Light Blue"},      {0x800080, "Violet"},      {0x999999, "Gray-40%"},
      {0xFF00FF, "Pink"},         {0x00CCFF, "Gold"},            {0x00FFFF, "Yellow"},      {0x00FF00, "Bright Green"},
      {0xFFFF00, "Turquoise"},    {0xFFCC00, "Sky Blue"},        {0x663399, "Blum"},        {0xC0C0C0, "Gray-25%"},
      {0xCC99FF, "Rose"},         {0x99CCFF, "Tan"},             {0x99FFFF, "Light Yellow"}, {0xCCFFCC, "Light Green"},
      {0xFFFFCC, "Light Turquoise"}, {0xFFCC99, "Pale Blue"},    {0xFF99CC, "Lavender"},    {0xFFFFFF, "White"},
  };
  return colors;
}

QString ColorName(std::uint32_t crColor) {
  const char* pszName = nullptr;
  // Both tables are searched to their ends and the last match wins, so a value in both takes the
  // palette's name: 0x008080 is named "Dark Yellow", never "Olive".
  for (const auto* pTable : {&BasicColors(), &PaletteColors()}) {
    for (const NamedColor& named : *pTable) {
      if (named.crColor == crColor) pszName = named.pszName;
    }
  }
  if (pszName != nullptr) return QString::fromLatin1(pszName);
  // With no name, the three low bytes are printed in decimal, low byte first, and the top byte is
  // ignored: 0x336699 gives "153; 102; 51".
  return QString::asprintf("%d; %d; %d", static_cast<int>(crColor & 0xFF), static_cast<int>((crColor >> 8) & 0xFF),
                           static_cast<int>((crColor >> 16) & 0xFF));
}
