/*
 * Supplies the column prototypes, engine instance and helpers that the group tests share.
 * TestPrototypes registers table-driven TTestColumn columns, each copying a raw field or another
 * column's value, plus a column with an extra choice input, a selector over "Model A" and "Model
 * B", and a position column summed across its group. Each TTestColumn compute appends "row:column"
 * to CalculationLog, which tests clear and compare to see what ran. CTestInstance builds the
 * groups and resolves their dependencies. Serve drains the queued requests one
 * CalculateSymbol(nullptr) at a time and records which row each request served.
 */
#include "tests/engine/groups/GroupTestSupport.h"

#include <cstdint>

#include "engine/symbols/RawFields.h"
#include "platform/registry/Registry.h"
#include "tests/support/RawFieldColumn.h"

namespace {

constexpr int A = COLUMN_KIND_ASSET;
constexpr int O = COLUMN_KIND_OPTION;
constexpr int P = COLUMN_KIND_POSITION;
constexpr int D = FIELD_TYPE_DOUBLE;
constexpr int I = FIELD_TYPE_INT;

// Asset: the last price, a chain of two columns over it, and two columns that read each other.
constexpr tagTESTCOLUMN kAssetLast{u"Last", A, 0, 0, u"RawLast", D, {A, 0}, {u"RawLast", nullptr}};
// These two form a chain (Scaled Last reads Last, Scaled Twice reads Scaled Last), so a "RawLast"
// change reaches both through "Last".
constexpr tagTESTCOLUMN kScaledLast{u"Scaled Last", A, 7, 0, u"Last", D, {A, 0}, {u"Last", nullptr}};
constexpr tagTESTCOLUMN kScaledTwice{u"Scaled Twice", A, 8, 0, u"Scaled Last", D, {A, 0}, {u"Scaled Last", nullptr}};
// Cycle A depends on Cycle B, and Cycle B depends on Cycle A and on "RawLast". A raw last change
// therefore reaches both, and calculating either one meets the other.
constexpr tagTESTCOLUMN kCycleA{u"Cycle A", A, 9, 0, u"Cycle B", D, {A, 0}, {u"Cycle B", nullptr}};
constexpr tagTESTCOLUMN kCycleB{u"Cycle B", A, 10, 0, u"Cycle A", D, {A, A}, {u"Cycle A", u"RawLast"}};
// It reads only "RawSymbolsCount", so a quote never marks it.
constexpr tagTESTCOLUMN kRowCount{u"Row Count",       A, 11,     COLUMN_FLAG_HIDDEN,
                                  u"RawSymbolsCount", I, {A, 0}, {u"RawSymbolsCount", nullptr}};

// Options: quote fields, the contract's terms, two models behind the "Model Price" selector and a
// column that follows the selector.
constexpr tagTESTCOLUMN kOptionLast{u"Last", O, 2, 0, u"RawLast", D, {O, 0}, {u"RawLast", nullptr}};
constexpr tagTESTCOLUMN kOptionBid{u"Bid", O, 3, 0, u"RawBid", D, {O, 0}, {u"RawBid", nullptr}};
constexpr tagTESTCOLUMN kStrike{u"Strike", O, 20, 0, u"RawStrike", D, {O, 0}, {u"RawStrike", nullptr}};
constexpr tagTESTCOLUMN kExpiration{u"Expiration Date", O, 21, 0, u"RawExpDate", I, {O, 0}, {u"RawExpDate", nullptr}};
constexpr tagTESTCOLUMN kOpType{u"OpType", O, 22, COLUMN_FLAG_HIDDEN, u"RawOpType", I, {O, 0}, {u"RawOpType", nullptr}};
constexpr tagTESTCOLUMN kOptionType{u"Option Type", O, 23, 0, u"RawOpType", I, {O, 0}, {u"RawOpType", nullptr}};
// It copies the option's "RawAsset" but depends on the asset's "RawLast", so a change in the
// asset's last price reaches it across groups.
constexpr tagTESTCOLUMN kModelA{u"Model A", O, 27, COLUMN_FLAG_HIDDEN, u"RawAsset", D, {A, 0}, {u"RawLast", nullptr}};
// It depends on the option's own "RawLast", unlike Model A.
constexpr tagTESTCOLUMN kModelB{u"Model B", O, 28, COLUMN_FLAG_HIDDEN, u"RawLast", D, {O, 0}, {u"RawLast", nullptr}};
// It copies the selector's value, so whichever model is chosen flows through to it.
constexpr tagTESTCOLUMN kDelta{u"Delta", O, 8, 0, u"Model Price", D, {O, 0}, {u"Model Price", nullptr}};
constexpr tagTESTCOLUMN kChoiceColumn{u"Choice Column", O, 9, 0, u"RawStrike", D, {O, 0}, {u"RawStrike", nullptr}};

// Positions: a plain column and the summed one.
constexpr tagTESTCOLUMN kPointValue{u"Point Value", P, 1, 0, u"RawPointValue", D, {P, 0}, {u"RawPointValue", nullptr}};

// Both lists end with nullptr, which is where SelectChoice and MakeChoiceList stop.
constexpr const char16_t* kModelChoices[] = {u"Model A", u"Model B", nullptr};
constexpr const char16_t* kPriceChoices[] = {u"Close", u"Open", nullptr};

}  // namespace

