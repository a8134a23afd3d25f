#pragma once
// CModelSelectorColumn: the base of the model selectors, hidden option columns that stand for the
// model column the user chose. A selector carries COLUMN_FLAG_SELECTOR and the name of its current
// choice, which always points into its class's static choice table. Its calculation mirrors the
// chosen column; the selector classes supply it, since it works on the engine's symbols, which the
// column base does not depend on.

#include "columns/base/IndicatorColumnBase.h"

class CModelSelectorColumn : public CIndicatorColumnBase {
 public:
  // The choices offered, null-terminated: the class's table without its default entry.
  const char16_t* const* GetChoices() const override;
  const char16_t* GetCurrentChoice() const override { return m_pszCurrentChoice; }
  // Switches to the choice equal to pszName ignoring case (the table's own text is kept); true also
  // when it is the current one already; false, nothing changed, when no choice matches.
  bool SelectChoice(const char16_t* pszName) override;

 protected:
  // Builds the base part like every column's, then marks the column as a selector; pszDefault is
  // the first entry of the class's choice table. The class answers its own choices.
  CModelSelectorColumn(ColumnDescribeHook describe, const char16_t* pszDefault);
  // A selector on its choice table: a static, null-terminated array whose first entry is the
  // default and whose further entries are the choices (the default among them). The current choice
  // starts at the default.
  CModelSelectorColumn(ColumnDescribeHook describe, const char16_t* const* ppszTable);

  // A selector has no hook of its own: its calculation mirrors the chosen column.
  bool Compute(CSymbol*, int, CValueRecord*) override { return false; }

  const char16_t* m_pszCurrentChoice;

 private:
  const char16_t* const* m_ppszTable = nullptr;
};

// The declaration of a selector: hidden, no inputs or outputs, one dependency of the option kind on
// every choice of the table (the entries after the default), in table order.
void DescribeModelSelector(CColumnDescriber& describer, const char16_t* pszName, int nId,
                           const char16_t* const* ppszTable);
