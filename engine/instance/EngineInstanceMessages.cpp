// The instance window's dispatcher: every engine message of the instance, its arguments taken
// apart and handed to its handler on the engine thread.

#include <map>
#include <utility>

#include "columns/base/ColumnKinds.h"
#include "engine/events/CalcContinuousSink.h"
#include "engine/groups/IndicatorsGroup.h"
#include "engine/instance/EngineInstance.h"
#include "engine/protocol/EngineMessageDisposal.h"
#include "engine/symbols/Symbol.h"

namespace {

// The name pointer belongs to the sender and is not copied, so it is used only while the message
// is being handled.
const char16_t* NameOf(plat::WPARAM wParam) { return reinterpret_cast<const char16_t*>(wParam); }

// Going through intptr_t brings back negative ints. For example, -1 sent as a WPARAM is read back
// as -1 rather than a huge unsigned value.
int IntOf(plat::WPARAM wParam) { return static_cast<int>(static_cast<std::intptr_t>(wParam)); }

// These casts only reinterpret the pointer and take no ownership, unlike TakePayload. There are
// two overloads because WPARAM and LPARAM are distinct types.
template <typename T>
T* PointerOf(plat::LPARAM lParam) {
  return reinterpret_cast<T*>(lParam);
}

template <typename T>
T* PointerOf(plat::WPARAM wParam) {
  return reinterpret_cast<T*>(wParam);
}

}  // namespace

plat::LRESULT CEngineInstance::OnMessage(plat::UINT nMessage, plat::WPARAM wParam, plat::LPARAM lParam) {
  // Each dispatcher only clears bHandled when it does not recognize the message, so the flag is
  // set to true again before each one. The order is data events, then group, position and instance
  // messages.
  bool bHandled = true;
  plat::LRESULT nResult = DispatchDataEvent(nMessage, wParam, lParam, bHandled);
  if (bHandled) return nResult;
  bHandled = true;
  nResult = DispatchGroupMessage(nMessage, wParam, lParam, bHandled);
  if (bHandled) return nResult;
  bHandled = true;
  nResult = DispatchPositionMessage(nMessage, wParam, lParam, bHandled);
  if (bHandled) return nResult;
  bHandled = true;
  nResult = DispatchInstanceMessage(nMessage, wParam, lParam, bHandled);
  if (bHandled) return nResult;
  // Not a message of the instance: a payload it may carry is freed all the same.
  DiscardEngineMessage(nMessage, wParam, lParam);
  // Messages that none of the dispatchers recognizes, including system messages, get the default
  // window handling.
  return plat::DefWindowProc(GetWindow(), nMessage, wParam, lParam);
}

plat::LRESULT CEngineInstance::DispatchDataEvent(plat::UINT nMessage, plat::WPARAM wParam, plat::LPARAM lParam,
                                                 bool& bHandled) {
  switch (nMessage) {
    case WM_ENGINE_END_DATA:
      OnEndData();
      return 0;
    case WM_ENGINE_DATA: {
      // TakePayload takes back the copy posted by OnVendorData. The unique_ptr frees it at the end
      // of the case, whatever OnData does.
      const std::unique_ptr<tagsFundamentalData> pQuote = TakePayload<tagsFundamentalData>(wParam);
      if (pQuote != nullptr) OnData(*pQuote);
      return 0;
    }
    case WM_ENGINE_LAST_BARS: {
      const std::unique_ptr<std::u16string> pSymbol = TakePayload<std::u16string>(wParam);
      const std::unique_ptr<tagLASTBARSPAYLOAD> pBars = TakePayload<tagLASTBARSPAYLOAD>(lParam);
      if (pSymbol != nullptr && pBars != nullptr) {
        // An empty bar list is passed as a null pointer with a count of 0.
        OnLastBars(*pSymbol, pBars->vBars.empty() ? nullptr : pBars->vBars.data(), pBars->nCount);
      }
      return 0;
    }
    case WM_ENGINE_SYMBOL_NOTIFY:
      // This pointer is no payload: it belongs to the notifier, which is blocked in SendMessage
      // until this returns, so it is neither taken nor freed.
      OnSymbolNotify(IntOf(wParam), reinterpret_cast<void*>(lParam));
      return 0;
    case WM_ENGINE_SERIES_INFO: {
      const std::unique_ptr<tagSERIESLIST> pList = TakePayload<tagSERIESLIST>(wParam);
      if (pList != nullptr) OnSeriesInfo(*pList);
      return 0;
    }
    case WM_ENGINE_OPTION_SYMBOLS: {
      const std::unique_ptr<std::vector<tagOPTIONSYMBOL>> pDefinitions =
          TakePayload<std::vector<tagOPTIONSYMBOL>>(wParam);
      // An empty definition list is still freed, but it does not reach OnOptionSymbols.
      if (pDefinitions != nullptr && !pDefinitions->empty()) OnOptionSymbols(*pDefinitions);
      return 0;
    }
    // Every WM_TIMER of the window refreshes the groups; ENGINE_REFRESH_TIMER is the only timer
    // set in the code shown here.
    case plat::WM_TIMER:
      OnRefreshTimer();
      return 0;
    default:
      bHandled = false;
      return 0;
  }
}

