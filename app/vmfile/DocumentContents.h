#pragma once
// The document's archive, the stream "Contents" of its file, field by field in this order, with no
// magic number and no version (files written before rely on every byte of it):
//
//    1-3  the column lists of the asset, option and position groups   string lists
//    4-5  the engine's positions stream: its length, then its bytes     uint32, bytes
//    6    decimal digits, 0 to 12                                        int32
//    7    Owned Options                                                  int32 (bool)
//    8-11 compression kind, minutes per bar, calculation mode, seconds   int32 each
//    12   three reserved words, written as 0 and ignored                 3 x int32
//    13   Show options, 14 Sort options                                  int32 each
//    15   Mirror Mode (when set, Show options reads as 0 and Sort as 3)   int32 (bool)
//    16   Strike, 17 Show all stikes, 18 Position Columns                int32 each
//    19-20 the series selection: count, then per entry its EL marker, the reserved word, the second
//         and the first value (a float's 4 bytes each), the strikes shown, the root's name and its
//         months (count, then 16-bit year and 16-bit month, ascending)
//    21   point value                                                    double
//    22   the asset's symbol                                             string
//    23-24 column widths: count, then per width its key "##kind##column##sub-name" and the width
//    25-26 tabs: count, then per tab its kind, the state's length and the state's bytes
//
// Reading takes the whole archive or nothing: every count and length is checked against the bytes
// left before anything is made for it, and the positions stream must be one the engine's own reader
// takes; anything else raises CArchiveException and leaves the caller's contents untouched.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "marketdata/contract/VendorRecords.h"

class CArchive;

// The decimal digits a document's grids can show, as the settings page offers them; a file holding
// another number is damaged.
inline constexpr std::int32_t kMinDecimalDigits = 0;
inline constexpr std::int32_t kMaxDecimalDigits = 12;

// One tab's saved state; its bytes are the tab view's own business.
struct tagTABSTATE {
  std::int32_t nKind = 0;
  std::vector<std::uint8_t> vState;

  bool operator==(const tagTABSTATE&) const = default;
};

struct tagDOCUMENTCONTENTS {
  std::vector<std::string> vColumns[3];  // the asset, option and position lists (kinds 1 to 3)
  std::vector<std::uint8_t> vPositions;  // the engine's positions stream
  std::int32_t nDecimalDigits = 3;
  std::int32_t bOwnedOptions = 0;
  std::int32_t nCompression = 1;
  std::int32_t nMinutesBar = 1;
  std::int32_t nCalculate = 1;
  std::int32_t nCalculateSeconds = 15;
  std::int32_t nShowOptions = 0;
  std::int32_t nSortOptions = 0;
  std::int32_t bMirrorMode = 0;
  std::int32_t nStrike = 1;
  std::int32_t nShowAllStrikes = 0;
  std::int32_t bPositionColumns = 1;
  std::vector<tagSERIESSELECTION> vSeries;  // in the document's order
  double dPointValue = 1.0;
  std::string strAssetSymbol;
  std::map<std::string, std::int32_t> mWidths;
  std::vector<tagTABSTATE> vTabs;  // in tab order

  bool operator==(const tagDOCUMENTCONTENTS&) const = default;
};

// Stores the archive. A string the archive cannot hold raises CArchiveException.
void WriteDocumentContents(CArchive& ar, const tagDOCUMENTCONTENTS& contents);
// Loads the archive into contents (see above for what is refused).
void ReadDocumentContents(CArchive& ar, tagDOCUMENTCONTENTS& contents);

// The positions stream that the file keeps of what the engine wrote: the document's own positions
// (owner key 0) with the engine's counter; positions that other windows keep under their own keys
// are not stored. False when the engine's stream cannot be read.
bool OwnPositionsStream(const std::vector<std::uint8_t>& engineStream, std::vector<std::uint8_t>& out);
