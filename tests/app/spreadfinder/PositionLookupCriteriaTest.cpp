// The criteria of a search: the user's defaults in a profile of the test's own, and the bytes the
// criteria take in a document, checked against bytes written out by hand (the strategy hashes are
// lookup2 over the names' bytes, worked out apart from the program).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "uikit/docview/Archive.h"
#include "app/spreadfinder/PositionLookupCriteria.h"
#include "tests/uikit/dialog/ModalDriver.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Criteria = CPositionLookupCriteria;

// lookup2 of the names' UTF-8 bytes, initial value 0, little-endian.
const Bytes kBullCallSpread = {0x56, 0x06, 0x83, 0x6A};  // 0x6A830656
const Bytes kCallLong = {0xFB, 0xC1, 0xB0, 0xA2};        // 0xA2B0C1FB
const Bytes kStraddleLong = {0xC9, 0xDE, 0xF7, 0x46};    // 0x46F7DEC9
const Bytes kUnknown = {0x0D, 0xD1, 0x49, 0xBD};         // the empty name: no strategy

// Concatenates the parts in the order given, so byte layouts can be written as labelled pieces.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// Two strategies; flags 2 (holding period); capital 7500; holding 30 days; target 101.5; volatility 25.5.
const Bytes kStored = Join({{0x02, 0x00, 0x00, 0x00},
                            kCallLong,
                            kBullCallSpread,
                            {0x02, 0x00, 0x00, 0x00},
                            {0x4C, 0x1D, 0x00, 0x00},
                            {0x1E, 0x00, 0x00, 0x00},
                            {0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0x59, 0x40},
                            {0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x39, 0x40}});

// These are the criteria kStored is written from; only kHoldingPeriodSet is flagged, although
// every field holds a value.
Criteria StoredCriteria() {
  Criteria criteria;
  criteria.m_vStrategies = {"Call Long", "Bull Call Spread"};
  criteria.m_nFlags = Criteria::kHoldingPeriodSet;
  criteria.m_nCapital = 7500;
  criteria.m_nHoldingPeriod = 30;
  criteria.m_dTargetPrice = 101.5;
  criteria.m_dVolatility = 25.5;
  return criteria;
}

// Serialize both stores and loads, and the archive's mode chooses the direction.
Bytes Store(Criteria& criteria) {
  CMemFile file;
  CArchive ar(file, CArchive::store);
  criteria.Serialize(ar);
  return file.Bytes();
}

// Bad input reaches the caller as CArchiveException, which the tests below expect.
void Load(Criteria& criteria, const Bytes& bytes) {
  CMemFile file(bytes);
  CArchive ar(file, CArchive::load);
  criteria.Serialize(ar);
}

// gtest makes a new fixture for each test, so each gets a new app_ with the profile the defaults
// are read from and written to.
class CriteriaDefaults : public ::testing::Test {
 protected:
  void WriteHashes(const Bytes& bytes) {
    app_.Profile().WriteProfileBinary(Criteria::kDefaultsSection, Criteria::kStrategyHashesEntry, bytes);
  }
  testmodal::PromptingApplication app_;
};

TEST_F(CriteriaDefaults, AnEmptyProfileGivesTheCapital5000AndKeepsTheStrategies) {
  Criteria criteria;
  // Seeding capital with 1 shows that LoadDefaults overwrites it, while the seeded strategy shows
  // what is kept when no hashes are stored.
  criteria.m_nCapital = 1;
  criteria.m_vStrategies = {"Call Long"};
  criteria.LoadDefaults();
  EXPECT_EQ(criteria.m_nCapital, 5000);
  EXPECT_EQ(criteria.m_vStrategies, std::vector<std::string>{"Call Long"});
}

