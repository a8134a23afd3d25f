// The registered option analytics: every class under its name, id and flags, with the inputs the
// user sets and their defaults.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "columns/models/ModelColumnRegistration.h"
#include "columns/registry/ColumnPrototypeRegistry.h"

namespace {

// These short names keep the expected table below readable.
constexpr unsigned kHidden = COLUMN_FLAG_HIDDEN;
constexpr unsigned kClear = COLUMN_FLAG_CLEAR_ON_FAIL;

// Maps each option-kind prototype by its name. The static_cast requires every prototype to be a
// CIndicatorColumnBase. A duplicate name keeps only the last prototype, which makes the size check
// below fail.
std::map<std::u16string, const CIndicatorColumnBase*> Registered(const CColumnPrototypeRegistry& registry) {
  std::vector<IIndicatorColumn*> prototypes;
  registry.GetPrototypes(COLUMN_KIND_OPTION, prototypes);
  std::map<std::u16string, const CIndicatorColumnBase*> byName;
  for (IIndicatorColumn* pColumn : prototypes) {
    const auto* pBase = static_cast<const CIndicatorColumnBase*>(pColumn);
    byName[pBase->GetName()] = pBase;
  }
  return byName;
}

TEST(ModelCatalogue, RegistersEveryClassUnderItsIdAndFlags) {
  CColumnPrototypeRegistry registry;
  RegisterModelColumns(registry);
  const std::vector<std::tuple<std::u16string, int, unsigned>> expected = {
      {u"Option Description", 0, 0},
      {u"Theoretical Value", 7, kClear},
      {u"Delta", 8, kClear},
      {u"Gamma", 9, kClear},
      {u"Theta", 10, kClear},
      {u"Vega", 11, kClear},
      {u"Rho", 12, kClear},
      {u"Days To Expiration", 13, 0},
      {u"Volatility Value", 16, kClear},
      {u"Implied Volatility Bid", 17, 0},
      {u"Implied Volatility Ask", 18, 0},
      {u"Implied Volatility Close", 19, 0},
      {u"Model Price", 24, kHidden | COLUMN_FLAG_SELECTOR},
      {u"Model Volatility", 25, kHidden | COLUMN_FLAG_SELECTOR},
      {u"Model Bid-Ask", 26, kHidden | COLUMN_FLAG_SELECTOR},
      {u"Binomial Model", 27, kHidden},
      {u"Black-Scholes Model", 28, kHidden},
      {u"Bjerksund-Stensland Model", 29, kHidden},
      {u"Black Model", 30, kHidden},
      {u"Implied Weighted Avg", 31, kHidden | COLUMN_FLAG_ALL_SYMBOLS},
      {u"Series Implied Weighted Avg", 32, kHidden},
      {u"Statistical Extreme Value", 33, kHidden | COLUMN_FLAG_ALL_SYMBOLS},
      {u"Statistical Standard Deviation", 34, kHidden | COLUMN_FLAG_ALL_SYMBOLS},
      {u"Close Of Option", 35, kHidden},
      {u"Raw Bid-Ask", 36, kHidden},
      {u"Bid-Ask Theoretical Value", 37, kHidden},
  };
  const auto registered = Registered(registry);
  // The sizes must be equal, so a class missing from the table or registered beyond it fails here
  // before the per-name checks.
  ASSERT_EQ(registered.size(), expected.size());
  for (const auto& [name, id, flags] : expected) {
    const auto it = registered.find(name);
    ASSERT_NE(it, registered.end()) << std::string(name.begin(), name.end());
    EXPECT_EQ(it->second->GetId(), id);
    EXPECT_EQ(it->second->GetFlags(), flags) << std::string(name.begin(), name.end());
    EXPECT_EQ(it->second->GetKind(), COLUMN_KIND_OPTION);
  }
}

// The user's inputs of a column as "name=value" texts, in order.
std::vector<std::string> Inputs(const CIndicatorColumnBase& column) {
  std::vector<std::string> texts;
  // GetInputs is called on a non-const column, hence the const_cast. Each char16_t of the name is
  // narrowed to one char.
  for (const CFieldValue& input : *const_cast<CIndicatorColumnBase&>(column).GetInputs()) {
    std::string text(input.Name(), input.Name() + std::char_traits<char16_t>::length(input.Name()));
    switch (input.Type()) {
      case FIELD_TYPE_INT:
        text += "=" + std::to_string(input.IntValue());
        break;
      case FIELD_TYPE_BOOL:
        text += input.BoolValue() ? "=true" : "=false";
        break;
      // Any type other than int or bool is read as a double. std::to_string prints six decimals,
      // which gives texts like "Rate=4.500000".
      default:
        text += "=" + std::to_string(input.DoubleValue());
    }
    texts.push_back(text);
  }
  return texts;
}

TEST(ModelCatalogue, TheModelsInputsAndTheirDefaults) {
  CColumnPrototypeRegistry registry;
  RegisterModelColumns(registry);
  const auto registered = Registered(registry);
  // An empty list means the model takes no inputs. at() throws if a name is not registered.
  const std::map<std::u16string, std::vector<std::string>> expected = {
      {u"Binomial Model", {"Carrying Costs=4.500000", "Euro=true", "Branches=10", "Rate=4.500000"}},
      {u"Black-Scholes Model", {"Rate=4.500000"}},
      {u"Black Model", {"Rate=4.500000"}},
      {u"Bjerksund-Stensland Model", {"Rate=4.500000"}},
      {u"Implied Weighted Avg",
       {"MaxPointProximity=20.000000", "MaxPercentProximity=10.000000", "MaxSeriesProximity=3",
        "UseProximityWeight=false"}},
      {u"Series Implied Weighted Avg",
       {"MaxPointProximity=20.000000", "MaxPercentProximity=10.000000", "UseProximityWeight=false"}},
      {u"Statistical Extreme Value", {"NumDays=30"}},
      {u"Statistical Standard Deviation", {"NumDays=30"}},
      {u"Close Of Option", {"Spread=0.100000"}},
      {u"Bid-Ask Theoretical Value", {"Spread=0.100000"}},
      {u"Raw Bid-Ask", {}},
      {u"Theoretical Value", {}},
  };
  for (const auto& [name, inputs] : expected) {
    // The order of the inputs is checked as well, not only their set.
    EXPECT_EQ(Inputs(*registered.at(name)), inputs) << std::string(name.begin(), name.end());
  }
}

}  // namespace
