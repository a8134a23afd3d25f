#pragma once
// CEngineInstance: the engine of one client (a document, or a chart view with calculations of its
// own). It lives on the engine thread behind its own hidden window: the engine manager creates it,
// routes the messages of its window to OnMessage and deletes it. It holds the three indicator groups
// (asset, options, positions) with their rows, its own clone of a registered data source, whose
// event sink it is, and the state of the option chain. It reports what changed to its owner as
// ENGINE_EVENT_ codes through the owner's event queue.
//
// Threads: the IDataVendorEvent operations run on the data source's threads and touch nothing but
// the window handle: each hands a heap copy of its data to the window. The caller-side operations
// (CEngineCalls) run on the owner's thread. Everything else runs on the engine thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/chain/OptionDefinitions.h"
#include "engine/groups/GroupInstance.h"
#include "engine/instance/EngineCalls.h"
#include "engine/protocol/EngineMessageRecords.h"
#include "engine/protocol/EngineMessages.h"
#include "marketdata/contract/IDataVendor.h"
#include "marketdata/contract/IDataVendorEvent.h"

class CEventQueue;
class CQXIndicatorsGroup;
class CSymbol;

class CEngineInstance : public CEngineCalls, public IDataVendorEvent, public IGroupInstance {
 public:
  // A clone of the data source registered under name (null when none is), for the instance behind
  // hInstanceWindow: how an instance reaches the registry of the manager that made it.
  using DataSourceCloner = IDataVendor* (*)(plat::HWND hInstanceWindow, std::u16string_view name);

  // Called only by the engine manager, on the engine thread: the three groups with every registered
  // column of their kind, no asset, no data source, no event sink; cloneDataSource answers
  // WM_ENGINE_SELECT_DATASOURCE.
  CEngineInstance(plat::HWND hWnd, DataSourceCloner cloneDataSource);
  CEngineInstance(const CEngineInstance&) = delete;
  CEngineInstance& operator=(const CEngineInstance&) = delete;
  // Removes every row and column (raising their events through the sink), then the groups.
  ~CEngineInstance() override;

  // The owner's queue, set by the owner right after creation (any thread); events raised before
  // are lost. The owner keeps the queue alive until the instance is destroyed.
  void SetEventSink(CEventQueue* pSink) { m_pEventSink.store(pSink, std::memory_order_release); }
  CEventQueue* GetEventSink() const { return m_pEventSink.load(std::memory_order_acquire); }

  // Handles one message of the instance window on the engine thread; its result is the message result.
  plat::LRESULT OnMessage(plat::UINT nMessage, plat::WPARAM wParam, plat::LPARAM lParam);

  // --- IDataVendorEvent: the data source's threads ---
  void OnVendorData(const tagsFundamentalData* pData) override;
  void OnVendorLastBars(const char16_t* szSymbol, const tagBAR* pBars, int nCount) override;
  void OnVendorEndData() override;
  void OnVendorNotify(int nCode, void* pData) override;
  void OnVendorSeriesInfo(const tagSERIESLIST* pList) override;
  void OnVendorOptionSymbols(const tagOPTIONSYMBOL* pSymbols, int nCount) override;

  // --- engine thread ---

  // Posts the ENGINE_EVENT_ code to the event sink, when there is one.
  void PostEvent(int nCode);
  void NotifyValuesChanged(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn, int nOwnerKey) override;
  void NotifyColumnsChanged(int nKind) override;
  void NotifySymbolsChanged(int nKind, bool bReschedule) override;
  void ScheduleCalculate(int nKind) override;
  // Posts WM_ENGINE_CALCULATE to the own window with a copy of the name (or none); the post's result.
  bool PostCalculate(const char16_t* pszSymbol, int nKind);
  // The first of the asset, positions and options groups that holds the name.
  CSymbol* FindSymbol(const char16_t* pszName) const;
  // The first row of the asset group, or null.
  CSymbol* GetAssetSymbol() const;
  // Every WM_TIMER of the window: spreads the raw-field changes of every row.
  void OnRefreshTimer();

  // --- IGroupInstance / ISymbolInstance ---
  CQXIndicatorsGroup* GetIndicatorsGroup(int nKind) const override;
  ISymbolGroup* GetGroup(int nKind) const override;
  using CEngineCalls::GetDataSource;
  IDataVendor* GetDataSource() const override { return m_pDataSource.get(); }
  int GetRefreshInterval() const override { return m_nRefreshInterval; }
  std::vector<std::int32_t> GetSeriesMonthStarts() const override;

  // The month start of a (year, month): local midnight of its first day; the one formula by which
  // selection months and definition expirations meet.
  static std::int32_t MonthStart(int nYear, int nMonth);

