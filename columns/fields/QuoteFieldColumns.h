#pragma once
// The quote field columns: each brings one market-data field of a row, or the row's name, into the
// grids. Ten belong to the asset group and fifteen to the options group. Each class states in one
// tagQUOTEFIELD what it is and what it reads; TQuoteFieldColumn turns that into the column's
// declaration (no inputs, one output, one dependency) and its calculation, which copies the field
// into the output. Other columns read these by name ("Last", "Strike", "OpType", "Asset", ...).

#include "columns/base/IndicatorColumnBase.h"
#include "engine/values/FieldValue.h"

// How a quote field column reads its field and writes its one output.
enum class EQuoteRead {
  Int,          // a 32-bit int, written with SetInt
  Double,       // a double, written with SetDouble
  IntAsDouble,  // a 32-bit int, written with SetDouble
  CallOrPut,    // a 32-bit int, written with SetString: "Call" for 0, "Put" for any other value
  SymbolName,   // nothing read: the row's name, written with SetString; always available
};

// What one quote field column is and reads.
struct tagQUOTEFIELD {
  int nKind;
  int nId;
  const char16_t* pszName;
  unsigned dwFlags;
  int nType;    // FIELD_TYPE_ of the output
  int nFormat;  // DISPLAY_FORMAT_ of the output, 0 for the plain form
  const char16_t* pszReads;  // the raw field or column read; null for the row's name
  EQuoteRead read;
  int nDependencyKind;  // the group that supplies pszReads
};

// The declaration of a quote field column: name, id, flags, no inputs, one output named as the
// column with its description, and one dependency on what it reads (none when it reads nothing).
void DescribeQuoteField(CColumnDescriber& describer, const tagQUOTEFIELD& field);
// Reads the field of the symbol under the owner key and writes it into the first output of
// pResult; false, nothing written, when the field is not available.
bool CopyQuoteField(CSymbol* pSymbol, const tagQUOTEFIELD& field, int nOwnerKey, CValueRecord* pResult);

// TColumn provides `static const tagQUOTEFIELD kField`.
template <class TColumn>
class TQuoteFieldColumn : public CIndicatorColumnBase {
 public:
  TQuoteFieldColumn() : CIndicatorColumnBase(TColumn::kField.nKind, &Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<TColumn>(); }

  static void Describe(CColumnDescriber& describer) { DescribeQuoteField(describer, TColumn::kField); }

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override {
    return CopyQuoteField(pSymbol, TColumn::kField, nOwnerKey, pResult);
  }
};

#define VELMORA_QUOTE_FIELD_COLUMN(CLASS)                                 \
  class CLASS final : public TQuoteFieldColumn<CLASS> {                   \
   public:                                                                \
    static const tagQUOTEFIELD kField;                                    \
  }

// Asset group.
VELMORA_QUOTE_FIELD_COLUMN(CAssetLastColumn);
VELMORA_QUOTE_FIELD_COLUMN(CAssetBidColumn);
VELMORA_QUOTE_FIELD_COLUMN(CAssetAskColumn);
VELMORA_QUOTE_FIELD_COLUMN(CAssetVolumeColumn);
VELMORA_QUOTE_FIELD_COLUMN(CAssetOpenInterestColumn);
VELMORA_QUOTE_FIELD_COLUMN(CAssetTradeDateColumn);
VELMORA_QUOTE_FIELD_COLUMN(CAssetTradeTimeColumn);
VELMORA_QUOTE_FIELD_COLUMN(CAssetAssetColumn);
VELMORA_QUOTE_FIELD_COLUMN(CAssetAskSizeColumn);
VELMORA_QUOTE_FIELD_COLUMN(CAssetBidSizeColumn);

// Options group.
VELMORA_QUOTE_FIELD_COLUMN(CSymbolColumn);
VELMORA_QUOTE_FIELD_COLUMN(COptionLastColumn);
VELMORA_QUOTE_FIELD_COLUMN(COptionBidColumn);
VELMORA_QUOTE_FIELD_COLUMN(COptionAskColumn);
VELMORA_QUOTE_FIELD_COLUMN(COptionVolumeColumn);
VELMORA_QUOTE_FIELD_COLUMN(COptionOpenInterestColumn);
VELMORA_QUOTE_FIELD_COLUMN(COptionTradeDateColumn);
VELMORA_QUOTE_FIELD_COLUMN(COptionTradeTimeColumn);
VELMORA_QUOTE_FIELD_COLUMN(CStrikeColumn);
VELMORA_QUOTE_FIELD_COLUMN(CExpirationDateColumn);
VELMORA_QUOTE_FIELD_COLUMN(COpTypeColumn);
VELMORA_QUOTE_FIELD_COLUMN(COptionTypeColumn);
VELMORA_QUOTE_FIELD_COLUMN(COptionAssetColumn);
VELMORA_QUOTE_FIELD_COLUMN(COptionAskSizeColumn);
VELMORA_QUOTE_FIELD_COLUMN(COptionBidSizeColumn);

#undef VELMORA_QUOTE_FIELD_COLUMN
