#pragma once
// The records a data source delivers to its sinks. Text is UTF-16. Times are signed 32-bit seconds
// since 1970-01-01 in which the data manager's local date and time fields are encoded as if they
// were UTC; -1 marks a missing time. Records handed to a sink belong to the source and live only for
// the duration of the call: a sink that keeps anything copies it.

#include <compare>
#include <cstdint>
#include <map>
#include <set>
#include <string>

inline constexpr std::int32_t VENDOR_NO_TIME = -1;

// What IDataVendor::GetInfo fills in: the source's name, by which it is registered and found
// (ignoring case).
struct tagVENDORINFO {
  std::u16string strName;
};

// Presence bits of tagsFundamentalData::dwMask, one per field in field order.
enum enumFundamentalField : std::uint32_t {
  FD_TIME = 0x001,
  FD_OPEN = 0x002,
  FD_HIGH = 0x004,
  FD_LOW = 0x008,
  FD_LAST = 0x010,
  FD_VOLUME = 0x020,
  FD_ASK = 0x040,
  FD_BID = 0x080,
  FD_TOTAL_VOLUME = 0x100,
  FD_OPEN_INTEREST = 0x200,
  FD_ASK_SIZE = 0x400,
  FD_BID_SIZE = 0x800,
};

// One history bar. Arrays of bars are ordered newest first. A new bar has no time, zero prices and
// zero volume.
struct tagBAR {
  std::int32_t tTime = VENDOR_NO_TIME;  // start of the bar
  double dOpen = 0.0;
  double dHigh = 0.0;
  double dLow = 0.0;
  double dClose = 0.0;
  std::int32_t nVolume = 0;

  bool operator==(const tagBAR&) const = default;
};

// One quote of one symbol. A field is valid only when its bit is set in dwMask; a source fills an
// absent number with 0 and an absent time with -1, and never delivers a record whose mask is 0.
// The first six fields match tagBAR field for field, so a quote merges into the current bar directly.
struct tagsFundamentalData {
  std::int32_t tTime = VENDOR_NO_TIME;
  double dOpen = 0.0;
  double dHigh = 0.0;
  double dLow = 0.0;
  double dLast = 0.0;
  std::int32_t nVolume = 0;  // volume of the current bar
  double dAsk = 0.0;
  double dBid = 0.0;
  std::int32_t nTotalVolume = 0;  // the trading day's volume
  std::int32_t nOpenInterest = 0;
  std::int32_t nAskSize = 0;
  std::int32_t nBidSize = 0;
  std::uint32_t dwMask = 0;
  std::u16string strSymbol;

  bool Has(enumFundamentalField field) const { return (dwMask & field) != 0; }
  bool operator==(const tagsFundamentalData&) const = default;
};

// One expiration month; sets of them are ordered by year, then month.
struct tagEXPIRYMONTH {
  std::uint16_t wYear = 0;   // four digits
  std::uint16_t wMonth = 0;  // 1 to 12

  auto operator<=>(const tagEXPIRYMONTH&) const = default;
};

inline constexpr std::int32_t SERIES_ALL_STRIKES = 0xFFFF;

// One option root (or one futures contract) of an underlying with the months it trades. A source
// fills the name, the marker, the two values and the months; the rest is 0 from a source.
struct tagSERIESSELECTION {
  std::u16string strName;                // the root's name, the key of the selection
  std::int32_t nStrikes = 0;             // strikes shown on each side of the last price; SERIES_ALL_STRIKES = all
  std::int32_t nElMarker = 0;            // 1 when the data manager marked the root "EL"
  float fFirstValue = 0.0f;              // the data manager's numbers for the root, carried unchanged
  float fSecondValue = 0.0f;
  std::int32_t nReserved1 = 0;           // the engine marks a series it keeps here (1 = selected)
  std::set<tagEXPIRYMONTH> setMonths;
  std::int32_t nReserved2 = 0;           // the engine's strike-list state (0 none requested, 1 requested, 2 received)

  bool operator==(const tagSERIESSELECTION&) const = default;
};

// Series keyed by root name in code-unit order (case-sensitive), one entry per name; each entry's
// strName equals its key.
using SeriesSelectionMap = std::map<std::u16string, tagSERIESSELECTION>;

// The option series of an underlying (possibly none).
struct tagSERIESLIST {
  std::u16string strSymbol;  // the underlying (or futures root) the list belongs to
  SeriesSelectionMap mSeries;

  // Adds the selection under its name unless the name is already there; true when added.
  bool Add(const tagSERIESSELECTION& selection) { return mSeries.emplace(selection.strName, selection).second; }
  bool operator==(const tagSERIESLIST&) const = default;
};

// One option contract.
struct tagOPTIONSYMBOL {
  std::u16string strSymbol;
  std::u16string strSeries;                   // the root (series name) it belongs to
  std::int32_t tExpiration = VENDOR_NO_TIME;  // midnight of the expiration day
  float fStrike = 0.0f;
  std::int32_t nPut = 0;                      // 1 put, 0 call

  bool operator==(const tagOPTIONSYMBOL&) const = default;
};

// One row of a symbol lookup (IDataVendorEvent::OnVendorNotify, VENDOR_NOTIFY_LOOKUP_RESULT). The
// texts belong to the source and live for the call only. A row without a symbol (null) ends the
// lookup and no row follows it; when the lookup failed, its description says why.
struct tagLOOKUPRESULT {
  const char16_t* szSymbol = nullptr;
  const char16_t* szLink = nullptr;         // address of a page that describes the symbol
  const char16_t* szDescription = nullptr;  // company or fund name
  long nLookupId = 0;                       // what IDataVendor::LookupSymbol returned

  bool IsEnd() const { return szSymbol == nullptr; }
};