 private:
  // Data events, on the engine thread.
  void OnData(const tagsFundamentalData& quote);
  void OnLastBars(const std::u16string& strSymbol, const tagBAR* pBars, int nCount);
  void OnSymbolNotify(int nCode, void* pData);
  void OnEndData();
  void ApplyPendingSelection();
  // Option chain.
  void OnSeriesInfo(const tagSERIESLIST& list);
  void OnOptionSymbols(const std::vector<tagOPTIONSYMBOL>& vDefinitions);
  int OnSetSeriesSelection(const SeriesSelectionMap& mSelection);
  int OnRequestOptionChain(int nStrikes, int nHorizon);
  void BuildOptionSymbols(std::set<std::u16string>* pDrop);
  // Data source and asset.
  int OnSelectDataSource(const char16_t* pszName);
  int OnReleaseDataSource();
  int OnSetAsset(const char16_t* pszName, int nBarResolution, int nInterval, double dPointValue);
  int OnSetRefreshInterval(int nSeconds);
  // Positions.
  // An inactive row is calculated only when its values are asked for, until it is made active.
  bool AddPositionRow(const char16_t* pszName, int nOwnerKey, bool bReschedule, bool bActive = true);
  void ResetPositions();
  int AddPositionTrade(CSymbol& position, const tagTRADE* pTrade);
  int RemovePositionTrade(CSymbol& position, int nIndex);
  int CopyPositionTrades(CSymbol& position, std::vector<tagTRADE>* pOut);
  int SetPositionTradeList(CSymbol& position, const std::vector<tagTRADE>* pTrades);
  int ClosePositionTrades(CSymbol& position);
  int CopyPositionLegSymbols(CSymbol& position, EngineNameList* pOut);
  int CopyPositionHolding(CSymbol& position, const char16_t* pszSymbol, CHolding* pOut);
  int WritePositions(plat::IByteStream* pStream);
  int ReadPositions(plat::IByteStream* pStream);

  // Message handlers (EngineInstanceMessages.cpp).
  plat::LRESULT DispatchDataEvent(plat::UINT nMessage, plat::WPARAM wParam, plat::LPARAM lParam, bool& bHandled);
  plat::LRESULT DispatchGroupMessage(plat::UINT nMessage, plat::WPARAM wParam, plat::LPARAM lParam, bool& bHandled);
  plat::LRESULT DispatchPositionMessage(plat::UINT nMessage, plat::WPARAM wParam, plat::LPARAM lParam,
                                        bool& bHandled);
  plat::LRESULT DispatchInstanceMessage(plat::UINT nMessage, plat::WPARAM wParam, plat::LPARAM lParam,
                                        bool& bHandled);
  plat::LRESULT OnGetFieldValue(int nKind, const tagGETFIELDVALUERECORD& record);
  plat::LRESULT OnGetFieldValues(int nKind, const tagGETFIELDVALUESRECORD& record);
  plat::LRESULT OnCalculate(int nKind, std::unique_ptr<std::u16string> pName);
  plat::LRESULT OnCalculateContinuous(int nKind, std::unique_ptr<tagCALCCONTINUOUSRECORD> pRecord);
  plat::LRESULT OnGetBarResolution(int* pnResolution, int* pnInterval);
  plat::LRESULT OnGetPointValue(double* pdValue);
  plat::LRESULT OnSetPointValue(const double* pdValue);
  plat::LRESULT OnAddPosition(const char16_t* pszName, const tagADDPOSITIONRECORD& record);
  plat::LRESULT OnAddPositions(const tagADDPOSITIONSRECORD& record);
  plat::LRESULT OnSetFieldValues(int nKind, const tagSETFIELDVALUESRECORD& record);
  int KindOfSymbol(const char16_t* pszSymbol) const;
  CSymbol* FindPosition(const char16_t* pszName) const;

  std::atomic<CEventQueue*> m_pEventSink{nullptr};
  int m_bSelectionPending = 0;
  SeriesSelectionMap m_mPendingSelection;
  OptionDefinitionMap m_mOptionDefinitions;
  int m_nStrikes = -1;
  int m_tHorizon = 0;
  DataSourceCloner m_cloneDataSource;
  std::unique_ptr<CQXIndicatorsGroup> m_pAssetGroup;
  std::unique_ptr<CQXIndicatorsGroup> m_pOptionsGroup;
  std::unique_ptr<CQXIndicatorsGroup> m_pPositionsGroup;
  // Shared with callers of GetDataSource: the clone is given back (DestroyClone) when the last
  // holder lets it go, and the instance stops being its sink as soon as it lets it go itself.
  std::shared_ptr<IDataVendor> m_pDataSource;
  int m_nRefreshInterval = 0;
  tagSERIESLIST m_SeriesList;
};
