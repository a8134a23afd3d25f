/*
 * Describes and computes the position columns, each keyed by an id from 0 to 17 in the position
 * kind's description table. Describe declares the outputs and the asset, option and position
 * fields a column depends on, most lists ending with the position's own legs. Compute hands the
 * row to an engine figure through ComputeDouble, ComputeInt or ComputeText, which check the
 * symbol, run the figure and write output 0. Columns flagged COLUMN_FLAG_AGGREGATE also define
 * Aggregate, which combines the column over a group by sum, sum of two, minimum or maximum. Some
 * columns build on others: Gross P&L on the actual gross values, and the theoretical P&L columns
 * on Gross In Actual and the two hidden Gross Out values.
 */
#include "columns/positions/PositionColumns.h"

#include <initializer_list>
#include <string>

#include "columns/descriptions/ColumnDescriptions.h"
#include "columns/models/ColumnAggregates.h"
#include "columns/registry/ColumnPrototypeRegistry.h"
#include "engine/figures/PositionFigures.h"
#include "engine/symbols/Symbol.h"

namespace {

// Short names for the three column kinds keep the dependency lists compact.
constexpr int A = COLUMN_KIND_ASSET;
constexpr int O = COLUMN_KIND_OPTION;
constexpr int P = COLUMN_KIND_POSITION;

using DoubleFigure = bool (*)(CSymbol&, int, double&);
using IntFigure = bool (*)(CSymbol&, int, int&);
using TextFigure = bool (*)(CSymbol&, int, std::u16string&);

// Every position column's description comes from the position kind's table by id.
const char16_t* DescriptionOf(int nId) { return LookupColumnDescription(P, nId); }

void AddDependencies(CColumnDescriber& describer, std::initializer_list<tagCOLUMNDEPENDENCY> dependencies) {
  // Declares each dependency in list order, so the order written at each call is the order the
  // describer receives.
  for (const tagCOLUMNDEPENDENCY& dependency : dependencies) describer.AddDependency(dependency.kind, dependency.name);
}

// The position's own trades: always the last two dependencies of a column that reads the legs.
void AddLegs(CColumnDescriber& describer) { AddDependencies(describer, {{P, u"RawPosItemsCount"}, {P, u"RawPosLegs"}}); }

// Identifies the column and declares its one output, named and described like the column.
void DescribeSingleOutput(CColumnDescriber& describer, const char16_t* pszName, int nId, unsigned dwFlags, int nType,
                          int nFormat) {
  describer.Identify(pszName, nId, dwFlags);
  // The output is named like the column, with its description from the position table; the type
  // and display format come from the caller.
  describer.AddOutput(CFieldValue(pszName, DescriptionOf(nId), nType, nFormat));
}

void DescribeMoney(CColumnDescriber& describer, const char16_t* pszName, int nId, unsigned dwFlags) {
  // Money outputs are doubles shown in accounting format.
  DescribeSingleOutput(describer, pszName, nId, dwFlags, FIELD_TYPE_DOUBLE, DISPLAY_FORMAT_ACCOUNTING);
}

void DescribeMoneyGreek(CColumnDescriber& describer, const char16_t* pszName, int nId, const char16_t* pszGreek) {
  // Carries the aggregate flag but display format 0, unlike the accounting money columns. The
  // dependencies take the asset and option point values, the chain's symbol count and the option
  // column named by pszGreek, for example "Delta" for Position Delta$.
  DescribeSingleOutput(describer, pszName, nId, COLUMN_FLAG_AGGREGATE, FIELD_TYPE_DOUBLE, 0);
  AddDependencies(describer, {{A, u"RawPointValue"}, {O, u"RawPointValue"}, {O, u"RawSymbolsCount"}, {O, pszGreek}});
  AddLegs(describer);
}

void DescribeDays(CColumnDescriber& describer, const char16_t* pszName, int nId) {
  describer.Identify(pszName, nId, COLUMN_FLAG_AGGREGATE);
  // An integer output starting at 2147483647, the largest 32-bit int, shared by the near and far
  // expiration columns.
  describer.AddOutput(MakeIntValue(pszName, DescriptionOf(nId), 2147483647));
}

void DescribeLegTexts(CColumnDescriber& describer) {
  // These are the option fields read by the position's texts; the ID and Description columns both
  // declare them.
  AddDependencies(describer, {{O, u"RawSymbolsCount"},
                              {O, u"Expiration Date"},
                              {O, u"Last"},
                              {O, u"OpType"},
                              {O, u"Strike"}});
}

void DescribeTheoretical(CColumnDescriber& describer) {
  // The theoretical P&L columns depend on three other position columns rather than on the legs
  // directly.
  AddDependencies(describer, {{P, u"Gross In Actual"}, {P, u"Gross Out Simple"}, {P, u"Gross Out Complex"}});
}

bool SetDoubleAt(CValueRecord* pResult, int nIndex, double dValue) {
  // Returns false when the record has no output at nIndex, so a caller that chains two writes
  // stops at the first missing slot.
  CFieldValue* pValue = pResult->Values().MutableAt(nIndex);
  if (pValue == nullptr) return false;
  pValue->SetDouble(dValue);
  return true;
}

bool ComputeDouble(DoubleFigure figure, CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  double dValue = 0.0;
  // Short-circuit order: a null symbol never reaches the figure, and a failed figure leaves the
  // record untouched.
  return pSymbol != nullptr && figure(*pSymbol, nOwnerKey, dValue) && SetDoubleAt(pResult, 0, dValue);
}

bool ComputeInt(IntFigure figure, CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  int nValue = 0;
  // Fails on a null symbol, a failed figure or a missing output 0, in that order; only after all
  // three checks is the int stored.
  if (pSymbol == nullptr || !figure(*pSymbol, nOwnerKey, nValue)) return false;
  CFieldValue* pValue = pResult->Values().MutableAt(0);
  if (pValue == nullptr) return false;
  pValue->SetInt(nValue);
  return true;
}

bool ComputeText(TextFigure figure, CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  std::u16string strValue;
  if (pSymbol == nullptr || !figure(*pSymbol, nOwnerKey, strValue)) return false;
  CFieldValue* pValue = pResult->Values().MutableAt(0);
  if (pValue == nullptr) return false;
  // The text is handed over as a null-terminated C string.
  pValue->SetString(strValue.c_str());
  return true;
}

}  // namespace

