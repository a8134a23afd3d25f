// The document's archive against bytes laid out by hand field by field: what the writer makes of a
// small document, what the reader makes of hand-written files (Mirror Mode, the UTF-16 string form,
// other owners' positions), and the refusals: a file cut at any length, a count or length far beyond
// the bytes left, and a positions stream the engine would not load.

#include "app/vmfile/DocumentContents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "uikit/docview/Archive.h"
#include "tests/app/vmfile/HandWrittenDocument.h"

namespace {

using namespace handwritten;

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

TEST(DocumentContents, DecimalDigitsOutsideTheSettingsPagesRangeAreRefused) {
  struct Case {
    std::int32_t digits;
    bool taken;
  };
  // The settings page offers 0 to 12 digits.
  const Case cases[] = {{0, true}, {12, true}, {-1, false}, {13, false}, {391, false},
                        {2147483647, false}, {-2147483647 - 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    Pieces pieces = SmallDocumentPieces();
    const auto value = static_cast<std::uint32_t>(c.digits);
    for (int i = 0; i < 4; ++i) Piece(pieces, "settings")[i] = static_cast<std::uint8_t>(value >> (8 * i));
    if (c.taken)
      EXPECT_EQ(Read(Join(pieces)).nDecimalDigits, c.digits);
    else
      ExpectRefused(Join(pieces));
  }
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
  const tagDOCUMENTCONTENTS contents = RichDocument();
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
  Bytes engine = EngineStreamWithOtherOwner();
  engine[0] = 0x09;  // counter 9
  Bytes own;
  ASSERT_TRUE(OwnPositionsStream(engine, own));
  Bytes expected = kOnePosition;
  expected[0] = 0x09;  // the counter is kept, the other owner's position dropped
  EXPECT_EQ(own, expected);

  Bytes cut(engine.begin(), engine.end() - 3);
  Bytes untouched = {1};
  EXPECT_FALSE(OwnPositionsStream(cut, untouched));
  EXPECT_EQ(untouched, Bytes{1});
}

}  // namespace
