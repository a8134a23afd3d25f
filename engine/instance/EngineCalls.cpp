/*
 * Turns each engine operation into one window message to the instance window in m_hWnd. Small
 * arguments ride directly in wParam and lParam. Larger ones are packed into a record on the stack
 * whose address travels as a message parameter, and the message result is narrowed to int. Every
 * operation but CalculateContinuous goes through Send, so the stack records, local doubles and
 * out-pointers it passes must stay valid until the handler has read and filled them.
 * CalculateContinuous posts instead and hands a heap record to the message.
 */
#include "engine/instance/EngineCalls.h"

#include "engine/protocol/EngineMessages.h"

namespace {

// A name travels as the pointer itself, so the engine reads the caller's string while handling the
// message; nothing is copied here.
plat::WPARAM NameArgument(const char16_t* pszName) { return reinterpret_cast<plat::WPARAM>(pszName); }

// Casts any object pointer to LPARAM. The handler must cast it back to the same type, and only the
// message id tells it which type that is.
template <typename T>
plat::LPARAM PointerArgument(T* pObject) {
  return reinterpret_cast<plat::LPARAM>(pObject);
}

}  // namespace

// The only place messages are sent. Each caller narrows the LRESULT to int, and AddTrade discards
// it.
plat::LRESULT CEngineCalls::Send(plat::UINT nMessage, plat::WPARAM wParam, plat::LPARAM lParam) const {
  return plat::SendMessage(m_hWnd, nMessage, wParam, lParam);
}

// Takes the record by reference, so the engine reads and writes its address and not a copy. The
// record must outlive the send, which a local record in the calling method does.
template <typename TRecord>
int CEngineCalls::SendRecord(plat::UINT nMessage, plat::WPARAM wParam, TRecord& record) const {
  return static_cast<int>(Send(nMessage, wParam, PointerArgument(&record)));
}

// --- columns and values ---

int CEngineCalls::AggregateColumn(int nKind, const char16_t* pszColumn, CValueRecord* pOut, int nOwnerKey) const {
  // The brace order must follow the field order of the record type. A reordered field there would
  // silently misplace arguments.
  tagAGGREGATECOLUMNRECORD record{pszColumn, pOut, nOwnerKey};
  return SendRecord(WM_ENGINE_AGGREGATE_COLUMN, nKind, record);
}

int CEngineCalls::GetFieldValue(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn, CValueRecord* pOut,
                                int nFlag, int nOwnerKey) const {
  tagGETFIELDVALUERECORD record{pszSymbol, pszColumn, pOut, nFlag, nOwnerKey};
  return SendRecord(WM_ENGINE_GET_FIELD_VALUE, nKind, record);
}

int CEngineCalls::GetFieldValues(int nKind, const std::vector<tagFIELDVALUEKEY>& keys, std::vector<CValueRecord>* pOut,
                                 std::vector<int>* pResults, int nFlag, int nOwnerKey) const {
  // The vectors go in by address, so the engine fills the caller's own pOut and pResults
  // containers.
  tagGETFIELDVALUESRECORD record{&keys, pOut, pResults, nFlag, nOwnerKey};
  return SendRecord(WM_ENGINE_GET_FIELD_VALUES, nKind, record);
}

int CEngineCalls::GetColumnInputs(int nKind, const char16_t* pszColumn, CFieldValueList* pOut) const {
  tagGETCOLUMNINPUTSRECORD record{pszColumn, pOut};
  return SendRecord(WM_ENGINE_GET_COLUMN_INPUTS, nKind, record);
}

int CEngineCalls::GetSymbolList(int nKind, EngineNameList* pOut, int nFlags, int nOwnerKey,
                                const char16_t* pszSortColumns) const {
  tagGETSYMBOLLISTRECORD record{pOut, nFlags, nOwnerKey, pszSortColumns};
  return SendRecord(WM_ENGINE_GET_SYMBOL_LIST, nKind, record);
}

int CEngineCalls::GetColumnNames(int nKind, EngineNameList* pOut, int nById, int nReserved) const {
  tagGETCOLUMNNAMESRECORD record{pOut, nById, nReserved};
  return SendRecord(WM_ENGINE_GET_COLUMN_NAMES, nKind, record);
}

