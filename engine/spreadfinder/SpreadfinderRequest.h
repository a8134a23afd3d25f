#pragma once
// CSpreadfinderRequest: one window's search: its candidates with their index, the strategies to
// search in order, the capital, the matches found and how far they were reported to the window.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/spreadfinder/CandidateIndex.h"
#include "engine/spreadfinder/SpreadfinderMatch.h"
#include "engine/spreadfinder/SpreadfinderWindow.h"

class CSpreadfinderRequest {
 public:
  CSpreadfinderRequest(std::weak_ptr<ISpreadfinderWindow> window, std::uint16_t requestId,
                       SpreadfinderCandidateList candidates,
                       std::vector<const CStrategyDefinition*> strategies, std::int32_t capital);
  CSpreadfinderRequest(const CSpreadfinderRequest&) = delete;
  CSpreadfinderRequest& operator=(const CSpreadfinderRequest&) = delete;

  // Set once the request has left the service (cancelled, replaced, finished or stopped); a search
  // running for it gives up at its next poll.
  void Abandon() { m_abandoned.store(true, std::memory_order_relaxed); }
  bool IsAbandoned() const { return m_abandoned.load(std::memory_order_relaxed); }

  bool HasStrategyLeft() const { return nextStrategy < strategies.size(); }

  // Everything below belongs to the worker thread once the request is entered.
  std::vector<tagSPREADFINDERMATCH> matches;
  std::size_t reported = 0;
  int progress = 0;
  const SpreadfinderCandidateList candidates;
  CCandidateIndex index;
  const std::weak_ptr<ISpreadfinderWindow> window;
  const std::uint16_t requestId;
  const std::vector<const CStrategyDefinition*> strategies;
  const std::int32_t capital;
  std::size_t nextStrategy = 0;
  // Milliseconds of searching this request may do before its next report; each request keeps its
  // own, so that one window's pace never starves or stalls another's.
  double budgetMs = 0.0;

 private:
  std::atomic<bool> m_abandoned{false};
};