plat::LRESULT CEngineInstance::DispatchGroupMessage(plat::UINT nMessage, plat::WPARAM wParam, plat::LPARAM lParam,
                                                    bool& bHandled) {
  // wParam is read as a kind for every message, but the value is used only once a case below
  // matches.
  const int nKind = IntOf(wParam);
  switch (nMessage) {
    case WM_ENGINE_GET_FIELD_VALUE:
      return OnGetFieldValue(nKind, *PointerOf<tagGETFIELDVALUERECORD>(lParam));
    case WM_ENGINE_GET_FIELD_VALUES:
      // A missing record yields 0 without calling the handler; the same holds for the set case
      // below.
      return lParam != 0 ? OnGetFieldValues(nKind, *PointerOf<tagGETFIELDVALUESRECORD>(lParam)) : 0;
    case WM_ENGINE_SET_FIELD_VALUES:
      return lParam != 0 ? OnSetFieldValues(nKind, *PointerOf<tagSETFIELDVALUESRECORD>(lParam)) : 0;
    case WM_ENGINE_CALCULATE:
      // The name posted by PostCalculate is taken back here and freed when OnCalculate returns. No
      // name means the whole group.
      return OnCalculate(nKind, TakePayload<std::u16string>(lParam));
    case WM_ENGINE_CALCULATE_CONTINUOUS:
      return OnCalculateContinuous(nKind, TakePayload<tagCALCCONTINUOUSRECORD>(lParam));
    case WM_ENGINE_AGGREGATE_COLUMN:
    case WM_ENGINE_GET_COLUMN_INPUTS:
    case WM_ENGINE_GET_SYMBOL_LIST:
    case WM_ENGINE_GET_COLUMN_NAMES:
    case WM_ENGINE_GET_COLUMN_DESCRIPTION:
    case WM_ENGINE_GET_COLUMN_CHOICES:
    case WM_ENGINE_SET_SYMBOL_OWNER:
    case WM_ENGINE_SET_FIELD_VALUE:
    case WM_ENGINE_SET_INDICATOR_INPUT:
    case WM_ENGINE_SELECT_COLUMN_CHOICE:
    case WM_ENGINE_SET_ACTIVE_SYMBOLS:
    case WM_ENGINE_SET_ACTIVE_INDICATORS:
      // The first switch only recognizes the message. The group lookup and the record check are
      // shared by all of these cases below.
      break;
    default:
      bHandled = false;
      return 0;
  }
  CQXIndicatorsGroup* pGroup = GetIndicatorsGroup(nKind);
  // An unknown kind or a missing record makes every one of these messages return 0.
  if (pGroup == nullptr || lParam == 0) return 0;
  switch (nMessage) {
    case WM_ENGINE_AGGREGATE_COLUMN: {
      const auto& record = *PointerOf<tagAGGREGATECOLUMNRECORD>(lParam);
      return pGroup->AggregateColumn(record.pszColumn, record.pOut, record.nOwnerKey);
    }
    case WM_ENGINE_GET_COLUMN_INPUTS: {
      const auto& record = *PointerOf<tagGETCOLUMNINPUTSRECORD>(lParam);
      // The bool result becomes 1 or 0. A missing output pointer gives 0 without asking the group.
      return record.pOut != nullptr && pGroup->GetColumnInputs(record.pszColumn, *record.pOut);
    }
    case WM_ENGINE_GET_SYMBOL_LIST: {
      const auto& record = *PointerOf<tagGETSYMBOLLISTRECORD>(lParam);
      if (record.pOut == nullptr) return 0;
      return pGroup->GetSymbolList(*record.pOut, record.nFlags, record.nOwnerKey, record.pszSortColumns);
    }
    case WM_ENGINE_GET_COLUMN_NAMES: {
      const auto& record = *PointerOf<tagGETCOLUMNNAMESRECORD>(lParam);
      if (record.pOut == nullptr) return 0;
      // A nonzero nById is passed to the group as true.
      return pGroup->GetColumnNames(*record.pOut, record.nById != 0, record.nReserved);
    }
    case WM_ENGINE_GET_COLUMN_DESCRIPTION: {
      const auto& record = *PointerOf<tagGETCOLUMNDESCRIPTIONRECORD>(lParam);
      return record.pOut != nullptr && pGroup->GetColumnDescription(record.pszColumn, *record.pOut);
    }
    case WM_ENGINE_GET_COLUMN_CHOICES: {
      const auto& record = *PointerOf<tagGETCOLUMNCHOICESRECORD>(lParam);
      if (record.pChoices == nullptr || record.pCurrent == nullptr) return 0;
      // The group is asked only when both output pointers are given.
      return pGroup->GetColumnChoices(record.pszColumn, *record.pChoices, *record.pCurrent);
    }
    case WM_ENGINE_SET_SYMBOL_OWNER: {
      const auto& record = *PointerOf<tagSETSYMBOLOWNERRECORD>(lParam);
      return pGroup->SetSymbolOwner(record.pszSymbol, record.nOwnerKey);
    }
    case WM_ENGINE_SET_FIELD_VALUE: {
      const auto& record = *PointerOf<tagSETFIELDVALUERECORD>(lParam);
      return pGroup->SetFieldValue(record.pszSymbol, record.pszColumn, record.pRecord, record.nOwnerKey, true);
    }
    case WM_ENGINE_SET_INDICATOR_INPUT: {
      const auto& record = *PointerOf<tagSETINDICATORINPUTRECORD>(lParam);
      return record.pInputs != nullptr && pGroup->SetIndicatorInput(record.pszColumn, *record.pInputs);
    }
    case WM_ENGINE_SELECT_COLUMN_CHOICE: {
      const auto& record = *PointerOf<tagSELECTCOLUMNCHOICERECORD>(lParam);
      return pGroup->SelectColumnChoice(record.pszColumn, record.pszChoice, record.nRecalculate != 0);
    }
    case WM_ENGINE_SET_ACTIVE_SYMBOLS:
      // The active list is applied, and the message returns 1 whatever the group did with it.
      pGroup->SetActiveSymbol(*PointerOf<const EngineNameList>(lParam));
      return 1;
    case WM_ENGINE_SET_ACTIVE_INDICATORS:
      pGroup->SetActiveIndicator(*PointerOf<const EngineNameList>(lParam));
      return 1;
    default:
      return 0;
  }
}

