// The positions stream: the bytes a document stores, read back whole or not at all.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/positions/PositionsGroup.h"
#include "engine/positions/PositionsStream.h"
#include "engine/symbols/PositionSymbol.h"
#include "platform/system/MemoryStream.h"
#include "tests/engine/positions/PositionsTestSupport.h"

namespace {

// Counter 2; "Pos10" (owner key 0, no trades) before "Pos2" (owner key 5, one buy of 3 "AB" at 1.5
// at time 100): names ordered by code unit. Written out by hand from the layout.
const std::vector<std::uint8_t> kGolden = {
    0x02, 0x00, 0x00, 0x00,                          // counter 2
    0x02, 0x00, 0x00, 0x00,                          // 2 positions
    0x08, 0x00,                                      // name: a string variant
    0x0C, 0x00, 0x00, 0x00,                          // 12 bytes: 5 characters and the 0
    0x50, 0x00, 0x6F, 0x00, 0x73, 0x00, 0x31, 0x00,  // P o s 1
    0x30, 0x00, 0x00, 0x00,                          // 0, end
    0x00, 0x00, 0x00, 0x00,                          // owner key 0
    0x00, 0x00, 0x00, 0x00,                          // no trades
    0x08, 0x00,                                      // name: a string variant
    0x0A, 0x00, 0x00, 0x00,                          // 10 bytes: 4 characters and the 0
    0x50, 0x00, 0x6F, 0x00, 0x73, 0x00, 0x32, 0x00,  // P o s 2
    0x00, 0x00,                                      // end
    0x05, 0x00, 0x00, 0x00,                          // owner key 5
    0x01, 0x00, 0x00, 0x00,                          // 1 trade
    0x01, 0x00, 0x00, 0x00,                          // a buy
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,  // price 1.5
    0x03, 0x00, 0x00, 0x00,                          // 3 units
    0x64, 0x00, 0x00, 0x00,                          // time 100
    0x06, 0x00, 0x00, 0x00,                          // 6 bytes: 2 characters and the 0
    0x41, 0x00, 0x42, 0x00, 0x00, 0x00,              // A B, end
};

// A stream that takes only so many bytes.
class CFullStream final : public plat::MemoryStream {
 public:
  explicit CFullStream(std::size_t nRoom) : m_nRoom(nRoom) {}
  std::size_t Write(const void* data, std::size_t count) override {
    if (Size() + count > m_nRoom) return 0;
    return MemoryStream::Write(data, count);
  }

 private:
  std::size_t m_nRoom;
};

class PositionsStream : public testing::Test {
 protected:
  CPositionsTestInstance engine;
  CPositionsGroup positions{engine.Positions()};

  void MakeGoldenGroup() {
    ASSERT_TRUE(positions.AddPosition(u"Pos10", 0, true, false));
    ASSERT_TRUE(positions.AddPosition(u"Pos2", 5, true, false));
    ASSERT_TRUE(positions.AddPosition(nullptr, 0, true, false));  // Pos1: the counter goes to 2
    ASSERT_TRUE(engine.Positions().RemoveSymbol(u"Pos1", false));
    const tagTRADE kTrade = Buy(u"AB", 3, 1.5, 100);
    ASSERT_EQ(positions.AddTrade(*engine.Positions().FindSymbol(u"Pos2"), &kTrade), 0);
  }

  // What the group holds: names with owner keys and trades, and the counter.
  tagSTOREDPOSITIONS Snapshot() {
    tagSTOREDPOSITIONS state;
    state.nCounter = engine.Positions().GetPositionCounter();
    std::vector<CSymbol*> vRows;
    engine.Positions().GetSymbols(vRows);
    for (CSymbol* pRow : vRows) {
      state.vPositions.push_back(
          {pRow->GetName(), pRow->GetOwnerKey(), dynamic_cast<CPositionSymbol&>(*pRow).GetTrades()});
    }
    return state;
  }
};

// Two positions and a third whose trades the cases below damage.
CBytes ThreePositions() {
  CBytes b;
  b.I32(4).I32(3);
  b.I16(8).Str(u"A").I32(0).I32(1).I32(1).F64(2.0).I32(10).I32(0).Str(u"X");
  b.I16(8).Str(u"B").I32(1).I32(0);
  b.I16(8).Str(u"C").I32(2).I32(2);
  b.I32(0).F64(1.0).I32(5).I32(0).Str(u"Y");
  b.I32(1).F64(2.0).I32(1).I32(0).Str(u"Y");
  return b;
}

}  // namespace

