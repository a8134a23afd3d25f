/*
 * Sets up an engine instance for the quote field tests. It points the registry at a temporary
 * folder, registers the quote field column prototypes, creates the groups from them and activates
 * every column of the asset and options groups. Quote hands a quote to whichever group holds the
 * named symbol. EndOfBatch schedules both groups and then drains the queued calculation requests
 * in posting order. Record and Calculated copy one column's record, either as stored or after
 * calculating it.
 */
#include "tests/columns/fields/FieldRows.h"

#include "columns/base/ColumnKinds.h"
#include "columns/fields/QuoteFieldCatalogue.h"
#include "engine/symbols/Symbol.h"
#include "platform/registry/Registry.h"

// The registry folder is set before any group is created, and the destructor clears it only after
// the groups are destroyed.
CFieldRows::CFieldRows() {
  plat::SetRegistryFolder(m_registryFolder.Path());
  RegisterQuoteFieldColumns(m_prototypes);
  CreateGroups(m_prototypes);
  ResolveAllDependencies();
  ActivateAllColumns(Asset());
  ActivateAllColumns(Options());
}

CFieldRows::~CFieldRows() {
  DestroyGroups();
  plat::SetRegistryFolder({});
}

void CFieldRows::ActivateAllColumns(CQXIndicatorsGroup& group) {
  CQXIndicatorsGroup::NameList vNames;
  // Collects the name of every column so that a single SetActiveIndicator call activates them all.
  for (int i = 0; i < group.GetColumnCount(); ++i) {
    int nIndex = i;
    vNames.emplace_back(static_cast<CIndicatorColumnBase*>(group.GetColumn(nIndex, false))->GetName());
  }
  group.SetActiveIndicator(vNames);
}

CSymbol& CFieldRows::AddAsset(const char16_t* pszName) {
  Asset().AddAssetSymbol(pszName, RES_DAILY, 1, true, false, 0, 1.0);
  return *Asset().FindSymbol(pszName);
}

CSymbol& CFieldRows::AddOption(const char16_t* pszName, int nOptionType, double dStrike, std::int32_t tExpiration) {
  Options().AddOptionSymbol(pszName, RES_DAILY, 1, u"IBM", tExpiration, nOptionType, true, false, 0, 100.0, dStrike);
  return *Options().FindSymbol(pszName);
}

void CFieldRows::Quote(const char16_t* pszSymbol, const QuoteFields& fields) {
  tagsFundamentalData quote;
  quote.strSymbol = pszSymbol;
  quote.tTime = fields.time;
  quote.dLast = fields.last;
  quote.dBid = fields.bid;
  quote.dAsk = fields.ask;
  quote.nTotalVolume = fields.totalVolume;
  quote.nOpenInterest = fields.openInterest;
  quote.nAskSize = fields.askSize;
  quote.nBidSize = fields.bidSize;
  quote.dwMask = fields.present;
  CSymbol* pSymbol = Asset().FindSymbol(pszSymbol);
  // Looks in the asset group first and then the options group; a name found in neither is ignored.
  if (pSymbol == nullptr) pSymbol = Options().FindSymbol(pszSymbol);
  if (pSymbol != nullptr) pSymbol->UpdateData(quote);
}

void CFieldRows::EndOfBatch() {
  Asset().ScheduleCalculation(nullptr);
  Options().ScheduleCalculation(nullptr);
  // A request posted while this loop runs goes through ScheduleCalculate into the same queue, so
  // it is served too; the loop stops only when the queue is empty.
  while (!m_requests.empty()) {
    const int nKind = m_requests.front();
    m_requests.pop_front();
    GetIndicatorsGroup(nKind)->CalculateSymbol(nullptr);
  }
}

CValueRecord CFieldRows::Record(CQXIndicatorsGroup& group, const char16_t* pszSymbol, const char16_t* pszColumn) {
  CValueRecord record;
  // Passing false reads the stored record without calculating; Calculated passes true instead.
  group.GetFieldValue(pszSymbol, pszColumn, &record, false, OWN_OWNER_KEY);
  return record;
}

CValueRecord CFieldRows::Calculated(CQXIndicatorsGroup& group, const char16_t* pszSymbol, const char16_t* pszColumn) {
  CValueRecord record;
  group.GetFieldValue(pszSymbol, pszColumn, &record, true, OWN_OWNER_KEY);
  return record;
}
