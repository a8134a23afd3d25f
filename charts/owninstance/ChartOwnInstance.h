#pragma once
// CChartOwnInstance: the engine instance a chart view runs of its own, so that what it loads (one
// expiration month of the underlying's chain) never disturbs the document. The instance is made by
// the document's engine provider and bound to the data source the document's instance uses; its
// change codes reach the view through the chart event queue, drained every 500 ms
// (CHART_EVENT_TIMER). Each code 5 or 6 (option symbols, option values) restarts a one-shot replot
// timer (CHART_REPLOT_TIMER), so a burst of changes gives one replot once it has been quiet for the
// view's delay.
//
// Release takes everything down in order: the timers stop, the instance's event sink is cleared, its
// data source released and the instance destroyed. The destructor releases what is left; the queue
// goes last, after no engine can post into it.

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "app/document/DocumentEngine.h"
#include "charts/owninstance/ChartEventQueue.h"

class CVelmoraDoc;

inline constexpr int CHART_EVENT_TIMER = 256;
inline constexpr int CHART_REPLOT_TIMER = 257;

class CChartOwnInstance {
 public:
  static constexpr int kEventPeriodMs = 500;

  // pView is the view's object; replot runs on its thread nReplotDelayMs after the last code 5 or 6.
  CChartOwnInstance(QObject* pView, int nReplotDelayMs, std::function<void()> replot);
  ~CChartOwnInstance();
  CChartOwnInstance(const CChartOwnInstance&) = delete;
  CChartOwnInstance& operator=(const CChartOwnInstance&) = delete;

  // Makes the instance through the document's provider, makes the queue its event sink, selects the
  // data source the document's instance uses and starts draining. False (and nothing made) when the
  // document has no engine or no instance can be made; true at once when one exists.
  bool Create(CVelmoraDoc& doc);
  void Release();
  // Null before Create and after Release.
  IDocumentEngine* Engine() const { return m_pEngine.get(); }

  // Gives the instance an underlying (its bars of that resolution and interval), real-time
  // recalculation and the series selection, whose chain it then loads. False without an instance or
  // when the engine refused the underlying.
  bool Load(const std::string& asset, int nBarResolution, int nBarInterval, const SeriesSelectionMap& selection);

  // CHART_EVENT_TIMER: delivers every waiting code.
  void DrainEvents();
  // WM_CHART_ENGINE_EVENT: codes 5 and 6 restart the replot timer; others are ignored.
  void OnEngineEvent(int nCode);
  // The replot comes the delay after the first code of a burst instead: a code while the timer runs
  // leaves it running, so codes arriving more often than the delay cannot put the replot off for ever.
  void SetReplotAfterFirstChange(bool bOn) { m_bAfterFirstChange = bOn; }

  CChartEventQueue& Queue() { return m_queue; }
  bool IsReplotPending() const { return m_replotTimer.isActive(); }
  bool IsDraining() const { return m_eventTimer.isActive(); }

 private:
  CChartEventQueue m_queue;
  std::unique_ptr<IDocumentEngine> m_pEngine;
  QTimer m_eventTimer;
  QTimer m_replotTimer;
  std::function<void()> m_replot;
  bool m_bAfterFirstChange = false;
};
