#pragma once
// The summary of a position column over the positions of its group (the positions grid's
// "Summary" row): the column's values on every position of the requesting owner that has a current
// value, combined into one record. The aggregating position columns answer their Aggregate with it.

class CIndicatorColumnBase;
class CSymbol;
class CValueRecord;

enum class EColumnAggregate {
  Sum,       // the first values added
  SumOfTwo,  // the first and the second values added, each on its own
  Minimum,   // the smallest first value
  Maximum,   // the largest first value
};

// Combines the column's values over the group of pSymbol into pOut under the owner key. False, pOut
// untouched, for a column without COLUMN_FLAG_AGGREGATE or when the group cannot be read; false,
// pOut the output template marked failed, when no position contributes. A sum that meets an
// unlimited amount (the largest double, either sign) stays unlimited.
bool AggregateColumnOverGroup(const CIndicatorColumnBase& column, EColumnAggregate how, CSymbol* pSymbol,
                              CValueRecord* pOut, int nOwnerKey);