plat::LRESULT CEngineInstance::OnGetFieldValue(int nKind, const tagGETFIELDVALUERECORD& record) {
  // Kind 0 means "find the kind from the symbol". An unknown name then gives kind 0 again, no
  // group, and a result of 0.
  if (nKind == 0) nKind = KindOfSymbol(record.pszSymbol);
  CQXIndicatorsGroup* pGroup = GetIndicatorsGroup(nKind);
  if (pGroup == nullptr) return 0;
  return pGroup->GetFieldValue(record.pszSymbol, record.pszColumn, record.pOut, record.nFlag != 0,
                               record.nOwnerKey);
}

plat::LRESULT CEngineInstance::OnGetFieldValues(int nKind, const tagGETFIELDVALUESRECORD& record) {
  // If any of the three pointers is missing, the function returns 0 and writes nothing.
  if (record.pKeys == nullptr || record.pOut == nullptr || record.pResults == nullptr) return 0;
  const std::size_t nPairs = record.pKeys->size();
  // Both outputs are sized to the key count with default values and result 0, so every key skipped
  // below reads as failed.
  record.pOut->assign(nPairs, CValueRecord());
  record.pResults->assign(nPairs, 0);
  // A painted grid asks row by row over the same column names, each held once by the caller: a row's
  // symbol and each column are looked up by name once per request, not once per cell.
  const char16_t* pszLastSymbol = nullptr;
  CQXIndicatorsGroup* pGroup = nullptr;
  CSymbol* pSymbol = nullptr;
  std::map<std::pair<const CQXIndicatorsGroup*, const char16_t*>, int> columnIndexes;
  for (std::size_t i = 0; i < nPairs; ++i) {
    const tagFIELDVALUEKEY& key = (*record.pKeys)[i];
    const tagGETFIELDVALUERECORD single{key.pszSymbol, key.pszColumn, &(*record.pOut)[i], record.nFlag,
                                        record.nOwnerKey};
    if (key.pszSymbol == nullptr || key.pszColumn == nullptr) {
      (*record.pResults)[i] = static_cast<int>(OnGetFieldValue(nKind, single));
      continue;
    }
    // Symbols are compared by pointer, not by text. Consecutive keys sharing one pointer reuse the
    // lookup, while equal text in another buffer is looked up again.
    if (key.pszSymbol != pszLastSymbol) {
      pszLastSymbol = key.pszSymbol;
      // With kind 0, each new symbol finds its own group, so one request may span asset, option
      // and position rows.
      pGroup = GetIndicatorsGroup(nKind != 0 ? nKind : KindOfSymbol(key.pszSymbol));
      pSymbol = pGroup != nullptr ? pGroup->FindSymbol(key.pszSymbol) : nullptr;
    }
    // A symbol of no group keeps result 0.
    if (pGroup == nullptr) continue;
    // The column index is cached per group and column pointer. For example, 20 rows by 5 columns
    // of one group cost 5 GetColumnIndex calls, not 100.
    auto [column, bNew] = columnIndexes.try_emplace({pGroup, key.pszColumn}, 0);
    if (bNew) column->second = pGroup->GetColumnIndex(key.pszColumn);
    // Names that are no column of the group (a position's net position of a symbol) take the full path.
    if (column->second < 0) {
      (*record.pResults)[i] = static_cast<int>(OnGetFieldValue(nKind, single));
      continue;
    }
    // A known column on an unknown symbol keeps result 0.
    if (pSymbol == nullptr) continue;
    pSymbol->CopyValueRecord(column->second, record.nFlag != 0, record.nOwnerKey, single.pOut);
    (*record.pResults)[i] = 1;
  }
  // The function returns 1 even when every cell failed; per-cell success is in pResults.
  return 1;
}

