// A chart view's own engine instance: made, loaded with one expiration month and taken down.

#include "charts/owninstance/ChartOwnInstance.h"

#include "app/document/VelmoraDoc.h"
#include "engine/protocol/EngineEvents.h"
#include "marketdata/contract/IDataVendor.h"
#include "platform/text/Strings.h"

// The queue's callback calls back into this object, so the queue must outlive every drain; the
// destructor runs Release before the members go, which stops the drain timer and clears the
// engine's sink.
CChartOwnInstance::CChartOwnInstance(QObject* pView, int nReplotDelayMs, std::function<void()> replot)
    : m_queue(pView, [this](int nCode) { OnEngineEvent(nCode); }), m_replot(std::move(replot)) {
  m_eventTimer.setInterval(kEventPeriodMs);
  // Each tick empties the whole queue; Create starts this timer and Release stops it.
  QObject::connect(&m_eventTimer, &QTimer::timeout, [this] { DrainEvents(); });
  // Single-shot: start() on a running timer restarts its countdown, so one replot follows a burst
  // of codes.
  m_replotTimer.setSingleShot(true);
  m_replotTimer.setTimerType(Qt::PreciseTimer);
  m_replotTimer.setInterval(nReplotDelayMs);
  QObject::connect(&m_replotTimer, &QTimer::timeout, [this] {
    if (m_replot) m_replot();
  });
}

CChartOwnInstance::~CChartOwnInstance() { Release(); }

bool CChartOwnInstance::Create(CVelmoraDoc& doc) {
  // A second Create keeps the existing instance and its sink and makes nothing new.
  if (m_pEngine) return true;
  IDocumentEngine* pDocEngine = doc.Engine();
  const std::shared_ptr<IEngineProvider> pProvider = doc.EngineProvider();
  if (pDocEngine == nullptr || !pProvider) return false;
  m_pEngine = pProvider->CreateInstance();
  if (!m_pEngine) return false;
  // The sink is set before the data source is selected, so any code the instance posts from here
  // on lands in the queue.
  m_pEngine->SetEventSink(&m_queue);
  std::shared_ptr<IDataVendor> pSource;
  // When the document's engine reports no source, none is selected here and Create still returns
  // true.
  if (pDocEngine->GetDataSource(pSource) != 0 && pSource) {
    tagVENDORINFO info;
    pSource->GetInfo(info);
    m_pEngine->SelectDataSource(info.strName.c_str());
  }
  m_eventTimer.start();
  return true;
}

void CChartOwnInstance::Release() {
  // The timers stop first, so no drain or replot can fire while the instance is being taken down.
  m_eventTimer.stop();
  m_replotTimer.stop();
  if (!m_pEngine) return;
  // The sink is cleared before the instance is destroyed, so it can no longer post into the queue.
  m_pEngine->SetEventSink(nullptr);
  m_pEngine->ReleaseDataSource();
  m_pEngine.reset();
}

bool CChartOwnInstance::Load(const std::string& asset, int nBarResolution, int nBarInterval,
                             const SeriesSelectionMap& selection) {
  if (!m_pEngine) return false;
  const std::u16string name = plat::Utf8ToUtf16(asset);
  const bool bTaken = m_pEngine->SetAsset(name.c_str(), nBarResolution, nBarInterval, 1.0) != 0;
  // The refresh interval and the selection are set even when the engine refused the underlying;
  // only the return value reports that.
  m_pEngine->SetRefreshInterval(0);
  m_pEngine->SetSeriesSelection(&selection);
  return bTaken;
}

void CChartOwnInstance::DrainEvents() {
  // DeliverNext returns false once the queue is empty; each delivered code becomes a queued call,
  // so OnEngineEvent runs after this loop.
  while (m_queue.DeliverNext()) {
  }
}

void CChartOwnInstance::OnEngineEvent(int nCode) {
  if (nCode != ENGINE_EVENT_OPTION_SYMBOLS && nCode != ENGINE_EVENT_OPTION_VALUES) return;
  if (!m_pEngine) return;
  // In after-first-change mode a running timer is left alone. With a 300 ms delay and codes at 0,
  // 200 and 400 ms, the replot comes at 300 ms; in the default mode it comes at 700 ms.
  if (m_bAfterFirstChange && m_replotTimer.isActive()) return;
  m_replotTimer.start();  // restarts a running timer
}
