/*
 * Holds one quote as a fixed-size byte record (SIZE bytes) of little-endian int32 values at named
 * offsets, plus time bytes and a price code. A flag word at FLAGS marks which values have been
 * set. Setters OR bits into that word and never clear them. ToFundamentalData copies out only the
 * flagged values: prices go through the caller's converter with the stored code, counts are copied
 * as they are.
 */
#include "marketdata/adapter/LongQuote.h"

#include <algorithm>
#include <cstring>

#include "marketdata/adapter/VendorTime.h"

CLongQuote::CLongQuote(const unsigned char* pData, std::size_t nSize) {
  m_abRecord.fill(0);
  // Copies at most SIZE bytes and leaves the rest zero. Null input gives an all-zero record whose
  // flags mark nothing present.
  if (pData != nullptr) std::memcpy(m_abRecord.data(), pData, std::min(nSize, SIZE));
}

std::int32_t CLongQuote::Int32At(std::size_t nOffset) const {
  const auto* p = &m_abRecord[nOffset];
  // The bytes are assembled little-endian whatever the host order. For example, bytes 10 27 00 00
  // (hex) read as 10000.
  const std::uint32_t dwValue = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  return static_cast<std::int32_t>(dwValue);
}

void CLongQuote::StoreInt32(std::size_t nOffset, std::int32_t nValue) {
  const auto dwValue = static_cast<std::uint32_t>(nValue);
  for (std::size_t i = 0; i < 4; ++i) m_abRecord[nOffset + i] = static_cast<unsigned char>(dwValue >> (8 * i));
}

void CLongQuote::SetInt32(std::size_t nOffset, std::uint32_t dwBit, std::int32_t nValue) {
  StoreInt32(nOffset, nValue);
  StoreInt32(FLAGS, static_cast<std::int32_t>(Flags() | dwBit));
}

void CLongQuote::SetTime(std::int32_t tTime) {
  const tagVENDORDATETIME when = DecodeVendorTime(tTime);
  m_abRecord[SECOND] = static_cast<unsigned char>(when.nSecond);
  m_abRecord[MINUTE] = static_cast<unsigned char>(when.nMinute);
  m_abRecord[HOUR] = static_cast<unsigned char>(when.nHour);
  m_abRecord[DAY] = static_cast<unsigned char>(when.nDay);
  m_abRecord[MONTH] = static_cast<unsigned char>(when.nMonth);
  // The year is split into low and high bytes. For example, 2024 is stored as 0xE8 then 0x07.
  m_abRecord[YEAR] = static_cast<unsigned char>(when.nYear & 0xFF);
  m_abRecord[YEAR + 1] = static_cast<unsigned char>((when.nYear >> 8) & 0xFF);
  StoreInt32(FLAGS, static_cast<std::int32_t>(Flags() | BITS_TIME));
}

tagsFundamentalData CLongQuote::ToFundamentalData(std::u16string strSymbol, const PriceConverter& convert) const {
  tagsFundamentalData data;
  data.strSymbol = std::move(strSymbol);
  const std::uint32_t dwFlags = Flags();
  const unsigned char nCode = m_abRecord[PRICE_CODE];
  struct PriceField {
    std::uint32_t dwBit;
    std::size_t nOffset;
    double tagsFundamentalData::*pField;
    std::uint32_t dwMask;
  };
  static constexpr PriceField aPrices[] = {
      {BIT_LAST, LAST, &tagsFundamentalData::dLast, FD_LAST}, {BIT_BID, BID, &tagsFundamentalData::dBid, FD_BID},
      {BIT_ASK, ASK, &tagsFundamentalData::dAsk, FD_ASK},     {BIT_HIGH, HIGH, &tagsFundamentalData::dHigh, FD_HIGH},
      {BIT_LOW, LOW, &tagsFundamentalData::dLow, FD_LOW},     {BIT_OPEN, OPEN, &tagsFundamentalData::dOpen, FD_OPEN},
  };
  for (const auto& field : aPrices) {
    if ((dwFlags & field.dwBit) == 0) continue;
    data.*field.pField = convert(Int32At(field.nOffset), nCode);
    data.dwMask |= field.dwMask;
  }
  struct IntField {
    std::uint32_t dwBit;
    std::size_t nOffset;
    std::int32_t tagsFundamentalData::*pField;
    std::uint32_t dwMask;
  };
  static constexpr IntField aInts[] = {
      {BIT_VOLUME, VOLUME, &tagsFundamentalData::nVolume, FD_VOLUME},
      {BIT_TOTAL_VOLUME, TOTAL_VOLUME, &tagsFundamentalData::nTotalVolume, FD_TOTAL_VOLUME},
      {BIT_OPEN_INTEREST, OPEN_INTEREST, &tagsFundamentalData::nOpenInterest, FD_OPEN_INTEREST},
      {BIT_BID_SIZE, BID_SIZE, &tagsFundamentalData::nBidSize, FD_BID_SIZE},
      {BIT_ASK_SIZE, ASK_SIZE, &tagsFundamentalData::nAskSize, FD_ASK_SIZE},
  };
  for (const auto& field : aInts) {
    if ((dwFlags & field.dwBit) == 0) continue;
    data.*field.pField = Int32At(field.nOffset);
    data.dwMask |= field.dwMask;
  }
  // Every bit of BITS_TIME must be set, not just one of them.
  if ((dwFlags & BITS_TIME) == BITS_TIME) {
    const int nYear = m_abRecord[YEAR] | m_abRecord[YEAR + 1] << 8;
    const std::int32_t tTime = EncodeVendorTime({nYear, m_abRecord[MONTH], m_abRecord[DAY], m_abRecord[HOUR],
                                                 m_abRecord[MINUTE], m_abRecord[SECOND]});
    // A time that encodes to VENDOR_NO_TIME is left out, and FD_TIME stays clear.
    if (tTime != VENDOR_NO_TIME) {
      data.tTime = tTime;
      data.dwMask |= FD_TIME;
    }
  }
  return data;
}
