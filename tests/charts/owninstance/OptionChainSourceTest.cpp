// The option chain source on the real engine: every option of the loaded chain, puts and calls apart,
// in strike order, each value the textbook Black-Scholes value at a zero rate; options without a
// usable value are left out; the source hands itself to its window.

#include <gtest/gtest.h>

#include <memory>

#include "charts/chainchart/OptionChainSource.h"
#include "columns/base/ColumnKinds.h"
#include "tests/charts/support/ChainDocument.h"
#include "tests/engine/volatility/ChainTestSupport.h"

namespace {

// An absolute tolerance, in the option's price units.
constexpr double kTolerance = 2e-5;

class OptionChainSourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The strikes are given out of order so that the source must sort them.
    s_pChain = std::make_unique<CChainDocument>(std::vector<int>{105, 90, 100, 110, 95});
    ASSERT_TRUE(s_pChain->Build()) << s_pChain->Error();
  }
  static void TearDownTestSuite() { s_pChain.reset(); }
  CChainDocument& Chain() { return *s_pChain; }

  // The option's textbook value at the document's own days and volatility.
  double Textbook(bool bPut, int nStrike) {
    const std::string option = CChainDocument::OptionName(bPut, nStrike);
    int nDays = 0;
    double dVolatility = 0.0;
    // The retrievals are checked, so a missing output fails visibly instead of feeding zero days
    // or zero volatility into the textbook value.
    EXPECT_TRUE(Chain().Doc().GetOutputInt(COLUMN_KIND_OPTION, option.c_str(), "Days To Expiration", "Days To Expiration", &nDays,
                                           0, false));
    EXPECT_TRUE(Chain().Doc().GetOutputDouble(COLUMN_KIND_OPTION, option.c_str(), "Model Volatility", "Volatility",
                                              &dVolatility, 0, false));
    // Valued at the document's asset price and a zero rate, matching what the source is expected
    // to report.
    return ZeroRateValue(bPut, CChainDocument::kAssetPrice, nStrike, nDays, dVolatility);
  }

  static std::unique_ptr<CChainDocument> s_pChain;
};
std::unique_ptr<CChainDocument> OptionChainSourceTest::s_pChain;

TEST_F(OptionChainSourceTest, PutsAndCallsComeApartInStrikeOrderAtTheTextbookValue) {
  auto pSource = std::make_shared<COptionChainSource>("March 2027", "Theoretical Value", &Chain().Engine());
  CSweepRunner runner;
  // Run hands back the source it ran, which shows the source gave itself to the window.
  ASSERT_EQ(runner.Run(Chain().Doc(), pSource), pSource);
  ASSERT_EQ(pSource->GetColumnCount(), 2);
  for (const int nColumn : {COptionChainSource::kPuts, COptionChainSource::kCalls}) {
    const bool bPut = nColumn == COptionChainSource::kPuts;
    ASSERT_EQ(pSource->GetPointCount(nColumn), 5) << nColumn;
    // The expected strikes are the constructor's strikes in ascending order.
    const int strikes[] = {90, 95, 100, 105, 110};
    for (int i = 0; i < 5; ++i) {
      double x = 0.0, y = 0.0;
      ASSERT_TRUE(pSource->GetPoint(nColumn, i, &x, &y));
      EXPECT_EQ(x, strikes[i]);
      EXPECT_NEAR(y, Textbook(bPut, strikes[i]), kTolerance) << (bPut ? "put " : "call ") << strikes[i];
    }
    double x = 0.0, y = 0.0;
    int nTag = 0;
    // Index 5 is past the five strikes and fails; the source offers no markers.
    EXPECT_FALSE(pSource->GetPoint(nColumn, 5, &x, &y));
    EXPECT_FALSE(pSource->GetMarker(nColumn, 0, &x, &y, &nTag));
  }
  std::string title;
  // A title is the item name followed by " - put" for column 0 or " - call" for column 1.
  EXPECT_EQ(pSource->GetSeriesTitle(title, 0, true), "March 2027 - put");
  EXPECT_EQ(pSource->GetSeriesTitle(title, 1, true), "March 2027 - call");
  EXPECT_EQ(pSource->GetItemName(title), "March 2027");
  EXPECT_FALSE(pSource->IsWhatIf());
  EXPECT_EQ(pSource->GetState(), 1);
}

TEST_F(OptionChainSourceTest, OptionsWithoutAUsableValueAreLeftOut) {
  // An unknown column gives no usable value for any option, so both columns are empty rather than
  // filled with zeros.
  auto pSource = std::make_shared<COptionChainSource>("March 2027", "No Such Column", &Chain().Engine());
  CSweepRunner runner;
  ASSERT_EQ(runner.Run(Chain().Doc(), pSource), pSource);
  EXPECT_EQ(pSource->GetPointCount(0), 0);
  EXPECT_EQ(pSource->GetPointCount(1), 0);
}

TEST_F(OptionChainSourceTest, WithoutAWindowOrAnInstanceNothingStarts) {
  auto pNoEngine = std::make_shared<COptionChainSource>("March 2027", "Theoretical Value", nullptr);
  CSweepRunner runner;
  // Start fails without an engine even when given a window, and without a window even when given
  // an engine.
  EXPECT_FALSE(pNoEngine->Start(nullptr, runner.Window()));
  auto pSource = std::make_shared<COptionChainSource>("March 2027", "Theoretical Value", &Chain().Engine());
  EXPECT_FALSE(pSource->Start(nullptr, nullptr));
}

}  // namespace
