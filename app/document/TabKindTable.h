#pragma once
// The kinds of tabs a document can add to its main view besides the Chainscope, and the class of
// view each kind shows. The kinds are fixed (3 and 6 are not used); the view class of a kind is
// registered by the part of the program that brings that view, and a kind whose class is not
// registered makes nothing.

#include <vector>

#include "uikit/docview/RuntimeClass.h"

inline constexpr int TAB_KIND_OPTION_PERFORMANCE = 1;     // COptionChartView2
inline constexpr int TAB_KIND_OPTION_CHAIN = 2;           // COptionChartView
inline constexpr int TAB_KIND_POSITION_PERFORMANCE = 4;   // CPositionChartView
inline constexpr int TAB_KIND_3D_POSITION = 5;            // C3DPositionChartView
inline constexpr int TAB_KIND_3D_VOLATILITY = 7;          // C3DVolatilityChartView
inline constexpr int TAB_KIND_SPREADFINDER = 8;           // CLookupPositionView

class CTabKindTable {
 public:
  // The process's table.
  static CTabKindTable& Instance();

  // Fills the kind's row; false for a kind the table does not have.
  bool Register(int nKind, CRuntimeClass runtimeClass);
  // Empties the kind's row again.
  void Unregister(int nKind);

  // The kind's class; null for a kind not in the table or whose row is empty. The pointer stays
  // valid for the life of the process (it names the row).
  const CRuntimeClass* ClassOf(int nKind) const;
  // The kind of a class of this table, or 0.
  int KindOf(const CRuntimeClass* pClass) const;
  // The class of the table that pView is exactly of, or null.
  const CRuntimeClass* ClassOfView(const CView* pView) const;

 private:
  struct Row {
    int nKind;
    CRuntimeClass runtimeClass;
  };
  CTabKindTable();
  Row* FindRow(int nKind);

  std::vector<Row> m_rows;  // never resized: rows keep their addresses
};

// Registers a class for a kind while it lives, and puts back what the row held before.
class CTabKindRegistration {
 public:
  CTabKindRegistration(int nKind, CRuntimeClass runtimeClass);
  ~CTabKindRegistration();
  CTabKindRegistration(const CTabKindRegistration&) = delete;
  CTabKindRegistration& operator=(const CTabKindRegistration&) = delete;

 private:
  int m_nKind;
  CRuntimeClass m_previous;
};
