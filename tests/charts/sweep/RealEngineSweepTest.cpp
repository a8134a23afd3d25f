// What-if sweeps on the real engine, fed by the fake data source, priced with Black-Scholes at a
// zero rate: every point equals the textbook value worked out here, from the first point on; and
// afterwards the document's own values are as they were and nothing is left under the source's key.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "charts/whatif/OptionSources.h"
#include "charts/whatif/PositionSources.h"
#include "charts/whatif/WhatIfSurfaceRow.h"
#include "columns/base/ColumnKinds.h"
#include "tests/charts/support/ChainDocument.h"
#include "tests/charts/support/PositionLegs.h"
#include "tests/engine/volatility/ChainTestSupport.h"

namespace {

// The engine's normal distribution is an approximation good to about 1e-7, which an option value
// carries as about 1e-5; a position of a few contracts of 100 shares, a hundred times that.
constexpr double kOptionTolerance = 2e-5;
constexpr double kPositionTolerance = 1e-2;

// A call spread with a short put and a stock leg.
const std::vector<TestLeg> kLegs = {
    {"XYZ QQC100", true, false, 100, 2, 5.0, true},
    {"XYZ QQP95", true, true, 95, 1, 2.0, false},
    {"XYZ QQC110", true, false, 110, 1, 1.5, true},
    {"XYZ", false, false, 0, 100, 99.0, true},
};

double PositionPL(double dAsset, int nDays, double dVolatility) { return LegsPL(kLegs, dAsset, nDays, dVolatility); }

class RealEngineSweep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_pChain = std::make_unique<CChainDocument>(std::vector<int>{90, 95, 100, 105, 110});
    ASSERT_TRUE(s_pChain->Build()) << s_pChain->Error();
    CVelmoraDoc& doc = s_pChain->Doc();
    ASSERT_TRUE(AddLegsPosition(doc, "Spread", kLegs, s_pChain->Today()));
    s_pChain->Flush();
  }
  static void TearDownTestSuite() { s_pChain.reset(); }

  CChainDocument& Chain() { return *s_pChain; }

  // Every value the document shows of the fields a sweep writes and of the columns it reads.
  std::map<std::string, double> DocumentValues() {
    std::map<std::string, double> values;
    for (const std::string& option : Chain().Options()) {
      for (const char* column : {"Asset", "Days To Expiration", "Model Volatility", "Theoretical Value"}) {
        values[option + "|" + column] = Chain().Value(COLUMN_KIND_OPTION, option, column);
      }
    }
    values["XYZ|Asset"] = Chain().Value(COLUMN_KIND_ASSET, "XYZ", "Asset");
    values["Spread|P&L"] = Chain().Value(COLUMN_KIND_POSITION, "Spread", "Theoretical P&L", 0, 1);
    return values;
  }

  // No value of the fields a sweep writes, nor of the swept columns, is stored under the key.
  void ExpectNothingUnder(int nKey) {
    for (const std::string& option : Chain().Options()) {
      for (const char* column : {"Asset", "Days To Expiration", "Model Volatility", "Theoretical Value"}) {
        EXPECT_FALSE(Chain().HasStoredValue(COLUMN_KIND_OPTION, option, column, nKey)) << option << " " << column;
      }
    }
    EXPECT_FALSE(Chain().HasStoredValue(COLUMN_KIND_ASSET, "XYZ", "Asset", nKey));
    EXPECT_FALSE(Chain().HasStoredValue(COLUMN_KIND_POSITION, "Spread", "Theoretical P&L", nKey));
    Chain().Doc().RemoveOwnerKey(nKey);  // the reads above made the key's sets again
  }

  // Runs the source and compares each point with expected(x); markers must be as expected.
  void ExpectSweep(const std::shared_ptr<CWhatIfDataSourceBase>& pSource, int nPoints, double dTolerance,
                   const std::function<double(double)>& expected) {
    const std::map<std::string, double> before = DocumentValues();
    const int nKey = pSource->OwnerKey();
    CSweepRunner runner;
    std::shared_ptr<IChartDataSource> pDone = runner.Run(Chain().Doc(), pSource);
    ASSERT_EQ(pDone, pSource);
    ASSERT_EQ(pDone->GetPointCount(0), nPoints);
    for (int i = 0; i < nPoints; ++i) {
      double x = 0.0, y = 0.0;
      ASSERT_TRUE(pDone->GetPoint(0, i, &x, &y));
      EXPECT_NEAR(y, expected(x), dTolerance) << "point " << i << " at " << x;
    }
    EXPECT_EQ(DocumentValues(), before);
    ExpectNothingUnder(nKey);
  }

  static inline std::unique_ptr<CChainDocument> s_pChain;
};

