/*
 * Declares and computes the three hidden bid-ask model columns of the options group. Each has the
 * same two double outputs, Bid and Ask, which reuse the options group's Bid and Ask descriptions.
 * The two spread models also take a Spread input that defaults to 0.1. Compute hands the row to an
 * engine function and, through Written, stores bid and ask only when that function succeeds.
 */
#include "columns/models/BidAskModelColumns.h"

#include "columns/descriptions/ColumnDescriptions.h"
#include "engine/volatility/BidAskModels.h"

namespace {

// The outputs are described like the option columns "Bid" (id 3) and "Ask" (id 4).
void DescribeBidAskModel(CColumnDescriber& describer, const char16_t* pszName, int nId) {
  describer.Identify(pszName, nId, COLUMN_FLAG_HIDDEN);
  describer.AddOutput(CFieldValue(u"Bid", LookupColumnDescription(COLUMN_KIND_OPTION, 3), FIELD_TYPE_DOUBLE, 0));
  describer.AddOutput(CFieldValue(u"Ask", LookupColumnDescription(COLUMN_KIND_OPTION, 4), FIELD_TYPE_DOUBLE, 0));
}

// The spread is the first input, which both spread models read as InputDouble(0).
void DescribeSpread(CColumnDescriber& describer) {
  describer.AddInput(MakeDoubleValue(
      u"Spread", u"The difference between the bid price and the ask price (or offer price) for the symbol", 0.1, 0));
}

// When bOk is false nothing is written, so the outputs keep their previous contents and the caller
// gets false.
bool Written(bool bOk, CValueRecord* pResult, const CBidAsk& quote) {
  if (bOk) {
    SetOutputDouble(pResult, 0, quote.bid);
    SetOutputDouble(pResult, 1, quote.ask);
  }
  return bOk;
}

}  // namespace

// Raw Bid-Ask takes no inputs and depends only on the row's own Bid and Ask columns.
void CRawBidAskColumn::Describe(CColumnDescriber& describer) {
  DescribeBidAskModel(describer, u"Raw Bid-Ask", 36);
  describer.AddDependency(COLUMN_KIND_OPTION, u"Bid");
  describer.AddDependency(COLUMN_KIND_OPTION, u"Ask");
}

bool CRawBidAskColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  CBidAsk quote;
  return Written(ComputeRawBidAsk(pSymbol, nOwnerKey, quote), pResult, quote);
}

void CCloseOfOptionColumn::Describe(CColumnDescriber& describer) {
  DescribeBidAskModel(describer, u"Close Of Option", 35);
  DescribeSpread(describer);
  // "RawMinMov" is declared but not read: no symbol answers it.
  describer.AddDependency(COLUMN_KIND_OPTION, u"Last");
  describer.AddDependency(COLUMN_KIND_OPTION, u"RawMinMov");
}

bool CCloseOfOptionColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  CBidAsk quote;
  return Written(ComputeCloseOfOptionBidAsk(pSymbol, nOwnerKey, InputDouble(0), quote), pResult, quote);
}

// The dependency is on the "Model Price" selector rather than on a fixed model, so the spread
// follows whichever pricing model is chosen.
void CBidAskTheoreticalValueColumn::Describe(CColumnDescriber& describer) {
  DescribeBidAskModel(describer, u"Bid-Ask Theoretical Value", 37);
  DescribeSpread(describer);
  describer.AddDependency(COLUMN_KIND_OPTION, u"Model Price");
  describer.AddDependency(COLUMN_KIND_OPTION, u"RawMinMov");
}

bool CBidAskTheoreticalValueColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  CBidAsk quote;
  return Written(ComputeTheoreticalBidAsk(pSymbol, nOwnerKey, InputDouble(0), quote), pResult, quote);
}
