// The data manager, the data source and the engine together on loopback: the data source starts
// dalmux.exe itself from "StartPath" (a private instance, settings in a folder of this test's own),
// an engine instance takes IBM as its asset with its option chain and a position, and within a
// bounded time the asset, option and position rows hold values, a live tick changes them, and the
// technical columns hold values computed from the daily history the data source delivered.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "columns/base/ColumnKinds.h"
#include "engine/positions/Trade.h"
#include "platform/text/Strings.h"
#include "tests/integration/LiveEngineFixture.h"

using liveengine::kWantedColumns;
using liveengine::LiveEngine;
using liveengine::WaitUntil;

TEST_F(LiveEngine, AssetOptionsAndPositionsHoldLiveValuesAndHistory) {
  StartInstance({COLUMN_KIND_ASSET, COLUMN_KIND_OPTION, COLUMN_KIND_POSITION});
  auto& mShown = m_mShown;
  for (const auto& strColumn : kWantedColumns.at(COLUMN_KIND_POSITION)) {
    if (std::find(mShown[COLUMN_KIND_POSITION].begin(), mShown[COLUMN_KIND_POSITION].end(), strColumn) ==
        mShown[COLUMN_KIND_POSITION].end()) {
      std::cout << "position column not in the catalogue: " << plat::Utf16ToUtf8(strColumn) << "\n";
    }
  }

  const EngineNameList vOptions = OpenChain();
  ASSERT_EQ(vOptions.size(), 20u);
  for (const auto& strOption : vOptions) EXPECT_EQ(strOption.substr(0, 4), u"IBM ") << plat::Utf16ToUtf8(strOption);

  // A position holding one call bought at 1.00.
  ASSERT_EQ(m_pInstance->AddPosition(u"Live", 0), 1);
  tagTRADE trade;
  trade.nUnits = 2;
  trade.dPrice = 1.0;
  trade.bIsBuy = 1;
  trade.tTime = static_cast<std::int32_t>(std::time(nullptr));
  trade.strSymbol = vOptions.front();
  ASSERT_GE(m_pInstance->AddTrade(u"Live", &trade), 0);
  const EngineNameList vPositionRows = Rows(COLUMN_KIND_POSITION);
  EXPECT_NE(std::find(vPositionRows.begin(), vPositionRows.end(), u"Live"), vPositionRows.end());
  const EngineNameList vPositions{u"Live"};
  ASSERT_EQ(m_pInstance->SetActiveSymbols(COLUMN_KIND_POSITION, &vPositions), 1);

  std::map<int, std::map<std::u16string, double>> mFirst;
  for (int nKind : {COLUMN_KIND_ASSET, COLUMN_KIND_OPTION, COLUMN_KIND_POSITION}) {
    ASSERT_TRUE(WaitUntil([&] {
      auto values = AllValues(nKind);
      if (values) mFirst[nKind] = *values;
      return values.has_value();
    })) << "kind " << nKind << " has rows without values";
  }


  // A live tick moves the asset, and with it the options' values.
  const double dFirstLast = mFirst[COLUMN_KIND_ASSET].at(u"IBM|Last");
  ASSERT_TRUE(WaitUntil([&] {
    const auto dLast = Value(COLUMN_KIND_ASSET, u"IBM", u"Last");
    return dLast && *dLast != dFirstLast;
  }));
  ASSERT_TRUE(WaitUntil([&] {
    const auto values = AllValues(COLUMN_KIND_OPTION);
    if (!values) return false;
    for (const auto& [strKey, dValue] : *values) {
      if (strKey.ends_with(u"|Theoretical Value") && dValue != mFirst[COLUMN_KIND_OPTION].at(strKey)) return true;
    }
    return false;
  })) << "no option's value followed the asset";
  if (!mShown[COLUMN_KIND_POSITION].empty()) {
    EXPECT_TRUE(WaitUntil([&] {
      const auto values = AllValues(COLUMN_KIND_POSITION);
      return values && *values != mFirst[COLUMN_KIND_POSITION];
    })) << "the position's values did not follow its option";
  }

  // The history the engine got: the same request through a clone of the data source.
  const auto history = HistoryBars(u"IBM", RES_DAILY, 0, 60);
  ASSERT_TRUE(history.has_value());
  const std::vector<tagBAR>& vHistory = *history;
  ASSERT_EQ(vHistory.size(), 60u);
  const double dLast = *Value(COLUMN_KIND_ASSET, u"IBM", u"Last");
  const double dAverage = *Value(COLUMN_KIND_ASSET, u"IBM", u"Moving Average");
  double dSum = 0;
  for (int i = 0; i < 9; ++i) dSum += vHistory[i].dClose;
  // The engine's average of the nine newest closes: the history's, the newest bar carrying the live
  // price. Last and the average are read one after the other, so a tick between them is allowed for.
  const double dExpected = (dSum - vHistory[0].dClose + dLast) / 9;
  EXPECT_NEAR(dAverage, dExpected, 0.1) << "last " << dLast;
  EXPECT_GT(std::abs(dAverage - dLast), 1e-9) << "an average of the live price alone";
  for (std::size_t i = 1; i < vHistory.size(); ++i) EXPECT_GT(vHistory[i - 1].tTime, vHistory[i].tTime);
}