int CEngineCalls::GetColumnDescription(int nKind, const char16_t* pszColumn, std::u16string* pOut) const {
  tagGETCOLUMNDESCRIPTIONRECORD record{pszColumn, pOut};
  return SendRecord(WM_ENGINE_GET_COLUMN_DESCRIPTION, nKind, record);
}

int CEngineCalls::GetColumnChoices(int nKind, const char16_t* pszColumn, EngineNameList* pChoices,
                                   std::u16string* pCurrent) const {
  tagGETCOLUMNCHOICESRECORD record{pszColumn, pChoices, pCurrent};
  return SendRecord(WM_ENGINE_GET_COLUMN_CHOICES, nKind, record);
}

int CEngineCalls::CalculateContinuous(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn,
                                      std::shared_ptr<ICalcContinuousSink> pSink, int nOwnerKey) const {
  // A null name or sink answers 0 before anything is allocated or posted.
  if (pszSymbol == nullptr || pszColumn == nullptr || pSink == nullptr) return 0;
  // The record lives on the heap because a posted message is handled after this call has returned,
  // when a stack record would be gone.
  auto pRecord = std::make_unique<tagCALCCONTINUOUSRECORD>();
  pRecord->strSymbol = pszSymbol;
  pRecord->strColumn = pszColumn;
  // The sink is moved into the record, whose reference keeps it alive while the message waits in
  // the queue.
  pRecord->pSink = std::move(pSink);
  pRecord->nOwnerKey = nOwnerKey;
  // If the post fails, the unique_ptr still owns the record and frees it on return, dropping the
  // sink reference with it.
  if (!plat::PostMessage(m_hWnd, WM_ENGINE_CALCULATE_CONTINUOUS, nKind, PointerArgument(pRecord.get()))) return 0;
  // Ownership is released only after a successful post. From then on the handler that receives the
  // message must delete the record.
  pRecord.release();  // the message owns it now
  return 1;
}

int CEngineCalls::SetSymbolOwner(int nKind, const char16_t* pszSymbol, int nOwnerKey) const {
  tagSETSYMBOLOWNERRECORD record{pszSymbol, nOwnerKey};
  return SendRecord(WM_ENGINE_SET_SYMBOL_OWNER, nKind, record);
}

int CEngineCalls::SetFieldValue(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn,
                                const CValueRecord* pValue, int nOwnerKey) const {
  tagSETFIELDVALUERECORD record{pszSymbol, pszColumn, pValue, nOwnerKey};
  return SendRecord(WM_ENGINE_SET_FIELD_VALUE, nKind, record);
}

int CEngineCalls::SetFieldValues(int nKind, const std::vector<tagFIELDVALUEWRITE>& writes, std::vector<int>* pResults,
                                 int nOwnerKey) const {
  tagSETFIELDVALUESRECORD record{&writes, pResults, nOwnerKey};
  return SendRecord(WM_ENGINE_SET_FIELD_VALUES, nKind, record);
}

int CEngineCalls::SetIndicatorInput(int nKind, const char16_t* pszColumn, const CFieldValueList* pInputs) const {
  tagSETINDICATORINPUTRECORD record{pszColumn, pInputs};
  return SendRecord(WM_ENGINE_SET_INDICATOR_INPUT, nKind, record);
}

int CEngineCalls::SelectColumnChoice(int nKind, const char16_t* pszColumn, const char16_t* pszChoice,
                                     int nRecalculate) const {
  tagSELECTCOLUMNCHOICERECORD record{pszColumn, pszChoice, nRecalculate};
  return SendRecord(WM_ENGINE_SELECT_COLUMN_CHOICE, nKind, record);
}

int CEngineCalls::SetActiveSymbols(int nKind, const EngineNameList* pNames) const {
  // The name list itself is the argument, passed by address in lParam with no record.
  return static_cast<int>(Send(WM_ENGINE_SET_ACTIVE_SYMBOLS, nKind, PointerArgument(pNames)));
}

int CEngineCalls::SetActiveIndicators(int nKind, const EngineNameList* pNames) const {
  return static_cast<int>(Send(WM_ENGINE_SET_ACTIVE_INDICATORS, nKind, PointerArgument(pNames)));
}

