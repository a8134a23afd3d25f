/*
 * Forwards each entry point to the process-wide service from CPositionIDKeeper::Instance(), whose
 * first call builds it and starts its worker. Null results of the service are turned into the
 * fixed texts declared in the header.
 */
#include "engine/spreadfinder/SpreadfinderApi.h"

#include "engine/spreadfinder/PositionIDKeeper.h"

using PositionIndicatorID::CPositionIDKeeper;

int SpreadfinderSubmit(const std::shared_ptr<ISpreadfinderWindow>& window, std::uint16_t requestId,
                       const SpreadfinderCandidateList& candidates, const std::vector<std::u16string>& strategyNames,
                       std::int32_t capital) {
  return CPositionIDKeeper::Instance().SubmitRequest(window, requestId, candidates, strategyNames, capital);
}

int SpreadfinderCancel(const ISpreadfinderWindow* window) {
  return CPositionIDKeeper::Instance().CancelRequest(window);
}

const char16_t* SpreadfinderNextStrategy(int* position) {
  // exactOnly is true, so strategies that are not exact are stepped over.
  const CHashedString* name = CPositionIDKeeper::Instance().NextStrategy(position, true);
  return name ? name->Text() : nullptr;
}

std::u16string_view SpreadfinderGetDescription(std::u16string_view strategyName) {
  const CHashedString* description = CPositionIDKeeper::Instance().GetDescription(strategyName);
  return description ? description->View() : kNoDescriptionAvailable;
}

std::u16string SpreadfinderIdentify(const std::vector<CTradeLeg>& legs) {
  const CHashedString* name = CPositionIDKeeper::Instance().IdentifyPosition(legs);
  // The name is copied into an owned string; legs matching no definition give "complex".
  return name ? std::u16string(name->View()) : std::u16string(kComplexPosition);
}
