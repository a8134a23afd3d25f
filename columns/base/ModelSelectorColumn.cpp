/*
 * Gives the selectors their choice table: entry 0 is the default and the entries after it, up to
 * the null, are the choices. The current choice starts at the default, and SelectChoice only ever
 * moves it to a table entry.
 */
#include "columns/base/ModelSelectorColumn.h"

#include "platform/text/Strings.h"

CModelSelectorColumn::CModelSelectorColumn(ColumnDescribeHook describe, const char16_t* pszDefault)
    : CIndicatorColumnBase(COLUMN_KIND_OPTION, describe), m_pszCurrentChoice(pszDefault) {
  AddFlags(COLUMN_FLAG_SELECTOR);
}

CModelSelectorColumn::CModelSelectorColumn(ColumnDescribeHook describe, const char16_t* const* ppszTable)
    : CModelSelectorColumn(describe, ppszTable[0]) {
  m_ppszTable = ppszTable;
}

const char16_t* const* CModelSelectorColumn::GetChoices() const {
  return m_ppszTable != nullptr ? m_ppszTable + 1 : nullptr;
}

bool CModelSelectorColumn::SelectChoice(const char16_t* pszName) {
  if (pszName == nullptr) return false;
  // A match with the current choice answers true before any table scan, so a selector without a
  // table still accepts its own default.
  if (m_pszCurrentChoice != nullptr && plat::EqualsNoCase(m_pszCurrentChoice, pszName)) return true;
  for (const char16_t* const* ppszChoice = GetChoices(); ppszChoice != nullptr && *ppszChoice != nullptr;
       ++ppszChoice) {
    if (plat::EqualsNoCase(*ppszChoice, pszName)) {
      m_pszCurrentChoice = *ppszChoice;
      return true;
    }
  }
  return false;
}

void DescribeModelSelector(CColumnDescriber& describer, const char16_t* pszName, int nId,
                           const char16_t* const* ppszTable) {
  describer.Identify(pszName, nId, COLUMN_FLAG_HIDDEN);
  for (const char16_t* const* ppszChoice = ppszTable + 1; *ppszChoice != nullptr; ++ppszChoice) {
    describer.AddDependency(describer.Kind(), *ppszChoice);
  }
}
