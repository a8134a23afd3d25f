#pragma once
// The values a performance chart shows in the "Real" column of its parameter grid, read from the
// document's own values (owner key 0) in one engine round trip per group.

#include <optional>
#include <string>
#include <vector>

class CVelmoraDoc;

struct RealValueKey {
  int nKind;
  std::string symbol;
  std::string column;
  std::string output;  // the output's name; a single-output column names it after itself
};

// One answer per key, in order; none where the value cannot be read. bCurrentOnly refuses a value
// that is due for recalculation; otherwise any value present is taken.
std::vector<std::optional<double>> ReadRealValues(CVelmoraDoc& doc, const std::vector<RealValueKey>& keys,
                                                  bool bCurrentOnly);

// How the grid shows a value: four decimals below one, two above, trailing zeros dropped.
std::string RealValueText(double dValue);
