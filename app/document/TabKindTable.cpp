// The table of tab kinds and the view class each shows, with the registrations that fill it.

#include "app/document/TabKindTable.h"

// A function-local static, built on the first call, so registrations made by static objects in
// other files find the table already built.
CTabKindTable& CTabKindTable::Instance() {
  static CTabKindTable table;
  return table;
}

// All six rows exist from the start with empty classes. Register only fills a row and never adds
// one, so the vector never grows and the row addresses that ClassOf hands out stay fixed.
CTabKindTable::CTabKindTable()
    : m_rows{{TAB_KIND_OPTION_PERFORMANCE, {}}, {TAB_KIND_OPTION_CHAIN, {}}, {TAB_KIND_POSITION_PERFORMANCE, {}},
             {TAB_KIND_3D_POSITION, {}},        {TAB_KIND_3D_VOLATILITY, {}}, {TAB_KIND_SPREADFINDER, {}}} {}

CTabKindTable::Row* CTabKindTable::FindRow(int nKind) {
  for (Row& row : m_rows)
    if (row.nKind == nKind) return &row;
  return nullptr;
}

// For example, Register(3, ...) returns false and changes nothing, because no row has kind 3.
bool CTabKindTable::Register(int nKind, CRuntimeClass runtimeClass) {
  Row* row = FindRow(nKind);
  if (row == nullptr) return false;
  row->runtimeClass = std::move(runtimeClass);
  return true;
}

void CTabKindTable::Unregister(int nKind) {
  if (Row* row = FindRow(nKind)) row->runtimeClass = CRuntimeClass();
}

const CRuntimeClass* CTabKindTable::ClassOf(int nKind) const {
  for (const Row& row : m_rows)
    if (row.nKind == nKind) return row.runtimeClass.IsEmpty() ? nullptr : &row.runtimeClass;
  return nullptr;
}

int CTabKindTable::KindOf(const CRuntimeClass* pClass) const {
  // Compares addresses, so only a pointer that this table handed out matches; an equal class held
  // elsewhere gives 0.
  for (const Row& row : m_rows)
    if (pClass == &row.runtimeClass && !row.runtimeClass.IsEmpty()) return row.nKind;
  return 0;
}

const CRuntimeClass* CTabKindTable::ClassOfView(const CView* pView) const {
  for (const Row& row : m_rows)
    if (row.runtimeClass.IsExactClassOf(pView)) return &row.runtimeClass;
  return nullptr;
}

CTabKindRegistration::CTabKindRegistration(int nKind, CRuntimeClass runtimeClass) : m_nKind(nKind) {
  // Copied before Register overwrites the row. An empty m_previous later tells the destructor that
  // the row had no class.
  if (const CRuntimeClass* pPrevious = CTabKindTable::Instance().ClassOf(nKind)) m_previous = *pPrevious;
  CTabKindTable::Instance().Register(nKind, std::move(runtimeClass));
}

CTabKindRegistration::~CTabKindRegistration() {
  // Each registration puts back what it saw, so registrations of one kind have to end in the
  // reverse order of their start.
  if (m_previous.IsEmpty())
    CTabKindTable::Instance().Unregister(m_nKind);
  else
    CTabKindTable::Instance().Register(m_nKind, m_previous);
}
