/*
 * Implements the shared declaration and calculation of the quote field columns and holds their
 * tagQUOTEFIELD table. Each column class passes its kField to DescribeQuoteField when it is
 * described and to CopyQuoteField when it is computed. One table row therefore sets the column's
 * name, id, output type and display format, the field it reads, how the read value is converted,
 * and which group supplies it. A new column needs a row here, a declaration in the header and a
 * registration in the catalogue.
 */
#include "columns/fields/QuoteFieldColumns.h"

#include "columns/base/SymbolAccess.h"
#include "columns/descriptions/ColumnDescriptions.h"
#include "engine/symbols/Symbol.h"

// The single output takes the column's own name and the description found by its kind and id, so a
// wrong id gives another column's text. The dependency uses nDependencyKind, which differs from
// nKind only for COptionAssetColumn.
void DescribeQuoteField(CColumnDescriber& describer, const tagQUOTEFIELD& field) {
  describer.Identify(field.pszName, field.nId, field.dwFlags);
  describer.AddOutput(
      CFieldValue(field.pszName, LookupColumnDescription(field.nKind, field.nId), field.nType, field.nFormat));
  // Only SymbolName entries have a null pszReads, so the Symbol column is the one that declares no
  // dependency.
  if (field.pszReads != nullptr) describer.AddDependency(field.nDependencyKind, field.pszReads);
}

namespace {

// Both readers return whether the value was obtained under that owner key. CopyQuoteField writes
// its output only after one of them returns true.
bool ReadInt(CSymbol* pSymbol, const tagQUOTEFIELD& field, int nOwnerKey, int* pnValue) {
  return SymbolGetRawInt(pSymbol, field.pszReads, pnValue, nOwnerKey);
}

bool ReadDouble(CSymbol* pSymbol, const tagQUOTEFIELD& field, int nOwnerKey, double* pdValue) {
  return pSymbol != nullptr && pSymbol->GetRaw(field.pszReads, nullptr, pdValue, nOwnerKey);
}

}  // namespace

// Only output 0 is written, the one output that DescribeQuoteField declares. A missing output or a
// null symbol fails before any read, leaving the record as it was.
bool CopyQuoteField(CSymbol* pSymbol, const tagQUOTEFIELD& field, int nOwnerKey, CValueRecord* pResult) {
  CFieldValue* pOutput = pResult->Values().MutableAt(0);
  if (pOutput == nullptr || pSymbol == nullptr) return false;
  int nValue = 0;
  double dValue = 0.0;
  // Example: COptionTypeColumn reads the int output of the hidden "OpType" column. A value of 0
  // becomes "Call", and 1 or any other nonzero value becomes "Put".
  switch (field.read) {
    case EQuoteRead::Int:
      if (!ReadInt(pSymbol, field, nOwnerKey, &nValue)) return false;
      pOutput->SetInt(nValue);
      return true;
    case EQuoteRead::Double:
      if (!ReadDouble(pSymbol, field, nOwnerKey, &dValue)) return false;
      pOutput->SetDouble(dValue);
      return true;
    // Example: an ask size read as the int 25 is stored as 25.0, which fits the asset group's
    // FIELD_TYPE_DOUBLE output.
    case EQuoteRead::IntAsDouble:
      if (!ReadInt(pSymbol, field, nOwnerKey, &nValue)) return false;
      pOutput->SetDouble(static_cast<double>(nValue));
      return true;
    case EQuoteRead::CallOrPut:
      if (!ReadInt(pSymbol, field, nOwnerKey, &nValue)) return false;
      pOutput->SetString(nValue == 0 ? u"Call" : u"Put");
      return true;
    // Nothing is read here, so this case succeeds for any non-null symbol.
    case EQuoteRead::SymbolName:
      pOutput->SetString(pSymbol->GetName());
      return true;
  }
  // Reached only for an EQuoteRead value outside the five cases handled above.
  return false;
}

// The table of the quote field columns. Every output starts at 0 (or the empty text) without a value.

namespace {
// kPlain is the plain display format, 0 in the table, and it is unrelated to the kind constants
// above it.
constexpr int kAsset = COLUMN_KIND_ASSET;
constexpr int kOption = COLUMN_KIND_OPTION;
constexpr int kPlain = 0;
}  // namespace

// kind, id, name, flags, output type, display format, reads, how, supplier kind
const tagQUOTEFIELD CAssetLastColumn::kField = {
    kAsset, 0, u"Last", 0, FIELD_TYPE_DOUBLE, kPlain, u"RawLast", EQuoteRead::Double, kAsset};
const tagQUOTEFIELD CAssetBidColumn::kField = {
    kAsset, 1, u"Bid", 0, FIELD_TYPE_DOUBLE, kPlain, u"RawBid", EQuoteRead::Double, kAsset};
const tagQUOTEFIELD CAssetAskColumn::kField = {
    kAsset, 2, u"Ask", 0, FIELD_TYPE_DOUBLE, kPlain, u"RawAsk", EQuoteRead::Double, kAsset};
const tagQUOTEFIELD CAssetVolumeColumn::kField = {
    kAsset, 3, u"Volume", 0, FIELD_TYPE_INT, kPlain, u"RawTotalVolume", EQuoteRead::Int, kAsset};
const tagQUOTEFIELD CAssetOpenInterestColumn::kField = {
    kAsset, 4, u"Open Interest", 0, FIELD_TYPE_INT, kPlain, u"OpenInterest", EQuoteRead::Int, kAsset};
