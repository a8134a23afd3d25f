#pragma once
// The data manager's quote layout: 200 bytes, little-endian, a flag word that says which fields are
// present, packed prices with the code of their packing, and the quote's date and time. The short
// form carries the first 128 bytes; the rest then reads as zero. Data records fill the same layout
// field by field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "marketdata/contract/VendorRecords.h"

// Converts a packed price with its base code.
using PriceConverter = std::function<double(std::int32_t nPacked, unsigned char nBaseCode)>;

class CLongQuote {
 public:
  static constexpr std::size_t SIZE = 200;
  static constexpr std::size_t GENERAL_SIZE = 128;

  // Offsets of the fields read.
  static constexpr std::size_t FLAGS = 0, LAST = 8, BID = 12, ASK = 16, HIGH = 20, LOW = 24, OPEN = 28, VOLUME = 48,
                               TOTAL_VOLUME = 52, OPEN_INTEREST = 56, BID_SIZE = 60, ASK_SIZE = 64, PRICE_CODE = 84,
                               CATEGORY = 86, SECOND = 87, MINUTE = 88, HOUR = 89, DAY = 90, MONTH = 91, YEAR = 92;
  // Flag bits.
  static constexpr std::uint32_t BIT_LAST = 1u << 31, BIT_BID = 1u << 30, BIT_ASK = 1u << 29, BIT_HIGH = 1u << 28,
                                 BIT_LOW = 1u << 27, BIT_OPEN = 1u << 26, BIT_VOLUME = 1u << 21,
                                 BIT_TOTAL_VOLUME = 1u << 20, BIT_OPEN_INTEREST = 1u << 19, BIT_BID_SIZE = 1u << 18,
                                 BIT_ASK_SIZE = 1u << 17, BITS_TIME = 0x3Fu << 4;

  CLongQuote() { m_abRecord.fill(0); }
  // The first min(nSize, SIZE) bytes of data; the rest zero.
  CLongQuote(const unsigned char* pData, std::size_t nSize);

  std::uint32_t Flags() const { return static_cast<std::uint32_t>(Int32At(FLAGS)); }
  char Category() const { return static_cast<char>(m_abRecord[CATEGORY]); }

  // Setting a field also sets its flag bit.
  void SetInt32(std::size_t nOffset, std::uint32_t dwBit, std::int32_t nValue);
  void SetCategory(char cCategory) { m_abRecord[CATEGORY] = static_cast<unsigned char>(cCategory); }
  void SetPriceCode(unsigned char nCode) { m_abRecord[PRICE_CODE] = nCode; }
  // Splits an encoded time into the date and time bytes and sets all six time bits.
  void SetTime(std::int32_t tTime);

  // The quote record: the present fields, prices converted, the time when all six time bits are
  // present and the bytes form a valid date and time (read as UTC: the bytes are the time itself).
  tagsFundamentalData ToFundamentalData(std::u16string strSymbol, const PriceConverter& convert) const;

 private:
  std::int32_t Int32At(std::size_t nOffset) const;
  void StoreInt32(std::size_t nOffset, std::int32_t nValue);

  std::array<unsigned char, SIZE> m_abRecord;
};
