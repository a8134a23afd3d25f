// The default simulated market as a new user meets it: through the real data manager, the data
// source and the engine, every underlying the data manager offers by default shows option rows in a
// new document (its nearest month) and in each month its series list offers, picked alone as on the
// "Display" page; every row shown expires in the month picked.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "columns/base/ColumnKinds.h"
#include "engine/values/ValueRecord.h"
#include "platform/text/Strings.h"
#include "tests/integration/LiveEngineFixture.h"
#include "tools/dalmux/Universe.h"

using liveengine::LiveEngine;
using liveengine::WaitUntil;

namespace {

// A month whose option rows have come shows them within this; the strike lists are answered at once.
constexpr auto kMonthPatience = std::chrono::seconds(10);
constexpr int kStrikes = 3;
const std::u16string kExpirationColumn = u"Expiration Date";

std::set<tagEXPIRYMONTH> MonthsOf(const tagSERIESLIST& list) {
  std::set<tagEXPIRYMONTH> setMonths;
  for (const auto& [strRoot, series] : list.mSeries) setMonths.insert(series.setMonths.begin(), series.setMonths.end());
  return setMonths;
}

// What the "Display" page hands the document when only this month is ticked: every series that
// trades it, with that month alone.
SeriesSelectionMap OnlyMonth(const tagSERIESLIST& list, const tagEXPIRYMONTH& month) {
  SeriesSelectionMap mSelection;
  for (const auto& [strRoot, series] : list.mSeries) {
    if (series.setMonths.count(month) == 0) continue;
    tagSERIESSELECTION picked = series;
    picked.setMonths = {month};
    picked.nStrikes = kStrikes;
    mSelection.emplace(strRoot, picked);
  }
  return mSelection;
}

std::string MonthText(const tagEXPIRYMONTH& month) {
  return std::to_string(month.wYear) + "-" + std::to_string(month.wMonth);
}

// The expiration's calendar month (the data source encodes an expiration as midnight UTC of its date).
tagEXPIRYMONTH MonthOfExpiration(std::int32_t tExpiration) {
  const std::time_t tWhen = tExpiration;
  std::tm when{};
  ::gmtime_r(&tWhen, &when);
  return {static_cast<std::uint16_t>(when.tm_year + 1900), static_cast<std::uint16_t>(when.tm_mon + 1)};
}

class DefaultMarket : public LiveEngine {
 protected:
  // The symbols a user picks for the underlying, each with the series list it offers: an equity or
  // an index itself; a future's contracts, found from the first one the data manager lists among
  // the next two years' quarterly contracts.
  std::vector<std::pair<std::u16string, tagSERIESLIST>> SymbolsToPick(const dalmux::UnderlyingListing& underlying) {
    const std::u16string strSymbol = plat::Utf8ToUtf16(underlying.symbol);
    if (underlying.kind != dalmux::UnderlyingKind::Future) {
      const auto list = SeriesList(strSymbol.c_str());
      if (!list || list->mSeries.empty()) return {};
      return {{strSymbol, *list}};
    }
    const std::time_t tNow = std::time(nullptr);
    std::tm now{};
    ::gmtime_r(&tNow, &now);
    const int nFirstQuarter = (now.tm_year + 1900) * 4 + now.tm_mon / 3;
    for (int nQuarter = nFirstQuarter; nQuarter < nFirstQuarter + 8; ++nQuarter) {
      const std::u16string strContract =
          strSymbol + u' ' + u"HMUZ"[nQuarter % 4] + static_cast<char16_t>(u'0' + nQuarter / 4 % 10);
      const auto list = SeriesList(strContract.c_str());
      if (!list || list->mSeries.empty()) continue;
      std::vector<std::pair<std::u16string, tagSERIESLIST>> vContracts;
      for (const auto& [strName, series] : list->mSeries) vContracts.emplace_back(strName, *list);
      return vContracts;
    }
    return {};
  }

  // As a new document on the symbol (its nearest month), then as each month of its series list is
  // picked alone on the "Display" page.
  void ExpectOptionsInEveryMonth(const std::u16string& strSymbol, const tagSERIESLIST& list) {
    SCOPED_TRACE(plat::Utf16ToUtf8(strSymbol));
    const std::set<tagEXPIRYMONTH> setMonths = MonthsOf(list);
    ASSERT_FALSE(setMonths.empty()) << "the series list offers no month";

    ASSERT_EQ(m_pInstance->SetAsset(strSymbol.c_str(), RES_DAILY, 0, 1.0), 1);
    ASSERT_TRUE(Rows(COLUMN_KIND_OPTION).empty()) << "the last symbol's options stayed";
    ASSERT_EQ(m_pInstance->RequestOptionChain(kStrikes, 1), 1);
    EXPECT_TRUE(ShowsOptions(*setMonths.begin())) << "a new document shows no options";

    for (const tagEXPIRYMONTH& month : setMonths) {
      const SeriesSelectionMap mSelection = OnlyMonth(list, month);
      ASSERT_EQ(m_pInstance->SetSeriesSelection(&mSelection), 1);
      EXPECT_TRUE(ShowsOptions(month)) << "no options shown for " << MonthText(month) << " (series "
                                       << plat::Utf16ToUtf8(mSelection.begin()->first) << ")";
    }
  }

 private:
  // Option rows are shown, each expiring in the month.
  bool ShowsOptions(const tagEXPIRYMONTH& month) {
    return WaitUntil(
        [&] {
          const EngineNameList vRows = Rows(COLUMN_KIND_OPTION);
          if (vRows.empty()) return false;
          if (vRows != m_vActiveOptions) {
            m_vActiveOptions = vRows;
            m_pInstance->SetActiveSymbols(COLUMN_KIND_OPTION, &m_vActiveOptions);
          }
          for (const auto& strRow : vRows) {
            const auto tExpiration = Expiration(strRow);
            if (!tExpiration || MonthOfExpiration(*tExpiration) != month) return false;
          }
          return true;
        },
        kMonthPatience);
  }

  std::optional<std::int32_t> Expiration(const std::u16string& strRow) const {
    CValueRecord record;
    if (m_pInstance->GetFieldValue(COLUMN_KIND_OPTION, strRow.c_str(), kExpirationColumn.c_str(), &record, 1, 0) == 0 ||
        !record.IsCurrent() || record.Values().IsEmpty()) {
      return std::nullopt;
    }
    return record.Values().GetAt(0).IntValue();
  }

  EngineNameList m_vActiveOptions;
};

}  // namespace

TEST_F(DefaultMarket, EveryUnderlyingShowsOptionsInEveryMonthItsSeriesOffer) {
  std::string strError;
  const auto universe = dalmux::ParseUniverse(dalmux::DefaultUniverseText(), strError);
  ASSERT_TRUE(universe) << strError;

  StartInstance({});
  m_mShown[COLUMN_KIND_OPTION] = {kExpirationColumn};
  ASSERT_EQ(m_pInstance->SetActiveIndicators(COLUMN_KIND_OPTION, &m_mShown[COLUMN_KIND_OPTION]), 1);
  // Selecting the data source connects it, which starts the data manager from "StartPath".
  ASSERT_EQ(m_pInstance->SelectDataSource(u"Korvane"), 1);

  for (const auto& underlying : universe->underlyings) {
    SCOPED_TRACE(underlying.symbol);
    const auto vPicks = SymbolsToPick(underlying);
    EXPECT_FALSE(vPicks.empty()) << "no symbol of it has option series";
    for (const auto& [strSymbol, list] : vPicks) ExpectOptionsInEveryMonth(strSymbol, list);
  }
}
