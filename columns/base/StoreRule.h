#pragma once
// The rule by which a calculation result lands in a record: the symbol's SetField applies it to
// the symbol's record of the column, the aggregates to their out record.

#include "engine/values/ValueRecord.h"

// On success the record takes the result's values position by position (keeping its own names
// and types) and gets a value, neither failed nor pending. On failure it keeps its values and is
// marked failed, pending left as it was; a column with COLUMN_FLAG_CLEAR_ON_FAIL also loses the
// value. Either way the restart mark is cleared and the new-bar count becomes 0.
void ApplyStoreRule(CValueRecord& record, const CFieldValueList& resultValues, bool bOk, unsigned dwColumnFlags);
