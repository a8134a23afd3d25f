// What a Spreadfinder search starts from: the options the document's chain offers and their values.

#include "app/spreadfinder/LookupCandidates.h"

#include <cfloat>
#include <cmath>
#include <iterator>

#include "app/document/VelmoraDoc.h"
#include "columns/base/ColumnKinds.h"
#include "engine/values/ValueRecord.h"
#include "platform/text/Strings.h"

namespace {

// A value counts only when its magnitude is at least kSmallestLookupValue, so -0.5 counts and
// 0.0005 does not.
bool Counts(double dValue) { return std::fabs(dValue) >= kSmallestLookupValue; }

// A price of an instrument: bid or ask read as the first output; 0 when the engine has none.
double QuoteOrZero(CVelmoraDoc& doc, int nKind, const std::string& symbol, const char* pszColumn) {
  // An unreadable quote becomes 0.0, so a candidate is still built with that bid or ask stored as
  // 0.
  return ReadCurrentNumber(doc, nKind, symbol, pszColumn).value_or(0.0);
}

// The columns an option is offered by, in the order of the values ReadOptionColumns answers.
enum OptionColumn { kDays, kType, kStrike, kLast, kBid, kAsk, kOptionColumns };
// These names must stay in the order of the OptionColumn enumerators, because OptionCandidate
// indexes each option's values by those enumerators.
constexpr const char* kOptionColumnNames[kOptionColumns] = {"Days To Expiration", "OpType", "Strike",
                                                            "Last",               "Bid",    "Ask"};

using OptionValues = std::vector<std::optional<double>>;

// The number a record holds as current for its first output, or its named output.
std::optional<double> CurrentNumber(const CValueRecord& record, const char* pszOutput) {
  // A value the engine does not hold as current is treated as unreadable.
  if (!record.IsCurrent()) return std::nullopt;
  const CFieldValueList& values = record.Values();
  if (values.IsEmpty()) return std::nullopt;
  // Reads the first output by default. When an output is named, FindByName is used instead, and
  // getting back the g_UnknownReturn object means there is no output of that name.
  const CFieldValue* pValue = &values.GetAt(0);
  if (pszOutput != nullptr) {
    pValue = &values.FindByName(plat::Utf8ToUtf16(pszOutput).c_str());
    if (pValue == &g_UnknownReturn) return std::nullopt;
  }
  // Integer fields are widened to double, so both field types are compared the same way below.
  const double dValue = pValue->Type() == FIELD_TYPE_INT ? pValue->IntValue() : pValue->DoubleValue();
  // NaN, infinity and DBL_MAX (a missing price) are all rejected.
  if (!std::isfinite(dValue) || dValue == DBL_MAX) return std::nullopt;
  return dValue;
}

// The first outputs of some columns of every option, read as ReadCurrentNumber reads one but in a
// single engine request: a request per value would make a chain of a few hundred options cost
// thousands of round trips to the engine before the search even starts. Indexed by option, then by
// column.
std::vector<OptionValues> ReadOptionColumns(CVelmoraDoc& doc, const StringArray& options,
                                            const std::vector<const char*>& columns) {
  std::vector<CVelmoraDoc::FieldKey> keys;
  // Keys are laid out option by option: key i belongs to option i / columns.size() and column i %
  // columns.size(). For example, with all six columns, key 14 is option 2's Strike.
  keys.reserve(options.size() * columns.size());
  for (const std::string& option : options)
    for (const char* pszColumn : columns) keys.push_back({option, pszColumn});
  std::vector<CValueRecord> records;
  std::vector<bool> found;
  // Presized with empty values, one row per option, so a failed request still returns a grid that
  // callers can index by option.
  std::vector<OptionValues> values(options.size(), OptionValues(columns.size()));
  if (keys.empty() || !doc.GetFieldValues(COLUMN_KIND_OPTION, keys, records, found, 0, true)) return values;
  // Bounded by all three sizes, so if records or found come back shorter than keys, the remaining
  // cells stay empty.
  for (std::size_t i = 0; i < keys.size() && i < records.size() && i < found.size(); ++i) {
    if (found[i]) values[i / columns.size()][i % columns.size()] = CurrentNumber(records[i], nullptr);
  }
  return values;
}

std::optional<tagSPREADFINDERCANDIDATE> OptionCandidate(const std::string& option, const OptionValues& values,
                                                        int nHoldingPeriod) {
  const std::optional<double>& days = values[kDays];
  // Zero days is treated the same as unreadable days.
  if (!days || *days == 0.0) return std::nullopt;
  // For example, 30 days with a holding period of 29 leaves 1 day and passes. A holding period of
  // 30 leaves 0 days and the option is dropped.
  const int nDaysLeft = static_cast<int>(*days) - nHoldingPeriod;
  if (nDaysLeft < 1) return std::nullopt;
  const std::optional<double>& type = values[kType];
  const std::optional<double>& strike = values[kStrike];
  if (!type || !strike || !Counts(*strike)) return std::nullopt;
  const std::optional<double>& last = values[kLast];
  // Both strike and last must also reach kSmallestOptionPrice, which is 0.01.
  if (!last || !Counts(*last) || *strike < kSmallestOptionPrice || *last < kSmallestOptionPrice) return std::nullopt;
  tagSPREADFINDERCANDIDATE candidate;
  candidate.symbol = CHashedString(plat::Utf8ToUtf16(option));
  candidate.isStock = 0;
  // The type value is truncated to an integer to fill isPut.
  candidate.isPut = static_cast<std::int32_t>(*type);
  candidate.strike = *strike;
  candidate.last = *last;
  candidate.bid = values[kBid].value_or(0.0);
  candidate.ask = values[kAsk].value_or(0.0);
  // expiryKey holds the days left after the holding period, not the option's full days to
  // expiration.
  candidate.expiryKey = nDaysLeft;
  candidate.expiration = 0;
  return candidate;
}

}  // namespace

