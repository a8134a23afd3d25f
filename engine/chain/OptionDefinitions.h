#pragma once
// The option definitions (strike lists) an engine instance has received, filed by series root and
// expiration month, and the filing of a batch as the data source delivers it.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "marketdata/contract/VendorRecords.h"

// Option definitions in the order the chain takes them: strike ascending (at the record's single
// precision), then calls before puts; one definition per strike and type, the first stored stays.
struct OptionDefinitionLess {
  bool operator()(const tagOPTIONSYMBOL& left, const tagOPTIONSYMBOL& right) const {
    if (left.fStrike != right.fStrike) return left.fStrike < right.fStrike;
    return left.nPut < right.nPut;
  }
};
using OptionDefinitionSet = std::set<tagOPTIONSYMBOL, OptionDefinitionLess>;
// Keyed by (root name, month start), root names in code-unit order.
using OptionDefinitionMap = std::map<std::pair<std::u16string, std::int32_t>, OptionDefinitionSet>;

// The time value that stands for a (year, month). Selection months and definition expirations are
// both turned into keys by the one function the instance supplies, so they always meet.
using MonthStartFunction = std::int32_t (*)(int nYear, int nMonth);

// The month start of an expiration, which the data source encodes as midnight UTC of the day.
std::int32_t ExpirationMonthStart(std::int32_t tExpiration, MonthStartFunction pMonthStart);

// Files the definitions that belong to the underlying (its name begins with their series text,
// ignoring case) under (root, month start); a symbol without a space has no root and is skipped.
// The first series whose name is the root exactly is marked as having received its strike list;
// a root without a series is filed all the same. Returns how many definitions were filed.
int FileOptionDefinitions(std::u16string_view strUnderlying, const std::vector<tagOPTIONSYMBOL>& vDefinitions,
                          SeriesSelectionMap& mSeries, OptionDefinitionMap& mDefinitions,
                          MonthStartFunction pMonthStart);