// --- 0 "Position Status" ---

void CPositionStatusColumn::Describe(CColumnDescriber& describer) {
  // COLUMN_FLAG_CLEAR_ON_FAIL is set, so when the status cannot be computed the stored text is
  // dropped rather than kept.
  DescribeSingleOutput(describer, u"Position Status", 0, COLUMN_FLAG_CLEAR_ON_FAIL, FIELD_TYPE_STRING, 0);
  // Besides the legs, the status needs only the chain's symbol count.
  AddDependencies(describer, {{O, u"RawSymbolsCount"}});
  AddLegs(describer);
}

bool CPositionStatusColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  return ComputeText(&ComputePositionStatus, pSymbol, nOwnerKey, pResult);
}

// --- 1 "Position ID" ---

void CPositionIDColumn::Describe(CColumnDescriber& describer) {
  // No flags: the column is neither hidden nor aggregate.
  DescribeSingleOutput(describer, u"Position ID", 1, 0, FIELD_TYPE_STRING, 0);
  DescribeLegTexts(describer);
  AddLegs(describer);
}

bool CPositionIDColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  return ComputeText(&ComputePositionId, pSymbol, nOwnerKey, pResult);
}

// --- 2 "Gross In Actual" ---

void CGrossInActualColumn::Describe(CColumnDescriber& describer) {
  DescribeMoney(describer, u"Gross In Actual", 2, COLUMN_FLAG_AGGREGATE);
  // Depends on point values, the symbol count and option type but on no price, so among option
  // fields only a change in these invalidates it.
  AddDependencies(describer, {{A, u"RawPointValue"}, {O, u"RawPointValue"}, {O, u"RawSymbolsCount"}, {O, u"OpType"}});
  AddLegs(describer);
}

bool CGrossInActualColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  return ComputeDouble(&ComputeGrossInActual, pSymbol, nOwnerKey, pResult);
}

bool CGrossInActualColumn::Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) {
  // Sum: a group's gross in is the total of its members'.
  return AggregateColumnOverGroup(*this, EColumnAggregate::Sum, pSymbol, pOut, nOwnerKey);
}

// --- 3 "Gross Out Actual" ---

void CGrossOutActualColumn::Describe(CColumnDescriber& describer) {
  DescribeMoney(describer, u"Gross Out Actual", 3, COLUMN_FLAG_AGGREGATE);
  // The option and asset bid and ask are what this list adds to Gross In Actual's dependencies.
  AddDependencies(describer, {{A, u"RawPointValue"},
                              {O, u"RawPointValue"},
                              {O, u"RawSymbolsCount"},
                              {O, u"OpType"},
                              {O, u"Bid"},
                              {O, u"Ask"},
                              // A stock leg is closed at the underlying's own bid or ask.
                              {A, u"Bid"},
                              {A, u"Ask"}});
  AddLegs(describer);
}

