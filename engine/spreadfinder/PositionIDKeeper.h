#pragma once
// CPositionIDKeeper: the Spreadfinder service. It owns the strategy catalogue and answers catalogue
// questions (names, descriptions, which strategy a set of legs is), and runs searches on a worker
// thread of its own: at most one request per window, searched one strategy per step and reported one
// match per step to the window, interleaved, several windows served in turn.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/spreadfinder/SpreadfinderCandidate.h"
#include "engine/spreadfinder/SpreadfinderRequest.h"
#include "engine/spreadfinder/SpreadfinderWindow.h"
#include "engine/spreadfinder/StrategyDefinition.h"
#include "engine/spreadfinder/TradeLeg.h"
#include "platform/threads/CriticalSection.h"
#include "platform/threads/Event.h"
#include "platform/threads/Thread.h"

namespace PositionIndicatorID {

class CPositionIDKeeper {
 public:
  // Thrown inside a search that is abandoned; never leaves the worker.
  class CPositionSearchCancelExcept {};

  // Shows a critical error of the worker (title, text); by default it is written to stderr.
  using ErrorReporter = std::function<void(std::u16string_view title, std::u16string_view text)>;

  // The one service of the process over the compiled-in catalogue: built and started on the first
  // call (once, even when threads race), stopped at process exit.
  static CPositionIDKeeper& Instance();

  // A service over the given catalogue text; its worker starts at once.
  explicit CPositionIDKeeper(std::string_view catalogueText);
  CPositionIDKeeper(const CPositionIDKeeper&) = delete;
  CPositionIDKeeper& operator=(const CPositionIDKeeper&) = delete;
  ~CPositionIDKeeper();

  // Replaces the window's request by a new one. Names that are not in the catalogue are skipped.
  int SubmitRequest(const std::shared_ptr<ISpreadfinderWindow>& window, std::uint16_t requestId,
                    const SpreadfinderCandidateList& candidates, const std::vector<std::u16string>& strategyNames,
                    std::int32_t capital);
  // Drops the window's request; nothing of it reaches the window afterwards. Unknown windows are ignored.
  int CancelRequest(const ISpreadfinderWindow* window);
  bool RemoveRequest(const ISpreadfinderWindow* window);

  const CStrategyDefinition* FindDefinition(std::u16string_view name) const;
  // The description, or null when the strategy is unknown or has none.
  const CHashedString* GetDescription(std::u16string_view name) const;
  // The name at *position in catalogue order (with exactOnly, past the strategies that are not
  // exact), advancing *position past it; null at the end. A negative position counts as 0.
  const CHashedString* NextStrategy(int* position, bool exactOnly) const;
  // The name of the first strategy, in identification order, that the legs are; null for none.
  const CHashedString* IdentifyPosition(const std::vector<CTradeLeg>& legs) const;
  std::size_t DefinitionCount() const;

  static void NormalizeDefinition(CStrategyDefinition& definition);

  // Ends the worker within a bounded time, giving up every request; later requests are accepted
  // but not processed. Called by the destructor; must not be called from a delivery's handler.
  void StopWorker();
  void SetErrorReporter(ErrorReporter reporter);
  // True while the worker runs a step (a search or a report).
  bool IsBusy() const { return m_busy.load(std::memory_order_acquire); }

 private:
  using WindowKey = std::intptr_t;
  using RequestPtr = std::shared_ptr<CSpreadfinderRequest>;

  void Start(std::string_view catalogueText);
  void LoadDefinitions(std::string_view catalogueText);
  void ClearDefinitions();
  const CStrategyDefinition* FindDefinitionLocked(std::u16string_view name) const;

  void WorkerProc();
  RequestPtr PickRequest();
  bool ProcessRequestSlice(CSpreadfinderRequest& request);
  bool SearchStep(CSpreadfinderRequest& request);
  void ReportStep(CSpreadfinderRequest& request);
  void RunStrategySearch(CSpreadfinderRequest& request, const CStrategyDefinition& strategy);
  void PollForCancellation(const CSpreadfinderRequest& request) const;
  void SendToWindow(CSpreadfinderRequest& request, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
  void FinishRequest(const CSpreadfinderRequest& request);
  void AbandonLocked(CSpreadfinderRequest& request);
  void EraseLocked(std::map<WindowKey, RequestPtr>::iterator entry);
  void PauseAfterReport(double& budgetMs);
  void ReportCriticalError();

  static WindowKey KeyOf(const ISpreadfinderWindow* window);

  std::map<WindowKey, RequestPtr> m_requests;
  plat::Event m_workEvent;  // wakes the idle worker when a request arrives
  plat::Event m_stopEvent;
  mutable plat::CriticalSection m_requestLock;
  plat::Thread m_worker;
  WindowKey m_currentKey = 0;
  std::shared_ptr<CSpreadfinderDeliveryState> m_inFlight;  // the message the worker waits on
  const CSpreadfinderRequest* m_inFlightRequest = nullptr;
  std::atomic<bool> m_stopping{false};
  std::atomic<bool> m_busy{false};
  ErrorReporter m_errorReporter;

  std::vector<std::unique_ptr<CStrategyDefinition>> m_definitions;  // identification order
  std::unordered_map<std::uint32_t, const CStrategyDefinition*> m_nameIndex;
  std::vector<const CStrategyDefinition*> m_names;  // catalogue order
  mutable plat::CriticalSection m_definitionsLock;
};

}  // namespace PositionIndicatorID
