#pragma once
// CPositionsGroup: the operations of an engine instance's positions group that the engine messages
// reach: positions added under a name or the next default name "Pos<n>", trades added, removed and
// replaced, positions closed, the trades, legs and holdings read back, and the positions stream
// saved and loaded. It works on the group it is given and keeps nothing of its own. Engine thread
// only.
//
// The trade operations take a row of the group; a row that is not a position answers as an absent
// position would. A change of a position's trades is spread at once and schedules the position and
// the active positions that trade it (the position's own follow-up is in CPositionSymbol).

#include <string>
#include <vector>

#include "engine/positions/Holding.h"
#include "engine/positions/Trade.h"
#include "platform/system/ByteStream.h"

class CPositionSymbol;
class CQXIndicatorsGroup;
class CSymbol;

class CPositionsGroup {
 public:
  explicit CPositionsGroup(CQXIndicatorsGroup& group) : m_group(group) {}

  // A new empty position, handed to the group with the flags of CQXIndicatorsGroup::AddSymbol.
  // Without a name it takes the next default name, whose number is used up even when the name is
  // taken; false when the name is taken.
  bool AddPosition(const char16_t* pszName, int nOwnerKey, bool bActive, bool bSchedule);
  // The group's position of that exact name, or null.
  CPositionSymbol* FindPosition(const char16_t* pszName) const;

  // The new trade's index; -1 for a trade no position takes (no symbol, units not above 0, a price of
  // exactly 0.0) or a row that is no position.
  int AddTrade(CSymbol& position, const tagTRADE* pTrade);
  // 1 removed; 0 for an index outside the trades.
  int RemoveTrade(CSymbol& position, int nIndex);
  // 1 replaced; 0, nothing changed, when any trade is one no position takes.
  int SetTrades(CSymbol& position, const std::vector<tagTRADE>* pTrades);
  // Removes every trade and keeps the empty position; 1.
  int ClosePosition(CSymbol& position);

  int CopyTrades(const CSymbol& position, std::vector<tagTRADE>* pOut) const;
  int CopyLegSymbols(const CSymbol& position, std::vector<std::u16string>* pOut) const;
  // 1 when the symbol has open lots in the position.
  int CopyHolding(const CSymbol& position, const char16_t* pszSymbol, CHolding* pOut) const;

  // Writes the counter and every position in name order; false at the first failed write, leaving
  // what was written before.
  bool Save(plat::IByteStream* pStream) const;
  // Replaces the group's positions and counter by the stream's, each position added active and
  // scheduled; false for a damaged or cut stream, and the group then keeps its positions and
  // counter as they were.
  bool Load(plat::IByteStream* pStream);

 private:
  void ScheduleChanged(const CSymbol& position);

  CQXIndicatorsGroup& m_group;
};
