/*
 * Defines the test columns as constexpr specs, each naming a column, its kind, id, source and
 * output type, and turns each spec into a class of its own through TFieldColumn, so the registry
 * gets one prototype per spec. DescribeSpec publishes the spec's name and id, one output "Value"
 * of the spec's type, a double "Factor" input defaulting to 1.0, and a dependency on the source
 * within the same kind. Compute passes the row, source, owner key, output type and factor to
 * CopyRawField. The quote-like set is stamped out by a macro for the asset and option kinds.
 */
#include "tests/engine/instance/InstanceTestColumns.h"

#include <cstdint>

#include "engine/symbols/Symbol.h"
#include "tests/support/RawFieldColumn.h"

namespace {

constexpr int A = COLUMN_KIND_ASSET;
constexpr int O = COLUMN_KIND_OPTION;
constexpr int P = COLUMN_KIND_POSITION;
constexpr int D = FIELD_TYPE_DOUBLE;
constexpr int I = FIELD_TYPE_INT;

constexpr tagFIELDCOLUMN kAssetLast{u"Last", A, 1, u"RawLast", D};
constexpr tagFIELDCOLUMN kScaledLast{u"Scaled Last", A, 2, u"Last", D};
constexpr tagFIELDCOLUMN kBarTime{u"Bar Time", A, 3, u"RawLastBarTime", I};
constexpr tagFIELDCOLUMN kOptionLast{u"Last", O, 1, u"RawLast", D};
constexpr tagFIELDCOLUMN kPointValue{u"Point Value", P, 1, u"RawPointValue", D};

// The last three specs read "Q Last", "Q Bid" and "Q Ask" of the same kind instead of raw fields,
// so they only resolve when the columns they read are registered as well.
#define QUOTE_LIKE(kind, prefix)                                                                         \
  constexpr tagFIELDCOLUMN prefix##Last{u"Q Last", kind, 101, u"RawLast", D};                           \
  constexpr tagFIELDCOLUMN prefix##Bid{u"Q Bid", kind, 102, u"RawBid", D};                              \
  constexpr tagFIELDCOLUMN prefix##Ask{u"Q Ask", kind, 103, u"RawAsk", D};                              \
  constexpr tagFIELDCOLUMN prefix##Volume{u"Q Volume", kind, 104, u"RawVolume", I};                     \
  constexpr tagFIELDCOLUMN prefix##TotalVolume{u"Q Total Volume", kind, 105, u"RawTotalVolume", I};     \
  constexpr tagFIELDCOLUMN prefix##OpenInterest{u"Q Open Interest", kind, 106, u"RawOpenInterest", I};  \
  constexpr tagFIELDCOLUMN prefix##AskSize{u"Q Ask Size", kind, 107, u"RawAskSize", I};                 \
  constexpr tagFIELDCOLUMN prefix##BidSize{u"Q Bid Size", kind, 108, u"RawBidSize", I};                 \
  constexpr tagFIELDCOLUMN prefix##BarTime{u"Q Bar Time", kind, 109, u"RawLastBarTime", I};             \
  constexpr tagFIELDCOLUMN prefix##Mid{u"Q Last Scaled", kind, 110, u"Q Last", D};                      \
  constexpr tagFIELDCOLUMN prefix##BidScaled{u"Q Bid Scaled", kind, 111, u"Q Bid", D};                  \
  constexpr tagFIELDCOLUMN prefix##AskScaled{u"Q Ask Scaled", kind, 112, u"Q Ask", D};

// Both expansions give the same column names and ids; the prefixes keep the constant names apart,
// and the kind argument keeps the columns apart.
QUOTE_LIKE(A, kA)
QUOTE_LIKE(O, kO)
#undef QUOTE_LIKE

template <const tagFIELDCOLUMN&... TSpecs>
void RegisterAll(CColumnPrototypeRegistry& registry) {
  (RegisterPrototypeOf<TFieldColumn<TSpecs>>(registry), ...);
}

}  // namespace

// Only a reference to the spec is kept, which holds because every spec is a namespace-scope
// constexpr object that outlives any column.
CFieldColumn::CFieldColumn(const tagFIELDCOLUMN& spec, ColumnDescribeHook describe)
    : CIndicatorColumnBase(spec.kind, describe), m_spec(spec) {}

void CFieldColumn::DescribeSpec(CColumnDescriber& describer, const tagFIELDCOLUMN& spec) {
  describer.Identify(spec.name, spec.id, 0);
  describer.AddOutput(CFieldValue(u"Value", nullptr, spec.outputType, 0));
  describer.AddInput(MakeDoubleValue(u"Factor", nullptr, 1.0));
  describer.AddDependency(spec.kind, spec.source);
}

bool CFieldColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  // Input 0 is the "Factor" and value 0 the "Value", the only input and output that DescribeSpec
  // adds, so these indices follow the order used there.
  return CopyRawField(*pSymbol, m_spec.source, nOwnerKey, m_spec.outputType, GetInputs()->GetAt(0).DoubleValue(),
                      *pResult->Values().MutableAt(0));
}

void RegisterInstanceTestColumns(CColumnPrototypeRegistry& registry) {
  // "Scaled Last" depends on the asset "Last", and both are registered in this same call.
  RegisterAll<kAssetLast, kScaledLast, kBarTime, kOptionLast, kPointValue>(registry);
}

void RegisterQuoteLikeColumns(CColumnPrototypeRegistry& registry) {
  // Twelve asset specs then twelve option specs, matching the twelve names listed by
  // QuoteLikeColumnNames.
  RegisterAll<kALast, kABid, kAAsk, kAVolume, kATotalVolume, kAOpenInterest, kAAskSize, kABidSize, kABarTime, kAMid,
              kABidScaled, kAAskScaled>(registry);
  RegisterAll<kOLast, kOBid, kOAsk, kOVolume, kOTotalVolume, kOOpenInterest, kOAskSize, kOBidSize, kOBarTime, kOMid,
              kOBidScaled, kOAskScaled>(registry);
}

// The list is the same for both kinds because the macro gives both of them identical names.
std::vector<std::u16string> QuoteLikeColumnNames() {
  return {u"Q Last",      u"Q Bid",        u"Q Ask",      u"Q Volume",      u"Q Total Volume", u"Q Open Interest",
          u"Q Ask Size",  u"Q Bid Size",   u"Q Bar Time", u"Q Last Scaled", u"Q Bid Scaled",   u"Q Ask Scaled"};
}