int CEngineCalls::AddOwnerKey(int nOwnerKey) const {
  // The owner key is cast to WPARAM and travels in wParam; lParam is 0.
  return static_cast<int>(Send(WM_ENGINE_ADD_OWNER_KEY, static_cast<plat::WPARAM>(nOwnerKey), 0));
}

int CEngineCalls::SetPointValue(double dPointValue) const {
  // The address of the by-value parameter is sent. It stays valid because the method does not
  // return until Send does.
  return static_cast<int>(Send(WM_ENGINE_SET_POINT_VALUE, 0, PointerArgument(&dPointValue)));
}

int CEngineCalls::GetSymbolKind(const char16_t* pszSymbol) const {
  return static_cast<int>(Send(WM_ENGINE_GET_SYMBOL_KIND, NameArgument(pszSymbol), 0));
}

// --- positions ---

int CEngineCalls::GetHolding(const char16_t* pszPosition, const char16_t* pszSymbol, CHolding* pOut) const {
  // The position name takes wParam, and the symbol and out-object go in the record, so one message
  // carries three arguments.
  tagGETHOLDINGRECORD record{pszSymbol, pOut};
  return SendRecord(WM_ENGINE_GET_HOLDING, NameArgument(pszPosition), record);
}

int CEngineCalls::GetPositionTrades(const char16_t* pszPosition, std::vector<tagTRADE>* pOut) const {
  return static_cast<int>(Send(WM_ENGINE_GET_POSITION_TRADES, NameArgument(pszPosition), PointerArgument(pOut)));
}

int CEngineCalls::GetPositionSymbols(const char16_t* pszPosition, EngineNameList* pOut) const {
  return static_cast<int>(Send(WM_ENGINE_GET_POSITION_SYMBOLS, NameArgument(pszPosition), PointerArgument(pOut)));
}

int CEngineCalls::AddTrade(const char16_t* pszPosition, const tagTRADE* pTrade) const {
  // nResult starts at -1 and the send's own result is ignored. The answer is whatever the handler
  // writes back into the record, and the -1 remains when no handler writes it.
  tagADDTRADERECORD record{pTrade, -1};
  SendRecord(WM_ENGINE_ADD_TRADE, NameArgument(pszPosition), record);
  return record.nResult;
}

int CEngineCalls::RemoveTrade(const char16_t* pszPosition, int nIndex) const {
  // The trade index rides directly in lParam.
  return static_cast<int>(Send(WM_ENGINE_REMOVE_TRADE, NameArgument(pszPosition), nIndex));
}

int CEngineCalls::RemovePosition(const char16_t* pszPosition) const {
  return static_cast<int>(Send(WM_ENGINE_REMOVE_POSITION, NameArgument(pszPosition), 0));
}

int CEngineCalls::RenamePosition(const char16_t* pszOld, const char16_t* pszNew) const {
  // The old name goes in wParam and the new name's pointer in lParam.
  return static_cast<int>(Send(WM_ENGINE_RENAME_POSITION, NameArgument(pszOld), PointerArgument(pszNew)));
}

int CEngineCalls::AddPosition(const char16_t* pszPosition, int nOwnerKey) const {
  // The record's first field is fixed at 1 here; only the owner key varies per call.
  tagADDPOSITIONRECORD record{1, nOwnerKey};
  return SendRecord(WM_ENGINE_ADD_POSITION, NameArgument(pszPosition), record);
}

int CEngineCalls::ClosePosition(const char16_t* pszPosition) const {
  return static_cast<int>(Send(WM_ENGINE_CLOSE_POSITION, NameArgument(pszPosition), 0));
}

int CEngineCalls::SetPositionTrades(const char16_t* pszPosition, const std::vector<tagTRADE>* pTrades) const {
  return static_cast<int>(Send(WM_ENGINE_SET_POSITION_TRADES, NameArgument(pszPosition), PointerArgument(pTrades)));
}

int CEngineCalls::AddPositions(const std::vector<tagNEWPOSITION>& positions, std::vector<int>* pResults) const {
  tagADDPOSITIONSRECORD record{&positions, pResults};
  // wParam is 0 because the whole batch sits in the record, with the positions vector passed by
  // address.
  return SendRecord(WM_ENGINE_ADD_POSITIONS, 0, record);
}

