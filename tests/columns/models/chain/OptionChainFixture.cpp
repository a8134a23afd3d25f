/*
 * Builds a COptionChain test instance over a column prototype registry, feeds it bars and quotes,
 * and serves and reads its calculations. The constructor points the platform registry folder at
 * the fixture's temporary folder, then creates the groups and resolves their dependencies; the
 * destructor undoes these steps in reverse order. Tests add rows with AddAsset or AddAssetBars and
 * AddOption, quote them with QuoteOption and QuoteAsset, and make them active with Activate.
 * Calculation requests pushed through ScheduleCalculate wait in m_requests until Serve drains
 * them. Read and Value then fetch one output of a row's column, calculating the column first when
 * it is stale.
 */
#include "OptionChainFixture.h"

#include <limits>
#include <stdexcept>

#include "columns/fields/QuoteFieldCatalogue.h"
#include "columns/models/ModelColumnRegistration.h"
#include "columns/registry/ColumnPrototypeRegistry.h"
#include "platform/registry/Registry.h"

const CColumnPrototypeRegistry& OptionChainPrototypes() {
  // The lambda runs once, on the first call, and registers the quote field and model columns. The
  // registry is never freed, so every chain built without its own registry shares this one for the
  // rest of the process.
  static const CColumnPrototypeRegistry* registry = [] {
    auto* made = new CColumnPrototypeRegistry;
    RegisterQuoteFieldColumns(*made);
    RegisterModelColumns(*made);
    return made;
  }();
  return *registry;
}

COptionChain::COptionChain(const CColumnPrototypeRegistry* pPrototypes) {
  // A null argument selects the shared default registry.
  const CColumnPrototypeRegistry& prototypes = pPrototypes != nullptr ? *pPrototypes : OptionChainPrototypes();
  // The folder is set before any group exists, so every input a column loads or saves goes to this
  // fixture's folder.
  plat::SetRegistryFolder(m_registryFolder.Path());
  CreateGroups(prototypes);
  ResolveDependenciesAsEngine();
}

COptionChain::~COptionChain() {
  // The groups are destroyed first, while the registry folder still points at this fixture's
  // folder; only then is the folder cleared.
  DestroyGroups();
  plat::SetRegistryFolder({});
}

CSymbol& COptionChain::Asset() {
  CSymbol* pAsset = Assets().GetFirstSymbol();
  // Throws when AddAsset or AddAssetBars has not been called yet.
  if (pAsset == nullptr) throw std::logic_error("the chain has no asset");
  return *pAsset;
}

CSymbol& COptionChain::Option(const char16_t* pszName) {
  CSymbol* pOption = Options().FindSymbol(pszName);
  if (pOption == nullptr) throw std::logic_error("no such option");
  return *pOption;
}

void COptionChain::AddAsset(const std::vector<double>& vClosesOldestFirst, std::int32_t nNewestDay) {
  std::vector<tagBAR> vBars;
  for (const double dClose : vClosesOldestFirst) {
    tagBAR bar;
    // Each bar is flat: open, high, low and close all equal the close, with a volume of 1000.
    bar.dOpen = bar.dHigh = bar.dLow = bar.dClose = dClose;
    bar.nVolume = 1000;
    vBars.push_back(bar);
  }
  AddAssetBars(std::move(vBars), nNewestDay);
}

void COptionChain::AddAssetBars(std::vector<tagBAR> vBarsOldestFirst, std::int32_t nNewestDay, int nResolution) {
  // The asset is always named "XYZ", the underlying name that AddOption passes for every option.
  Assets().AddAssetSymbol(u"XYZ", nResolution, 1, true, false, 0, 1.0);
  // The bars are reversed so that index 0 is the newest.
  std::vector<tagBAR> vNewestFirst(vBarsOldestFirst.rbegin(), vBarsOldestFirst.rend());
  for (std::size_t i = 0; i < vNewestFirst.size(); ++i) {
    // Bar i is dated i days before nNewestDay. For example, thirty closes give a newest bar on
    // nNewestDay and an oldest bar 29 days earlier.
    vNewestFirst[i].tTime = nNewestDay - static_cast<std::int32_t>(i) * kSecondsPerDay;
  }
  Asset().MergeBars(vNewestFirst.data(), static_cast<int>(vNewestFirst.size()));
}

