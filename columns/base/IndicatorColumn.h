#pragma once
// IIndicatorColumn: what an indicator group sees of a column. One object of every column class
// serves as the prototype; groups clone it with CreateInstance, read and change its inputs, copy
// its output template into the symbols' value records, follow its dependencies and calculate it
// for one symbol at a time. Everything here runs on the engine thread.

#include "engine/values/ColumnFlags.h"
#include "engine/values/FieldValueList.h"
#include "engine/values/ValueRecord.h"

class CSymbol;

// One entry of a column's dependency list: the kind of the group whose symbols supply the value,
// and the name of a raw data field of those symbols or of another column of that kind.
struct tagCOLUMNDEPENDENCY {
  int kind;
  const char16_t* name;  // static text, never freed
};

class IIndicatorColumn {
 public:
  virtual ~IIndicatorColumn() {}

  // A new, default-built object of the receiver's class (nothing copied from the receiver), or
  // null when it could not be allocated. The caller owns it.
  virtual IIndicatorColumn* CreateInstance() const = 0;
  // The column's own inputs; callers may change their values in place.
  virtual CFieldValueList* GetInputs() = 0;
  // The output template that symbols copy for their value record of this column.
  virtual const CValueRecord* GetOutputs() const = 0;
  // Calculates the column for one symbol under an owner key and stores the result on the symbol
  // (on every symbol of its group for COLUMN_FLAG_ALL_SYMBOLS). pCurrent is the symbol's record of
  // the column, whose new-bar count and flags the calculation reads. Answers whether it succeeded.
  virtual bool Calculate(CSymbol* pSymbol, CValueRecord* pCurrent, int nOwnerKey) = 0;
  // Combines the column's values over the symbols of pSymbol's group into pOut; false (pOut
  // untouched) for a column that does not aggregate.
  virtual bool Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) = 0;
  // The dependency at nIndex: stores its kind and name and answers true; past the end answers
  // false and stores nothing.
  virtual bool GetDependency(unsigned nIndex, int* pnKind, const char16_t** ppszName) const = 0;
  // Model selectors only: their null-terminated choices, the current choice, and switching it.
  // Every other column answers null, null and false.
  virtual const char16_t* const* GetChoices() const = 0;
  virtual const char16_t* GetCurrentChoice() const = 0;
  virtual bool SelectChoice(const char16_t* pszName) = 0;
};