std::optional<double> ReadCurrentNumber(CVelmoraDoc& doc, int nKind, const std::string& symbol, const char* pszColumn,
                                        const char* pszOutput) {
  CValueRecord record;
  // Reads the document's own values (owner key 0). When the engine returns nothing, the result is
  // none.
  if (!doc.GetFieldValue(nKind, symbol.c_str(), pszColumn, record, 0, true)) return std::nullopt;
  return CurrentNumber(record, pszOutput);
}

std::optional<double> ReadLookupAssetLast(CVelmoraDoc& doc) {
  const std::optional<double> last = ReadCurrentNumber(doc, COLUMN_KIND_ASSET, doc.GetAssetSymbol(), "Last", "Last");
  if (!last || !Counts(*last)) return std::nullopt;
  return last;
}

std::optional<double> ReadLookupVolatility(CVelmoraDoc& doc, const StringArray& options) {
  if (options.empty()) return std::nullopt;
  const std::optional<double> volatility =
      ReadCurrentNumber(doc, COLUMN_KIND_OPTION, options.front(), "Model Volatility", "Volatility");
  if (!volatility || !Counts(*volatility)) return std::nullopt;
  // Converted to percent, so 0.25 becomes 25.
  return *volatility * 100.0;
}

int LookupHoldingPeriod(CVelmoraDoc& doc, const StringArray& options) {
  int nLongest = 0;
  // Reads only the days column, but for every option in a single engine request.
  for (const OptionValues& values : ReadOptionColumns(doc, options, {kOptionColumnNames[kDays]})) {
    const std::optional<double>& days = values.front();
    if (days && *days != 0.0) nLongest = std::max(nLongest, static_cast<int>(*days));
  }
  // For example, a longest expiry of 45 days gives 44. When no days are readable, nLongest stays 0
  // and the result is max(1, -1) = 1.
  return std::max(1, nLongest - 1);
}

SpreadfinderCandidateList BuildLookupCandidates(CVelmoraDoc& doc, double dTargetPrice, int nHoldingPeriod) {
  SpreadfinderCandidateList candidates;
  const std::string asset = doc.GetAssetSymbol();
  // The underlying is added only when its Last counts, and when added it is always the first
  // candidate.
  if (const std::optional<double> last = ReadLookupAssetLast(doc)) {
    tagSPREADFINDERCANDIDATE underlying;
    underlying.symbol = CHashedString(plat::Utf8ToUtf16(asset));
    underlying.isStock = 1;
    // For the underlying, the strike field carries the target price and expiryKey carries the
    // holding period.
    underlying.strike = dTargetPrice;
    underlying.last = *last;
    underlying.bid = QuoteOrZero(doc, COLUMN_KIND_ASSET, asset, "Bid");
    underlying.ask = QuoteOrZero(doc, COLUMN_KIND_ASSET, asset, "Ask");
    underlying.expiryKey = nHoldingPeriod;
    underlying.expiration = 0;
    candidates.push_back(underlying);
  }
  StringArray options;
  doc.GetSymbolList(COLUMN_KIND_OPTION, options, 0, nullptr);
  const std::vector<const char*> columns(std::begin(kOptionColumnNames), std::end(kOptionColumnNames));
  const std::vector<OptionValues> values = ReadOptionColumns(doc, options, columns);
  // values has one entry per option even when the request failed, so values[i] is always valid
  // here.
  for (std::size_t i = 0; i < options.size(); ++i) {
    std::optional<tagSPREADFINDERCANDIDATE> candidate = OptionCandidate(options[i], values[i], nHoldingPeriod);
    if (candidate) candidates.push_back(std::move(*candidate));
  }
  return candidates;
}
