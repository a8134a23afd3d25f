/*
 * Test doubles that a symbol talks to. FakeGroup keeps its rows in a map keyed by name, so
 * listing, the first symbol and lookups follow name order. Its columns live in four parallel
 * vectors (names, templates, columns, flags) indexed by the number AddColumn returns.
 * FakeColumn::Calculate stores its result back through the symbol's SetField. FakeInstance hands
 * out its three groups by kind and records every values notice. RecordingSink logs each callback
 * and decides from its counters whether another pass follows.
 */
#include "SymbolFakes.h"

#include <algorithm>

FakeColumn::FakeColumn(std::u16string name, Compute compute, bool bBoolOutput)
    : m_name(std::move(name)), m_compute(std::move(compute)) {
  m_template.Values().Add(bBoolOutput ? MakeBoolValue(u"Flag", nullptr, false) : MakeDoubleValue(u"Value", nullptr, 0.0));
}

// Counts every call, failed ones included. The result keeps the current record's flags, and it is
// stored even on failure with bOk false; a null compute always fails.
bool FakeColumn::Calculate(CSymbol* pSymbol, CValueRecord* pCurrent, int nOwnerKey) {
  ++calculations;
  CValueRecord result = m_template;
  result.SetFlags(pCurrent->Flags());
  CFieldValue* pOut = result.Values().MutableAt(0);
  const bool bOk = m_compute ? m_compute(pSymbol, nOwnerKey, *pOut) : false;
  pSymbol->SetField(m_name.c_str(), &result, bOk, nOwnerKey, false);
  return bOk;
}

FakeGroup::FakeGroup(int nKind, FakeInstance* pInstance) : m_nKind(nKind), m_pInstance(pInstance) {}

int FakeGroup::AddColumn(std::unique_ptr<FakeColumn> column, unsigned dwFlags) {
  std::u16string name = column->Name();
  return AddColumn(std::move(name), std::move(column), dwFlags);
}

// The index is the column count before the push, and all four vectors grow together so that index
// stays valid in each. Rows already in the group receive the new output template at that index.
int FakeGroup::AddColumn(std::u16string name, std::unique_ptr<IIndicatorColumn> column, unsigned dwFlags) {
  const int nIndex = static_cast<int>(m_columns.size());
  m_names.push_back(std::move(name));
  m_templates.push_back(*column->GetOutputs());
  for (auto& [name, row] : m_rows) row->InsertColumn(nIndex, *column->GetOutputs());
  m_columns.push_back(std::move(column));
  m_flags.push_back(dwFlags);
  return nIndex;
}

ISymbolInstance* FakeGroup::GetInstance() const { return m_pInstance; }

void FakeGroup::GetSymbols(std::vector<CSymbol*>& vOut) const {
  for (const auto& [name, row] : m_rows) vOut.push_back(row.get());
}

// A null name finds nothing; otherwise the lookup is an exact key match.
CSymbol* FakeGroup::FindSymbol(const char16_t* pszName) const {
  if (pszName == nullptr) return nullptr;
  const auto it = m_rows.find(pszName);
  return it == m_rows.end() ? nullptr : it->second.get();
}

CSymbol* FakeGroup::GetFirstSymbol() const { return m_rows.empty() ? nullptr : m_rows.begin()->second.get(); }

// Linear, case-sensitive search in which the first equal name wins; a null name or no match gives
// -1.
int FakeGroup::GetColumnIndex(const char16_t* pszName) const {
  if (pszName == nullptr) return -1;
  for (std::size_t i = 0; i < m_names.size(); ++i) {
    if (m_names[i] == pszName) return static_cast<int>(i);
  }
  return -1;
}

// Out-of-range indexes give null instead of reaching past the vector.
IIndicatorColumn* FakeGroup::GetColumnAt(int nIndex) const {
  if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_columns.size()) return nullptr;
  return m_columns[static_cast<std::size_t>(nIndex)].get();
}

// Out-of-range indexes read as no flags.
unsigned FakeGroup::GetColumnFlags(int nIndex) const {
  if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_flags.size()) return 0;
  return m_flags[static_cast<std::size_t>(nIndex)];
}

// Every call is logged first, with a null symbol logged as an empty string. Only names listed in
// dependants mark anything. Rows are matched with IsSymbol against this group's own kind, and each
// listed column is marked pending on them.
bool FakeGroup::InvalidateDependantSymbols(const char16_t* pszName, const char16_t* pszSymbol, int nNewBars,
                                           int nOwnerKey) {
  invalidations.push_back({pszName, pszSymbol != nullptr ? pszSymbol : u"", nNewBars, nOwnerKey});
  const auto it = dependants.find(pszName);
  if (it == dependants.end()) return false;
  for (auto& [name, row] : m_rows) {
    if (!row->IsSymbol(m_nKind, pszSymbol)) continue;
    for (const int nIndex : it->second) row->MarkColumnPending(nIndex, nOwnerKey, nNewBars);
  }
  return true;
}

FakeInstance::FakeInstance()
    : assets(SYMBOL_KIND_ASSET, this), options(SYMBOL_KIND_OPTION, this), positions(SYMBOL_KIND_POSITION, this) {}

// The interface method is const but returns a mutable group, hence the const_cast; an unknown kind
// gives null.
ISymbolGroup* FakeInstance::GetGroup(int nKind) const {
  switch (nKind) {
    case SYMBOL_KIND_ASSET:
      return const_cast<FakeGroup*>(&assets);
    case SYMBOL_KIND_OPTION:
      return const_cast<FakeGroup*>(&options);
    case SYMBOL_KIND_POSITION:
      return const_cast<FakeGroup*>(&positions);
    default:
      return nullptr;
  }
}

void FakeInstance::NotifyValuesChanged(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn,
                                       int nOwnerKey) {
  notices.push_back({nKind, pszSymbol, pszColumn, nOwnerKey});
}

bool RecordingSink::Begin(int nOwnerKey) {
  log.push_back("Begin " + std::to_string(nOwnerKey));
  return beginAnswer;
}

// alwaysMore short-circuits, so the counter is not spent. Otherwise the post-decrement answers
// true while the count was positive; with moreAnswers 2 the calls answer true, true, false.
// beforeNextPass runs only when another pass follows.
bool RecordingSink::OnValue(int nOwnerKey, CValueRecord* pRecord, bool bOk) {
  log.push_back("OnValue " + std::to_string(nOwnerKey) + (bOk ? " ok" : " failed"));
  if (pRecord != nullptr) values.push_back(pRecord->Values().GetAt(0).DoubleValue());
  const bool bMore = alwaysMore || moreAnswers-- > 0;
  if (bMore && beforeNextPass) beforeNextPass();
  return bMore;
}

void RecordingSink::End(int nOwnerKey) { log.push_back("End " + std::to_string(nOwnerKey)); }

// Only the time is marked present; every other field keeps its default.
tagsFundamentalData QuoteAt(std::int32_t tTime) {
  tagsFundamentalData quote;
  quote.tTime = tTime;
  quote.dwMask = FD_TIME;
  return quote;
}

// Changes the quote in place and returns the same reference, so the call can be nested straight
// into UpdateData.
tagsFundamentalData& WithLast(tagsFundamentalData& quote, double dLast) {
  quote.dLast = dLast;
  quote.dwMask |= FD_LAST;
  return quote;
}