TEST_F(PositionsStream, SavesTheGroupAsTheLayoutSays) {
  MakeGoldenGroup();
  plat::MemoryStream stream;
  ASSERT_TRUE(positions.Save(&stream));
  EXPECT_EQ(stream.Bytes(), kGolden);
  EXPECT_EQ(engine.Positions().GetPositionCounter(), 2);  // saving leaves the counter as it was
}

TEST_F(PositionsStream, LoadsTheGoldenBytesBack) {
  ASSERT_TRUE(positions.AddPosition(u"Old", 0, true, false));
  plat::MemoryStream stream(kGolden);
  ASSERT_TRUE(positions.Load(&stream));
  const tagSTOREDPOSITIONS kExpected{2, {{u"Pos10", 0, {}}, {u"Pos2", 5, {Buy(u"AB", 3, 1.5, 100)}}}};
  EXPECT_EQ(Snapshot(), kExpected);
  EXPECT_TRUE(engine.Positions().IsSymbolActive(u"Pos10"));
  EXPECT_TRUE(engine.Positions().IsSymbolActive(u"Pos2"));
  EXPECT_FALSE(engine.requests.empty());    // added with scheduling
  EXPECT_TRUE(engine.valueEvents.empty());  // trades taken as stored, without a change of their own
  CHolding holding;
  EXPECT_TRUE(positions.FindPosition(u"Pos2")->GetHolding(u"AB", holding));
  EXPECT_EQ(holding.GetTotalUnits(), 3);
  // The counter came back too: the next default name is Pos2, which is taken, then Pos3.
  EXPECT_FALSE(positions.AddPosition(nullptr, 0, true, false));
  EXPECT_TRUE(positions.AddPosition(nullptr, 0, true, false));
  EXPECT_NE(positions.FindPosition(u"Pos3"), nullptr);
}

TEST_F(PositionsStream, RoundTripKeepsEveryField) {
  ASSERT_TRUE(positions.AddPosition(u"Pos1", -3, true, false));
  ASSERT_TRUE(positions.AddPosition(u"\u00e9t\u00e9 \u20ac", 2, true, false));
  const std::vector<tagTRADE> kTrades{
      Buy(u"SPX C100", 7, -0.25, -100), Sell(u"SPX", 2147483647, 1e300, 2147483647), {1, 3.0, 5, 0, u"Odd flag"}};
  ASSERT_EQ(positions.SetTrades(*engine.Positions().FindSymbol(u"Pos1"), &kTrades), 1);
  const tagSTOREDPOSITIONS kSaved = Snapshot();
  plat::MemoryStream stream;
  ASSERT_TRUE(positions.Save(&stream));

  CPositionsTestInstance other;
  CPositionsGroup loaded(other.Positions());
  ASSERT_TRUE(stream.Seek(0, plat::SeekOrigin::Begin));
  ASSERT_TRUE(loaded.Load(&stream));
  EXPECT_EQ(stream.Remaining(), 0u);
  plat::MemoryStream again;
  ASSERT_TRUE(loaded.Save(&again));
  EXPECT_EQ(again.Bytes(), stream.Bytes());
  tagSTOREDPOSITIONS reread;
  plat::MemoryStream copy(again.Bytes());
  ASSERT_TRUE(ReadPositionsStream(copy, reread));
  EXPECT_EQ(reread, kSaved);
}

TEST_F(PositionsStream, EmptyStringsAndAnEmptyGroup) {
  // A name of size 0 reads as the empty name, as does the 0 character alone.
  for (const std::uint32_t nSize : {0u, 2u}) {
    CBytes b;
    b.I32(1).I32(1).I16(8).I32(static_cast<std::int32_t>(nSize));
    if (nSize == 2) b.I16(0);
    b.I32(0).I32(0);
    tagSTOREDPOSITIONS read;
    plat::MemoryStream stream(b.bytes);
    ASSERT_TRUE(ReadPositionsStream(stream, read));
    ASSERT_EQ(read.vPositions.size(), 1u);
    EXPECT_EQ(read.vPositions[0].strName, u"");
  }
  // No positions: the counter and a count of 0.
  plat::MemoryStream stream;
  ASSERT_TRUE(positions.Save(&stream));
  EXPECT_EQ(stream.Bytes(), CBytes().I32(1).I32(0).bytes);
  ASSERT_TRUE(positions.AddPosition(u"Pos1", 0, true, false));
  ASSERT_TRUE(stream.Seek(0, plat::SeekOrigin::Begin));
  ASSERT_TRUE(positions.Load(&stream));
  EXPECT_EQ(engine.Positions().GetSymbolCount(), 0);
}

