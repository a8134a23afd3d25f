/*
 * Builds the columns and engine that the position-figure tests run on. Raw-field columns show the
 * asset and option quote fields, and each TFigureColumn reads one analytic out of a process-wide
 * table keyed by option name. The real position columns are registered on top of these.
 * SetOptionFigures fills the table, and CFiguresEngine::SetFigures also marks the option's raw
 * last price changed so the figure columns go stale. The engine builds its three groups from a
 * registry, activates every prototype column by name and then resolves dependencies; its
 * destructor empties the groups, drops the positions helper and only then destroys the groups.
 */
#include "tests/engine/figures/support/PositionFiguresFixture.h"

#include <cstdint>
#include <map>

#include "columns/base/IndicatorColumnBase.h"
#include "columns/positions/PositionColumns.h"
#include "columns/registry/ColumnPrototypeRegistry.h"
#include "engine/symbols/RawFields.h"
#include "engine/symbols/Symbol.h"
#include "tests/support/RawFieldColumn.h"

namespace {

// Short aliases keep each column table entry below on one line.
constexpr int A = COLUMN_KIND_ASSET;
constexpr int O = COLUMN_KIND_OPTION;
constexpr unsigned C = COLUMN_FLAG_CLEAR_ON_FAIL;

// A function-local static, so the table is created on first use and shared by every engine and
// test in the process. Nothing in this file erases entries, so figures set by one test stay
// visible to later ones unless the same name is set again.
std::map<std::u16string, tagOPTIONFIGURES>& FiguresTable() {
  static std::map<std::u16string, tagOPTIONFIGURES> table;
  return table;
}

// An analytics column of an option: one figure of the table, by the option's name.
struct tagFIGURECOLUMN {
  // Column name, passed to Identify and used when the engine activates columns by name.
  const char16_t* name;
  // Name of the column's single output, which may differ from the column name.
  const char16_t* output;
  int id;
  int type;
  // Member read when pInt is null.
  double tagOPTIONFIGURES::*pDouble;
  // When set, this int member is read instead of pDouble.
  int tagOPTIONFIGURES::*pInt;
};

// The definition is a reference template parameter, so each constexpr tagFIGURECOLUMN yields its
// own column class with its own static Describe hook.
template <const tagFIGURECOLUMN& TDef>
class TFigureColumn final : public CIndicatorColumnBase {
 public:
  TFigureColumn() : CIndicatorColumnBase(O, &Describe) {}
  // Each instance is a fresh column of the same specialization, so it carries the same definition.
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<TFigureColumn>(); }

 protected:
  // The lookup uses the row's exact name; an option with no figures in the table makes the
  // calculation fail.
  bool Compute(CSymbol* pSymbol, int, CValueRecord* pResult) override {
    const auto it = FiguresTable().find(pSymbol->GetName());
    if (it == FiguresTable().end()) return false;
    // Slot 0 is the only output that Describe adds.
    CFieldValue* pOut = pResult->Values().MutableAt(0);
    // For kDays, pDouble is null and pInt points at days, so its value is written with SetInt.
    if (TDef.pInt != nullptr) {
      pOut->SetInt(it->second.*TDef.pInt);
    } else {
      pOut->SetDouble(it->second.*TDef.pDouble);
    }
    return true;
  }

 private:
  static void Describe(CColumnDescriber& describer) {
    describer.Identify(TDef.name, TDef.id, COLUMN_FLAG_CLEAR_ON_FAIL);
    // For kModelPrice, the column is "Model Price" but its output is "Theoretical Value".
    describer.AddOutput(CFieldValue(TDef.output, nullptr, TDef.type, 0));
    // A new model value is signalled as a change of the option's last price.
    describer.AddDependency(O, u"RawLast");
  }
};

