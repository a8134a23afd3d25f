#pragma once
// Column classes for exercising an engine instance: each reads one raw field (or another column)
// of its row with CSymbol::GetRaw and multiplies a double by its "Factor" input (default 1). They
// stand in for the real quote-field columns, which the instance does not need to know.

#include <vector>

#include "columns/base/IndicatorColumnBase.h"
#include "columns/registry/ColumnPrototypeRegistry.h"

struct tagFIELDCOLUMN {
  const char16_t* name;
  int kind;
  int id;
  const char16_t* source;  // a raw field name or a column name of the same kind
  int outputType;          // FIELD_TYPE_DOUBLE or FIELD_TYPE_INT
};

class CFieldColumn : public CIndicatorColumnBase {
 protected:
  CFieldColumn(const tagFIELDCOLUMN& spec, ColumnDescribeHook describe);
  static void DescribeSpec(CColumnDescriber& describer, const tagFIELDCOLUMN& spec);
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;

 private:
  const tagFIELDCOLUMN& m_spec;
};

template <const tagFIELDCOLUMN& TSpec>
class TFieldColumn final : public CFieldColumn {
 public:
  TFieldColumn() : CFieldColumn(TSpec, &Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<TFieldColumn>(); }

 private:
  static void Describe(CColumnDescriber& describer) { DescribeSpec(describer, TSpec); }
};

// The instance tests' columns: asset "Last", "Scaled Last" (reads "Last") and "Bar Time"; option
// "Last"; position "Point Value".
void RegisterInstanceTestColumns(CColumnPrototypeRegistry& registry);
// A dozen quote-field-like columns for each of the asset and options kinds.
void RegisterQuoteLikeColumns(CColumnPrototypeRegistry& registry);
// The names of the quote-field-like columns of a kind.
std::vector<std::u16string> QuoteLikeColumnNames();
