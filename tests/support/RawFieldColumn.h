#pragma once
// The tests' stand-in columns that show one raw field of their row, in place of the real quote
// field columns, which the code under test need not know.

#include "columns/base/IndicatorColumnBase.h"

// Reads pszSource (a raw field, or a column of the row's kind) of the row under the owner key into
// out: an int when nType is FIELD_TYPE_INT, else a double times dFactor. False when the row has no
// such value, and out is left as it was.
bool CopyRawField(CSymbol& symbol, const char16_t* pszSource, int nOwnerKey, int nType, double dFactor,
                  CFieldValue& out);

struct tagRAWFIELDCOLUMN {
  const char16_t* name;
  const char16_t* output;  // the name of its one output
  int kind;
  int id;
  unsigned flags;
  const char16_t* raw;
  int type;      // FIELD_TYPE_INT or FIELD_TYPE_DOUBLE
  int supplier;  // the kind whose change of the raw field concerns the column
};

template <const tagRAWFIELDCOLUMN& TSpec>
class TRawFieldColumn final : public CIndicatorColumnBase {
 public:
  TRawFieldColumn() : CIndicatorColumnBase(TSpec.kind, &Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<TRawFieldColumn>(); }

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override {
    return CopyRawField(*pSymbol, TSpec.raw, nOwnerKey, TSpec.type, 1.0, *pResult->Values().MutableAt(0));
  }

 private:
  static void Describe(CColumnDescriber& describer) {
    describer.Identify(TSpec.name, TSpec.id, TSpec.flags);
    describer.AddOutput(CFieldValue(TSpec.output, nullptr, TSpec.type, 0));
    describer.AddDependency(TSpec.supplier, TSpec.raw);
  }
};