bool CGrossOutActualColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  return ComputeDouble(&ComputeGrossOutActual, pSymbol, nOwnerKey, pResult);
}

bool CGrossOutActualColumn::Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) {
  return AggregateColumnOverGroup(*this, EColumnAggregate::Sum, pSymbol, pOut, nOwnerKey);
}

// --- 4 "Gross P&L" ---

void CGrossPLColumn::Describe(CColumnDescriber& describer) {
  DescribeMoney(describer, u"Gross P&L", 4, COLUMN_FLAG_AGGREGATE);
  // Declares no legs of its own; it rests on the two actual gross columns alone.
  AddDependencies(describer, {{P, u"Gross In Actual"}, {P, u"Gross Out Actual"}});
}

bool CGrossPLColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  return ComputeDouble(&ComputeGrossPL, pSymbol, nOwnerKey, pResult);
}

bool CGrossPLColumn::Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) {
  return AggregateColumnOverGroup(*this, EColumnAggregate::Sum, pSymbol, pOut, nOwnerKey);
}

// --- 5 "Max Gain-Loss" ---

void CMaxGainLossColumn::Describe(CColumnDescriber& describer) {
  // Two outputs under one column, 0 Max Gain and 1 Max Loss, both without descriptions.
  describer.Identify(u"Max Gain-Loss", 5, COLUMN_FLAG_AGGREGATE);
  describer.AddOutput(CFieldValue(u"Max Gain", nullptr, FIELD_TYPE_DOUBLE, DISPLAY_FORMAT_ACCOUNTING));
  describer.AddOutput(CFieldValue(u"Max Loss", nullptr, FIELD_TYPE_DOUBLE, DISPLAY_FORMAT_ACCOUNTING));
  AddDependencies(describer, {{A, u"RawPointValue"},
                              {O, u"RawPointValue"},
                              {O, u"RawSymbolsCount"},
                              {O, u"OpType"},
                              {O, u"Strike"}});
  AddLegs(describer);
}

bool CMaxGainLossColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  double dGain = 0.0;
  double dLoss = 0.0;
  // Gain goes to output 0 and loss to output 1; if slot 0 is missing, the loss is not written
  // either.
  return pSymbol != nullptr && ComputeMaxGainLoss(*pSymbol, nOwnerKey, dGain, dLoss) &&
         SetDoubleAt(pResult, 0, dGain) && SetDoubleAt(pResult, 1, dLoss);
}

bool CMaxGainLossColumn::Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) {
  // SumOfTwo is used only here, on the one aggregating column with two outputs.
  return AggregateColumnOverGroup(*this, EColumnAggregate::SumOfTwo, pSymbol, pOut, nOwnerKey);
}

// --- 6 to 9, the money greeks ---

void CPositionDeltaDollarColumn::Describe(CColumnDescriber& describer) {
  // The greek name picks the option column the figure depends on; ids 6 to 9 go to Delta, Gamma,
  // Theta and Vega.
  DescribeMoneyGreek(describer, u"Position Delta$", 6, u"Delta");
}

bool CPositionDeltaDollarColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  return ComputeDouble(&ComputePositionDelta, pSymbol, nOwnerKey, pResult);
}

bool CPositionDeltaDollarColumn::Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) {
  // Money greeks add up across the group.
  return AggregateColumnOverGroup(*this, EColumnAggregate::Sum, pSymbol, pOut, nOwnerKey);
}

void CPositionGammaDollarColumn::Describe(CColumnDescriber& describer) {
  DescribeMoneyGreek(describer, u"Position Gamma$", 7, u"Gamma");
}

bool CPositionGammaDollarColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  return ComputeDouble(&ComputePositionGamma, pSymbol, nOwnerKey, pResult);
}

bool CPositionGammaDollarColumn::Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) {
  return AggregateColumnOverGroup(*this, EColumnAggregate::Sum, pSymbol, pOut, nOwnerKey);
}

void CPositionThetaDollarColumn::Describe(CColumnDescriber& describer) {
  DescribeMoneyGreek(describer, u"Position Theta$", 8, u"Theta");
}

bool CPositionThetaDollarColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  return ComputeDouble(&ComputePositionTheta, pSymbol, nOwnerKey, pResult);
}