// Asset and option rows get same-named columns ("Last", "Bid" and so on) that are told apart by
// kind. Only kOptionAsset pairs the option kind with the asset kind in its final field.
constexpr tagRAWFIELDCOLUMN kAssetLast{u"Last", u"Last", A, 2, C, u"RawLast", FIELD_TYPE_DOUBLE, A};
constexpr tagRAWFIELDCOLUMN kAssetBid{u"Bid", u"Bid", A, 1, C, u"RawBid", FIELD_TYPE_DOUBLE, A};
constexpr tagRAWFIELDCOLUMN kAssetAsk{u"Ask", u"Ask", A, 0, C, u"RawAsk", FIELD_TYPE_DOUBLE, A};
constexpr tagRAWFIELDCOLUMN kAssetAsset{u"Asset", u"Asset", A, 38, C, u"RawAsset", FIELD_TYPE_DOUBLE, A};
constexpr tagRAWFIELDCOLUMN kOptionLast{u"Last", u"Last", O, 2, C, u"RawLast", FIELD_TYPE_DOUBLE, O};
constexpr tagRAWFIELDCOLUMN kOptionBid{u"Bid", u"Bid", O, 3, C, u"RawBid", FIELD_TYPE_DOUBLE, O};
constexpr tagRAWFIELDCOLUMN kOptionAsk{u"Ask", u"Ask", O, 4, C, u"RawAsk", FIELD_TYPE_DOUBLE, O};
// "RawAsset" is the asset's: a change of the asset's concerns the option column.
constexpr tagRAWFIELDCOLUMN kOptionAsset{u"Asset", u"Asset", O, 38, C, u"RawAsset", FIELD_TYPE_DOUBLE, A};
constexpr tagRAWFIELDCOLUMN kOpType{u"OpType", u"OpType", O, 22, C, u"RawOpType", FIELD_TYPE_INT, O};
constexpr tagRAWFIELDCOLUMN kStrike{u"Strike", u"Strike", O, 20, C, u"RawStrike", FIELD_TYPE_DOUBLE, O};
constexpr tagRAWFIELDCOLUMN kExpiration{u"Expiration Date", u"Expiration Date", O, 21, C, u"RawExpDate", FIELD_TYPE_INT,
                                         O};

// Every figure column depends on the option's "RawLast", as declared in Describe.
constexpr tagFIGURECOLUMN kDelta{u"Delta", u"Delta", 8, FIELD_TYPE_DOUBLE, &tagOPTIONFIGURES::delta, nullptr};
constexpr tagFIGURECOLUMN kGamma{u"Gamma", u"Gamma", 9, FIELD_TYPE_DOUBLE, &tagOPTIONFIGURES::gamma, nullptr};
constexpr tagFIGURECOLUMN kTheta{u"Theta", u"Theta", 10, FIELD_TYPE_DOUBLE, &tagOPTIONFIGURES::theta, nullptr};
constexpr tagFIGURECOLUMN kVega{u"Vega", u"Vega", 11, FIELD_TYPE_DOUBLE, &tagOPTIONFIGURES::vega, nullptr};
constexpr tagFIGURECOLUMN kModelPrice{u"Model Price", u"Theoretical Value", 100, FIELD_TYPE_DOUBLE,
                                      &tagOPTIONFIGURES::theoretical, nullptr};
constexpr tagFIGURECOLUMN kDays{u"Days To Expiration", u"Days To Expiration", 13, FIELD_TYPE_INT, nullptr,
                                &tagOPTIONFIGURES::days};

// The mask always includes last, bid and ask, so a zero bid or ask is still sent as a value.
void Quote(CSymbol& symbol, double dLast, double dBid, double dAsk) {
  tagsFundamentalData quote;
  quote.strSymbol = symbol.GetName();
  quote.dLast = dLast;
  quote.dBid = dBid;
  quote.dAsk = dAsk;
  quote.dwMask = FD_LAST | FD_BID | FD_ASK;
  symbol.UpdateData(quote);
}

}  // namespace

// Kept apart from FiguresTestPrototypes so a test can build its own registry with these columns
// plus others.
void RegisterLegTestColumns(CColumnPrototypeRegistry& registry) {
  RegisterPrototypeOf<TRawFieldColumn<kAssetLast>>(registry);
  RegisterPrototypeOf<TRawFieldColumn<kAssetBid>>(registry);
  RegisterPrototypeOf<TRawFieldColumn<kAssetAsk>>(registry);
  RegisterPrototypeOf<TRawFieldColumn<kAssetAsset>>(registry);
  RegisterPrototypeOf<TRawFieldColumn<kOptionLast>>(registry);
  RegisterPrototypeOf<TRawFieldColumn<kOptionBid>>(registry);
  RegisterPrototypeOf<TRawFieldColumn<kOptionAsk>>(registry);
  RegisterPrototypeOf<TRawFieldColumn<kOptionAsset>>(registry);
  RegisterPrototypeOf<TRawFieldColumn<kOpType>>(registry);
  RegisterPrototypeOf<TRawFieldColumn<kStrike>>(registry);
  RegisterPrototypeOf<TRawFieldColumn<kExpiration>>(registry);
  RegisterPrototypeOf<TFigureColumn<kDelta>>(registry);
  RegisterPrototypeOf<TFigureColumn<kGamma>>(registry);
  RegisterPrototypeOf<TFigureColumn<kTheta>>(registry);
  RegisterPrototypeOf<TFigureColumn<kVega>>(registry);
  RegisterPrototypeOf<TFigureColumn<kModelPrice>>(registry);
  RegisterPrototypeOf<TFigureColumn<kDays>>(registry);
}

