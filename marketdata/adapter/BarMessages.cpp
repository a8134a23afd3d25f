/*
 * Decodes vendor bar messages from raw little-endian buffers into tagBARMESSAGE. ParseBarMessage
 * resets the output and then dispatches on the message type: daily bars carry single-precision
 * prices, intraday bars carry double prices. Each parser checks that the fixed header fits and
 * that the announced bar count fits in the remaining bytes before it resizes the bar vector, so a
 * short buffer fails without being read past its end. MakeBarKey packs a vendor id and a bar
 * request number into one 32-bit key.
 */
#include "marketdata/adapter/BarMessages.h"

#include <cstring>

namespace korvane {

namespace {

// Type 3: the count, the window flag and the key, then bars of 24 bytes with single-precision prices.
constexpr std::size_t DAILY_COUNT = 12;
constexpr std::size_t DAILY_COMPLETE = 72;
constexpr std::size_t DAILY_REQUEST = 76;
constexpr std::size_t DAILY_VENDOR = 78;
constexpr std::size_t DAILY_BARS = 100;
constexpr std::size_t DAILY_BAR_SIZE = 24;

// Type 7: the key, the window flag and the count, then bars of 56 bytes with double prices.
constexpr std::size_t INTRADAY_REQUEST = 304;
constexpr std::size_t INTRADAY_VENDOR = 306;
constexpr std::size_t INTRADAY_COMPLETE = 312;
constexpr std::size_t INTRADAY_COUNT = 316;
constexpr std::size_t INTRADAY_BARS = 328;
constexpr std::size_t INTRADAY_BAR_SIZE = 56;

// Values are assembled byte by byte, lowest byte first, so unaligned offsets and the host's byte
// order do not affect the result.
std::uint16_t LoadU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::int32_t LoadI32(const unsigned char* p) {
  const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                          (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return static_cast<std::int32_t>(u);
}

float LoadF32(const unsigned char* p) {
  const std::uint32_t u = static_cast<std::uint32_t>(LoadI32(p));
  float f = 0;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// The low four bytes come first; the joined 64 bits are copied into the double unchanged.
double LoadF64(const unsigned char* p) {
  const std::uint64_t u = static_cast<std::uint32_t>(LoadI32(p)) |
                          (static_cast<std::uint64_t>(static_cast<std::uint32_t>(LoadI32(p + 4))) << 32);
  double d = 0;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

// The bar count, when that many bars of nBarSize fit after nFirst.
bool CountFits(std::int32_t nCount, std::size_t nFirst, std::size_t nBarSize, std::size_t nSize) {
  // The division avoids overflowing nCount times nBarSize. For example, a 148-byte daily message
  // leaves (148 - 100) / 24 = 2 bar slots, so a count of 3 fails. Checking nSize >= nFirst first
  // keeps the unsigned subtraction from wrapping.
  return nCount >= 0 && nSize >= nFirst && static_cast<std::size_t>(nCount) <= (nSize - nFirst) / nBarSize;
}

bool ParseDaily(const unsigned char* p, std::size_t nSize, tagBARMESSAGE& message) {
  if (nSize < DAILY_BARS) return false;
  const std::int32_t nCount = LoadI32(p + DAILY_COUNT);
  if (!CountFits(nCount, DAILY_BARS, DAILY_BAR_SIZE, nSize)) return false;
  message.bWindowComplete = LoadI32(p + DAILY_COMPLETE) != 0;
  message.nBarRequest = LoadU16(p + DAILY_REQUEST);
  message.nVendorId = LoadU16(p + DAILY_VENDOR);
  message.vBars.resize(static_cast<std::size_t>(nCount));
  const unsigned char* pBar = p + DAILY_BARS;
  for (tagBAR& bar : message.vBars) {
    bar.tTime = LoadI32(pBar);
    // Daily bars store high and low before open and close, unlike the intraday layout.
    bar.dHigh = LoadF32(pBar + 4);
    bar.dLow = LoadF32(pBar + 8);
    bar.dOpen = LoadF32(pBar + 12);
    bar.dClose = LoadF32(pBar + 16);
    bar.nVolume = LoadI32(pBar + 20);
    pBar += DAILY_BAR_SIZE;
  }
  return true;
}

bool ParseIntraday(const unsigned char* p, std::size_t nSize, tagBARMESSAGE& message) {
  if (nSize < INTRADAY_BARS) return false;
  const std::int32_t nCount = LoadI32(p + INTRADAY_COUNT);
  if (!CountFits(nCount, INTRADAY_BARS, INTRADAY_BAR_SIZE, nSize)) return false;
  message.nBarRequest = LoadU16(p + INTRADAY_REQUEST);
  message.nVendorId = LoadU16(p + INTRADAY_VENDOR);
  message.bWindowComplete = LoadI32(p + INTRADAY_COMPLETE) != 0;
  message.vBars.resize(static_cast<std::size_t>(nCount));
  // The pointer field at 320 is meaningless in a copy; the bars are read at their offset.
  const unsigned char* pBar = p + INTRADAY_BARS;
  for (tagBAR& bar : message.vBars) {
    bar.tTime = LoadI32(pBar);
    // Bytes 4 to 15 of each intraday bar are not read.
    bar.dOpen = LoadF64(pBar + 16);
    bar.dHigh = LoadF64(pBar + 24);
    bar.dLow = LoadF64(pBar + 32);
    bar.dClose = LoadF64(pBar + 40);
    bar.nVolume = LoadI32(pBar + 48);
    pBar += INTRADAY_BAR_SIZE;
  }
  return true;
}

}  // namespace

std::int32_t MakeBarKey(int nVendorId, int nBarRequest) {
  // Each part keeps only its low 16 bits; for example, vendor 2 and request 5 give 0x00020005.
  const std::uint32_t u = (static_cast<std::uint32_t>(nVendorId & 0xFFFF) << 16) | static_cast<std::uint32_t>(nBarRequest & 0xFFFF);
  return static_cast<std::int32_t>(u);
}

bool ParseBarMessage(int nType, const unsigned char* pData, std::size_t nSize, tagBARMESSAGE& message) {
  // Both parsers return false before writing any field, so a failed parse leaves the message
  // default-constructed rather than holding values from an earlier message.
  message = tagBARMESSAGE();
  if (pData == nullptr) return false;
  if (nType == BAR_MESSAGE_DAILY) return ParseDaily(pData, nSize, message);
  if (nType == BAR_MESSAGE_INTRADAY) return ParseIntraday(pData, nSize, message);
  return false;
}

}  // namespace korvane
