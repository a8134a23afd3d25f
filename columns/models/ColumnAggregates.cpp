/*
 * Combines a column's values across the members of a symbol's group into one record.
 * AggregateColumnOverGroup reads the member count and the member list, then seeds the result with
 * the column's output template. It folds each member's record in through Combine, which relies on
 * AddInto for the sums. Members of another owner, or without a current value, are skipped.
 */
#include "columns/models/ColumnAggregates.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "columns/base/IndicatorColumnBase.h"
#include "columns/base/SymbolAccess.h"
#include "engine/symbols/Symbol.h"

namespace {

// Only exactly DBL_MAX or -DBL_MAX counts as unlimited; any other large value is added normally.
bool IsUnlimited(double dValue) { return std::fabs(dValue) == DBL_MAX; }

// Adds the contributing value into the out value, by the out value's type.
void AddInto(CFieldValue* pOut, const CFieldValue& contribution) {
  // Outputs of a type other than int or double are left unchanged by a sum.
  if (pOut == nullptr) return;
  if (pOut->Type() == FIELD_TYPE_INT) {
    pOut->SetInt(pOut->IntValue() + contribution.IntValue());
  } else if (pOut->Type() == FIELD_TYPE_DOUBLE) {
    const double dHeld = pOut->DoubleValue();
    const double dAdded = contribution.DoubleValue();
    // An unlimited gain or loss stays the marker; the plain sum of two would overflow to infinity.
    if (IsUnlimited(dHeld)) return;
    // Example: a held 100.0 plus DBL_MAX becomes DBL_MAX, while a held -DBL_MAX stays as it is
    // whatever is added.
    pOut->SetDouble(IsUnlimited(dAdded) ? dAdded : dHeld + dAdded);
  }
}

// bFirst makes Minimum and Maximum take the first contribution as it is instead of comparing it
// with the template value. Sum and SumOfTwo add into the template values from the first member on.
void Combine(EColumnAggregate how, bool bFirst, CFieldValueList& out, const CFieldValueList& contribution) {
  CFieldValue* pFirst = out.MutableAt(0);
  switch (how) {
    case EColumnAggregate::Sum:
      AddInto(pFirst, contribution.GetAt(0));
      break;
    case EColumnAggregate::SumOfTwo:
      AddInto(pFirst, contribution.GetAt(0));
      AddInto(out.MutableAt(1), contribution.GetAt(1));
      break;
    case EColumnAggregate::Minimum:
      if (pFirst != nullptr && (bFirst || pFirst->IsGreater(contribution.GetAt(0))))
        pFirst->Assign(contribution.GetAt(0));
      break;
    case EColumnAggregate::Maximum:
      if (pFirst != nullptr && (bFirst || pFirst->IsLess(contribution.GetAt(0)))) pFirst->Assign(contribution.GetAt(0));
      break;
  }
}

}  // namespace

bool AggregateColumnOverGroup(const CIndicatorColumnBase& column, EColumnAggregate how, CSymbol* pSymbol,
                              CValueRecord* pOut, int nOwnerKey) {
  if (!column.HasFlag(COLUMN_FLAG_AGGREGATE) || pSymbol == nullptr || pOut == nullptr) return false;
  int nCount = 0;
  // A failed read or a negative count fails with pOut untouched. A count of zero skips the member
  // read and ends in failure below, because nothing contributes.
  if (!SymbolGetRawInt(pSymbol, u"RawSymbolsCount", &nCount, nOwnerKey) || nCount < 0) return false;
  std::vector<CSymbol*> vSymbols(static_cast<std::size_t>(nCount), nullptr);
  if (nCount > 0 && !SymbolGetRawSymbols(pSymbol, vSymbols.data(), nCount, nOwnerKey)) return false;

  // The template's values, count and flags, into which the contributions are combined.
  *pOut = *column.GetOutputs();
  bool bOk = false;
  for (CSymbol* pMember : vSymbols) {
    // Only members of the requesting owner contribute.
    if (pMember == nullptr || pMember->GetOwnerKey() != nOwnerKey) continue;
    const CValueRecord* pRecord = pMember->GetField(column.GetName(), true, nOwnerKey);
    // Records that are pending or without a value are skipped, so an unfinished member never
    // enters the result.
    if (pRecord == nullptr || !pRecord->HasFlag(RECORD_FLAG_HAS_VALUE) || pRecord->HasFlag(RECORD_FLAG_PENDING)) {
      continue;
    }
    Combine(how, !bOk, pOut->Values(), pRecord->Values());
    bOk = true;
  }
  // This runs even when nothing contributed, which leaves pOut as the template marked with the
  // failed outcome.
  pOut->ApplyStoreOutcome(bOk, column.GetFlags());
  return bOk;
}