TEST_F(RealEngineSweep, AnOptionAlongThePriceAtAWhatIfVolatilityIsTheTextbookValueAtEveryPoint) {
  const int nDays = static_cast<int>(Chain().Value(COLUMN_KIND_OPTION, "XYZ QQC100", "Days To Expiration"));
  ASSERT_GT(nDays, 0);
  auto pSource =
      std::make_shared<COptionAssetSource>("XYZ QQC100", "Theoretical Value", "Theoretical Value", true, 90.0, 110.0, 1.0);
  pSource->SetWhatIfVolatility(0.3);
  pSource->Axis().AddValue(100.5, WHATIF_TAG_WHATIF);
  ExpectSweep(pSource, 21, kOptionTolerance, [&](double x) { return ZeroRateValue(false, x, 100.0, nDays, 0.3); });
  double x = 0.0, y = 0.0;
  int nTag = -1;
  ASSERT_TRUE(pSource->GetMarker(0, 0, &x, &y, &nTag));
  EXPECT_EQ(x, 100.5);
  EXPECT_EQ(nTag, WHATIF_TAG_WHATIF);
  EXPECT_NEAR(y, ZeroRateValue(false, 100.5, 100.0, nDays, 0.3), kOptionTolerance);
}

TEST_F(RealEngineSweep, AnOptionAlongThePriceWithWhatIfDaysAndVolatilityMatchesFromItsFirstPoint) {
  auto pSource = std::make_shared<COptionAssetSource>("XYZ QQP95", "", "Theoretical Value", true, 90.0, 110.0, 2.0);
  pSource->SetWhatIfDays(20);
  pSource->SetWhatIfVolatility(0.35);
  ExpectSweep(pSource, 10, kOptionTolerance, [](double x) { return ZeroRateValue(true, x, 95.0, 20, 0.35); });
}

TEST_F(RealEngineSweep, AFourLegPositionAlongThePriceIsTheSumOfItsLegsLessItsCost) {
  auto pSource = std::make_shared<CPositionAssetSource>("Spread", "", "Theoretical P&L", true, 80.0, 120.0, 2.0);
  pSource->SetWhatIfDays(30);
  pSource->SetWhatIfVolatility(0.3);
  ExpectSweep(pSource, 20, kPositionTolerance, [](double x) { return PositionPL(x, 30, 0.3); });
}

TEST_F(RealEngineSweep, ASurfaceRowAlongTheVolatilityAtFixedDaysMatchesFromItsFirstPoint) {
  auto pRow = std::make_shared<CWhatIfSurfaceRow<EWhatIfField::Volatility, int>>(
      "Spread", "", "Theoretical P&L", false, 0.0625, 0.5, 0.0625, "Days To Expiration", 30);
  ExpectSweep(pRow, 7, kPositionTolerance, [](double x) { return PositionPL(CChainDocument::kAssetPrice, 30, x); });
}

TEST_F(RealEngineSweep, ASurfaceRowAlongThePriceMovesTheStockLegToo) {
  const int nDays = static_cast<int>(Chain().Value(COLUMN_KIND_OPTION, "XYZ QQC100", "Days To Expiration"));
  auto pRow = std::make_shared<CWhatIfSurfaceRow<EWhatIfField::Asset, double>>(
      "Spread", "", "Theoretical P&L", false, 80.0, 120.0, 4.0, "Model Volatility", 0.3);
  ExpectSweep(pRow, 10, kPositionTolerance, [&](double x) { return PositionPL(x, nDays, 0.3); });
}

}  // namespace
