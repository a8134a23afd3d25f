#pragma once
// What every indicator function receives: the column's series store, how many bars back from the
// newest the call stands, and the counts of the bar window.

#include "engine/indicators/CalcValue.h"

class CSeriesStore;

class CCalcContext {
 public:
  static constexpr int kMaxBars = 10000;

  CSeriesStore* m_pStore = nullptr;
  int m_iBarsAgo = 0;            // 0: the newest bar
  int m_iTotalBars = 0;          // bars fed since the last reset, never trimmed
  int m_iBarCount = 0;           // bars held, cut back to m_iMaxBars when the window is trimmed
  int m_iMaxBars = kMaxBars;
  CCalcValue m_cvMaxBarsBack;    // bars needed before a result exists

  // The number of the context's bar counted from the first bar that has maxBarsBack bars before it
  // (1 on that bar), or integer 0 at and before maxBarsBack.
  CCalcValue CurrentBar() const;
  // The same context n bars further back.
  CCalcContext Shifted(int n) const;
  CCalcContext Shifted(const CCalcValue& n) const { return Shifted(n.ToInt()); }

  // Whether enough bars are held for a result (barCount greater than maxBarsBack).
  bool HasHistory() const;
  // Raises the calculation error unless HasHistory().
  void RequireHistory() const;
  // Raises the calculation error when fewer than two bars are held (no previous bar).
  void RequirePreviousBar() const;
};
