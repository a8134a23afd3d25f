// The default simulated market's symbol lookup as a new user meets it: through the real data
// manager, the data source and the engine, every symbol the lookup offers for a name of the market
// has a quote and options in a new document on it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "columns/base/ColumnKinds.h"
#include "platform/files/ConfigFolder.h"
#include "platform/text/Strings.h"
#include "tests/integration/LiveEngineFixture.h"
#include "tests/marketdata/lookup/LookupRowSink.h"
#include "tests/support/LoopbackPort.h"
#include "tools/dalmux/Universe.h"

using liveengine::LiveEngine;
using liveengine::WaitUntil;

namespace {

constexpr auto kPatience = std::chrono::seconds(10);
constexpr int kStrikes = 3;

// The live engine with the data manager's lookup page on a port the data source is told, as a user's
// settings name it.
class LookupOffers : public LiveEngine {
 protected:
  void SetUp() override {
    LiveEngine::SetUp();
    const std::filesystem::path settings = plat::ConfigFolder() / "dalmux.ini";
    std::stringstream text;
    text << std::ifstream(settings).rdbuf();
    std::string strSettings = text.str();
    const std::string strAnyPort = "LookupAddress=127.0.0.1:0\n";
    const auto at = strSettings.find(strAnyPort);
    ASSERT_NE(at, std::string::npos);
    const int nPort = FreeLoopbackPort();
    ASSERT_GT(nPort, 0);
    strSettings.replace(at, strAnyPort.size(), "LookupAddress=127.0.0.1:" + std::to_string(nPort) + "\n");
    std::ofstream(settings) << strSettings;
  }

  // The symbols the lookup offers for a part of a name, as the "Symbol Lookup" dialog lists them;
  // asked again while the data manager's page is not up yet.
  std::set<std::u16string> Offered(const std::u16string& strName) {
    std::set<std::u16string> setSymbols;
    WaitUntil(
        [&] {
          lookuptest::LookupRowSink rows;
          IDataVendor* pClone = m_source.Clone();
          pClone->AddEventObject(&rows);
          if (pClone->LookupSymbol(strName.c_str()) != 0) {
            for (const auto& row : rows.WaitEnds(1)) {
              if (!row.bEnd) setSymbols.insert(plat::Utf8ToUtf16(row.symbol));
            }
          }
          pClone->RemoveEventObject(&rows);
          pClone->DestroyClone();
          return !setSymbols.empty();
        },
        kPatience);
    return setSymbols;
  }

  // A new document on the symbol: the last price of its quote, and option rows of its nearest month.
  void ExpectQuoteAndOptions(const std::u16string& strSymbol) {
    SCOPED_TRACE(plat::Utf16ToUtf8(strSymbol));
    ASSERT_EQ(m_pInstance->SetAsset(strSymbol.c_str(), RES_DAILY, 0, 1.0), 1);
    ASSERT_EQ(m_pInstance->RequestOptionChain(kStrikes, 1), 1);
    const EngineNameList vAsset{strSymbol};
    ASSERT_EQ(m_pInstance->SetActiveSymbols(COLUMN_KIND_ASSET, &vAsset), 1);
    EXPECT_TRUE(WaitUntil([&] { return Value(COLUMN_KIND_ASSET, strSymbol, u"Last").has_value(); }, kPatience))
        << "no quote";
    EXPECT_TRUE(WaitUntil([&] { return !Rows(COLUMN_KIND_OPTION).empty(); }, kPatience)) << "no options";
  }
};

}  // namespace

TEST_F(LookupOffers, EverySymbolTheLookupOffersHasAQuoteAndOptions) {
  std::string strError;
  const auto universe = dalmux::ParseUniverse(dalmux::DefaultUniverseText(), strError);
  ASSERT_TRUE(universe) << strError;

  StartInstance({COLUMN_KIND_ASSET});
  // Selecting the data source connects it, which starts the data manager from "StartPath".
  ASSERT_EQ(m_pInstance->SelectDataSource(u"Korvane"), 1);

  // What a user finds by the name of each underlying (every one of them has options). The names the
  // universe lists as known to the lookup alone are no underlyings and are not looked up.
  std::set<std::u16string> setOffered;
  for (const auto& underlying : universe->underlyings) {
    SCOPED_TRACE(underlying.name);
    const auto setFound = Offered(plat::Utf8ToUtf16(underlying.name));
    EXPECT_FALSE(setFound.empty()) << "the lookup offers nothing";
    setOffered.insert(setFound.begin(), setFound.end());
  }
  for (const auto& strSymbol : setOffered) ExpectQuoteAndOptions(strSymbol);
}
