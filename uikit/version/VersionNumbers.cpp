// The build number and build date start-up derives from the file version text.

#include "uikit/version/VersionNumbers.h"

#include <cstdio>
#include <ctime>
#include <string>

AnnouncedVersion AnnouncedVersionFromText(std::string_view fileVersion) {
  int a = 0, b = 0, c = 0, d = 0;
  const std::string text(fileVersion);
  // On a partial match c and d fall back to 0, which gives version 0 and local noon of 1 January
  // of the year 2000.
  if (std::sscanf(text.c_str(), "%d.%d.%d.%d", &a, &b, &c, &d) != 4) c = d = 0;
  return {c, BuildDateFromRevision(d)};
}

std::int32_t BuildDateFromRevision(int revision) {
  std::tm noon{};
  noon.tm_year = 2000 + revision / 1000 - 1900;
  noon.tm_mon = 0;
  noon.tm_mday = 1;
  noon.tm_hour = 12;
  // The value -1 lets mktime decide whether daylight saving applies at that noon.
  noon.tm_isdst = -1;
  const std::time_t start = std::mktime(&noon);
  return static_cast<std::int32_t>(start + static_cast<std::time_t>(revision % 1000) * 86400);
}
