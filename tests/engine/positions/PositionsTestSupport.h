#pragma once
// What the position tests build on: an engine instance of the three groups with a few columns that
// read a position's legs, its holdings and an option's last price; it records the value events and
// queues calculation requests. Every column is active. Trades and bytes are written briefly with the helpers below.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "columns/registry/ColumnPrototypeRegistry.h"
#include "engine/positions/Trade.h"
#include "tests/support/TestGroupsInstance.h"
#include "tests/support/TestTrades.h"

class CPositionsTestInstance final : public CTestGroupsInstance {
 public:
  CPositionsTestInstance();
  ~CPositionsTestInstance();

  CQXIndicatorsGroup& Asset() { return Group(0); }
  CQXIndicatorsGroup& Options() { return Group(1); }
  CQXIndicatorsGroup& Positions() { return Group(2); }

  std::deque<int> requests;      // calculation requests, by kind, in posting order
  std::vector<int> valueEvents;  // kinds whose values changed
  int refreshInterval = 0;

  void ScheduleCalculate(int nKind) override { requests.push_back(nKind); }
  int GetRefreshInterval() const override { return refreshInterval; }
  void NotifyValuesChanged(int nKind, const char16_t*, const char16_t*, int) override { valueEvents.push_back(nKind); }
};

// Position columns: "Leg Count" reads "RawPosItemsCount", "Units Held" sums the signed open units
// of every leg through "RawPosLegs", "Leg Last" sums the option column "Last" of every leg through
// "RawPosItems". Asset column "Last" and option columns "Last", "OpType", "Strike" and "Expiration
// Date" show the raw field of the same meaning.
const CColumnPrototypeRegistry& PositionTestPrototypes();
// Registers the same columns in a registry (the engine's, for the tests through its thread).
void RegisterPositionTestColumns(CColumnPrototypeRegistry& registry);

// The flags of a row's record of a column under the row's own key; 0xDEAD when there is none.
unsigned FlagsOf(CQXIndicatorsGroup& group, const char16_t* pszSymbol, const char16_t* pszColumn);

// Little-endian bytes of a stream, written out field by field.
class CBytes {
 public:
  CBytes& I16(std::uint16_t n);
  CBytes& I32(std::int32_t n);
  CBytes& F64(double d);
  // A size-prefixed string with its 0 character: 2 x (characters + 1), then the UTF-16LE units.
  CBytes& Str(const std::u16string& str);
  std::vector<std::uint8_t> bytes;
};
