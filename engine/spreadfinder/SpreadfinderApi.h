#pragma once
// The plain entry points through which the user interface reaches the Spreadfinder service; each
// works on CPositionIDKeeper::Instance() and may be called from any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/spreadfinder/SpreadfinderCandidate.h"
#include "engine/spreadfinder/SpreadfinderWindow.h"
#include "engine/spreadfinder/TradeLeg.h"

inline constexpr std::u16string_view kNoDescriptionAvailable = u"No Description Available";
inline constexpr std::u16string_view kComplexPosition = u"complex";

// Replaces the window's request; results, progress and the end marker come to the window. Returns 0.
int SpreadfinderSubmit(const std::shared_ptr<ISpreadfinderWindow>& window, std::uint16_t requestId,
                       const SpreadfinderCandidateList& candidates, const std::vector<std::u16string>& strategyNames,
                       std::int32_t capital);
// Drops the window's request; a window cancels before it is destroyed. Returns 0.
int SpreadfinderCancel(const ISpreadfinderWindow* window);
// The next exact strategy's name at or after *position in catalogue order, advancing *position past
// it; null at the end. The text belongs to the service.
const char16_t* SpreadfinderNextStrategy(int* position);
// The strategy's description, or "No Description Available".
std::u16string_view SpreadfinderGetDescription(std::u16string_view strategyName);
// The strategy the legs are, or "complex".
std::u16string SpreadfinderIdentify(const std::vector<CTradeLeg>& legs);
