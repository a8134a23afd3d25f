#pragma once
// What start-up announces to the data source from the file-version text "a.b.c.d": the build number
// c as the program version and a build date derived from the revision d, the local noon of
// 1 January of the year 2000 + d / 1000 plus (d mod 1000) days of 86400 seconds.

#include <cstdint>
#include <string_view>

struct AnnouncedVersion {
  int nVersion = 0;              // c
  std::int32_t tBuildDate = 0;   // seconds since 1970
};

// A text that is not four numbers counts as 0.0.0.0.
AnnouncedVersion AnnouncedVersionFromText(std::string_view fileVersion);
std::int32_t BuildDateFromRevision(int revision);
