#pragma once
// CBarIndicatorColumn: the base of the technical indicator columns of the asset group. Each keeps a
// private bar history, its own series store and a calculation context standing at the newest bar,
// and computes by feeding the bars that are new since its last calculation, oldest first, running
// the class's ComputeBar after each one.

#include <vector>

#include "columns/base/IndicatorColumnBase.h"
#include "engine/indicators/CalcContext.h"
#include "engine/indicators/SeriesStore.h"
#include "marketdata/contract/VendorRecords.h"

class CBarIndicatorColumn : public CIndicatorColumnBase {
 public:
  // Whether a set of inputs fits the column: its bar counts must fit the bar window. The class
  // decides; the base accepts everything. Inputs that do not fit are refused: the column keeps
  // computing with the last inputs it accepted and puts them back in its input list.
  virtual bool AcceptsInputs(const CFieldValueList& inputs) const;
  // The input list, for callers that read, load, change or save it. Values written into it since
  // the last call that the column refuses are replaced by the last accepted ones first, so they are
  // never shown, saved or computed with.
  CFieldValueList* GetInputs() override;

  // Introspection for tests and tools.
  const CSeriesStore& Store() const { return m_store; }
  const CCalcContext& Context() const { return m_context; }
  // Set once the symbol's history proved shorter than the column needs: the column then feeds only
  // the bars the symbol holds, and asks for no more, until its history restarts.
  bool IsOnShortHistory() const { return m_bShortHistory; }

 protected:
  // An asset column with an empty store (no series, no scopes, seed 0) and a context on it at bar 0
  // with no bars held, 10000 bars kept at most and integer 0 bars needed.
  explicit CBarIndicatorColumn(ColumnDescribeHook describe);

  // The calculation of a bar column is its bar feeding.
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) final;
  // Feeds the new bars of the symbol into the store and computes the outputs of pRecord; 1 when
  // at least one bar was computed in this call, else 0. Never throws.
  virtual int FeedBars(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pRecord);

  // The class hooks of the feeding. MaxBarsBack: the bars that must be held before ComputeBar may
  // run, from the current inputs (and, for some classes, the symbol); integer 0 by default.
  virtual CCalcValue MaxBarsBack(CSymbol* pSymbol, int nOwnerKey);
  // Computes the newest bar of the store into the outputs of the result; may throw (the feeding
  // catches it). By default there is nothing to compute, which counts as a failed bar.
  virtual void ComputeBar(CValueRecord& result);

  // How the feeding reads the symbol. ReadLastBars: the nCount newest bars, newest first, into
  // pBars; false when the symbol holds fewer (the engine's symbol then asks its data source for
  // more). The base reads no symbol: a class reading the engine's symbols overrides it.
  virtual bool ReadLastBars(CSymbol* pSymbol, int nCount, tagBAR* pBars, int nOwnerKey);
  // The number of bars the symbol holds ("RawLastBarsCount"); false when it cannot tell.
  virtual bool ReadBarCount(CSymbol* pSymbol, int nOwnerKey, int& nCount);

  // The input list as it stands, for the column's own reading.
  CFieldValueList& Inputs() { return *CIndicatorColumnBase::GetInputs(); }

  CSeriesStore m_store;
  CCalcContext m_context;

 private:
  // Puts the last accepted inputs back when the current ones do not fit; with bAdopt, fitting
  // inputs become the accepted ones.
  void KeepAcceptedInputs(bool bAdopt);
  void Restart();
  // How many bars to fetch this time (0: recompute the newest bar in place); -1 when nothing can
  // be fed now.
  int BarsToFetch(CSymbol* pSymbol, int nOwnerKey, int nNewBars, bool& bRefreshNewest);
  int FeedFetched(int nFetched, bool bRefreshNewest, CValueRecord& record);
  int RecomputeNewest(CSymbol* pSymbol, int nOwnerKey, CValueRecord& record);
  void SetBarValues(const tagBAR& bar);
  void AppendBar();
  bool HasHistoryFor() const;  // barCount greater than maxBarsBack
  int ComputeGuarded(CValueRecord& record);

  // The five base series the feeding writes, found once per store content (a restart clears them).
  enum { kOpen, kHigh, kLow, kClose, kVolume, kBaseSeriesCount };
  CBarSeries* m_apBaseSeries[kBaseSeriesCount] = {};

  // The values last written to the newest slot, to see whether the newest bar held changed since.
  tagBAR m_newestFed;
  bool m_bHasNewestFed = false;

  CFieldValueList m_acceptedInputs;
  std::vector<tagBAR> m_vBars;  // the bars of one feeding, reused from call to call
  bool m_bAskedForHistory = false;
  bool m_bShortHistory = false;
};
