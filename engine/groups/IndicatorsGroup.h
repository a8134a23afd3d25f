#pragma once
// CQXIndicatorsGroup: the rows of one kind of an engine instance ("Asset", "Options" or
// "Positions") with one column object of every column class of that kind. The group keeps the
// output template of every column, the rows and columns the grid shows (active), a pending
// calculation count per row, and the transitive map from every raw field or column name to the
// columns that depend on it. It spreads every change to exactly the dependent records, decides which
// row to calculate next, and produces the sorted and filtered symbol lists the grids show.
// Everything here runs on the engine thread.

#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "columns/base/IndicatorColumnBase.h"
#include "engine/groups/GroupInstance.h"
#include "engine/symbols/Symbol.h"
#include "engine/symbols/SymbolGroup.h"
#include "engine/values/ValueRecord.h"

class CColumnPrototypeRegistry;
class ICalcContinuousSink;

// GetSymbolList flags: bits 0-2 a preset order of the options group, bit 3 ascending, the high word
// a put/call filter of the options group.
constexpr int SYMBOL_LIST_PRESET_MASK = 0x7;
constexpr int SYMBOL_LIST_ASCENDING = 0x8;
constexpr int SYMBOL_LIST_FILTER_SHIFT = 16;
constexpr int SYMBOL_LIST_ONLY_CALLS = 1;
constexpr int SYMBOL_LIST_ONLY_PUTS = 2;

class CQXIndicatorsGroup : public ISymbolGroup {
 public:
  using NameList = std::vector<std::u16string>;

  // pszName is a static text: "Asset", "Options" or "Positions". The instance may be null (a group
  // on its own supplies only its own dependencies).
  CQXIndicatorsGroup(const char16_t* pszName, int nKind, IGroupInstance* pInstance);
  CQXIndicatorsGroup(const CQXIndicatorsGroup&) = delete;
  CQXIndicatorsGroup& operator=(const CQXIndicatorsGroup&) = delete;
  // Removes every row, then every column.
  virtual ~CQXIndicatorsGroup();

  // Point value of the named row, or of every row for a null name, then schedules it; nothing when
  // the row is absent or the group empty. The positions group changes nothing and answers 0.
  virtual int SetPointValue(const char16_t* pszSymbol, double dValue);
  // The named row's point value; false when absent, and always for the positions group.
  virtual bool GetPointValue(const char16_t* pszSymbol, double* pdValue) const;
  // The names of the columns that are not hidden, in name order or in ascending id (one per id).
  virtual int GetColumnNames(NameList& vOut, bool bById, int nReserved = 0) const;
  // The rows of the owner key, filtered and sorted (see IndicatorsGroupSymbolList.cpp); answers 1.
  virtual int GetSymbolList(NameList& vOut, int nFlags, int nOwnerKey, const char16_t* pszSortColumns);

  const char16_t* GetName() const { return m_pszName; }

  // --- ISymbolGroup ---
  int GetKind() const override { return m_nKind; }
  ISymbolInstance* GetInstance() const override { return m_pInstance; }
  void GetSymbols(std::vector<CSymbol*>& vOut) const override;
  int GetSymbolCount() const override { return static_cast<int>(m_mSymbols.size()); }
  CSymbol* FindSymbol(const char16_t* pszName) const override;
  CSymbol* GetFirstSymbol() const override;
  int GetColumnCount() const override { return static_cast<int>(m_vColumns.size()); }
  int GetColumnIndex(const char16_t* pszName) const override;
  IIndicatorColumn* GetColumnAt(int nIndex) const override;
  unsigned GetColumnFlags(int nIndex) const override;
  const std::vector<CValueRecord>& GetTemplates() const override { return m_vTemplates; }
  bool InvalidateDependantSymbols(const char16_t* pszName, const char16_t* pszSymbol, int nNewBars,
                                  int nOwnerKey) override;
  void TradedSymbolsChanged(const std::vector<std::u16string>& vBefore,
                            const std::vector<std::u16string>& vAfter) override;
  // Whether some row of the group trades the symbol (a position holding it as a leg).
  bool IsTradedSymbol(const char16_t* pszSymbol) const;

  // --- rows ---

