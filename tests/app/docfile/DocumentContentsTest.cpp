// The document's archive against bytes laid out by hand field by field: what the writer makes of a
// small document, what the reader makes of hand-written files (Mirror Mode, the UTF-16 string form,
// other owners' positions), and the refusals: a file cut at any length, a count or length far beyond
// the bytes left, and a positions stream the engine would not load.

#include "app/docfile/DocumentContents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/docview/Archive.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The archive as named pieces, so a test can replace one field and keep the rest.
using Pieces = std::vector<std::pair<std::string, Bytes>>;

Bytes Join(const Pieces& pieces) {
  Bytes all;
  for (const auto& piece : pieces) all.insert(all.end(), piece.second.begin(), piece.second.end());
  return all;
}

Bytes& Piece(Pieces& pieces, const std::string& name) {
  for (auto& piece : pieces)
    if (piece.first == name) return piece.second;
  ADD_FAILURE() << "no piece " << name;
  return pieces.front().second;
}

// Position "Pos1" of owner key 0 with one trade: buy 2 IBM at 101.25 at 1700000000; counter 2.
const Bytes kOnePosition = {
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

// A small document's archive, field by field.
Pieces SmallDocumentPieces() {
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

tagDOCUMENTCONTENTS SmallDocument() {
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

Bytes Written(const tagDOCUMENTCONTENTS& contents) {
  CMemFile file;
  CArchive ar(file, CArchive::store);
  WriteDocumentContents(ar, contents);
  return file.Bytes();
}

tagDOCUMENTCONTENTS Read(const Bytes& bytes) {
  CMemFile file(bytes);
  CArchive ar(file, CArchive::load);
  tagDOCUMENTCONTENTS contents;
  ReadDocumentContents(ar, contents);
  return contents;
}

// Reading must fail and leave what the caller held as it was.
void ExpectRefused(const Bytes& bytes) {
  CMemFile file(bytes);
  CArchive ar(file, CArchive::load);
  tagDOCUMENTCONTENTS contents = SmallDocument();
  contents.strAssetSymbol = "untouched";
  const tagDOCUMENTCONTENTS before = contents;
  EXPECT_THROW(ReadDocumentContents(ar, contents), CArchiveException);
  EXPECT_EQ(contents, before);
}

TEST(DocumentContents, TheWriterLaysASmallDocumentOutFieldByField) {
  EXPECT_EQ(Written(SmallDocument()), Join(SmallDocumentPieces()));
}

TEST(DocumentContents, TheReaderTakesTheHandWrittenSmallDocument) {
  EXPECT_EQ(Read(Join(SmallDocumentPieces())), SmallDocument());
}

TEST(DocumentContents, MirrorModeReadsAsShowOptions0AndSortOptions3WhateverTheFileHolds) {
  Pieces pieces = SmallDocumentPieces();
  Piece(pieces, "mirror mode") = {0x01, 0, 0, 0};
  const tagDOCUMENTCONTENTS contents = Read(Join(pieces));
  EXPECT_EQ(contents.bMirrorMode, 1);
  EXPECT_EQ(contents.nShowOptions, 0);
  EXPECT_EQ(contents.nSortOptions, 3);
}

TEST(DocumentContents, StringsInTheUtf16FormAndWindows1252BytesAreRead) {
  Pieces pieces = SmallDocumentPieces();
  // 0xFF, 0xFFFE marks UTF-16; then 3 units "Ré€".
  Piece(pieces, "asset symbol") = {0xFF, 0xFE, 0xFF, 0x03, 'R', 0x00, 0xE9, 0x00, 0xAC, 0x20};
  Piece(pieces, "series entry").back() = 0xE9;  // root "IBé" in Windows-1252
  const tagDOCUMENTCONTENTS contents = Read(Join(pieces));
  EXPECT_EQ(contents.strAssetSymbol, "R\xC3\xA9\xE2\x82\xAC");
  ASSERT_EQ(contents.vSeries.size(), 1u);
  EXPECT_EQ(contents.vSeries[0].strName, u"IB\u00E9");
}

TEST(DocumentContents, ALongColumnNameTakesTheThreeBytePrefixAndComesBack) {
  tagDOCUMENTCONTENTS contents = SmallDocument();
  const std::string longName(300, 'c');
  contents.vColumns[1] = {longName, "Bid"};
  const Bytes bytes = Written(contents);
  Bytes expectedList = {0x02, 0x00, 0xFF, 0x2C, 0x01};  // two names; 0xFF then 300 as 16 bits
  expectedList.insert(expectedList.end(), 300, 'c');
  expectedList.insert(expectedList.end(), {0x03, 'B', 'i', 'd'});
  Pieces pieces = SmallDocumentPieces();
  Piece(pieces, "option columns") = expectedList;
  EXPECT_EQ(bytes, Join(pieces));
  EXPECT_EQ(Read(bytes), contents);
}

TEST(DocumentContents, ARichDocumentComesBackAsItWas) {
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
  EXPECT_EQ(Read(Written(contents)), contents);
}

TEST(DocumentContents, AFileCutAtAnyLengthIsRefusedWhole) {
  const Bytes bytes = Join(SmallDocumentPieces());
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    ExpectRefused(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
  }
}

TEST(DocumentContents, ACountOrLengthBeyondTheBytesLeftIsRefusedBeforeAnythingIsMadeForIt) {
  const std::pair<const char*, Bytes> cases[] = {
      {"asset columns", {0xFE, 0xFF}},                   // 65534 names
      {"option columns", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},  // 0x7FFFFFFF names
      {"position columns", {0x01, 0x00, 0xFF, 0xFD, 0xFF}},     // a name of 65533 bytes
      {"position length", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"series count", {0xFF, 0xFF, 0xFF, 0x0F}},
      {"month count", {0x00, 0x00, 0x00, 0x40}},
      {"asset symbol", {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F}},  // a 32-bit length
      {"width count", {0x00, 0x00, 0x01, 0x00}},
      {"tab count", {0x10, 0x27, 0x00, 0x00}},
      {"tab length", {0x00, 0x00, 0x00, 0x80}},
  };
  for (const auto& [name, replacement] : cases) {
    SCOPED_TRACE(name);
    Pieces pieces = SmallDocumentPieces();
    Piece(pieces, name) = replacement;
    ExpectRefused(Join(pieces));
  }
}

TEST(DocumentContents, PositionsTheEngineWouldNotLoadAreRefused) {
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"counter 0", 0, 0x00},
      {"no string variant", 8, 0x03},
      {"odd name size", 10, 0x09},
      {"a trade of 0 units", 44, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pieces pieces = SmallDocumentPieces();
    Piece(pieces, "positions")[c.offset] = c.value;
    ExpectRefused(Join(pieces));
  }
  Pieces largestCounter = SmallDocumentPieces();
  Piece(largestCounter, "positions")[0] = 0xFF;
  Piece(largestCounter, "positions")[1] = 0xFF;
  Piece(largestCounter, "positions")[2] = 0xFF;
  Piece(largestCounter, "positions")[3] = 0x7F;  // the largest counter: no next name can be made
  ExpectRefused(Join(largestCounter));
}

TEST(DocumentContents, BytesAfterTheEnginesDataAndOtherOwnersPositionsStillOpen) {
  Pieces pieces = SmallDocumentPieces();
  Bytes positions = kOnePosition;
  positions[24] = 0x07;  // owner key 7
  positions.insert(positions.end(), {0xDE, 0xAD});  // slack the engine's reader ignores
  Piece(pieces, "positions") = positions;
  Piece(pieces, "position length") = {0x42, 0x00, 0x00, 0x00};
  EXPECT_EQ(Read(Join(pieces)).vPositions, positions);
}

TEST(DocumentContents, OnlyTheDocumentsOwnPositionsAreKept) {
  const Bytes other = {0x08, 0x00, 0x06, 0x00, 0x00, 0x00, 'R', 0, 'x', 0, 0, 0,  // "Rx"
                       0x2A, 0x00, 0x00, 0x00,                                  // owner key 42
                       0x00, 0x00, 0x00, 0x00};                                 // no trades
  Bytes engine = {0x09, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};              // counter 9, two
  engine.insert(engine.end(), kOnePosition.begin() + 8, kOnePosition.end());
  engine.insert(engine.end(), other.begin(), other.end());
  Bytes own;
  ASSERT_TRUE(OwnPositionsStream(engine, own));
  Bytes expected = {0x09, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};  // counter kept, one position
  expected.insert(expected.end(), kOnePosition.begin() + 8, kOnePosition.end());
  EXPECT_EQ(own, expected);

  Bytes cut(engine.begin(), engine.end() - 3);
  Bytes untouched = {1};
  EXPECT_FALSE(OwnPositionsStream(cut, untouched));
  EXPECT_EQ(untouched, Bytes{1});
}

}  // namespace