// Shared by the whole process; tests clear it before the steps they check.
std::vector<std::u16string>& CalculationLog() {
  static std::vector<std::u16string> log;
  return log;
}

// --- columns ---

CTestColumn::CTestColumn(const tagTESTCOLUMN& spec, ColumnDescribeHook describe)
    : CIndicatorColumnBase(spec.kind, describe), m_spec(spec) {}

// Every test column gets one output "Value" and a "Factor" input defaulting to 1.0. Of the two
// dependency slots, a null name is skipped.
void CTestColumn::DescribeSpec(CColumnDescriber& describer, const tagTESTCOLUMN& spec) {
  describer.Identify(spec.name, spec.id, spec.flags);
  describer.AddOutput(CFieldValue(u"Value", nullptr, spec.outputType, 0));
  describer.AddInput(MakeDoubleValue(u"Factor", nullptr, 1.0));
  for (int i = 0; i < 2; ++i) {
    if (spec.dependency[i] != nullptr) describer.AddDependency(spec.dependencyKind[i], spec.dependency[i]);
  }
}

// The entry is logged before copying, so failed computes appear in the log too. Input 0 is
// "Factor".
bool CTestColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  CalculationLog().push_back(std::u16string(pSymbol->GetName()) + u":" + GetName());
  return CopyRawField(*pSymbol, m_spec.source, nOwnerKey, m_spec.outputType, GetInputs()->GetAt(0).DoubleValue(),
                      *pResult->Values().MutableAt(0));
}

constexpr tagTESTCOLUMN kChoiceSpec = kChoiceColumn;

CChoiceInputColumn::CChoiceInputColumn() : CTestColumn(kChoiceSpec, &Describe) {}

void CChoiceInputColumn::Describe(CColumnDescriber& describer) {
  DescribeSpec(describer, kChoiceSpec);
  // "Price" is added after "Factor", so Compute still finds "Factor" at input 0.
  describer.AddInput(MakeChoiceValue(u"Price", nullptr, MakeChoiceList(kPriceChoices, 0)));
}

// The selector starts on "Model A", the first choice.
CTestModelSelector::CTestModelSelector() : CModelSelectorColumn(&Describe, kModelChoices[0]) {}

void CTestModelSelector::Describe(CColumnDescriber& describer) {
  // It depends on both models, so a change that reaches either one reaches the selector and
  // whatever reads it.
  describer.Identify(u"Model Price", 24, COLUMN_FLAG_HIDDEN | COLUMN_FLAG_SELECTOR);
  describer.AddOutput(CFieldValue(u"Value", nullptr, FIELD_TYPE_DOUBLE, 0));
  describer.AddDependency(COLUMN_KIND_OPTION, u"Model A");
  describer.AddDependency(COLUMN_KIND_OPTION, u"Model B");
}