TEST_F(CriteriaDefaults, StoredHashesNameTheCatalogueStrategiesInTheirOrder) {
  struct Case {
    const char* what;
    Bytes stored;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> before = {"Put Long"};
  // Worked: a known hash after an unknown one gives just "Bull Call Spread"; only unknown hashes
  // replace the list with an empty one; seven bytes (one hash plus three) are rejected whole,
  // keeping "Put Long", and so is an empty value.
  const Case cases[] = {
      {"two known hashes", Join({kStraddleLong, kCallLong}), {"Straddle Long", "Call Long"}},
      {"an unknown hash is skipped", Join({kUnknown, kBullCallSpread}), {"Bull Call Spread"}},
      {"only unknown hashes", kUnknown, {}},
      {"a length that is no multiple of 4", Join({kCallLong, {0x01, 0x02, 0x03}}), before},
      {"an empty value", {}, before},
  };
  for (const Case& test : cases) {
    // The same profile serves every case, and each write replaces the previous one.
    WriteHashes(test.stored);
    Criteria criteria;
    criteria.m_vStrategies = before;
    criteria.LoadDefaults();
    EXPECT_EQ(criteria.m_vStrategies, test.expected) << test.what;
  }
}

TEST_F(CriteriaDefaults, ValuesTheUserSetAreNotReplaced) {
  WriteHashes(kCallLong);
  app_.Profile().WriteProfileInt(Criteria::kDefaultsSection, Criteria::kCapitalEntry, 9000);
  Criteria criteria;
  // Flags marked as set shield those fields, so neither the stored hash nor the stored 9000 is
  // taken.
  criteria.MarkSet(Criteria::kStrategiesSet | Criteria::kCapitalSet);
  criteria.m_nCapital = 1234;
  criteria.LoadDefaults();
  EXPECT_EQ(criteria.m_nCapital, 1234);
  EXPECT_TRUE(criteria.m_vStrategies.empty());
}

TEST_F(CriteriaDefaults, SavingWritesTheCapitalAndOneHashPerStrategy) {
  Criteria criteria;
  criteria.m_vStrategies = {"Bull Call Spread", "Straddle Long"};
  criteria.m_nCapital = 12000;
  // Hashes are written in list order, one per strategy, with the capital beside them.
  criteria.SaveDefaults();
  EXPECT_EQ(app_.Profile().GetProfileBinary(Criteria::kDefaultsSection, Criteria::kStrategyHashesEntry),
            Join({kBullCallSpread, kStraddleLong}));
  EXPECT_EQ(app_.Profile().GetProfileInt(Criteria::kDefaultsSection, Criteria::kCapitalEntry, 0), 12000);

  criteria.m_vStrategies.clear();
  criteria.SaveDefaults();
  // An empty list writes an entry holding no bytes, which compares equal to Bytes{}, unlike the
  // absent entry tested in the dialog tests.
  EXPECT_EQ(app_.Profile().GetProfileBinary(Criteria::kDefaultsSection, Criteria::kStrategyHashesEntry), Bytes{});
}

TEST(CriteriaArchive, StoresTheHandWrittenBytes) {
  Criteria criteria = StoredCriteria();
  // The archive must match the hand-written bytes exactly, so any change to field order or width
  // breaks documents already saved.
  EXPECT_EQ(Store(criteria), kStored);
}

TEST(CriteriaArchive, LoadingKnowsTheStrategiesAgainAndCountsStrategiesAndCapitalAsSet) {
  Criteria criteria;
  Load(criteria, kStored);
  EXPECT_EQ(criteria.m_vStrategies, (std::vector<std::string>{"Call Long", "Bull Call Spread"}));
  // Loading adds kStrategiesSet and kCapitalSet to the stored kHoldingPeriodSet, so loaded values
  // are not replaced later by LoadDefaults.
  EXPECT_EQ(criteria.m_nFlags, Criteria::kHoldingPeriodSet | Criteria::kStrategiesSet | Criteria::kCapitalSet);
  EXPECT_EQ(criteria.m_nCapital, 7500);
  EXPECT_EQ(criteria.m_nHoldingPeriod, 30);
  EXPECT_EQ(criteria.m_dTargetPrice, 101.5);
  EXPECT_EQ(criteria.m_dVolatility, 25.5);

  // A hash that names no strategy of the catalogue is dropped; the rest is read as stored.
  Bytes withUnknown = kStored;
  // Offset 4 skips the strategy count, so the first hash is replaced while the count still says
  // two.
  std::copy(kUnknown.begin(), kUnknown.end(), withUnknown.begin() + 4);
  Criteria other;
  Load(other, withUnknown);
  EXPECT_EQ(other.m_vStrategies, std::vector<std::string>{"Bull Call Spread"});
  EXPECT_EQ(other.m_nCapital, 7500);
}

TEST(CriteriaArchive, ACutArchiveIsRefusedAndChangesNothing) {
  // Every prefix shorter than the full archive, including zero bytes, must throw and leave all
  // fields, flags included, as they were before the load.
  for (std::size_t nLength = 0; nLength < kStored.size(); ++nLength) {
    Criteria criteria;
    criteria.m_nCapital = 42;
    criteria.m_vStrategies = {"Put Long"};
    EXPECT_THROW(Load(criteria, Bytes(kStored.begin(), kStored.begin() + nLength)), CArchiveException) << nLength;
    EXPECT_EQ(criteria.m_nCapital, 42) << nLength;
    EXPECT_EQ(criteria.m_vStrategies, std::vector<std::string>{"Put Long"}) << nLength;
    EXPECT_EQ(criteria.m_nFlags, 0) << nLength;
  }
}

TEST(CriteriaArchive, ACountBeyondTheBytesLeftIsRefused) {
  // The count is replaced with a very large value, one with the top bit clear and one with every
  // bit set; both must throw whether the count is read as signed or unsigned.
  for (const Bytes& count : {Bytes{0xFF, 0xFF, 0xFF, 0x7F}, Bytes{0xFF, 0xFF, 0xFF, 0xFF}}) {
    Bytes bytes = kStored;
    std::copy(count.begin(), count.end(), bytes.begin());
    Criteria criteria;
    EXPECT_THROW(Load(criteria, bytes), CArchiveException);
  }
}

}  // namespace
