#pragma once
// String lists kept in the application's profile as binary values: the archive image of a string
// array (a count, then each string with its length prefix), as the profile has always held them.

#include <string>
#include <string_view>
#include <vector>

class CAppProfile;

// Replaces strings with the value's strings; false (strings untouched) when the value is absent. A
// damaged image keeps the strings read before the damage.
bool ReadProfileStringArray(const CAppProfile& profile, std::string_view section, std::string_view entry,
                            std::vector<std::string>& strings);
bool WriteProfileStringArray(CAppProfile& profile, std::string_view section, std::string_view entry,
                             const std::vector<std::string>& strings);
