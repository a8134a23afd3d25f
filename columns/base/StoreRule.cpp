/*
 * Copies the values only on success; the record itself applies the outcome.
 */
#include "columns/base/StoreRule.h"

void ApplyStoreRule(CValueRecord& record, const CFieldValueList& resultValues, bool bOk, unsigned dwColumnFlags) {
  if (bOk) record.Values().AssignValues(resultValues);
  record.ApplyStoreOutcome(bOk, dwColumnFlags);
}
