// The three model selectors: their choices, switching them, and their building.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "columns/models/ModelSelectors.h"

namespace {

// Walks the null-terminated choice array. A null array gives an empty list.
std::vector<std::u16string> Choices(const IIndicatorColumn& column) {
  std::vector<std::u16string> names;
  for (const char16_t* const* pp = column.GetChoices(); pp != nullptr && *pp != nullptr; ++pp) names.emplace_back(*pp);
  return names;
}

// Asks for dependency 0, 1, 2 and so on until GetDependency answers false. Every dependency must
// be an option column.
std::vector<std::u16string> Dependencies(const IIndicatorColumn& column) {
  std::vector<std::u16string> names;
  int nKind = 0;
  const char16_t* pszName = nullptr;
  for (unsigned i = 0; column.GetDependency(i, &nKind, &pszName); ++i) {
    EXPECT_EQ(nKind, COLUMN_KIND_OPTION);
    names.emplace_back(pszName);
  }
  return names;
}

// One row of expectations per selector: the column, its name, id and default choice, and its
// choices in table order.
struct CSelectorCase {
  std::unique_ptr<CIndicatorColumnBase> column;
  const char16_t* name;
  int id;
  const char16_t* defaultChoice;
  std::vector<std::u16string> choices;
};

std::vector<CSelectorCase> Selectors() {
  std::vector<CSelectorCase> cases;
  // Black-Scholes is the default even though it is third in the table.
  cases.push_back({std::make_unique<CModelPriceColumn>(),
                   u"Model Price",
                   24,
                   u"Black-Scholes Model",
                   {u"Bjerksund-Stensland Model", u"Black Model", u"Black-Scholes Model", u"Binomial Model"}});
  cases.push_back({std::make_unique<CModelVolatilityColumn>(),
                   u"Model Volatility",
                   25,
                   u"Series Implied Weighted Avg",
                   {u"Statistical Standard Deviation", u"Statistical Extreme Value", u"Series Implied Weighted Avg",
                    u"Implied Weighted Avg"}});
  // The default, Raw Bid-Ask, is second of the three choices.
  cases.push_back({std::make_unique<CModelBidAskColumn>(),
                   u"Model Bid-Ask",
                   26,
                   u"Raw Bid-Ask",
                   {u"Bid-Ask Theoretical Value", u"Raw Bid-Ask", u"Close Of Option"}});
  return cases;
}

TEST(ModelSelectors, AreHiddenOptionSelectorsOfTheirChoicesDependingOnEach) {
  for (const CSelectorCase& c : Selectors()) {
    const CIndicatorColumnBase& column = *c.column;
    EXPECT_EQ(std::u16string(column.GetName()), c.name);
    EXPECT_EQ(column.GetId(), c.id);
    EXPECT_EQ(column.GetKind(), COLUMN_KIND_OPTION);
    EXPECT_EQ(column.GetFlags(), COLUMN_FLAG_HIDDEN | COLUMN_FLAG_SELECTOR);
    EXPECT_EQ(std::u16string(column.GetDescription()), u"");
    EXPECT_EQ(std::u16string(column.GetCurrentChoice()), c.defaultChoice);
    EXPECT_EQ(Choices(column), c.choices);
    // Each selector depends on exactly the columns it can choose, in the same order as its
    // choices.
    EXPECT_EQ(Dependencies(column), c.choices);
    EXPECT_EQ(column.GetOutputs()->Values().Size(), 0);
    EXPECT_EQ(const_cast<CIndicatorColumnBase&>(column).GetInputs()->Size(), 0);
    // A selector has no outputs and no inputs, and it aggregates nothing.
    EXPECT_FALSE(const_cast<CIndicatorColumnBase&>(column).Aggregate(nullptr, nullptr, 0));
  }
}

TEST(ModelSelectors, SelectingIgnoresCaseAndKeepsTheTablesText) {
  CModelPriceColumn selector;
  const char16_t* const* ppChoices = selector.GetChoices();
  // A lower-case name still matches. The current choice then points into the choice table, not at
  // the argument passed in.
  EXPECT_TRUE(selector.SelectChoice(u"binomial model"));
  EXPECT_EQ(selector.GetCurrentChoice(), ppChoices[3]);  // the table's own text, with its capitals
  EXPECT_EQ(std::u16string(selector.GetCurrentChoice()), u"Binomial Model");

  EXPECT_TRUE(selector.SelectChoice(u"BLACK MODEL"));
  EXPECT_EQ(selector.GetCurrentChoice(), ppChoices[1]);
  // The current one again: true, nothing changes.
  EXPECT_TRUE(selector.SelectChoice(u"Black Model"));
  EXPECT_EQ(selector.GetCurrentChoice(), ppChoices[1]);
  // Not in the table (nor a prefix of an entry): false, the choice stays.
  for (const char16_t* pszName : {u"Black", u"Garman-Kohlhagen Model", u"", u"Black Model "}) {
    EXPECT_FALSE(selector.SelectChoice(pszName));
    EXPECT_EQ(selector.GetCurrentChoice(), ppChoices[1]);
  }
  // A null name is refused.
  EXPECT_FALSE(selector.SelectChoice(nullptr));
}

TEST(ModelSelectors, ANewInstanceStartsAtTheDefaultWhateverThePrototypeChose) {
  CModelVolatilityColumn prototype;
  ASSERT_TRUE(prototype.SelectChoice(u"Implied Weighted Avg"));
  // CreateInstance hands back a new object, which the unique_ptr owns and deletes.
  const std::unique_ptr<IIndicatorColumn> instance(prototype.CreateInstance());
  ASSERT_NE(instance, nullptr);
  // The new instance starts at the default choice, while the prototype keeps the choice made on
  // it.
  EXPECT_EQ(std::u16string(instance->GetCurrentChoice()), u"Series Implied Weighted Avg");
  EXPECT_EQ(std::u16string(prototype.GetCurrentChoice()), u"Implied Weighted Avg");
  EXPECT_NE(dynamic_cast<CModelVolatilityColumn*>(instance.get()), nullptr);
}

TEST(ModelSelectors, TheBidAskChoicesListTheDefaultOnceInSecondPlace) {
  CModelBidAskColumn selector;
  const char16_t* const* ppChoices = selector.GetChoices();
  EXPECT_EQ(std::u16string(ppChoices[1]), u"Raw Bid-Ask");
  // The null terminator at index 3 means there are exactly three choices.
  EXPECT_EQ(ppChoices[3], nullptr);
}

}  // namespace
