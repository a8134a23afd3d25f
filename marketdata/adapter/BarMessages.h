#pragma once
// The bar messages of the internet and history servers: type 3 carries daily or weekly bars, type 7
// intraday bars. Both carry the request key the bars were asked with (low 16 bits the object's bar
// request number, high 16 bits its vendor id) and a flag set on the last message of a window.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "marketdata/contract/VendorRecords.h"

namespace korvane {

inline constexpr int BAR_MESSAGE_DAILY = 3;
inline constexpr int BAR_MESSAGE_INTRADAY = 7;

struct tagBARMESSAGE {
  std::uint16_t nBarRequest = 0;
  std::uint16_t nVendorId = 0;
  bool bWindowComplete = false;
  std::vector<tagBAR> vBars;  // oldest first, as the message holds them
};

// The key sent with a bar request of an object.
std::int32_t MakeBarKey(int nVendorId, int nBarRequest);

// Reads a bar message of type 3 or 7; false for another type, or when the data is shorter than its
// bar count says (nothing of such a message is used).
bool ParseBarMessage(int nType, const unsigned char* pData, std::size_t nSize, tagBARMESSAGE& message);

}  // namespace korvane