TEST_F(PositionsStream, ASaveStopsAtTheFirstFailedWrite) {
  MakeGoldenGroup();
  for (const std::size_t nRoom : {std::size_t{0}, std::size_t{6}, std::size_t{30}, kGolden.size() - 1}) {
    SCOPED_TRACE(nRoom);
    CFullStream stream(nRoom);
    EXPECT_FALSE(positions.Save(&stream));
    ASSERT_LE(stream.Bytes().size(), nRoom);
    EXPECT_TRUE(std::equal(stream.Bytes().begin(), stream.Bytes().end(), kGolden.begin()));
  }
  EXPECT_FALSE(positions.Save(nullptr));
}

TEST_F(PositionsStream, ADamagedStreamIsRefusedWholeAndTheGroupKeepsItsPositions) {
  MakeGoldenGroup();
  const tagSTOREDPOSITIONS kBefore = Snapshot();
  const std::vector<std::uint8_t> kThree = ThreePositions().bytes;
  {
    tagSTOREDPOSITIONS sound;
    plat::MemoryStream stream(kThree);
    ASSERT_TRUE(ReadPositionsStream(stream, sound));  // the base of the damaged cases reads
    ASSERT_EQ(sound.vPositions.size(), 3u);
  }
  auto cut = [&](std::size_t nDrop) { return std::vector<std::uint8_t>(kThree.begin(), kThree.end() - nDrop); };
  auto patched = [&](std::size_t nAt, std::vector<std::uint8_t> vBytes) {
    std::vector<std::uint8_t> v = kThree;
    std::copy(vBytes.begin(), vBytes.end(), v.begin() + static_cast<std::ptrdiff_t>(nAt));
    return v;
  };
  // Offsets in kThree: count at 4; first name type at 8, its size at 10, its end at 16; first
  // trade's price at 30, its units at 38, its symbol's size at 46; second name's character at 60;
  // third position's trade count at 86; each trade takes 28 bytes.
  struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } const kDamaged[] = {
      {"empty", {}},
      {"ends inside the counter", {0x04, 0x00}},
      {"ends inside the third position's trades", cut(3)},
      {"ends after the third position's first trade", cut(28)},
      {"ends right after the count", std::vector<std::uint8_t>(kThree.begin(), kThree.begin() + 8)},
      {"huge position count", patched(4, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"negative position count", patched(4, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"more positions than follow", patched(4, {0x04, 0x00, 0x00, 0x00})},
      {"huge trade count", patched(86, {0x00, 0x00, 0x00, 0x10})},
      {"negative trade count", patched(86, {0xFE, 0xFF, 0xFF, 0xFF})},
      {"name that is not a string", patched(8, {0x03, 0x00})},
      {"name size past the end", patched(10, {0x00, 0x01, 0x00, 0x00})},
      {"name size odd", patched(10, {0x03, 0x00, 0x00, 0x00})},
      {"name without its end", patched(16, {0x41, 0x00})},
      {"trade symbol size huge", patched(46, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"trade without units", patched(38, {0x00, 0x00, 0x00, 0x00})},
      {"trade of negative units", patched(38, {0xF6, 0xFF, 0xFF, 0xFF})},
      {"trade price not a number", patched(30, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x7F})},
      {"trade price infinite", patched(30, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x7F})},
      {"trade price minus infinity", patched(30, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xFF})},
      {"one name twice", patched(60, {0x41, 0x00})},
      {"counter 0", patched(0, {0x00, 0x00, 0x00, 0x00})},
      {"counter negative", patched(0, {0x00, 0x00, 0x00, 0x80})},
  };
  for (const auto& c : kDamaged) {
    SCOPED_TRACE(c.what);
    plat::MemoryStream stream(c.bytes);
    tagSTOREDPOSITIONS untouched{9, {{u"Keep", 1, {}}}};
    EXPECT_FALSE(ReadPositionsStream(stream, untouched));
    EXPECT_EQ(untouched, (tagSTOREDPOSITIONS{9, {{u"Keep", 1, {}}}}));
    ASSERT_TRUE(stream.Seek(0, plat::SeekOrigin::Begin));
    engine.requests.clear();
    EXPECT_FALSE(positions.Load(&stream));
    EXPECT_EQ(Snapshot(), kBefore);
    EXPECT_TRUE(engine.requests.empty());
  }
  EXPECT_FALSE(positions.Load(nullptr));
  EXPECT_EQ(Snapshot(), kBefore);

  // The largest int is a counter the next default name could not step past: refused by the load.
  plat::MemoryStream lastCounter(patched(0, {0xFF, 0xFF, 0xFF, 0x7F}));
  EXPECT_FALSE(positions.Load(&lastCounter));
  EXPECT_EQ(Snapshot(), kBefore);
  // A large counter below it is taken as it is.
  plat::MemoryStream largeCounter(patched(0, {0x41, 0x42, 0x0F, 0x00}));  // 1000001
  EXPECT_TRUE(positions.Load(&largeCounter));
  EXPECT_EQ(engine.Positions().GetPositionCounter(), 1000001);
}

