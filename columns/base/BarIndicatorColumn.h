#pragma once
// CBarIndicatorColumn: the base of the technical indicator columns of the asset group. Each keeps a
// private bar history, its own series store and a calculation context standing at the newest bar,
// and computes by feeding the bars that are new since its last calculation.

#include "columns/base/IndicatorColumnBase.h"
#include "engine/indicators/CalcContext.h"
#include "engine/indicators/SeriesStore.h"

class CBarIndicatorColumn : public CIndicatorColumnBase {
 protected:
  // An asset column with an empty store (no series, no scopes, seed 0) and a context on it at bar 0
  // with no bars held, 10000 bars kept at most and integer 0 bars needed.
  explicit CBarIndicatorColumn(ColumnDescribeHook describe);

  // The calculation of a bar column is its bar feeding.
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) final;
  // Feeds the new bars of the symbol into the store and computes the outputs of pResult; 1 when
  // at least one bar was computed in this call, else 0.
  virtual int FeedBars(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pRecord) = 0;

  CSeriesStore m_store;
  CCalcContext m_context;
};