void COptionChain::AddOption(const char16_t* pszName, std::int32_t nExpiration, int nType, double dStrike,
                             int nResolution) {
  Options().AddOptionSymbol(pszName, nResolution, 1, u"XYZ", nExpiration, nType, true, false, 0, 1.0, dStrike);
}

void COptionChain::QuoteOption(const char16_t* pszName, double dBid, double dAsk, double dLast) {
  tagsFundamentalData quote;
  quote.strSymbol = pszName;
  quote.tTime = kChainToday;
  // FD_TIME is always in the mask. Each price enters the mask only when it is non-negative, so
  // passing -1 leaves that field out of the quote.
  quote.dwMask = FD_TIME;
  if (dBid >= 0.0) {
    quote.dBid = dBid;
    quote.dwMask |= FD_BID;
  }
  if (dAsk >= 0.0) {
    quote.dAsk = dAsk;
    quote.dwMask |= FD_ASK;
  }
  if (dLast >= 0.0) {
    quote.dLast = dLast;
    quote.dwMask |= FD_LAST;
  }
  Option(pszName).UpdateData(quote);
}

void COptionChain::QuoteAsset(double dLast) {
  tagsFundamentalData quote;
  quote.strSymbol = Asset().GetName();
  quote.dLast = dLast;
  quote.dwMask = FD_LAST;
  Asset().UpdateData(quote);
  // Scheduling every group after the update stands in for the end of a data batch, which is what
  // lets Serve reprice the chain.
  ScheduleAllGroups();
}

void COptionChain::Activate(const std::vector<std::u16string>& vColumns) {
  // Loops over the three groups and makes every existing row of each group active by name.
  for (std::size_t i = 0; i < 3; ++i) {
    std::vector<CSymbol*> vRows;
    Group(i).GetSymbols(vRows);
    CQXIndicatorsGroup::NameList vNames;
    for (const CSymbol* pRow : vRows) vNames.emplace_back(pRow->GetName());
    Group(i).SetActiveSymbol(vNames);
  }
  // Columns are activated on the options group only.
  Options().SetActiveIndicator(vColumns);
}

int COptionChain::Serve() {
  int nServed = 0;
  // The loop condition is checked again after each request, so any request pushed during a
  // calculation is served in the same call.
  while (!m_requests.empty()) {
    const int nKind = m_requests.front();
    m_requests.pop_front();
    GetIndicatorsGroup(nKind)->CalculateSymbol(nullptr);
    ++nServed;
  }
  return nServed;
}

bool COptionChain::Read(const char16_t* pszSymbol, const char16_t* pszColumn, const char16_t* pszOutput, double& dOut) {
  // Looks the symbol up among the options first and falls back to the asset group when it is not
  // there.
  CQXIndicatorsGroup& group = Options().FindSymbol(pszSymbol) != nullptr ? Options() : Assets();
  CValueRecord record;
  // Passing true calculates a stale column before reading it. A record that still is not current
  // counts as having no value.
  if (!group.GetFieldValue(pszSymbol, pszColumn, &record, true, -1) || !record.IsCurrent()) return false;
  const CFieldValue& value = record.Values().FindByName(pszOutput);
  // An int output is widened to double. Any other type makes Read return false.
  if (value.Type() == FIELD_TYPE_INT) {
    dOut = value.IntValue();
  } else if (value.Type() == FIELD_TYPE_DOUBLE) {
    dOut = value.DoubleValue();
  } else {
    return false;
  }
  return true;
}

double COptionChain::Value(const char16_t* pszSymbol, const char16_t* pszColumn, const char16_t* pszOutput) {
  double dValue = 0.0;
  // NaN stands for "no current value", so an EXPECT_NEAR against it fails and std::isnan can
  // detect it.
  return Read(pszSymbol, pszColumn, pszOutput, dValue) ? dValue : std::numeric_limits<double>::quiet_NaN();
}

bool COptionChain::SelectModel(const char16_t* pszSelector, const char16_t* pszChoice) {
  return Options().SelectColumnChoice(pszSelector, pszChoice, true);
}