TEST_F(PositionsStream, ACounterThatHasRunToItsEndIsSavedAndLoadsBack) {
  // The last counter a load takes is 2147483646; default names stop there instead of going past it.
  ASSERT_TRUE(engine.Positions().SetPositionCounter(2147483646));
  ASSERT_TRUE(positions.AddPosition(nullptr, 0, true, false));
  EXPECT_NE(engine.Positions().FindSymbol(u"Pos2147483646"), nullptr);
  EXPECT_EQ(engine.Positions().GetPositionCounter(), 2147483646);
  EXPECT_FALSE(positions.AddPosition(nullptr, 0, true, false));  // the same name again: refused, nothing wraps

  plat::MemoryStream stream;
  ASSERT_TRUE(positions.Save(&stream));
  const std::vector<std::uint8_t> kCounter = {0xFE, 0xFF, 0xFF, 0x7F};
  EXPECT_EQ(std::vector<std::uint8_t>(stream.Bytes().begin(), stream.Bytes().begin() + 4), kCounter);
  ASSERT_TRUE(stream.Seek(0, plat::SeekOrigin::Begin));
  ASSERT_TRUE(engine.Positions().RemoveSymbol(u"Pos2147483646", false));
  EXPECT_TRUE(positions.Load(&stream));
  EXPECT_NE(engine.Positions().FindSymbol(u"Pos2147483646"), nullptr);
  EXPECT_EQ(engine.Positions().GetPositionCounter(), 2147483646);
}

// A file may hold a position whose trades add up past the largest count (written before the count
// was kept): it loads as it was written, nothing cut, and it can still be written back as it is and
// reduced, though not grown.
TEST_F(PositionsStream, AHoldingPastTheLargestCountLoadsWhole) {
  const tagTRADE kFirst = Buy(u"A", 2147483647, 1.0, 100);
  const tagTRADE kSecond = Buy(u"A", 5, 2.0, 200);
  CBytes b;
  b.I32(2).I32(1);
  b.I16(8).Str(u"Pos1").I32(0).I32(2);
  b.I32(1).F64(1.0).I32(2147483647).I32(100).Str(u"A");
  b.I32(1).F64(2.0).I32(5).I32(200).Str(u"A");
  plat::MemoryStream stream(b.bytes);
  ASSERT_TRUE(positions.Load(&stream));
  CSymbol& row = *engine.Positions().FindSymbol(u"Pos1");
  const std::vector<tagTRADE> kStored{kFirst, kSecond};
  std::vector<tagTRADE> vTrades;
  ASSERT_EQ(positions.CopyTrades(row, &vTrades), 1);
  EXPECT_EQ(vTrades, kStored);

  EXPECT_EQ(positions.SetTrades(row, &kStored), 1) << "written back as it is";
  const tagTRADE kMore = Buy(u"A", 1, 2.0);
  EXPECT_EQ(positions.AddTrade(row, &kMore), -1);
  const tagTRADE kSale = Sell(u"A", 3, 2.0);
  EXPECT_EQ(positions.AddTrade(row, &kSale), 2);
  ASSERT_EQ(positions.CopyTrades(row, &vTrades), 1);
  EXPECT_EQ(vTrades, (std::vector<tagTRADE>{kFirst, kSecond, kSale}));
}
