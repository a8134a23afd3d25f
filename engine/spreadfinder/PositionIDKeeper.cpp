#include "engine/spreadfinder/PositionIDKeeper.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>

#include "engine/spreadfinder/DefinitionMatcher.h"
#include "engine/spreadfinder/DefinitionParser.h"
#include "engine/spreadfinder/StrategySearch.h"
#include "platform/text/Strings.h"
#include "platform/threads/Wait.h"
#include "resources/strategies/StrategyCatalogue.h"

namespace PositionIndicatorID {

namespace {

constexpr plat::DWORD kIdleWaitMs = 1000;
constexpr double kLargestBudgetMs = 500.0;
constexpr double kLongestPauseMs = 5.0;
// A report step that sent nothing lets the next step search at once instead of reporting again.
constexpr double kSmallestBudgetMs = 0.001;
constexpr std::u16string_view kErrorTitle = u"Spreadfinder";
constexpr std::u16string_view kCriticalErrorText =
    u"Critical Error. Spreadfinder Service stopped.\nPlease re-launch application to get Spreadfinder Service running.";

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

plat::LPARAM ProgressParam(int percent) { return static_cast<plat::LPARAM>(percent) | (100 << 16); }

// Puts definitions in identification order: a definition moves in front of earlier ones only when
// it is to be tried before them, so ties keep their text order whatever the comparison looks like.
void SortForIdentification(std::vector<std::unique_ptr<CStrategyDefinition>>& definitions) {
  for (std::size_t i = 1; i < definitions.size(); ++i) {
    for (std::size_t j = i; j > 0 && CompareDefinitionOrder(*definitions[j], *definitions[j - 1]); --j)
      std::swap(definitions[j], definitions[j - 1]);
  }
}

}  // namespace

CPositionIDKeeper& CPositionIDKeeper::Instance() {
  static CPositionIDKeeper keeper(StrategyCatalogueText());
  return keeper;
}

CPositionIDKeeper::CPositionIDKeeper(std::string_view catalogueText) : m_workEvent(false), m_stopEvent(false) {
  Start(catalogueText);
}

CPositionIDKeeper::~CPositionIDKeeper() {
  StopWorker();
  ClearDefinitions();
}

// The definitions are read before the worker starts, so the worker may read them without the lock.
void CPositionIDKeeper::Start(std::string_view catalogueText) {
  m_workEvent.Reset();
  LoadDefinitions(catalogueText);
  m_worker.Start([this] { WorkerProc(); });
  m_worker.SetPriority(plat::THREAD_PRIORITY_BELOW_NORMAL);
}

void CPositionIDKeeper::LoadDefinitions(std::string_view catalogueText) {
  CCriticalSectionLock lock(m_definitionsLock);
  ClearDefinitions();
  ForEachDefinitionLine(catalogueText, [this](std::u16string_view line) {
    auto definition = std::make_unique<CStrategyDefinition>();
    if (!ParseDefinitionLine(line, u'|', *definition)) return;
    NormalizeDefinition(*definition);
    m_nameIndex[definition->name.Hash()] = definition.get();
    m_names.push_back(definition.get());
    m_definitions.push_back(std::move(definition));
  });
  SortForIdentification(m_definitions);
}

void CPositionIDKeeper::ClearDefinitions() {
  CCriticalSectionLock lock(m_definitionsLock);
  m_nameIndex.clear();
  m_names.clear();
  m_definitions.clear();
}

void CPositionIDKeeper::NormalizeDefinition(CStrategyDefinition& definition) { NormalizeDefinitionLegs(definition); }

CPositionIDKeeper::WindowKey CPositionIDKeeper::KeyOf(const ISpreadfinderWindow* window) {
  return reinterpret_cast<WindowKey>(window);
}

// ---- catalogue questions -------------------------------------------------------------------------

// The hash finds the definition; the text confirms it, so a name outside the catalogue whose hash
// happens to collide with a catalogue name finds nothing.
const CStrategyDefinition* CPositionIDKeeper::FindDefinitionLocked(std::u16string_view name) const {
  const CHashedString wanted(name);
  const auto found = m_nameIndex.find(wanted.Hash());
  if (found == m_nameIndex.end() || !(found->second->name == wanted)) return nullptr;
  return found->second;
}

const CStrategyDefinition* CPositionIDKeeper::FindDefinition(std::u16string_view name) const {
  CCriticalSectionLock lock(m_definitionsLock);
  return FindDefinitionLocked(name);
}

const CHashedString* CPositionIDKeeper::GetDescription(std::u16string_view name) const {
  CCriticalSectionLock lock(m_definitionsLock);
  const CStrategyDefinition* definition = FindDefinitionLocked(name);
  if (definition == nullptr || definition->description.Length() == 0) return nullptr;
  return &definition->description;
}

const CHashedString* CPositionIDKeeper::NextStrategy(int* position, bool exactOnly) const {
  CCriticalSectionLock lock(m_definitionsLock);
  if (*position < 0) *position = 0;
  const auto count = static_cast<int>(m_names.size());
  if (exactOnly)
    while (*position < count && !m_names[*position]->IsExact()) ++*position;
  if (*position >= count) return nullptr;
  return &m_names[(*position)++]->name;
}

const CHashedString* CPositionIDKeeper::IdentifyPosition(const std::vector<CTradeLeg>& legs) const {
  CCriticalSectionLock lock(m_definitionsLock);
  for (const auto& definition : m_definitions)
    if (const CHashedString* name = MatchDefinition(legs, *definition)) return name;
  return nullptr;
}

std::size_t CPositionIDKeeper::DefinitionCount() const {
  CCriticalSectionLock lock(m_definitionsLock);
  return m_definitions.size();
}

// ---- requests ------------------------------------------------------------------------------------

int CPositionIDKeeper::SubmitRequest(const std::shared_ptr<ISpreadfinderWindow>& window, std::uint16_t requestId,
                                     const SpreadfinderCandidateList& candidates,
                                     const std::vector<std::u16string>& strategyNames, std::int32_t capital) {
  if (!window) return 0;
  CCriticalSectionLock lock(m_requestLock);
  RemoveRequest(window.get());
  std::vector<const CStrategyDefinition*> strategies;
  {
    CCriticalSectionLock definitionsLock(m_definitionsLock);
    for (const std::u16string& name : strategyNames)
      if (const CStrategyDefinition* definition = FindDefinitionLocked(name)) strategies.push_back(definition);
  }
  m_requests[KeyOf(window.get())] =
      std::make_shared<CSpreadfinderRequest>(window, requestId, candidates, std::move(strategies), capital);
  m_workEvent.Set();
  return 0;
}

int CPositionIDKeeper::CancelRequest(const ISpreadfinderWindow* window) {
  CCriticalSectionLock lock(m_requestLock);
  RemoveRequest(window);
  return 0;
}

bool CPositionIDKeeper::RemoveRequest(const ISpreadfinderWindow* window) {
  CCriticalSectionLock lock(m_requestLock);
  const auto entry = m_requests.find(KeyOf(window));
  if (entry == m_requests.end()) return false;
  EraseLocked(entry);
  return true;
}

// The request stops being searched and reported at once; the worker drops its own reference to it
// when the step in progress ends.
void CPositionIDKeeper::EraseLocked(std::map<WindowKey, RequestPtr>::iterator entry) {
  const auto next = std::next(entry);
  m_currentKey = next == m_requests.end() ? 0 : next->first;
  AbandonLocked(*entry->second);
  m_requests.erase(entry);
}

void CPositionIDKeeper::AbandonLocked(CSpreadfinderRequest& request) {
  request.Abandon();
  if (m_inFlight && m_inFlightRequest == &request) m_inFlight->Abandon();
}

// Only this very request leaves the map: a newer request of the same window stays.
void CPositionIDKeeper::FinishRequest(const CSpreadfinderRequest& request) {
  CCriticalSectionLock lock(m_requestLock);
  for (auto entry = m_requests.begin(); entry != m_requests.end(); ++entry) {
    if (entry->second.get() == &request) {
      EraseLocked(entry);
      return;
    }
  }
}

void CPositionIDKeeper::StopWorker() {
  {
    CCriticalSectionLock lock(m_requestLock);
    m_stopping.store(true);
    for (auto& [key, request] : m_requests) AbandonLocked(*request);
    if (m_inFlight) m_inFlight->Abandon();
  }
  m_stopEvent.Set();
  m_workEvent.Set();
  if (m_worker.Started()) m_worker.Join();
  CCriticalSectionLock lock(m_requestLock);
  m_requests.clear();
}

void CPositionIDKeeper::SetErrorReporter(ErrorReporter reporter) {
  CCriticalSectionLock lock(m_requestLock);
  m_errorReporter = std::move(reporter);
}

// ---- the worker ----------------------------------------------------------------------------------

void CPositionIDKeeper::WorkerProc() {
  plat::Event* const wakeEvents[] = {&m_stopEvent, &m_workEvent};
  while (!m_stopping.load()) {
    RequestPtr request = PickRequest();
    if (!request) {
      plat::WaitForMultipleObjects(wakeEvents, kIdleWaitMs);
      continue;
    }
    bool searched = false;
    m_busy.store(true, std::memory_order_release);
    try {
      searched = ProcessRequestSlice(*request);
    } catch (const CPositionSearchCancelExcept&) {
      searched = false;
    } catch (...) {
      m_busy.store(false, std::memory_order_release);
      ReportCriticalError();
      return;
    }
    // Once every strategy of the request is searched, the budget that would have gone to searching
    // is slept away instead, so that reporting the remaining matches leaves the window time of its
    // own. While strategies are left, a report step is followed by searching at once.
    if (!searched && !request->HasStrategyLeft() && !request->IsAbandoned() && request->budgetMs > 0.0)
      PauseAfterReport(request->budgetMs);
    request.reset();
    m_busy.store(false, std::memory_order_release);
  }
}

// The request after the one taken last, in key order, wrapping to the first.
CPositionIDKeeper::RequestPtr CPositionIDKeeper::PickRequest() {
  CCriticalSectionLock lock(m_requestLock);
  if (m_requests.empty() || m_stopping.load()) return nullptr;
  auto entry = m_requests.find(m_currentKey);
  if (m_currentKey == 0 || entry == m_requests.end()) {
    entry = m_requests.begin();
  } else if (++entry == m_requests.end()) {
    entry = m_requests.begin();
  }
  m_currentKey = entry->first;
  return entry->second;
}

// Sleeps part of the budget in whole milliseconds, without delaying a stop. A budget below one
// millisecond comes from a report the window handled at once; it is dropped, not slept, since so
// short a sleep gives the window nothing and would only slow the delivery down.
void CPositionIDKeeper::PauseAfterReport(double& budgetMs) {
  const double pauseMs = std::floor(std::min(budgetMs, kLongestPauseMs));
  if (pauseMs >= 1.0) m_stopEvent.Wait(static_cast<plat::DWORD>(pauseMs));
  budgetMs = pauseMs >= 1.0 ? budgetMs - pauseMs : 0.0;
}

bool CPositionIDKeeper::ProcessRequestSlice(CSpreadfinderRequest& request) {
  if (request.IsAbandoned()) return false;
  if (request.budgetMs > 0.0) return SearchStep(request);
  ReportStep(request);
  return false;
}

bool CPositionIDKeeper::SearchStep(CSpreadfinderRequest& request) {
  if (!request.HasStrategyLeft()) return false;
  const CStrategyDefinition& strategy = *request.strategies[request.nextStrategy++];
  const auto start = Clock::now();
  RunStrategySearch(request, strategy);
  request.budgetMs -= MillisecondsSince(start);
  return true;
}

void CPositionIDKeeper::ReportStep(CSpreadfinderRequest& request) {
  const auto start = Clock::now();
  const bool somethingToReport = request.reported < request.matches.size();
  if (somethingToReport) {
    const auto percent = static_cast<int>(request.reported * 100 / (request.matches.size() + 1));
    if (percent > request.progress) {
      request.progress = percent;
      SendToWindow(request, WM_SPREADFINDER_PROGRESS, request.requestId, ProgressParam(percent));
    }
    const tagSPREADFINDERMATCH& match = request.matches[request.reported++];
    SendToWindow(request, WM_SPREADFINDER_RESULT, request.requestId, reinterpret_cast<plat::LPARAM>(&match));
  } else if (!request.HasStrategyLeft()) {
    SendToWindow(request, WM_SPREADFINDER_RESULT, kSpreadfinderEndMarker | request.requestId, 0);
    FinishRequest(request);
    return;
  }
  request.budgetMs = std::min(4.0 * MillisecondsSince(start), kLargestBudgetMs);
  if (!somethingToReport) request.budgetMs = std::max(request.budgetMs, kSmallestBudgetMs);
}

void CPositionIDKeeper::RunStrategySearch(CSpreadfinderRequest& request, const CStrategyDefinition& strategy) {
  CStrategySearch search(request.index, strategy, request.capital, [this, &request] { PollForCancellation(request); });
  search.Run(request.matches);
}

void CPositionIDKeeper::PollForCancellation(const CSpreadfinderRequest& request) const {
  if (request.IsAbandoned() || m_stopping.load(std::memory_order_relaxed)) throw CPositionSearchCancelExcept();
}

// Hands the message to the window and waits until the window has handled it, or until the message
// is withdrawn because the request or the service ends. The worker holds no lock while it waits.
void CPositionIDKeeper::SendToWindow(CSpreadfinderRequest& request, plat::UINT message, plat::WPARAM wParam,
                                     plat::LPARAM lParam) {
  std::shared_ptr<ISpreadfinderWindow> window = request.window.lock();
  if (!window) return;
  auto state = std::make_shared<CSpreadfinderDeliveryState>(message, wParam, lParam);
  {
    CCriticalSectionLock lock(m_requestLock);
    if (request.IsAbandoned() || m_stopping.load()) return;
    m_inFlight = state;
    m_inFlightRequest = &request;
  }
  window->Queue(CSpreadfinderDelivery(state));
  window.reset();
  state->WaitSettled();
  CCriticalSectionLock lock(m_requestLock);
  m_inFlight.reset();
  m_inFlightRequest = nullptr;
}

void CPositionIDKeeper::ReportCriticalError() {
  ErrorReporter reporter;
  {
    CCriticalSectionLock lock(m_requestLock);
    reporter = m_errorReporter;
  }
  if (reporter) {
    reporter(kErrorTitle, kCriticalErrorText);
  } else {
    std::cerr << plat::Utf16ToUtf8(kErrorTitle) << ": " << plat::Utf16ToUtf8(kCriticalErrorText) << std::endl;
  }
}

}  // namespace PositionIndicatorID