bool CPositionThetaDollarColumn::Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) {
  return AggregateColumnOverGroup(*this, EColumnAggregate::Sum, pSymbol, pOut, nOwnerKey);
}

void CPositionVegaDollarColumn::Describe(CColumnDescriber& describer) {
  DescribeMoneyGreek(describer, u"Position Vega$", 9, u"Vega");
}

bool CPositionVegaDollarColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  return ComputeDouble(&ComputePositionVega, pSymbol, nOwnerKey, pResult);
}

bool CPositionVegaDollarColumn::Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) {
  return AggregateColumnOverGroup(*this, EColumnAggregate::Sum, pSymbol, pOut, nOwnerKey);
}

// --- 10, 11 days to expiration ---

void CDaysToNearExpirationColumn::Describe(CColumnDescriber& describer) {
  DescribeDays(describer, u"Days to Near Expiration", 10);
  // Lists the symbol count before Days To Expiration, while the far column lists them the other
  // way round.
  AddDependencies(describer, {{O, u"RawSymbolsCount"}, {O, u"Days To Expiration"}});
  AddLegs(describer);
}

bool CDaysToNearExpirationColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  return ComputeInt(&ComputeDaysToNearExpiration, pSymbol, nOwnerKey, pResult);
}

bool CDaysToNearExpirationColumn::Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) {
  // Minimum: a group's near expiration is the soonest among its members.
  return AggregateColumnOverGroup(*this, EColumnAggregate::Minimum, pSymbol, pOut, nOwnerKey);
}

void CDaysToFarExpirationColumn::Describe(CColumnDescriber& describer) {
  DescribeDays(describer, u"Days to Far Expiration", 11);
  AddDependencies(describer, {{O, u"Days To Expiration"}, {O, u"RawSymbolsCount"}});
  AddLegs(describer);
}

bool CDaysToFarExpirationColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  return ComputeInt(&ComputeDaysToFarExpiration, pSymbol, nOwnerKey, pResult);
}

bool CDaysToFarExpirationColumn::Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) {
  // Maximum: a group's far expiration is the latest among its members.
  return AggregateColumnOverGroup(*this, EColumnAggregate::Maximum, pSymbol, pOut, nOwnerKey);
}

// --- 12, 13 theoretical profit and loss ---

void CTheoreticalPLColumn::Describe(CColumnDescriber& describer) {
  // Hidden and not aggregate, with two outputs, 0 Simple P&L and 1 Complex P&L, both without
  // descriptions.
  describer.Identify(u"Theoretical P&L", 12, COLUMN_FLAG_HIDDEN);
  describer.AddOutput(CFieldValue(u"Simple P&L", nullptr, FIELD_TYPE_DOUBLE, DISPLAY_FORMAT_ACCOUNTING));
  describer.AddOutput(CFieldValue(u"Complex P&L", nullptr, FIELD_TYPE_DOUBLE, DISPLAY_FORMAT_ACCOUNTING));
  DescribeTheoretical(describer);
}

bool CTheoreticalPLColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  double dSimple = 0.0;
  double dComplex = 0.0;
  // Both values come from one engine call; the simple value goes to output 0 and the complex value
  // to output 1.
  return pSymbol != nullptr && ComputeTheoreticalPL(*pSymbol, nOwnerKey, dSimple, dComplex) &&
         SetDoubleAt(pResult, 0, dSimple) && SetDoubleAt(pResult, 1, dComplex);
}

void CComplexTheoreticalPLColumn::Describe(CColumnDescriber& describer) {
  // A one-output view of the same figure as column 12: id 13, hidden, in accounting format.
  DescribeMoney(describer, u"Theoretical  P&L", 13, COLUMN_FLAG_HIDDEN);
  DescribeTheoretical(describer);
}

bool CComplexTheoreticalPLColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  double dSimple = 0.0;
  double dComplex = 0.0;
  // Computes both values as column 12 does but stores only the complex one, in output 0,
  // discarding dSimple.
  return pSymbol != nullptr && ComputeTheoreticalPL(*pSymbol, nOwnerKey, dSimple, dComplex) &&
         SetDoubleAt(pResult, 0, dComplex);
}

// --- 14 "Position Description" ---

void CPositionDescriptionColumn::Describe(CColumnDescriber& describer) {
  // A hidden string output that otherwise reads the same leg fields as Position ID.
  DescribeSingleOutput(describer, u"Position Description", 14, COLUMN_FLAG_HIDDEN, FIELD_TYPE_STRING, 0);
  DescribeLegTexts(describer);
  // The text shows a stock leg at the underlying's own last price.
  AddDependencies(describer, {{A, u"Last"}});
  AddLegs(describer);
}

