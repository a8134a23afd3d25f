#pragma once
// The positions stream: the positions of a document as its file stores them. Little-endian, with no
// header, no version and no padding:
//
//   counter      int32   the positions group's default-name counter
//   count        int32   position records that follow
//   per position:
//     name type  uint16  8, the variant type of a string (a string variant's stream form)
//     name size  uint32  bytes that follow: 2 x (characters + 1)
//     name       UTF-16LE characters and one 0 character
//     owner key  int32
//     trades     int32   trade records that follow, in the position's trade order
//     per trade:
//       isBuy    4 bytes, the buy flag as held
//       price    IEEE 754 double
//       units    int32
//       time     int32   seconds since 1970-01-01
//       symbol   uint32 size and characters as for the name, with no variant type in front
//
// An empty string is written with size 2 (the 0 character alone); a size of 0 reads as an empty
// string.
//
// Reading takes the whole stream or nothing: every count is checked against the bytes that remain
// before anything is made of it, and a stream that is cut short, names something that is not a
// string, repeats a position's name, holds a trade no position would take or a counter below 1 (the
// counter starts at 1 and only grows) is refused whole.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/positions/Trade.h"
#include "platform/system/ByteStream.h"

// The variant type of a string, which the stream puts in front of a position's name.
constexpr std::uint16_t POSITION_NAME_VARIANT_TYPE = 8;

struct tagSTOREDPOSITION {
  std::u16string strName;
  std::int32_t nOwnerKey = 0;
  std::vector<tagTRADE> vTrades;

  bool operator==(const tagSTOREDPOSITION&) const = default;
};

struct tagSTOREDPOSITIONS {
  std::int32_t nCounter = 1;
  std::vector<tagSTOREDPOSITION> vPositions;  // in the order they are written

  bool operator==(const tagSTOREDPOSITIONS&) const = default;
};

// Writes the positions; false at the first write that fails, leaving in the stream what was
// written before it.
bool WritePositionsStream(plat::IByteStream& stream, const tagSTOREDPOSITIONS& positions);
// One position's trade block: the trade count and the trades.
bool WriteTradeBlock(plat::IByteStream& stream, const std::vector<tagTRADE>& vTrades);

// Reads a whole positions stream into out; false, out untouched, for a stream that is damaged or
// cut short (the stream's position is then somewhere inside it).
bool ReadPositionsStream(plat::IByteStream& stream, tagSTOREDPOSITIONS& out);
// One trade block; false, out untouched, for a damaged one.
bool ReadTradeBlock(plat::IByteStream& stream, std::vector<tagTRADE>& out);
