#pragma once
// CSymbol: one row of an indicator group (the underlying asset, an option or a position). It holds
// the row's raw market data (the current quote fields, the bar history newest first, the point
// value), answers the columns' questions about that data by raw field name, turns every change of
// a raw field into an invalidation of the columns that depend on it, and keeps the computed column
// values once per owner key. Everything here runs on the engine thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/values/ValueRecord.h"
#include "marketdata/contract/VendorEnums.h"
#include "marketdata/contract/VendorRecords.h"

class ICalcContinuousSink;
class IIndicatorColumn;
class ISymbolGroup;
class ISymbolInstance;

constexpr int SYMBOL_KIND_ASSET = 1;
constexpr int SYMBOL_KIND_OPTION = 2;
constexpr int SYMBOL_KIND_POSITION = 3;

// Owner key -1 in an argument stands for the symbol's own key.
constexpr int OWN_OWNER_KEY = -1;

// Fewest bars a history request asks for.
constexpr int MIN_HISTORY_REQUEST = 60;

// The argument of a raw-field or column read: the number of bars for "RawLastBars", a symbol name
// for "RawOption" and "RawPosition", an output name (null: the first output) for a column.
class CRawArgument {
 public:
  CRawArgument() = default;
  CRawArgument(std::nullptr_t) {}
  CRawArgument(const char16_t* pszName) : m_pszName(pszName) {}
  CRawArgument(int nCount) : m_nCount(nCount) {}

  const char16_t* Name() const { return m_pszName; }
  int Count() const { return m_nCount; }

 private:
  const char16_t* m_pszName = nullptr;
  int m_nCount = 0;
};

// A bar interval a symbol accepts: resolution 2 needs at least one minute per bar.
bool IsValidBarInterval(int nResolution, int nInterval);

class CSymbol {
 public:
  CSymbol(const CSymbol&) = delete;
  CSymbol& operator=(const CSymbol&) = delete;
  virtual ~CSymbol();

  const char16_t* GetName() const { return m_strName.c_str(); }
  int GetKind() const { return m_nKind; }
  int GetOwnerKey() const { return m_nOwnerKey; }
  void SetOwnerKey(int nKey) { m_nOwnerKey = nKey; }  // the value sets are not touched
  ISymbolGroup* GetGroup() const { return m_pGroup; }
  ISymbolInstance* GetInstance() const;  // null without a group or outside an instance
  int GetBarResolution() const { return m_nBarResolution; }
  int GetInterval() const { return m_nInterval; }

  // --- raw market data ---

  // The columns' one reader: a raw field by name (GetRawById), else the value of a column of the
  // group under the owner key, calculated first when stale. pOut receives an int (32-bit), a double,
  // a symbol pointer or an array, by the field; false when the value is not there.
  bool GetRaw(const char16_t* pszName, CRawArgument argument, void* pOut, int nOwnerKey);
  // A raw field by id; any unknown id answers false.
  virtual bool GetRawById(int nId, void* pOut, CRawArgument argument);

  // Merges the fields a quote carries (its presence mask) and marks the raw fields that changed.
  // A quote whose time falls in a later bucket than the newest bar starts a new bar at the last
  // price known; one in the newest bar's bucket updates that bar; one from an earlier bucket is
  // dropped. A newest bar without a time takes the first time that arrives. Ask, bid and the day's
  // counters are kept beside the bars. Propagates at once when the instance calculates in real time.
  virtual void UpdateData(const tagsFundamentalData& quote);
  // Replaces the bar history with a source's answer (bars newest first) and restarts everything
  // that reads the bars. Either way the outstanding request is answered; an answer of no bars keeps
  // the bars held.
  void MergeBars(const tagBAR* pBars, int nCount);

  // Turns the changed raw fields into invalidations of their dependants, then starts counting anew.
  void PropagateChanges();
  // Marks raw fields changed: nNewBars > 0 counts one new bar, < 0 restarts the dependants; then
  // propagates at once for propagate > 0, for 0 only when the instance propagates in real time.
  void MarkRawChanged(std::uint32_t dwMask, int nNewBars, int nPropagate);

  void SetPointValue(double dValue);
  double GetPointValue() const { return m_dPointValue; }

  // True when the kind is the symbol's own and the name is null or the symbol's own exactly.
  virtual bool IsSymbol(int nKind, const char16_t* pszName) const;

  // For the group and its tests: the state of the raw data.
  const std::deque<tagBAR>& GetBars() const { return m_dqBars; }
  std::uint32_t GetChangedRawMask() const { return m_dwChangedRaw; }
  int GetPendingNewBars() const { return m_nPendingNewBars; }
  bool IsHistoryRequested() const { return m_bHistoryRequested != 0; }
  std::int32_t GetLastBarTime() const { return m_nLastBarTime; }

  // --- value sets, one record per column of the group and owner key ---