plat::LRESULT CEngineInstance::OnSetFieldValues(int nKind, const tagSETFIELDVALUESRECORD& record) {
  if (record.pWrites == nullptr || record.pResults == nullptr) return 0;
  // Results start at 0. For an unknown kind the function returns 1 with every write marked as
  // failed.
  record.pResults->assign(record.pWrites->size(), 0);
  CQXIndicatorsGroup* pGroup = GetIndicatorsGroup(nKind);
  if (pGroup == nullptr) return 1;
  for (std::size_t i = 0; i < record.pWrites->size(); ++i) {
    const tagFIELDVALUEWRITE& write = (*record.pWrites)[i];
    (*record.pResults)[i] = pGroup->SetFieldValue(write.pszSymbol, write.pszColumn, write.pRecord, record.nOwnerKey, true);
  }
  return 1;
}

plat::LRESULT CEngineInstance::OnCalculate(int nKind, std::unique_ptr<std::u16string> pName) {
  CQXIndicatorsGroup* pGroup = GetIndicatorsGroup(nKind);
  // The group always runs CalculateSymbol; a null name is passed through as null.
  if (pGroup != nullptr) pGroup->CalculateSymbol(pName != nullptr ? pName->c_str() : nullptr);
  return 1;
}

plat::LRESULT CEngineInstance::OnCalculateContinuous(int nKind, std::unique_ptr<tagCALCCONTINUOUSRECORD> pRecord) {
  // A missing record or sink returns 1. The record, if any, is freed by its unique_ptr on return.
  if (pRecord == nullptr || pRecord->pSink == nullptr) return 1;
  CQXIndicatorsGroup* pGroup = GetIndicatorsGroup(nKind);
  if (pGroup != nullptr) {
    pGroup->CalculateContinuous(pRecord->strSymbol.c_str(), pRecord->strColumn.c_str(), pRecord->pSink.get(),
                                pRecord->nOwnerKey);
  } else {
    // No such group: no symbol either, so the sink gets its Begin and End only.
    CalculateContinuousOn(nullptr, -1, pRecord->pSink.get(), pRecord->nOwnerKey);
  }
  return 1;
}

