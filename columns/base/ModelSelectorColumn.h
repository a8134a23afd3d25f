#pragma once
// CModelSelectorColumn: the base of the model selectors, hidden option columns that stand for the
// model column the user chose. A selector carries COLUMN_FLAG_SELECTOR and the name of its current
// choice, which always points into its class's static choice table.

#include "columns/base/IndicatorColumnBase.h"

class CModelSelectorColumn : public CIndicatorColumnBase {
 protected:
  // Builds the base part like every column's, then marks the column as a selector; pszDefault is
  // the first entry of the class's choice table.
  CModelSelectorColumn(ColumnDescribeHook describe, const char16_t* pszDefault);

  // A selector has no hook of its own: its calculation mirrors the chosen column.
  bool Compute(CSymbol*, int, CValueRecord*) override { return false; }

  const char16_t* m_pszCurrentChoice;
};
