/*
 * Checks three rules of the vendor record types: expiry months sort by year and then month, a
 * series list keeps the first entry of each name in char16_t order, and new records start with no
 * time and no fields. It also checks which lookup rows count as the end row.
 */
#include "marketdata/contract/VendorRecords.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(VendorRecordsTest, ExpiryMonthsOrderByYearThenMonth) {
  // {2025, 1} is given twice, so the set holds four months; {2024, 12} comes before {2025, 1}
  // because the year decides before the month.
  std::set<tagEXPIRYMONTH> months{{2025, 1}, {2024, 12}, {2024, 3}, {2025, 1}, {2023, 11}};
  std::vector<tagEXPIRYMONTH> expected{{2023, 11}, {2024, 3}, {2024, 12}, {2025, 1}};
  EXPECT_EQ(std::vector<tagEXPIRYMONTH>(months.begin(), months.end()), expected);
}

TEST(VendorRecordsTest, SeriesListKeepsOneEntryPerNameInCodeUnitOrder) {
  tagSERIESLIST list;
  list.strSymbol = u"SPX";
  for (const char16_t* szName : {u"spx", u"SPXW", u"SPX", u"OEX", u"SPX"}) {
    tagSERIESSELECTION selection;
    selection.strName = szName;
    // Each selection records the list size at the time it was added, which shows which Add
    // survived. The first "SPX" is added when the size is 2. The later "SPX" is added at size 4,
    // and it is dropped.
    selection.nStrikes = static_cast<int>(list.mSeries.size());
    list.Add(selection);
  }
  std::vector<std::u16string> names;
  for (const auto& [name, selection] : list.mSeries) {
    EXPECT_EQ(name, selection.strName);
    names.push_back(name);
  }
  // Upper case sorts before lower case; the first entry of a name stays.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"OEX", u"SPX", u"SPXW", u"spx"}));
  EXPECT_EQ(list.mSeries.at(u"SPX").nStrikes, 2);
}

TEST(VendorRecordsTest, NewRecordsCarryNoTimeAndNoFields) {
  tagBAR bar;
  EXPECT_EQ(bar.tTime, -1);
  EXPECT_EQ(bar.dOpen + bar.dHigh + bar.dLow + bar.dClose, 0.0);
  EXPECT_EQ(bar.nVolume, 0);
  tagsFundamentalData quote;
  EXPECT_EQ(quote.tTime, -1);
  EXPECT_EQ(quote.dwMask, 0u);
  quote.dwMask = FD_LAST | FD_BID_SIZE;
  EXPECT_TRUE(quote.Has(FD_LAST));
  EXPECT_TRUE(quote.Has(FD_BID_SIZE));
  EXPECT_FALSE(quote.Has(FD_TIME));
  EXPECT_TRUE(tagLOOKUPRESULT{}.IsEnd());
  // A row with no symbol counts as the end row, even when it carries a message and a count.
  EXPECT_TRUE((tagLOOKUPRESULT{nullptr, nullptr, u"could not connect", 3}.IsEnd())) << "a failed lookup's end row";
  EXPECT_FALSE((tagLOOKUPRESULT{u"", nullptr, nullptr, 3}.IsEnd())) << "an empty symbol is a row";
}

}  // namespace