plat::LRESULT CEngineInstance::DispatchPositionMessage(plat::UINT nMessage, plat::WPARAM wParam,
                                                       plat::LPARAM lParam, bool& bHandled) {
  switch (nMessage) {
    case WM_ENGINE_GET_HOLDING:
    case WM_ENGINE_GET_POSITION_TRADES:
    case WM_ENGINE_GET_POSITION_SYMBOLS:
    case WM_ENGINE_ADD_TRADE:
    case WM_ENGINE_REMOVE_TRADE:
    case WM_ENGINE_REMOVE_POSITION:
    case WM_ENGINE_CLOSE_POSITION:
    case WM_ENGINE_SET_POSITION_TRADES:
      break;
    case WM_ENGINE_RENAME_POSITION:
      return 0;  // positions keep their names
    case WM_ENGINE_ADD_POSITION:
      if (lParam == 0) return 0;
      return OnAddPosition(NameOf(wParam), *PointerOf<tagADDPOSITIONRECORD>(lParam));
    case WM_ENGINE_ADD_POSITIONS:
      return lParam != 0 ? OnAddPositions(*PointerOf<tagADDPOSITIONSRECORD>(lParam)) : 0;
    case WM_ENGINE_SAVE_POSITIONS:
      return WritePositions(PointerOf<plat::IByteStream>(wParam));
    case WM_ENGINE_LOAD_POSITIONS:
      return ReadPositions(PointerOf<plat::IByteStream>(wParam));
    default:
      bHandled = false;
      return 0;
  }
  // Every position message below carries the position's name in wParam.
  CSymbol* pPosition = FindPosition(NameOf(wParam));
  if (pPosition == nullptr) {
    // For an unknown position, WM_ENGINE_ADD_TRADE reports -1 both in the record, when there is
    // one, and as the result. The other messages return 0.
    if (nMessage == WM_ENGINE_ADD_TRADE && lParam != 0) PointerOf<tagADDTRADERECORD>(lParam)->nResult = -1;
    return nMessage == WM_ENGINE_ADD_TRADE ? -1 : 0;
  }
  switch (nMessage) {
    case WM_ENGINE_GET_HOLDING: {
      if (lParam == 0) return 0;
      const auto& record = *PointerOf<tagGETHOLDINGRECORD>(lParam);
      return CopyPositionHolding(*pPosition, record.pszSymbol, record.pOut);
    }
    case WM_ENGINE_GET_POSITION_TRADES:
      return CopyPositionTrades(*pPosition, PointerOf<std::vector<tagTRADE>>(lParam));
    case WM_ENGINE_GET_POSITION_SYMBOLS:
      return CopyPositionLegSymbols(*pPosition, PointerOf<EngineNameList>(lParam));
    case WM_ENGINE_ADD_TRADE: {
      // WM_ENGINE_ADD_TRADE without a record returns -1, matching the unknown-position case.
      if (lParam == 0) return -1;
      auto& record = *PointerOf<tagADDTRADERECORD>(lParam);
      // The result is written into the record as well as returned, so the sender can read it
      // either way.
      record.nResult = AddPositionTrade(*pPosition, record.pTrade);
      return record.nResult;
    }
    case WM_ENGINE_REMOVE_TRADE:
      // lParam carries the trade's index, not a pointer.
      return RemovePositionTrade(*pPosition, static_cast<int>(lParam));
    case WM_ENGINE_REMOVE_POSITION:
      // The other positions keep their values: only those that trade the removed one are affected.
      return m_pPositionsGroup->RemoveSymbolSchedulingConcerned(pPosition->GetName());
    case WM_ENGINE_CLOSE_POSITION:
      return ClosePositionTrades(*pPosition);
    case WM_ENGINE_SET_POSITION_TRADES:
      return SetPositionTradeList(*pPosition, PointerOf<const std::vector<tagTRADE>>(lParam));
    default:
      return 0;
  }
}