  // Adds a copy of the group's output templates under a key without a set; answers 1.
  int AddOwnerKey(int nKey);
  // Drops a key's set; false for -1, the own key and a key without a set.
  bool RemoveOwnerKey(int nKey);
  bool HasOwnerKey(int nKey) const { return m_mValueSets.count(nKey) != 0; }
  // A column added to or removed from the group, at the same index in every set.
  void InsertColumn(int nIndex, const CValueRecord& templ);
  void RemoveColumn(int nIndex);

  // The record of the column at nIndex under the key (-1: own; the set made on first use), the
  // column calculated first when stale and asked to, a selector's record replaced by the record of
  // the column it chose when asked to follow. Null for an index that is no column of the group.
  CValueRecord* GetValueRecord(int nIndex, bool bCalculate, int nOwnerKey, bool bFollow);
  // Calculates the column at nIndex (a selector as itself) when its record needs it; answers the
  // calculation's result, false when nothing was calculated.
  bool CalculateIfStale(int nIndex, int nOwnerKey);
  // GetValueRecord of a column by name, selector followed; null for a name that is no column.
  CValueRecord* GetField(const char16_t* pszColumn, bool bCalculate, int nOwnerKey);
  // Copies the new-bar count, flags and values of the record into pOut; answers 1.
  int CopyValueRecord(int nIndex, bool bCalculate, int nOwnerKey, CValueRecord* pOut);
  // The invalidation rule on the record of the column (selector followed).
  void MarkColumnPending(int nIndex, int nOwnerKey, int nNewBars);
  // Stores a calculation result as the record of the named column (a selector's in the record of
  // the column it chose) and announces it to the client when it is the own key's; answers 1.
  int SetField(const char16_t* pszColumn, const CValueRecord* pRecord, bool bOk, int nOwnerKey, bool bNotify);
  // Marks pending what depends on the column's value on this symbol under the key; false when
  // nothing depends on it.
  bool InvalidateDependants(const char16_t* pszColumn, int nOwnerKey);
  // Calculates the stale ones of the listed columns, in list order, for the own key.
  void CalculateColumns(const std::vector<int>& vIndices);
  // A chart's sweep: calculates the column under the key again as long as the sink asks, at most
  // MAX_CONTINUOUS_PASSES times; End always comes last.
  void CalculateContinuos(int nIndex, ICalcContinuousSink* pSink, int nOwnerKey);

 protected:
  // A symbol for the group that will hold it; its own key's value set is made from the group's
  // templates. Throws std::invalid_argument for an interval IsValidBarInterval refuses.
  CSymbol(const char16_t* pszName, int nKind, int nBarResolution, int nInterval, ISymbolGroup* pGroup,
          int nOwnerKey);

  // Whether reads may be answered: asset and option rows answer only inside an instance.
  virtual bool CanAnswer() const { return true; }
  // The point value given at construction; unlike SetPointValue it marks nothing.
  void StorePointValue(double dValue) { m_dPointValue = dValue; }

 private:
  bool PropagatesAtOnce() const;
  void MergeQuotePrices(const tagsFundamentalData& quote, tagBAR& bar, std::uint32_t& dwChanged);
  void MergeQuoteBook(const tagsFundamentalData& quote, std::uint32_t& dwChanged);
  bool AnswerLastBars(int nCount, void* pOut);
  void RequestHistory(int nCount);
  int FollowSelector(int nIndex) const;
  std::vector<CValueRecord>& ValueSet(int nOwnerKey);
  bool IsColumnIndex(int nIndex) const;

  ISymbolGroup* m_pGroup;
  double m_dPointValue = 1.0;
  std::u16string m_strName;
  int m_nKind;
  int m_nBarResolution;
  int m_nInterval;
  int m_bHistoryRequested = 0;
  std::uint32_t m_dwChangedRaw = 0;
  int m_nPendingNewBars = -1;
  int m_nOwnerKey;
  std::map<int, std::vector<CValueRecord>> m_mValueSets;
  std::deque<tagBAR> m_dqBars;
  tagBAR m_barAsk;  // time -1 until an ask arrived, then 0; the close holds the ask
  tagBAR m_barBid;  // the same for the bid
  std::int32_t m_nLastBarTime = VENDOR_NO_TIME;
  std::int32_t m_nTotalVolume = 0;
  std::int32_t m_nOpenInterest = 0;
  std::int32_t m_nAskSize = 0;
  std::int32_t m_nBidSize = 0;
  std::vector<std::pair<int, int>> m_vCalculating;  // (owner key, column index) being calculated
};

// The start of the bar bucket of a time at the symbol's resolution: N-minute buckets from
// 1970-01-01 00:00 UTC, UTC days, or weeks starting on Monday 00:00 UTC as the data source's weekly
// bars do; the time itself at any other resolution, and no time (-1) stays no time.
std::int32_t BarBucketStart(const CSymbol& symbol, std::int32_t tTime);

// The most passes a continuous calculation runs before it stops asking the sink for more.
constexpr int MAX_CONTINUOUS_PASSES = 100000;

// The continuous calculation of a column on a symbol that may be missing: a missing symbol or
// column gets Begin and End only.
void CalculateContinuousOn(CSymbol* pSymbol, int nColumnIndex, ICalcContinuousSink* pSink, int nOwnerKey);
