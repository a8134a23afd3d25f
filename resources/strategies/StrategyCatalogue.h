#pragma once
// The Spreadfinder strategy catalogue, the resource "POSITIONID" 1000: UTF-8 text with CR LF line
// ends, compiled into the program from resources/strategies/positionid.txt.

#include <string_view>

inline constexpr std::u16string_view kStrategyCatalogueResourceType = u"POSITIONID";
inline constexpr int kStrategyCatalogueResourceId = 1000;

// The catalogue's bytes; they live as long as the program.
std::string_view StrategyCatalogueText();