plat::LRESULT CEngineInstance::OnAddPosition(const char16_t* pszName, const tagADDPOSITIONRECORD& record) {
  // A nonzero nReschedule is passed on as true.
  return AddPositionRow(pszName, record.nOwnerKey, record.nReschedule != 0) ? 1 : 0;
}

plat::LRESULT CEngineInstance::OnAddPositions(const tagADDPOSITIONSRECORD& record) {
  if (record.pPositions == nullptr || record.pResults == nullptr) return 0;
  // Every entry starts as refused and stays so when its name is null or the row cannot be added.
  record.pResults->assign(record.pPositions->size(), NEW_POSITION_REFUSED);
  for (std::size_t i = 0; i < record.pPositions->size(); ++i) {
    const tagNEWPOSITION& position = (*record.pPositions)[i];
    // Batch adds always reschedule, while each entry's nActive chooses whether its row is active.
    if (position.pszName == nullptr ||
        !AddPositionRow(position.pszName, position.nOwnerKey, true, position.nActive != 0))
      continue;
    // The row is found again by name to apply the entry's trades to it.
    CSymbol* pAdded = FindPosition(position.pszName);
    // WITH_TRADES is reported only when trades were given and SetPositionTradeList returned
    // nonzero; otherwise the row counts as added without trades.
    const bool bTraded = pAdded != nullptr && position.pTrades != nullptr &&
                         SetPositionTradeList(*pAdded, position.pTrades) != 0;
    (*record.pResults)[i] = bTraded ? NEW_POSITION_WITH_TRADES : NEW_POSITION_WITHOUT_TRADES;
  }
  // The batch returns 1 whatever the per-entry results are.
  return 1;
}

CSymbol* CEngineInstance::FindPosition(const char16_t* pszName) const {
  // Only the positions group is searched, unlike FindSymbol.
  return m_pPositionsGroup->FindSymbol(pszName);
}

