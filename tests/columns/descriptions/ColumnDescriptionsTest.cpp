/*
 * Checks LookupColumnDescription, which maps a column kind and id to a help text. It covers known
 * texts for each kind, texts shared between asset and option quote columns, and the empty text
 * (never null) for empty rows and keys outside the table. It also checks the length range of the
 * indicator texts and the names of inputs inside them.
 */
#include "columns/descriptions/ColumnDescriptions.h"

#include <gtest/gtest.h>

#include <string>

#include "columns/base/ColumnKinds.h"

namespace {

// Wraps the lookup in a u16string so cases compare by content. The direct calls below keep the raw
// pointer for the null and identity checks.
std::u16string Text(int nKind, int nId) { return LookupColumnDescription(nKind, nId); }

TEST(ColumnDescriptions, AnswersTheTextsOfTheTable) {
  struct Case {
    int kind;
    int id;
    std::u16string text;
  };
  const Case cases[] = {
      {COLUMN_KIND_ASSET, 0,
       u"The closing price of the current bar. The value is displayed in dark green if the current bar\u2019s "
       u"close is greater than the previous bar\u2019s close. The value is displayed in red if the current "
       u"bar\u2019s close is less than the previous bar\u2019s close"},
      {COLUMN_KIND_ASSET, 3,
       u"Volume for current session, or the daily volume if data compression is set to daily. "},
      {COLUMN_KIND_ASSET, 38, u"Displays option`s underlying asset"},
      {COLUMN_KIND_OPTION, 22, u"Option type (put/call)."},
      {COLUMN_KIND_OPTION, 30,
       u"The Black Pricing Model is used to calculate theoretical option values for futures"},
      {COLUMN_KIND_OPTION, 40,
       u"The number of trading units a prospective buyer is prepared to purchase for a symbol."},
      {COLUMN_KIND_POSITION, 4, u"Gross profit or loss."},
      {COLUMN_KIND_POSITION, 11, u"Days until the farthest expiration date for any option in the position."},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.kind, c.id), c.text) << c.kind << "/" << c.id;
}

TEST(ColumnDescriptions, TheAskTextsDifferOnlyByTheOptionsTrailingBlank) {
  const std::u16string asset = Text(COLUMN_KIND_ASSET, 2);
  EXPECT_EQ(asset, u"Price at which a security, futures, or other financial instrument is offered for sale.");
  // The option Ask text is the asset's text plus one trailing blank, so the pair is checked here
  // rather than among the shared pairs below.
  EXPECT_EQ(Text(COLUMN_KIND_OPTION, 4), asset + u" ");
}

TEST(ColumnDescriptions, QuoteColumnsOfBothKindsShareTheirTexts) {
  // Each pair maps an asset id to the option id of the same quote field, for example asset 3 with
  // option 5 (Volume). Asset 2 and option 4 are absent because their texts differ by a blank.
  const int pairs[][2] = {{0, 2}, {1, 3}, {3, 5}, {4, 6}, {5, 14}, {6, 15}, {38, 38}, {39, 39}, {40, 40}};
  for (const auto& pair : pairs) {
    EXPECT_FALSE(Text(COLUMN_KIND_ASSET, pair[0]).empty());
    EXPECT_EQ(Text(COLUMN_KIND_ASSET, pair[0]), Text(COLUMN_KIND_OPTION, pair[1])) << pair[0];
  }
}

TEST(ColumnDescriptions, EmptyTextsAndMissesAnswerTheEmptyTextNeverNull) {
  // Mixes empty rows of the table with keys that the table does not hold, such as asset ids 41 and
  // -1.
  const int empty[][2] = {{COLUMN_KIND_OPTION, 1},  {COLUMN_KIND_OPTION, 12},   {COLUMN_KIND_OPTION, 24},
                          {COLUMN_KIND_OPTION, 25}, {COLUMN_KIND_OPTION, 26},   {COLUMN_KIND_POSITION, 12},
                          {COLUMN_KIND_POSITION, 13}, {COLUMN_KIND_POSITION, 14}, {COLUMN_KIND_POSITION, 15},
                          {COLUMN_KIND_POSITION, 16}, {COLUMN_KIND_POSITION, 17}, {0, 0},
                          {4, 0},                   {COLUMN_KIND_ASSET, 41},    {COLUMN_KIND_ASSET, -1},
                          {COLUMN_KIND_POSITION, 18}};
  for (const auto& key : empty) {
    // Checks the raw pointer before a string is built from it, since constructing a u16string from
    // null is undefined behaviour.
    ASSERT_NE(LookupColumnDescription(key[0], key[1]), nullptr);
    EXPECT_EQ(Text(key[0], key[1]), u"") << key[0] << "/" << key[1];
  }
}

TEST(ColumnDescriptions, EveryColumnOfTheCatalogueElseHasAText) {
  int nEmpty = 0;
  // Every asset id from 0 through 40 must have a text. Option ids in the same range and position
  // ids 0 to 17 only add their empty answers to the count.
  for (int nId = 0; nId <= 40; ++nId) {
    EXPECT_FALSE(Text(COLUMN_KIND_ASSET, nId).empty()) << nId;
    nEmpty += Text(COLUMN_KIND_OPTION, nId).empty();
  }
  for (int nId = 0; nId <= 17; ++nId) nEmpty += Text(COLUMN_KIND_POSITION, nId).empty();
  EXPECT_EQ(nEmpty, 11);  // ten empty rows and the option "Symbol" without a row
}

TEST(ColumnDescriptions, IndicatorTextsExplainTheIndicatorAndTheDmiPairSharesOne) {
  // Compares pointers rather than contents, so both DMI ids must answer the very same stored text.
  EXPECT_EQ(LookupColumnDescription(COLUMN_KIND_ASSET, 12), LookupColumnDescription(COLUMN_KIND_ASSET, 13));
  for (int nId = 7; nId <= 37; ++nId) {
    if (nId == 11 || nId == 23 || nId == 36) continue;  // the short texts of the table
    const std::size_t nLength = Text(COLUMN_KIND_ASSET, nId).size();
    // The bounds only check that each long text is a full explanation rather than a stub; they say
    // nothing of its wording.
    EXPECT_GE(nLength, 380u) << nId;
    EXPECT_LE(nLength, 1700u) << nId;
  }
  // Texts name the inputs by the names the columns give them.
  EXPECT_NE(Text(COLUMN_KIND_ASSET, 16).find(u"FastMA"), std::u16string::npos);
  EXPECT_NE(Text(COLUMN_KIND_ASSET, 35).find(u"Avg3Len"), std::u16string::npos);
}

}  // namespace
