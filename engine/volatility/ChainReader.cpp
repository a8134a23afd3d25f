#include "engine/volatility/ChainReader.h"

#include "engine/pricing/RowReads.h"
#include "engine/symbols/RawFields.h"
#include "engine/symbols/Symbol.h"
#include "engine/symbols/SymbolGroup.h"
#include "engine/values/ColumnFlags.h"
#include "engine/values/ValueRecord.h"

CChainColumnReader::CChainColumnReader(CSymbol* pRow, const char16_t* pszName) : m_pszName(pszName) {
  // Raw fields are answered by the symbol itself and are read by name.
  if (pRow == nullptr || pRow->GetGroup() == nullptr || RawFieldId(pszName) != 0) return;
  m_nIndex = pRow->GetGroup()->GetColumnIndex(pszName);
  if (m_nIndex < 0) return;
  m_pGroup = pRow->GetGroup();
  m_bSelector = (pRow->GetGroup()->GetColumnFlags(m_nIndex) & COLUMN_FLAG_SELECTOR) != 0;
}

bool CChainColumnReader::IsDirect(const CSymbol* pOption) const {
  return m_pGroup != nullptr && pOption != nullptr && pOption->GetGroup() == m_pGroup;
}

const CFieldValue* CChainColumnReader::CurrentValue(CSymbol* pOption, int nOwnerKey) const {
  // Most records of a walk are current already: they are looked at first without the calculation
  // step, which would find nothing to do; only a record that needs calculation goes through it.
  const CValueRecord* pRecord = pOption->GetValueRecord(m_nIndex, false, nOwnerKey, m_bSelector);
  if (pRecord == nullptr || pRecord->NeedsCalculation()) {
    pRecord = pOption->GetValueRecord(m_nIndex, true, nOwnerKey, true);
  }
  if (pRecord == nullptr || !pRecord->IsCurrent()) return nullptr;
  return &pRecord->Values().FindByName(nullptr);
}

bool CChainColumnReader::ReadInt(CSymbol* pOption, int nOwnerKey, int& nOut) const {
  if (!IsDirect(pOption)) return ReadRowInt(pOption, m_pszName, nOwnerKey, nOut);
  const CFieldValue* pValue = CurrentValue(pOption, nOwnerKey);
  if (pValue == nullptr) return false;
  if (pValue->Type() == FIELD_TYPE_INT) {
    nOut = pValue->IntValue();
  } else if (pValue->Type() == FIELD_TYPE_BOOL) {
    nOut = pValue->BoolValue() ? 1 : 0;
  } else {
    return false;
  }
  return true;
}

bool CChainColumnReader::ReadDouble(CSymbol* pOption, int nOwnerKey, double& dOut) const {
  if (!IsDirect(pOption)) return ReadRowDouble(pOption, m_pszName, nOwnerKey, dOut);
  const CFieldValue* pValue = CurrentValue(pOption, nOwnerKey);
  if (pValue == nullptr || pValue->Type() != FIELD_TYPE_DOUBLE) return false;
  dOut = pValue->DoubleValue();
  return true;
}