const char16_t* const* CTestModelSelector::GetChoices() const { return kModelChoices; }

// Matching is exact and case-sensitive. A null or unknown name returns false and leaves the
// current choice unchanged.
bool CTestModelSelector::SelectChoice(const char16_t* pszName) {
  for (const char16_t* const* ppszChoice = kModelChoices; *ppszChoice != nullptr; ++ppszChoice) {
    if (pszName != nullptr && std::u16string_view(*ppszChoice) == pszName) {
      m_pszCurrentChoice = *ppszChoice;
      return true;
    }
  }
  return false;
}

bool CTestModelSelector::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  double dValue = 0.0;
  // The chosen model's value is read by column name, and a failed read fails this column.
  if (!pSymbol->GetRaw(m_pszCurrentChoice, nullptr, &dValue, nOwnerKey)) return false;
  pResult->Values().MutableAt(0)->SetDouble(dValue);
  return true;
}

CTestSumColumn::CTestSumColumn() : CIndicatorColumnBase(COLUMN_KIND_POSITION, &Describe) {}

void CTestSumColumn::Describe(CColumnDescriber& describer) {
  // It declares no dependencies, only the aggregate flag.
  describer.Identify(u"Total Units", 2, COLUMN_FLAG_AGGREGATE);
  describer.AddOutput(CFieldValue(u"Units", nullptr, FIELD_TYPE_INT, 0));
}

// It sums this column's records over every row of the group, read without calculating, and counts
// only records flagged as having a value. For example, rows holding 2 and 3 plus one row with no
// value give 5.
bool CTestSumColumn::Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) {
  std::vector<CSymbol*> vPositions;
  pSymbol->GetGroup()->GetSymbols(vPositions);
  int nTotal = 0;
  for (CSymbol* pPosition : vPositions) {
    const CValueRecord* pRecord = pPosition->GetField(GetName(), false, nOwnerKey);
    if (pRecord != nullptr && pRecord->HasFlag(RECORD_FLAG_HAS_VALUE)) nTotal += pRecord->Values().GetAt(0).IntValue();
  }
  *pOut = *GetOutputs();
  pOut->Values().MutableAt(0)->SetInt(nTotal);
  pOut->ApplyStoreOutcome(true, GetFlags());
  return true;
}

// holdings maps a symbol name to its units and price; a symbol not held answers false.
bool CTestPosition::GetNetPosition(const char16_t* pszSymbol, CValueRecord* pOut) {
  const auto it = holdings.find(pszSymbol);
  if (it == holdings.end()) return false;
  // Clearing first keeps repeated calls from piling up values.
  pOut->Values().Clear();
  pOut->Values().Add(MakeIntValue(u"Units", nullptr, it->second.first));
  pOut->Values().Add(MakeDoubleValue(u"Price", nullptr, it->second.second));
  pOut->SetFlags(RECORD_FLAG_HAS_VALUE);
  pOut->SetNewBarCount(0);
  return true;
}

