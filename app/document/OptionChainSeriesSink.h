#pragma once
// COptionChainSeriesSink: the data-source sink of a view or page that asks a data source for the
// underlying's option series. Of the six callbacks only the series list does anything: on the data
// source's thread it copies the list and hands the copy to the view's thread as a queued call, so
// the view never reads what the data thread writes. Detach stops the hand-over;
// a call still queued when the view goes is dropped with it.

#include <QObject>
#include <functional>
#include <mutex>

#include "marketdata/contract/IDataVendorEvent.h"

class COptionChainSeriesSink final : public IDataVendorEvent {
 public:
  // nRequest is the number the sink was armed with when the list arrived.
  using SeriesArrived = std::function<void(int nRequest, const tagSERIESLIST& list)>;

  // pView is the view's object; onSeries runs on its thread with each list.
  COptionChainSeriesSink(QObject* pView, SeriesArrived onSeries);
  ~COptionChainSeriesSink() override;

  // Numbers the lists that arrive from now on (one number per request the view makes).
  void Arm(int nRequest);
  // Any thread: later lists are dropped. Waits for a hand-over in progress.
  void Detach();

  void OnVendorData(const tagsFundamentalData*) override {}
  void OnVendorLastBars(const char16_t*, const tagBAR*, int) override {}
  void OnVendorEndData() override {}
  void OnVendorNotify(int, void*) override {}
  void OnVendorSeriesInfo(const tagSERIESLIST* pList) override;
  void OnVendorOptionSymbols(const tagOPTIONSYMBOL*, int) override {}

 private:
  std::mutex m_mutex;
  QObject* m_pView;
  int m_nRequest = 0;
  const SeriesArrived m_onSeries;
};