plat::LRESULT CEngineInstance::DispatchInstanceMessage(plat::UINT nMessage, plat::WPARAM wParam,
                                                       plat::LPARAM lParam, bool& bHandled) {
  switch (nMessage) {
    case WM_ENGINE_GET_DATA_SOURCE: {
      auto* pOut = PointerOf<std::shared_ptr<IDataVendor>>(lParam);
      if (pOut == nullptr || m_pDataSource == nullptr) return 0;
      *pOut = m_pDataSource;
      return 1;
    }
    case WM_ENGINE_GET_ASSET_NAME: {
      const CSymbol* pAsset = GetAssetSymbol();
      auto* pOut = PointerOf<std::u16string>(lParam);
      // Without an asset the function returns 0 and leaves the output untouched. With an asset and
      // a null output it still returns 1, so it can serve as a test for an asset.
      if (pAsset == nullptr) return 0;
      if (pOut != nullptr) *pOut = pAsset->GetName();
      return 1;
    }
    case WM_ENGINE_GET_BAR_RESOLUTION:
      return OnGetBarResolution(PointerOf<int>(wParam), PointerOf<int>(lParam));
    case WM_ENGINE_GET_SERIES_SELECTION: {
      auto* pOut = PointerOf<SeriesSelectionMap>(lParam);
      // This copies the series map held in m_SeriesList, not the selection still pending.
      if (pOut != nullptr) *pOut = m_SeriesList.mSeries;
      return 1;
    }
    case WM_ENGINE_GET_POINT_VALUE:
      return OnGetPointValue(PointerOf<double>(lParam));
    case WM_ENGINE_GET_SYMBOL_KIND:
      // An unknown name returns 0.
      return KindOfSymbol(NameOf(wParam));
    case WM_ENGINE_SET_ASSET: {
      if (lParam == 0) return 0;
      const auto& record = *PointerOf<tagSETASSETRECORD>(lParam);
      return OnSetAsset(NameOf(wParam), record.nBarResolution, record.nInterval, record.dPointValue);
    }
    case WM_ENGINE_FORMAT_MODE:
      return 1;
    case WM_ENGINE_SET_SERIES_SELECTION: {
      // The selection arrives as a pointer in wParam, as sent by ApplyPendingSelection.
      const auto* pSelection = PointerOf<const SeriesSelectionMap>(wParam);
      return pSelection != nullptr ? OnSetSeriesSelection(*pSelection) : 0;
    }
    case WM_ENGINE_REQUEST_OPTION_CHAIN:
      // wParam carries the strike count and lParam the horizon.
      return OnRequestOptionChain(IntOf(wParam), static_cast<int>(lParam));
    case WM_ENGINE_SELECT_DATA_SOURCE:
      return OnSelectDataSource(NameOf(wParam));
    case WM_ENGINE_RELEASE_DATA_SOURCE:
      return OnReleaseDataSource();
    case WM_ENGINE_ADD_OWNER_KEY:
    case WM_ENGINE_REMOVE_OWNER_KEY:
      // The owner key is added to, or removed from, all three groups alike.
      for (CQXIndicatorsGroup* pGroup : {m_pAssetGroup.get(), m_pOptionsGroup.get(), m_pPositionsGroup.get()}) {
        if (nMessage == WM_ENGINE_ADD_OWNER_KEY) {
          pGroup->AddOwnerKey(IntOf(wParam));
        } else {
          pGroup->RemoveOwnerKey(IntOf(wParam));
        }
      }
      return 1;
    case WM_ENGINE_SET_POINT_VALUE:
      return OnSetPointValue(PointerOf<const double>(lParam));
    case WM_ENGINE_SET_REFRESH_INTERVAL:
      // A negative interval returns 0, and the timer is left as it was.
      return OnSetRefreshInterval(IntOf(wParam));
    default:
      bHandled = false;
      return 0;
  }
}

plat::LRESULT CEngineInstance::OnGetBarResolution(int* pnResolution, int* pnInterval) {
  const CSymbol* pAsset = GetAssetSymbol();
  if (pAsset == nullptr) return 0;
  // Each output pointer is optional; a null one is skipped, and the result is still 1 when an
  // asset exists.
  if (pnResolution != nullptr) *pnResolution = pAsset->GetBarResolution();
  if (pnInterval != nullptr) *pnInterval = pAsset->GetInterval();
  return 1;
}

plat::LRESULT CEngineInstance::OnGetPointValue(double* pdValue) {
  if (pdValue == nullptr) return 0;
  const CSymbol* pAsset = GetAssetSymbol();
  *pdValue = pAsset != nullptr ? pAsset->GetPointValue() : 1.0;
  return 1;
}

plat::LRESULT CEngineInstance::OnSetPointValue(const double* pdValue) {
  if (pdValue == nullptr) return 0;
  for (CQXIndicatorsGroup* pGroup : {m_pAssetGroup.get(), m_pOptionsGroup.get(), m_pPositionsGroup.get()}) {
    // The same value is passed to all three groups, each with a null symbol.
    pGroup->SetPointValue(nullptr, *pdValue);
  }
  return 1;
}
