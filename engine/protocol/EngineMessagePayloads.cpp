#include "engine/events/CalcContinuousSink.h"
#include "engine/protocol/EngineMessageDisposal.h"
#include "engine/protocol/EngineMessageRecords.h"
#include "engine/protocol/EngineMessages.h"

// Only posted messages carry heap payloads: a sent message's record stays with its sender, which
// gets its answer (0) even when the instance is gone, so nothing of it is freed here.
namespace {

void DisposeQuote(plat::WPARAM wParam, plat::LPARAM) { TakePayload<tagsFundamentalData>(wParam); }

void DisposeLastBars(plat::WPARAM wParam, plat::LPARAM lParam) {
  TakePayload<std::u16string>(wParam);
  TakePayload<tagLASTBARSPAYLOAD>(lParam);
}

void DisposeSeriesList(plat::WPARAM wParam, plat::LPARAM) { TakePayload<tagSERIESLIST>(wParam); }

void DisposeOptionSymbols(plat::WPARAM wParam, plat::LPARAM) { TakePayload<std::vector<tagOPTIONSYMBOL>>(wParam); }

void DisposeCalculate(plat::WPARAM, plat::LPARAM lParam) { TakePayload<std::u16string>(lParam); }

// The sink was promised its End, whatever became of the calculation.
void DisposeCalculateContinuous(plat::WPARAM, plat::LPARAM lParam) {
  std::unique_ptr<tagCALCCONTINUOUSRECORD> pRecord = TakePayload<tagCALCCONTINUOUSRECORD>(lParam);
  if (pRecord != nullptr && pRecord->pSink != nullptr) pRecord->pSink->End(pRecord->nOwnerKey);
}

}  // namespace

void RegisterEngineMessagePayloads() {
  RegisterEngineMessageDisposer(WM_ENGINE_DATA, &DisposeQuote);
  RegisterEngineMessageDisposer(WM_ENGINE_LAST_BARS, &DisposeLastBars);
  RegisterEngineMessageDisposer(WM_ENGINE_SERIES_INFO, &DisposeSeriesList);
  RegisterEngineMessageDisposer(WM_ENGINE_OPTION_SYMBOLS, &DisposeOptionSymbols);
  RegisterEngineMessageDisposer(WM_ENGINE_CALCULATE, &DisposeCalculate);
  RegisterEngineMessageDisposer(WM_ENGINE_CALCULATE_CONTINUOUS, &DisposeCalculateContinuous);
}
