#include "app/spreadfinder/LookupCandidates.h"

#include <cfloat>
#include <cmath>

#include "app/document/VelmoraDoc.h"
#include "columns/base/ColumnKinds.h"
#include "engine/values/ValueRecord.h"
#include "platform/text/Strings.h"

namespace {

bool Counts(double dValue) { return std::fabs(dValue) >= kSmallestLookupValue; }

// A price of an instrument: bid or ask read as the first output; 0 when the engine has none.
double QuoteOrZero(CVelmoraDoc& doc, int nKind, const std::string& symbol, const char* pszColumn) {
  return ReadCurrentNumber(doc, nKind, symbol, pszColumn).value_or(0.0);
}

std::optional<tagSPREADFINDERCANDIDATE> OptionCandidate(CVelmoraDoc& doc, const std::string& option,
                                                        int nHoldingPeriod) {
  const std::optional<double> days = ReadCurrentNumber(doc, COLUMN_KIND_OPTION, option, "Days To Expiration");
  if (!days || *days == 0.0) return std::nullopt;
  const int nDaysLeft = static_cast<int>(*days) - nHoldingPeriod;
  if (nDaysLeft < 1) return std::nullopt;
  const std::optional<double> type = ReadCurrentNumber(doc, COLUMN_KIND_OPTION, option, "OpType");
  const std::optional<double> strike = ReadCurrentNumber(doc, COLUMN_KIND_OPTION, option, "Strike");
  if (!type || !strike || !Counts(*strike)) return std::nullopt;
  const std::optional<double> last = ReadCurrentNumber(doc, COLUMN_KIND_OPTION, option, "Last");
  if (!last || !Counts(*last) || *strike < kSmallestOptionPrice || *last < kSmallestOptionPrice) return std::nullopt;
  tagSPREADFINDERCANDIDATE candidate;
  candidate.symbol = CHashedString(plat::Utf8ToUtf16(option));
  candidate.isStock = 0;
  candidate.isPut = static_cast<std::int32_t>(*type);
  candidate.strike = *strike;
  candidate.last = *last;
  candidate.bid = QuoteOrZero(doc, COLUMN_KIND_OPTION, option, "Bid");
  candidate.ask = QuoteOrZero(doc, COLUMN_KIND_OPTION, option, "Ask");
  candidate.expiryKey = nDaysLeft;
  candidate.expiration = 0;
  return candidate;
}

}  // namespace

std::optional<double> ReadCurrentNumber(CVelmoraDoc& doc, int nKind, const std::string& symbol, const char* pszColumn,
                                        const char* pszOutput) {
  CValueRecord record;
  if (!doc.GetFieldValue(nKind, symbol.c_str(), pszColumn, record, 0, true) || !record.IsCurrent()) return std::nullopt;
  const CFieldValueList& values = record.Values();
  if (values.IsEmpty()) return std::nullopt;
  const CFieldValue* pValue = &values.GetAt(0);
  if (pszOutput != nullptr) {
    pValue = &values.FindByName(plat::Utf8ToUtf16(pszOutput).c_str());
    if (pValue == &g_UnknownReturn) return std::nullopt;
  }
  const double dValue = pValue->Type() == FIELD_TYPE_INT ? pValue->IntValue() : pValue->DoubleValue();
  if (!std::isfinite(dValue) || dValue == DBL_MAX) return std::nullopt;
  return dValue;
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
  return *volatility * 100.0;
}

int LookupHoldingPeriod(CVelmoraDoc& doc, const StringArray& options) {
  int nLongest = 0;
  for (const std::string& option : options) {
    const std::optional<double> days = ReadCurrentNumber(doc, COLUMN_KIND_OPTION, option, "Days To Expiration");
    if (days && *days != 0.0) nLongest = std::max(nLongest, static_cast<int>(*days));
  }
  return std::max(1, nLongest - 1);
}

SpreadfinderCandidateList BuildLookupCandidates(CVelmoraDoc& doc, double dTargetPrice, int nHoldingPeriod) {
  SpreadfinderCandidateList candidates;
  const std::string asset = doc.GetAssetSymbol();
  if (const std::optional<double> last = ReadLookupAssetLast(doc)) {
    tagSPREADFINDERCANDIDATE underlying;
    underlying.symbol = CHashedString(plat::Utf8ToUtf16(asset));
    underlying.isStock = 1;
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
  for (const std::string& option : options)
    if (auto candidate = OptionCandidate(doc, option, nHoldingPeriod)) candidates.push_back(std::move(*candidate));
  return candidates;
}
