/*
 * Constructs a request, taking ownership of its candidate and strategy lists.
 */
#include "engine/spreadfinder/SpreadfinderRequest.h"

#include <utility>

// The index is built over the member candidates after the move, not over the moved-from parameter.
// This works only because candidates is declared before index.
CSpreadfinderRequest::CSpreadfinderRequest(std::weak_ptr<ISpreadfinderWindow> window_, std::uint16_t requestId_,
                                           SpreadfinderCandidateList candidates_,
                                           std::vector<const CStrategyDefinition*> strategies_,
                                           std::int32_t capital_)
    : candidates(std::move(candidates_)),
      index(candidates),
      window(std::move(window_)),
      requestId(requestId_),
      strategies(std::move(strategies_)),
      capital(capital_) {}
