#pragma once
// A small document's archive written by hand from the file layout, field by field, and the document
// it stands for. Tests replace single fields (by name) to make the files they need.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/vmfile/DocumentContents.h"
#include "uikit/docview/Archive.h"

namespace handwritten {

using Bytes = std::vector<std::uint8_t>;

// The archive as named pieces, so a test can replace one field and keep the rest.
using Pieces = std::vector<std::pair<std::string, Bytes>>;

inline Bytes Join(const Pieces& pieces) {
  Bytes all;
  for (const auto& piece : pieces) all.insert(all.end(), piece.second.begin(), piece.second.end());
  return all;
}

inline Bytes& Piece(Pieces& pieces, const std::string& name) {
  for (auto& piece : pieces)
    if (piece.first == name) return piece.second;
  ADD_FAILURE() << "no piece " << name;
  return pieces.front().second;
}

// Position "Pos1" of owner key 0 with one trade: buy 2 IBM at 101.25 at 1700000000; counter 2.
inline const Bytes kOnePosition = {
    0x02, 0x00, 0x00, 0x00,                                      // counter 2
    0x01, 0x00, 0x00, 0x00,                                      // one position
    0x08, 0x00,                                                  // variant type of a string
    0x0A, 0x00, 0x00, 0x00,                                      // 10 name bytes
    'P', 0, 'o', 0, 's', 0, '1', 0, 0, 0,                        // "Pos1" and its 0 character
    0x00, 0x00, 0x00, 0x00,                                      // owner key 0
    0x01, 0x00, 0x00, 0x00,                                      // one trade
    0x01, 0x00, 0x00, 0x00,                                      // buy
    0x00, 0x00, 0x00, 0x00, 0x00, 0x50, 0x59, 0x40,              // 101.25
    0x02, 0x00, 0x00, 0x00,                                      // 2 units
    0x00, 0xF1, 0x53, 0x65,                                      // 1700000000
    0x08, 0x00, 0x00, 0x00, 'I', 0, 'B', 0, 'M', 0, 0, 0};       // "IBM"

// Position "Rx" that another window keeps under owner key 42, without trades.
inline const Bytes kOtherOwnersPosition = {0x08, 0x00, 0x06, 0x00, 0x00, 0x00, 'R', 0, 'x', 0, 0, 0,  // "Rx"
                                           0x2A, 0x00, 0x00, 0x00,                                // key 42
                                           0x00, 0x00, 0x00, 0x00};                               // no trades

// What the engine writes for kOnePosition's position and the other owner's: counter 2, two records.
inline Bytes EngineStreamWithOtherOwner() {
  Bytes engine = {0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
  engine.insert(engine.end(), kOnePosition.begin() + 8, kOnePosition.end());
  engine.insert(engine.end(), kOtherOwnersPosition.begin(), kOtherOwnersPosition.end());
  return engine;
}

// The archive the writer makes of contents.
inline Bytes Written(const tagDOCUMENTCONTENTS& contents) {
  CMemFile file;
  CArchive ar(file, CArchive::store);
  WriteDocumentContents(ar, contents);
  return file.Bytes();
}

// A small document's archive, field by field.
inline Pieces SmallDocumentPieces() {
  return {
      {"asset columns", {0x01, 0x00, 0x04, 'L', 'a', 's', 't'}},
      {"option columns", {0x00, 0x00}},
      {"position columns", {0x01, 0x00, 0x03, 'Q', 't', 'y'}},
      {"position length", {0x40, 0x00, 0x00, 0x00}},
      {"positions", kOnePosition},
      {"settings",
       {0x03, 0, 0, 0,          // decimal digits 3
        0x01, 0, 0, 0,          // Owned Options
        0x00, 0, 0, 0,          // intraday
        0x05, 0, 0, 0,          // 5 minutes a bar
        0x00, 0, 0, 0,          // every N seconds
        0x1E, 0, 0, 0,          // N = 30
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // reserved
        0x02, 0, 0, 0,          // Show options 2
        0x01, 0, 0, 0}},        // Sort options 1
      {"mirror mode", {0x00, 0, 0, 0}},
      {"more settings",
       {0x04, 0, 0, 0,          // Strike 4
        0x01, 0, 0, 0,          // Show all stikes
        0x00, 0, 0, 0}},        // no Position Columns
      {"series count", {0x01, 0x00, 0x00, 0x00}},
      {"series entry",
       {0x01, 0, 0, 0,                                   // EL marker
        0x01, 0, 0, 0,                                   // reserved (the engine's "kept" mark)
        0x00, 0x00, 0x20, 0x40,                          // second value 2.5f
        0x00, 0x00, 0x00, 0x3F,                          // first value 0.5f
        0xFF, 0xFF, 0x00, 0x00,                          // all strikes
        0x03, 'I', 'B', 'M'}},                           // root "IBM"
      {"month count", {0x02, 0x00, 0x00, 0x00}},
      {"months", {0xEA, 0x07, 0x0C, 0x00, 0xEB, 0x07, 0x01, 0x00}},  // 2026-12, 2027-01
      {"point value", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x59, 0x40}},  // 100.0
      {"asset symbol", {0x03, 'I', 'B', 'M'}},
      {"width count", {0x01, 0x00, 0x00, 0x00}},
      {"widths", {0x0B, '#', '#', '1', '#', '#', 'L', 'a', 's', 't', '#', '#', 0x50, 0x00, 0x00, 0x00}},  // 80
      {"tab count", {0x01, 0x00, 0x00, 0x00}},
      {"tab kind", {0x02, 0x00, 0x00, 0x00}},
      {"tab length", {0x03, 0x00, 0x00, 0x00}},
      {"tab state", {0xAA, 0xBB, 0xCC}},
  };
}

// A position chart's state naming the small document's position "Pos1": the item count (16 bits)
// and the name with its length byte.
inline const Bytes kPositionChartStateOfPos1 = {0x01, 0x00, 0x04, 'P', 'o', 's', '1'};

inline tagDOCUMENTCONTENTS SmallDocument() {
  tagDOCUMENTCONTENTS contents;
  contents.vColumns[0] = {"Last"};
  contents.vColumns[2] = {"Qty"};
  contents.vPositions = kOnePosition;
  contents.nDecimalDigits = 3;
  contents.bOwnedOptions = 1;
  contents.nCompression = 0;
  contents.nMinutesBar = 5;
  contents.nCalculate = 0;
  contents.nCalculateSeconds = 30;
  contents.nShowOptions = 2;
  contents.nSortOptions = 1;
  contents.bMirrorMode = 0;
  contents.nStrike = 4;
  contents.nShowAllStrikes = 1;
  contents.bPositionColumns = 0;
  tagSERIESSELECTION series;
  series.strName = u"IBM";
  series.nStrikes = 0xFFFF;
  series.nElMarker = 1;
  series.fFirstValue = 0.5f;
  series.fSecondValue = 2.5f;
  series.nReserved1 = 1;
  series.setMonths = {{2027, 1}, {2026, 12}};
  contents.vSeries = {series};
  contents.dPointValue = 100.0;
  contents.strAssetSymbol = "IBM";
  contents.mWidths = {{"##1##Last##", 80}};
  contents.vTabs = {{2, {0xAA, 0xBB, 0xCC}}};
  return contents;
}

// The small document with more of everything: three option columns, a second series, a second
// width, a tab without a state and one of a kind this program does not know.
inline tagDOCUMENTCONTENTS RichDocument() {
  tagDOCUMENTCONTENTS contents = SmallDocument();
  contents.vColumns[1] = {"Bid", "Ask", "Model Price"};
  tagSERIESSELECTION second;
  second.strName = u"IBMW";
  second.nStrikes = 6;
  second.fFirstValue = -1.25f;
  second.setMonths = {{2027, 3}};
  contents.vSeries.push_back(second);
  contents.mWidths["##2##Bid##"] = 55;
  contents.vTabs.push_back({8, {}});
  contents.vTabs.push_back({99, {1, 2, 3, 4, 5}});
  return contents;
}

}  // namespace handwritten