// Built once on first call and never deleted, so the reference stays valid for the process.
const CColumnPrototypeRegistry& TestPrototypes() {
  static const CColumnPrototypeRegistry* registry = [] {
    auto* made = new CColumnPrototypeRegistry;
    RegisterPrototypeOf<TTestColumn<kAssetLast>>(*made);
    RegisterPrototypeOf<TTestColumn<kScaledLast>>(*made);
    RegisterPrototypeOf<TTestColumn<kScaledTwice>>(*made);
    RegisterPrototypeOf<TTestColumn<kCycleA>>(*made);
    RegisterPrototypeOf<TTestColumn<kCycleB>>(*made);
    RegisterPrototypeOf<TTestColumn<kRowCount>>(*made);
    RegisterPrototypeOf<TTestColumn<kOptionLast>>(*made);
    RegisterPrototypeOf<TTestColumn<kOptionBid>>(*made);
    RegisterPrototypeOf<TTestColumn<kStrike>>(*made);
    RegisterPrototypeOf<TTestColumn<kExpiration>>(*made);
    RegisterPrototypeOf<TTestColumn<kOpType>>(*made);
    RegisterPrototypeOf<TTestColumn<kOptionType>>(*made);
    RegisterPrototypeOf<TTestColumn<kModelA>>(*made);
    RegisterPrototypeOf<TTestColumn<kModelB>>(*made);
    RegisterPrototypeOf<TTestColumn<kDelta>>(*made);
    RegisterPrototypeOf<CChoiceInputColumn>(*made);
    RegisterPrototypeOf<CTestModelSelector>(*made);
    RegisterPrototypeOf<TTestColumn<kPointValue>>(*made);
    RegisterPrototypeOf<CTestSumColumn>(*made);
    return made;
  }();
  return *registry;
}

// --- instance ---

CTestInstance::CTestInstance(const CColumnPrototypeRegistry& prototypes) {
  CreateGroups(prototypes);
  ResolveDependenciesAsEngine();
}

CTestInstance::~CTestInstance() { DestroyGroups(); }

void CTestInstance::NotifySymbolsChanged(int nKind, bool bReschedule) {
  // The base handles the change first, then the kind is recorded for tests to check.
  CTestGroupsInstance::NotifySymbolsChanged(nKind, bReschedule);
  symbolEvents.push_back(nKind);
}

// Each queued request serves at most one row of its kind. Once a burst has been served, the
// remaining requests find nothing and record "", as in the five-request test that yields two names
// and three empty entries.
std::vector<std::u16string> CTestInstance::Serve() {
  std::vector<std::u16string> vServed;
  while (!requests.empty()) {
    const int nKind = requests.front();
    requests.pop_front();
    const CSymbol* pSymbol = GetIndicatorsGroup(nKind)->CalculateSymbol(nullptr);
    vServed.emplace_back(pSymbol != nullptr ? pSymbol->GetName() : u"");
  }
  return vServed;
}

// Points the registry folder at this object's own folder; the destructor resets it.
CTempRegistry::CTempRegistry() { plat::SetRegistryFolder(m_folder.Path()); }
CTempRegistry::~CTempRegistry() { plat::SetRegistryFolder({}); }

void Quote(CSymbol& symbol, double dLast, double dBid) {
  tagsFundamentalData quote;
  quote.strSymbol = symbol.GetName();
  quote.dLast = dLast;
  quote.dBid = dBid;
  // Bid is sent only when nonzero, so Quote(symbol, 101.0) changes just the last price.
  quote.dwMask = FD_LAST | (dBid != 0.0 ? FD_BID : 0u);
  symbol.UpdateData(quote);
}

double ValueOf(CQXIndicatorsGroup& group, const char16_t* pszSymbol, const char16_t* pszColumn) {
  CValueRecord record;
  // The record is read without calculating; -1e300 is returned when there is none.
  if (!group.GetFieldValue(pszSymbol, pszColumn, &record, false, -1)) return -1e300;
  const CFieldValue& value = record.Values().GetAt(0);
  // Int outputs are widened to double so one return type serves both.
  return value.Type() == FIELD_TYPE_INT ? value.IntValue() : value.DoubleValue();
}

unsigned FlagsOf(CQXIndicatorsGroup& group, const char16_t* pszSymbol, const char16_t* pszColumn, int nOwnerKey) {
  CValueRecord record;
  // Same as ValueOf but passes the owner key through; 0xDEAD is returned when there is no record.
  if (!group.GetFieldValue(pszSymbol, pszColumn, &record, false, nOwnerKey)) return 0xDEAD;
  return record.Flags();
}