const tagQUOTEFIELD CAssetTradeDateColumn::kField = {
    kAsset, 5, u"Trade Date", 0, FIELD_TYPE_INT, DISPLAY_FORMAT_DATE, u"RawTradeDate", EQuoteRead::Int, kAsset};
// Trade Time reads the same RawTradeDate field as Trade Date; only the display format differs,
// time instead of date.
const tagQUOTEFIELD CAssetTradeTimeColumn::kField = {
    kAsset, 6, u"Trade Time", 0, FIELD_TYPE_INT, DISPLAY_FORMAT_TIME, u"RawTradeDate", EQuoteRead::Int, kAsset};
// "RawAsset" is the asset's last price, changed (marked) only on the asset row; both "Asset" columns
// therefore depend on the asset group's "RawAsset", so that every move of the underlying reaches
// the option rows as well.
const tagQUOTEFIELD CAssetAssetColumn::kField = {
    kAsset, 38, u"Asset", 0, FIELD_TYPE_DOUBLE, kPlain, u"RawAsset", EQuoteRead::Double, kAsset};
// The asset group shows the sizes as doubles, the options group as ints.
const tagQUOTEFIELD CAssetAskSizeColumn::kField = {
    kAsset, 39, u"Ask Size", 0, FIELD_TYPE_DOUBLE, kPlain, u"RawAskSize", EQuoteRead::IntAsDouble, kAsset};
const tagQUOTEFIELD CAssetBidSizeColumn::kField = {
    kAsset, 40, u"Bid Size", 0, FIELD_TYPE_DOUBLE, kPlain, u"RawBidSize", EQuoteRead::IntAsDouble, kAsset};

// The null pszReads makes DescribeQuoteField skip the dependency, and SymbolName writes the row's
// name.
const tagQUOTEFIELD CSymbolColumn::kField = {
    kOption, 1, u"Symbol", 0, FIELD_TYPE_STRING, kPlain, nullptr, EQuoteRead::SymbolName, kOption};
const tagQUOTEFIELD COptionLastColumn::kField = {
    kOption, 2, u"Last", 0, FIELD_TYPE_DOUBLE, kPlain, u"RawLast", EQuoteRead::Double, kOption};
const tagQUOTEFIELD COptionBidColumn::kField = {
    kOption, 3, u"Bid", 0, FIELD_TYPE_DOUBLE, kPlain, u"RawBid", EQuoteRead::Double, kOption};
const tagQUOTEFIELD COptionAskColumn::kField = {
    kOption, 4, u"Ask", 0, FIELD_TYPE_DOUBLE, kPlain, u"RawAsk", EQuoteRead::Double, kOption};
const tagQUOTEFIELD COptionVolumeColumn::kField = {
    kOption, 5, u"Volume", 0, FIELD_TYPE_INT, kPlain, u"RawTotalVolume", EQuoteRead::Int, kOption};
const tagQUOTEFIELD COptionOpenInterestColumn::kField = {
    kOption, 6, u"Open Interest", 0, FIELD_TYPE_INT, kPlain, u"OpenInterest", EQuoteRead::Int, kOption};
// Option ids jump from 6 to 14. LookupColumnDescription is called with the options kind and ids 7
// to 12 for the pricing outputs, and ids 24 to 37 are used by the model columns, so check a new id
// against these.
const tagQUOTEFIELD COptionTradeDateColumn::kField = {
    kOption, 14, u"Trade Date", 0, FIELD_TYPE_INT, DISPLAY_FORMAT_DATE, u"RawTradeDate", EQuoteRead::Int, kOption};
const tagQUOTEFIELD COptionTradeTimeColumn::kField = {
    kOption, 15, u"Trade Time", 0, FIELD_TYPE_INT, DISPLAY_FORMAT_TIME, u"RawTradeDate", EQuoteRead::Int, kOption};
const tagQUOTEFIELD CStrikeColumn::kField = {
    kOption, 20, u"Strike", 0, FIELD_TYPE_DOUBLE, kPlain, u"RawStrike", EQuoteRead::Double, kOption};
const tagQUOTEFIELD CExpirationDateColumn::kField = {
    kOption, 21, u"Expiration Date", 0, FIELD_TYPE_INT, DISPLAY_FORMAT_DATE, u"RawExpDate", EQuoteRead::Int, kOption};
// Hidden. Its int is read by name both by Option Type below and through the pricing models'
// dependency on "OpType".
const tagQUOTEFIELD COpTypeColumn::kField = {
    kOption, 22, u"OpType", COLUMN_FLAG_HIDDEN, FIELD_TYPE_INT, kPlain, u"RawOpType", EQuoteRead::Int, kOption};
const tagQUOTEFIELD COptionTypeColumn::kField = {
    kOption, 23, u"Option Type", 0, FIELD_TYPE_STRING, kPlain, u"OpType", EQuoteRead::CallOrPut, kOption};
// This is the only entry whose supplier kind differs from its own kind: it sits in the options
// group but depends on the asset group.
const tagQUOTEFIELD COptionAssetColumn::kField = {
    kOption, 38, u"Asset", 0, FIELD_TYPE_DOUBLE, kPlain, u"RawAsset", EQuoteRead::Double, kAsset};
const tagQUOTEFIELD COptionAskSizeColumn::kField = {
    kOption, 39, u"Ask Size", 0, FIELD_TYPE_INT, kPlain, u"RawAskSize", EQuoteRead::Int, kOption};
const tagQUOTEFIELD COptionBidSizeColumn::kField = {
    kOption, 40, u"Bid Size", 0, FIELD_TYPE_INT, kPlain, u"RawBidSize", EQuoteRead::Int, kOption};