  // Takes the row over unless it is null or its name is taken (then it is deleted and the answer is
  // false). Tells the instance, invalidates what depends on "RawSymbolsCount", and with bSchedule
  // schedules every active row.
  bool AddSymbol(std::unique_ptr<CSymbol> pSymbol, bool bActive, bool bSchedule, int nOwnerKey);
  bool AddAssetSymbol(const char16_t* pszName, int nBarResolution, int nInterval, bool bActive, bool bSchedule,
                      int nOwnerKey, double dPointValue);
  bool AddOptionSymbol(const char16_t* pszName, int nBarResolution, int nInterval, const char16_t* pszSeries,
                       std::int32_t nExpiration, int nOptionType, bool bActive, bool bSchedule, int nOwnerKey,
                       double dPointValue, double dStrike);
  bool RemoveSymbol(const char16_t* pszName, bool bSchedule);
  // Removes the row as RemoveSymbol does without scheduling, but instead of every active row of the
  // instance schedules only the active rows of this group that the removed name concerns (for a
  // position: the positions that trade it).
  bool RemoveSymbolSchedulingConcerned(const char16_t* pszName);
  // Removes the rows first name first; only the last removal schedules.
  void RemoveAllSymbols();
  bool SetSymbolOwner(const char16_t* pszName, int nOwnerKey);
  // The named rows become active, each scheduled once; every other row becomes inactive with no
  // pending calculation.
  void SetActiveSymbol(const NameList& vNames);
  bool IsSymbolActive(const char16_t* pszName) const;
  int GetPendingCount(const char16_t* pszName) const;  // 0 for an absent row
  int AddOwnerKey(int nOwnerKey);
  int RemoveOwnerKey(int nOwnerKey);
  void PropagateAllChanges();

  // Positions group: the next generated position name "Pos<n>", counting from 1; the counter stops at
  // the largest value IsValidPositionCounter takes, so whatever it reaches is saved and loaded back.
  std::u16string NextPositionName();
  void ResetPositionCounter() { m_nNextPosition = 1; }
  // The number the next default name will carry (the positions stream saves and restores it).
  int GetPositionCounter() const { return m_nNextPosition; }
  // Takes counters from 1 below the largest int (so the next name's increment cannot overflow).
  static bool IsValidPositionCounter(int nCounter) { return nCounter >= 1 && nCounter < INT_MAX; }
  bool SetPositionCounter(int nCounter) {
    if (!IsValidPositionCounter(nCounter)) return false;
    m_nNextPosition = nCounter;
    return true;
  }

  // --- columns ---

  // Adds every prototype of the group's kind, in name order, then resolves the dependencies once.
  void Initialize(const CColumnPrototypeRegistry& registry);
  void Initialize();  // from the process-wide prototype registry
  // A new column from the prototype with the user's stored inputs; false for a null prototype, a
  // name the group has, or no column made.
  bool AddColumn(const IIndicatorColumn* pPrototype);
  // For tearing the group down only: the indices in the dependants maps are not renumbered.
  bool RemoveColumn(const char16_t* pszName);
  void RemoveAllColumns();
  // The column at nIndex; with bFollow a selector is replaced by the column of its current choice and
  // nIndex becomes that column's index (null when the choice names no column of the group).
  IIndicatorColumn* GetColumn(int& nIndex, bool bFollow) const;
  // The grid's columns: those named become active (appended in name order), the others inactive.
  void SetActiveIndicator(const NameList& vNames);
  const std::vector<int>& GetActiveColumns() const { return m_vActiveColumns; }
  bool GetColumnDescription(const char16_t* pszName, std::u16string& strOut) const;
  bool GetColumnInputs(const char16_t* pszName, CFieldValueList& out) const;
  bool GetColumnChoices(const char16_t* pszName, NameList& vChoices, std::u16string& strCurrent) const;
  bool SelectColumnChoice(const char16_t* pszName, const char16_t* pszChoice, bool bSchedule);
  // Applies the user's inputs; a change is saved for the user, restarts the column and everything
  // that depends on it and schedules every active row. True for every column found.
  bool SetIndicatorInput(const char16_t* pszName, const CFieldValueList& inputs);
  // The column's values combined over the group's rows (selector followed).
  bool AggregateColumn(const char16_t* pszName, CValueRecord* pOut, int nOwnerKey);

  // --- values and calculation ---

