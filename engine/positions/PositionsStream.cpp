/*
 * Writes and reads the positions stream, all in little-endian order: a counter and a position
 * count come first. Each position then holds a type tag, its name, its owner key and a trade
 * block: a count, then each trade's buy flag, price, units, time and symbol. ReadString,
 * ReadTradeBlock and ReadPositionsStream fill locals and assign their output only once everything
 * has been read and checked, so a damaged or cut stream leaves that output as it was.
 */
#include "engine/positions/PositionsStream.h"

#include <algorithm>
#include <set>

namespace {

// The fewest bytes a position record and a trade record take: every fixed field, and strings of
// size 0.
constexpr std::uint64_t kMinPositionBytes = 2 + 4 + 4 + 4;
// These come to 4 + 8 + 4 + 4 + 4 = 24 bytes per trade and 2 + 4 + 4 + 4 = 14 per position,
// counting each string as its 4-byte size prefix alone.
constexpr std::uint64_t kMinTradeBytes = 4 + 8 + 4 + 4 + 4;

bool WriteString(plat::IByteStream& stream, const std::u16string& strText) {
  // The byte size counts the closing 0: "AB" is written as size 6, then 'A', 'B' and 0; an empty
  // string is written as size 2 and a lone 0.
  const std::uint32_t nBytes = static_cast<std::uint32_t>(2 * (strText.size() + 1));
  if (!plat::WriteLittleEndian(stream, nBytes)) return false;
  for (const char16_t c : strText) {
    if (!plat::WriteLittleEndian(stream, static_cast<std::uint16_t>(c))) return false;
  }
  return plat::WriteLittleEndian(stream, std::uint16_t{0});
}

bool WriteTrade(plat::IByteStream& stream, const tagTRADE& trade) {
  return plat::WriteLittleEndian(stream, trade.bIsBuy) && plat::WriteLittleEndian(stream, trade.dPrice) &&
         plat::WriteLittleEndian(stream, trade.nUnits) && plat::WriteLittleEndian(stream, trade.tTime) &&
         WriteString(stream, trade.strSymbol);
}

bool WritePosition(plat::IByteStream& stream, const tagSTOREDPOSITION& position) {
  // The type tag comes first, and ReadPosition refuses any other value.
  return plat::WriteLittleEndian(stream, POSITION_NAME_VARIANT_TYPE) && WriteString(stream, position.strName) &&
         plat::WriteLittleEndian(stream, position.nOwnerKey) && WriteTradeBlock(stream, position.vTrades);
}

// A count of records that can still be in the stream: not negative, and every record at least its
// smallest size.
bool ReadCount(plat::IByteStream& stream, std::uint64_t nMinRecordBytes, std::int32_t& nCount) {
  // Dividing the remaining bytes, rather than multiplying the count, cannot overflow: with 100
  // bytes left at most 4 trades fit, so a count of 1,000,000 is refused before any vector is
  // sized.
  return plat::ReadLittleEndian(stream, nCount) && nCount >= 0 &&
         static_cast<std::uint64_t>(nCount) <= stream.Remaining() / nMinRecordBytes;
}

// A size-prefixed string: an even size the stream still holds, ending in the one 0 character (or
// size 0 for an empty string), with no 0 character inside.
bool ReadString(plat::IByteStream& stream, std::u16string& strOut) {
  std::uint32_t nBytes = 0;
  // The size is checked against the remaining bytes before the buffer is allocated.
  if (!plat::ReadLittleEndian(stream, nBytes) || nBytes % 2 != 0 || nBytes > stream.Remaining()) return false;
  std::u16string strText(nBytes / 2, u'\0');
  for (char16_t& c : strText) {
    std::uint16_t nUnit = 0;
    if (!plat::ReadLittleEndian(stream, nUnit)) return false;
    c = static_cast<char16_t>(nUnit);
  }
  if (!strText.empty()) {
    // A size of 6 gives three units; the last one must be 0 and is dropped, leaving two
    // characters.
    if (strText.back() != u'\0') return false;
    strText.pop_back();
  }
  if (strText.find(u'\0') != std::u16string::npos) return false;
  strOut = std::move(strText);
  return true;
}

bool ReadTrade(plat::IByteStream& stream, tagTRADE& trade) {
  return plat::ReadLittleEndian(stream, trade.bIsBuy) && plat::ReadLittleEndian(stream, trade.dPrice) &&
         plat::ReadLittleEndian(stream, trade.nUnits) && plat::ReadLittleEndian(stream, trade.tTime) &&
         ReadString(stream, trade.strSymbol) && IsAcceptableTrade(trade);
}

bool ReadPosition(plat::IByteStream& stream, tagSTOREDPOSITION& position) {
  std::uint16_t nType = 0;
  return plat::ReadLittleEndian(stream, nType) && nType == POSITION_NAME_VARIANT_TYPE &&
         ReadString(stream, position.strName) && plat::ReadLittleEndian(stream, position.nOwnerKey) &&
         ReadTradeBlock(stream, position.vTrades);
}

}  // namespace

bool WriteTradeBlock(plat::IByteStream& stream, const std::vector<tagTRADE>& vTrades) {
  if (!plat::WriteLittleEndian(stream, static_cast<std::int32_t>(vTrades.size()))) return false;
  // all_of stops at the first failed write; the bytes already written stay in the stream.
  return std::all_of(vTrades.begin(), vTrades.end(),
                     [&stream](const tagTRADE& trade) { return WriteTrade(stream, trade); });
}

bool WritePositionsStream(plat::IByteStream& stream, const tagSTOREDPOSITIONS& positions) {
  if (!plat::WriteLittleEndian(stream, positions.nCounter) ||
      !plat::WriteLittleEndian(stream, static_cast<std::int32_t>(positions.vPositions.size()))) {
    return false;
  }
  return std::all_of(positions.vPositions.begin(), positions.vPositions.end(),
                     [&stream](const tagSTOREDPOSITION& position) { return WritePosition(stream, position); });
}

bool ReadTradeBlock(plat::IByteStream& stream, std::vector<tagTRADE>& out) {
  std::int32_t nCount = 0;
  if (!ReadCount(stream, kMinTradeBytes, nCount)) return false;
  // The vector is sized only after ReadCount has bounded the count by the remaining bytes.
  std::vector<tagTRADE> vTrades(static_cast<std::size_t>(nCount));
  for (tagTRADE& trade : vTrades) {
    if (!ReadTrade(stream, trade)) return false;
  }
  out = std::move(vTrades);
  return true;
}

bool ReadPositionsStream(plat::IByteStream& stream, tagSTOREDPOSITIONS& out) {
  tagSTOREDPOSITIONS positions;
  std::int32_t nCount = 0;
  // A counter below 1 fails here, before any position is read.
  if (!plat::ReadLittleEndian(stream, positions.nCounter) || positions.nCounter < 1 ||
      !ReadCount(stream, kMinPositionBytes, nCount)) {
    return false;
  }
  positions.vPositions.resize(static_cast<std::size_t>(nCount));
  std::set<std::u16string> names;
  for (tagSTOREDPOSITION& position : positions.vPositions) {
    // A name that repeats an earlier one in the stream fails the whole stream.
    if (!ReadPosition(stream, position) || !names.insert(position.strName).second) return false;
  }
  out = std::move(positions);
  return true;
}