// Built once on first call and never deleted, so the returned reference stays valid for the rest
// of the process.
const CColumnPrototypeRegistry& FiguresTestPrototypes() {
  static const CColumnPrototypeRegistry* registry = [] {
    auto* made = new CColumnPrototypeRegistry;
    RegisterLegTestColumns(*made);
    // The position columns go into the same registry after the leg columns.
    RegisterPositionColumns(*made);
    return made;
  }();
  return *registry;
}

void SetOptionFigures(const std::u16string& strOption, const tagOPTIONFIGURES& figures) {
  // Replaces any figures already stored under the same name.
  FiguresTable()[strOption] = figures;
}

CFiguresEngine::CFiguresEngine(const CColumnPrototypeRegistry* pPrototypes) {
  // A null pointer falls back to the shared registry.
  const CColumnPrototypeRegistry& prototypes = pPrototypes != nullptr ? *pPrototypes : FiguresTestPrototypes();
  CreateGroups(prototypes);
  // Created after CreateGroups because it wraps the positions group; the destructor drops it
  // before the groups go.
  m_pPositionOps = std::make_unique<CPositionsGroup>(Positions());
  // Hidden columns too: the group reports only the visible ones by name.
  for (std::size_t i = 0; i < 3; ++i) {
    CQXIndicatorsGroup& group = Group(i);
    std::vector<IIndicatorColumn*> vPrototypes;
    prototypes.GetPrototypes(group.GetKind(), vPrototypes);
    CQXIndicatorsGroup::NameList vColumns;
    for (IIndicatorColumn* pColumn : vPrototypes) {
      // Assumes every prototype in the registry derives from CIndicatorColumnBase.
      vColumns.push_back(static_cast<CIndicatorColumnBase*>(pColumn)->GetName());
    }
    group.SetActiveIndicator(vColumns);
  }
  // Runs after activation so that links such as figure columns on "RawLast" are resolved over the
  // active columns.
  ResolveAllDependencies();
}

CFiguresEngine::~CFiguresEngine() {
  EmptyGroups();
  m_pPositionOps.reset();
  DestroyGroups();
}

void CFiguresEngine::AddAsset(const char16_t* pszName, double dPointValue) {
  Assets().AddAssetSymbol(pszName, RES_DAILY, 0, true, false, 0, dPointValue);
}

void CFiguresEngine::AddOption(const char16_t* pszName, int nType, double dStrike, std::int32_t nExpiration,
                               double dPointValue) {
  // Every option gets "XYZ" as its underlying name.
  Options().AddOptionSymbol(pszName, RES_DAILY, 0, u"XYZ", nExpiration, nType, true, false, 0, dPointValue, dStrike);
}

void CFiguresEngine::Quote(const char16_t* pszName, double dLast, double dBid, double dAsk) {
  // Assets are searched first, so a name present in both groups quotes only the asset. A name in
  // neither group is ignored.
  CSymbol* pSymbol = Assets().FindSymbol(pszName);
  if (pSymbol == nullptr) pSymbol = Options().FindSymbol(pszName);
  // The global qualifier calls the helper in the unnamed namespace, which this member of the same
  // name would otherwise hide.
  if (pSymbol != nullptr) ::Quote(*pSymbol, dLast, dBid, dAsk);
}

void CFiguresEngine::SetFigures(const char16_t* pszOption, const tagOPTIONFIGURES& figures) {
  SetOptionFigures(pszOption, figures);
  // If the option row does not exist yet, only the table is updated. Otherwise "RawLast" is marked
  // changed, which every figure column depends on.
  if (CSymbol* pOption = Options().FindSymbol(pszOption)) pOption->MarkRawChanged(RawBit(RAW_LAST), 0, 1);
}

CSymbol& CFiguresEngine::AddPosition(const char16_t* pszName, const std::vector<tagTRADE>& vTrades) {
  PositionOps().AddPosition(pszName, 0, true, false);
  // Dereferenced without a check, so the name must be one that AddPosition accepted.
  CSymbol& position = *Positions().FindSymbol(pszName);
  PositionOps().SetTrades(position, &vTrades);
  return position;
}

bool CFiguresEngine::Read(CQXIndicatorsGroup& group, const char16_t* pszSymbol, const char16_t* pszColumn,
                          const char16_t* pszOutput, CFieldValue& out) {
  CValueRecord record;
  // The true argument asks for calculation when the value is stale. A record that is still not
  // current afterwards counts as no value.
  if (!group.GetFieldValue(pszSymbol, pszColumn, &record, true, -1) || !record.IsCurrent()) return false;
  out = record.Values().FindByName(pszOutput);
  return true;
}

unsigned CFiguresEngine::Flags(CQXIndicatorsGroup& group, const char16_t* pszSymbol, const char16_t* pszColumn) {
  CValueRecord record;
  // The false argument reads the record without calculating it.
  if (!group.GetFieldValue(pszSymbol, pszColumn, &record, false, -1)) return 0xDEAD;
  return record.Flags();
}