  bool GetFieldValue(const char16_t* pszSymbol, const char16_t* pszColumn, CValueRecord* pOut, bool bCalculate,
                     int nOwnerKey);
  int SetFieldValue(const char16_t* pszSymbol, const char16_t* pszColumn, const CValueRecord* pRecord, int nOwnerKey,
                    bool bNotify);
  void CalculateContinuous(const char16_t* pszSymbol, const char16_t* pszColumn, ICalcContinuousSink* pSink,
                           int nOwnerKey);
  // The named row (active or not), or every active row for a null name: its pending count grows by
  // one and one calculation request is posted per row.
  void ScheduleCalculation(const char16_t* pszSymbol);
  // Every active row that a change of the named symbol of that kind concerns (CSymbol::IsSymbol),
  // as ScheduleCalculation does for one row: a change of one position reaches that position and the
  // positions that trade it, and leaves every other row unscheduled.
  void ScheduleConcernedRows(int nKind, const char16_t* pszSymbol);
  // One calculation request: the named row, or the row with the most pending requests (the first in
  // name order among equals), over the active columns; its count is cleared. Answers the row
  // calculated, null when there was none.
  CSymbol* CalculateSymbol(const char16_t* pszSymbol);

  // Marks the listed columns of every row of this group that IsSymbol(supplier kind, symbol name).
  bool InvalidateSymbolColumns(int nSupplierKind, const std::vector<int>& vColumns, const char16_t* pszSymbol,
                               int nNewBars, int nOwnerKey);
  // Restarts (nNewBars < 0) or marks the column on every row, then what depends on it.
  int InvalidateColumn(int nIndex, int nOwnerKey, int nNewBars);

  // --- the dependants map, kept by the group that supplies a name ---

  bool AddDependant(const char16_t* pszName, int nDependantKind, int nColumn);
  bool RemoveDependant(const char16_t* pszName, int nDependantKind, int nColumn);
  // One step towards the transitive map: whatever depends on a dependant of a name is entered as a
  // dependant of the name. Answers whether anything was added.
  bool ResolveDependencies();
  // The dependants of a name in the group of a kind; null when there are none.
  const std::vector<int>* GetDependants(const char16_t* pszName, int nDependantKind) const;

 private:
  struct tagSYMBOLROW {
    std::unique_ptr<CSymbol> pSymbol;
    unsigned dwActive = 0;  // bit 0
    int nPending = 0;       // changed only through SetPending, which keeps m_sPendingRows in step
  };
  using SymbolMap = std::map<std::u16string, tagSYMBOLROW>;
  // The order in which calculation requests serve the rows: the most pending requests first, then
  // name order.
  struct tagMOSTPENDINGFIRST {
    bool operator()(SymbolMap::iterator a, SymbolMap::iterator b) const;
  };
  using DependantKinds = std::map<int, std::vector<int>>;

  // The instance's group of a kind; without an instance, this group for its own kind.
  CQXIndicatorsGroup* GroupOfKind(int nKind) const;
  const char16_t* ColumnName(int nIndex) const;
  CIndicatorColumnBase* FollowedColumn(const char16_t* pszName, int* pnIndex = nullptr) const;
  bool IsPositions() const { return m_nKind == COLUMN_KIND_POSITION; }
  // Whether IsSymbol (supplier kind, name) can hold for no row but the one of that name, so that the
  // row is found in the map instead of asking every row.
  bool OnlyTheNamedRowAnswers(int nSupplierKind, const char16_t* pszSymbol) const;
  void CountTradedSymbols(const CSymbol& row, int nDelta);
  std::vector<int> SortColumns(int nFlags, const char16_t* pszSortColumns) const;
  std::vector<CSymbol*> ListCandidates(int nFlags, int nOwnerKey) const;
  void SetPending(SymbolMap::iterator it, int nCount);
  bool RemoveRow(const char16_t* pszName, bool bRescheduleAll, bool bSchedule);
  // One more pending request for the row, and one calculation request posted.
  void ScheduleRow(SymbolMap::iterator it);
  bool AnswerNetPosition(const char16_t* pszSymbol, const char16_t* pszPosition, CValueRecord* pOut) const;

  const char16_t* m_pszName;
  IGroupInstance* m_pInstance;
  int m_nKind;
  SymbolMap m_mSymbols;
  // The rows with pending requests, so that a request finds the next row without a walk over all.
  std::set<SymbolMap::iterator, tagMOSTPENDINGFIRST> m_sPendingRows;
  int m_nRowsOfOtherKinds = 0;  // rows whose kind is not the group's
  // How many rows trade each symbol: a change of a position concerns, besides itself, only the
  // positions that trade its name, and most names no row trades, so no walk over the rows is needed.
  std::unordered_map<std::u16string, int> m_mTradedSymbols;
  std::map<std::u16string, int> m_mColumnIndex;
  std::vector<std::unique_ptr<CIndicatorColumnBase>> m_vColumns;
  std::vector<CValueRecord> m_vTemplates;
  std::map<std::u16string, DependantKinds> m_mDependants;
  std::vector<int> m_vActiveColumns;
  int m_nNextPosition = 1;
};