bool CPositionDescriptionColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  return ComputeText(&ComputePositionDescription, pSymbol, nOwnerKey, pResult);
}

// --- 15 "Initial Margin" ---

void CInitialMarginColumn::Describe(CColumnDescriber& describer) {
  // Hidden, not aggregate, and declares no dependencies.
  DescribeMoney(describer, u"Initial Margin", 15, COLUMN_FLAG_HIDDEN);
}

// Nothing to compute: the record is stored as it stands, successfully and without a value.
bool CInitialMarginColumn::Compute(CSymbol*, int, CValueRecord*) { return true; }

// --- 16, 17 value of the holdings ---

void CGrossOutSimpleColumn::Describe(CColumnDescriber& describer) {
  // Hidden yet aggregate like column 17; it is one of the three columns the theoretical P&L
  // columns depend on.
  DescribeMoney(describer, u"Gross Out Simple", 16, COLUMN_FLAG_HIDDEN | COLUMN_FLAG_AGGREGATE);
  // Depends on the asset of both the underlying and the option and on the strike, but on no option
  // price.
  AddDependencies(describer, {{A, u"RawPointValue"},
                              {A, u"Asset"},
                              {O, u"RawPointValue"},
                              {O, u"RawSymbolsCount"},
                              {O, u"Asset"},
                              {O, u"OpType"},
                              {O, u"Strike"}});
  AddLegs(describer);
}

bool CGrossOutSimpleColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  return ComputeDouble(&ComputeGrossOutSimple, pSymbol, nOwnerKey, pResult);
}

bool CGrossOutSimpleColumn::Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) {
  return AggregateColumnOverGroup(*this, EColumnAggregate::Sum, pSymbol, pOut, nOwnerKey);
}

void CGrossOutComplexColumn::Describe(CColumnDescriber& describer) {
  DescribeMoney(describer, u"Gross Out Complex", 17, COLUMN_FLAG_HIDDEN | COLUMN_FLAG_AGGREGATE);
  // Depends on the option's "Model Price", so the chosen pricing model enters this value, where
  // Gross Out Simple reads the strike instead.
  AddDependencies(describer, {{A, u"RawPointValue"},
                              {A, u"Asset"},
                              {O, u"RawPointValue"},
                              {O, u"RawSymbolsCount"},
                              {O, u"Model Price"},
                              {O, u"OpType"}});
  AddLegs(describer);
}

bool CGrossOutComplexColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  return ComputeDouble(&ComputeGrossOutComplex, pSymbol, nOwnerKey, pResult);
}

bool CGrossOutComplexColumn::Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) {
  return AggregateColumnOverGroup(*this, EColumnAggregate::Sum, pSymbol, pOut, nOwnerKey);
}

void RegisterPositionColumns(CColumnPrototypeRegistry& registry) {
  // Eighteen prototypes, registered in id order from 0 to 17.
  RegisterPrototypeOf<CPositionStatusColumn>(registry);
  RegisterPrototypeOf<CPositionIDColumn>(registry);
  RegisterPrototypeOf<CGrossInActualColumn>(registry);
  RegisterPrototypeOf<CGrossOutActualColumn>(registry);
  RegisterPrototypeOf<CGrossPLColumn>(registry);
  RegisterPrototypeOf<CMaxGainLossColumn>(registry);
  RegisterPrototypeOf<CPositionDeltaDollarColumn>(registry);
  RegisterPrototypeOf<CPositionGammaDollarColumn>(registry);
  RegisterPrototypeOf<CPositionThetaDollarColumn>(registry);
  RegisterPrototypeOf<CPositionVegaDollarColumn>(registry);
  RegisterPrototypeOf<CDaysToNearExpirationColumn>(registry);
  RegisterPrototypeOf<CDaysToFarExpirationColumn>(registry);
  RegisterPrototypeOf<CTheoreticalPLColumn>(registry);
  RegisterPrototypeOf<CComplexTheoreticalPLColumn>(registry);
  RegisterPrototypeOf<CPositionDescriptionColumn>(registry);
  RegisterPrototypeOf<CInitialMarginColumn>(registry);
  RegisterPrototypeOf<CGrossOutSimpleColumn>(registry);
  RegisterPrototypeOf<CGrossOutComplexColumn>(registry);
}
