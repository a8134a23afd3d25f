#include "columns/base/ModelSelectorColumn.h"

CModelSelectorColumn::CModelSelectorColumn(ColumnDescribeHook describe, const char16_t* pszDefault)
    : CIndicatorColumnBase(COLUMN_KIND_OPTION, describe), m_pszCurrentChoice(pszDefault) {
  AddFlags(COLUMN_FLAG_SELECTOR);
}