int CEngineCalls::SavePositions(plat::IByteStream* pStream) const {
  // The stream pointer goes in wParam rather than lParam, so the handler must read it from there.
  return static_cast<int>(Send(WM_ENGINE_SAVE_POSITIONS, reinterpret_cast<plat::WPARAM>(pStream), 0));
}

int CEngineCalls::LoadPositions(plat::IByteStream* pStream) const {
  return static_cast<int>(Send(WM_ENGINE_LOAD_POSITIONS, reinterpret_cast<plat::WPARAM>(pStream), 0));
}

// --- asset, option chain and data source ---

int CEngineCalls::SetAsset(const char16_t* pszName, int nBarResolution, int nInterval, double dPointValue) const {
  // The asset name takes wParam, while resolution, interval and point value go in the record.
  tagSETASSETRECORD record{nBarResolution, nInterval, dPointValue};
  return SendRecord(WM_ENGINE_SET_ASSET, NameArgument(pszName), record);
}

int CEngineCalls::GetAssetName(std::u16string& strOut) const {
  // The string's address lets the handler assign the name straight into the caller's string.
  return static_cast<int>(Send(WM_ENGINE_GET_ASSET_NAME, 0, PointerArgument(&strOut)));
}

int CEngineCalls::RemoveOwnerKey(int nOwnerKey) const {
  return static_cast<int>(Send(WM_ENGINE_REMOVE_OWNER_KEY, static_cast<plat::WPARAM>(nOwnerKey), 0));
}

int CEngineCalls::GetBarResolution(int* pResolution, int* pInterval) const {
  // Both out-pointers travel bare, one in each message parameter, with no record.
  return static_cast<int>(Send(WM_ENGINE_GET_BAR_RESOLUTION, reinterpret_cast<plat::WPARAM>(pResolution),
                               reinterpret_cast<plat::LPARAM>(pInterval)));
}

int CEngineCalls::SetFormatMode(int nFlag) const {
  return static_cast<int>(Send(WM_ENGINE_FORMAT_MODE, static_cast<plat::WPARAM>(nFlag), 0));
}

int CEngineCalls::SetSeriesSelection(const SeriesSelectionMap* pSelection) const {
  // The selection map goes in wParam, whereas GetSeriesSelection sends its out-map in lParam.
  return static_cast<int>(Send(WM_ENGINE_SET_SERIES_SELECTION, reinterpret_cast<plat::WPARAM>(pSelection), 0));
}

int CEngineCalls::GetSeriesSelection(SeriesSelectionMap& mOut) const {
  return static_cast<int>(Send(WM_ENGINE_GET_SERIES_SELECTION, 0, PointerArgument(&mOut)));
}

int CEngineCalls::RequestOptionChain(int nStrikes, int nHorizon) const {
  // The strike count goes in wParam and the horizon in lParam.
  return static_cast<int>(Send(WM_ENGINE_REQUEST_OPTION_CHAIN, static_cast<plat::WPARAM>(nStrikes), nHorizon));
}

int CEngineCalls::SelectDataSource(const char16_t* pszName) const {
  return static_cast<int>(Send(WM_ENGINE_SELECT_DATA_SOURCE, NameArgument(pszName), 0));
}

int CEngineCalls::ReleaseDataSource() const { return static_cast<int>(Send(WM_ENGINE_RELEASE_DATA_SOURCE, 0, 0)); }

int CEngineCalls::GetDataSource(std::shared_ptr<IDataVendor>& pOut) const {
  // The address of the caller's shared_ptr is sent so the handler can assign into it, so the
  // caller shares ownership of the source.
  return static_cast<int>(Send(WM_ENGINE_GET_DATA_SOURCE, 0, PointerArgument(&pOut)));
}

int CEngineCalls::SetRefreshInterval(int nSeconds) const {
  // The seconds value is cast to WPARAM; lParam is 0.
  return static_cast<int>(Send(WM_ENGINE_SET_REFRESH_INTERVAL, static_cast<plat::WPARAM>(nSeconds), 0));
}
