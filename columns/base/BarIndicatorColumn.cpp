#include "columns/base/BarIndicatorColumn.h"

CBarIndicatorColumn::CBarIndicatorColumn(ColumnDescribeHook describe)
    : CIndicatorColumnBase(COLUMN_KIND_ASSET, describe) {
  m_context.m_pStore = &m_store;
}

bool CBarIndicatorColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  return FeedBars(pSymbol, nOwnerKey, pResult) != 0;
}
