/*
 * Bar position and history checks derived from a context's counts. CurrentBar numbers the bar from
 * the first one past maxBarsBack. Shifted copies the context with barsAgo clamped to the int
 * range. The Require functions throw the calculation error when too few bars are held.
 */
#include "engine/indicators/CalcContext.h"

#include <limits>

CCalcValue CCalcContext::CurrentBar() const {
  const CCalcValue barCount(m_iBarCount);
  const CCalcValue barsAgo(m_iBarsAgo);
  // Trace: barCount 100 and maxBarsBack 20 give 80 at barsAgo 0, 1 at barsAgo 79, and 0 from
  // barsAgo 80 on.
  if (barsAgo < barCount - m_cvMaxBarsBack) return barCount - barsAgo - m_cvMaxBarsBack;
  return CCalcValue(0);
}

CCalcContext CCalcContext::Shifted(int n) const {
  CCalcContext shifted = *this;
  // Adding in long long lets the sum exceed int before it is clamped.
  long long barsAgo = static_cast<long long>(m_iBarsAgo) + n;
  if (barsAgo > std::numeric_limits<int>::max()) barsAgo = std::numeric_limits<int>::max();
  if (barsAgo < std::numeric_limits<int>::min()) barsAgo = std::numeric_limits<int>::min();
  shifted.m_iBarsAgo = static_cast<int>(barsAgo);
  return shifted;
}

bool CCalcContext::HasHistory() const { return CCalcValue(m_iBarCount) > m_cvMaxBarsBack; }

void CCalcContext::RequireHistory() const {
  if (!HasHistory()) ThrowCalcError();
}

void CCalcContext::RequirePreviousBar() const {
  if (m_iBarCount < 2) ThrowCalcError();
}
