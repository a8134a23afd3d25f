// The what-if fields: found by name, written in the order a sweep step needs, and the output a
// sweep reads for an option or a position column.

#include "charts/whatif/WhatIfFields.h"

#include <cmath>

#include "engine/values/ValueRecord.h"
#include "platform/text/Strings.h"

namespace {

// Indexed by the enum's value, so the order must stay Asset, Days, Volatility (0, 1, 2).
constexpr const char16_t* kColumns[] = {u"Asset", u"Days To Expiration", u"Model Volatility"};

bool SetNumber(CFieldValue* pValue, double dValue) {
  if (pValue == nullptr) return false;
  if (pValue->Type() == FIELD_TYPE_INT) {
    // lround rounds halves away from zero: 29.5 becomes 30, and 29.4 becomes 29.
    pValue->SetInt(static_cast<int>(std::lround(dValue)));
  } else {
    pValue->SetDouble(dValue);
  }
  return true;
}

}  // namespace

const char16_t* WhatIfColumn(EWhatIfField eField) { return kColumns[static_cast<int>(eField)]; }

// Gives 1, 2 and 4 for Asset, Days and Volatility, matching WHATIF_ASSET, WHATIF_DAYS and
// WHATIF_VOLATILITY.
unsigned WhatIfBit(EWhatIfField eField) { return 1u << static_cast<int>(eField); }

bool FindWhatIfField(const char16_t* pszColumn, EWhatIfField& eField) {
  if (pszColumn == nullptr) return false;
  for (const EWhatIfField eCandidate : {EWhatIfField::Asset, EWhatIfField::Days, EWhatIfField::Volatility}) {
    if (plat::EqualsNoCase(pszColumn, WhatIfColumn(eCandidate))) {
      eField = eCandidate;
      return true;
    }
  }
  return false;
}

bool SetWhatIfOutput(CValueRecord& record, EWhatIfField eField, double dValue) {
  // Only the volatility is looked up by output name; the other fields use output 0, and a missing
  // output makes SetNumber return false.
  CFieldValue* pOutput = eField == EWhatIfField::Volatility ? record.Values().MutableByName(u"Volatility")
                                                            : record.Values().MutableAt(0);
  return SetNumber(pOutput, dValue);
}

bool SetFirstOutput(CValueRecord& record, double dValue) { return SetNumber(record.Values().MutableAt(0), dValue); }

int PositionOutputFor(const char* pszColumn) {
  // Output 1 only for "Theoretical P&L", in any letter case; every other column, and a null name,
  // reads output 0.
  return pszColumn != nullptr && plat::EqualsNoCase(std::string_view(pszColumn), "Theoretical P&L") ? 1 : 0;
}
