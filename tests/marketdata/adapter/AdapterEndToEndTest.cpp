// The adapter against a running data manager on loopback, through the real data library: it finds
// the running program, connects with the settings file, subscribes quotes, and gets option series
// and strike lists of an equity, an index and a future, and the empty answer for an unknown symbol.

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "DalmuxProcess.h"
#include "marketdata/adapter/KorvaneDV.h"
#include "marketdata/adapter/VendorTime.h"
#include "platform/text/Strings.h"
#include "tests/marketdata/adapter/AdapterTestSupport.h"

using adaptertest::RecordingSink;

namespace {

// One sink per request, so each answer is looked at alone.
struct Client {
  explicit Client(IDataVendor& source) : pDV(source.Clone()) { pDV->AddEventObject(&sink); }
  ~Client() {
    pDV->RemoveEventObject(&sink);
    pDV->DestroyClone();
  }
  IDataVendor* operator->() const { return pDV; }
  IDataVendor* pDV;
  RecordingSink sink;
};

class AdapterEndToEnd : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_pDalmux = new dalmux_test::DalmuxProcess();
    ASSERT_TRUE(s_pDalmux->Start()) << s_pDalmux->Output();
    const std::string strBin = std::filesystem::path(dalmux_test::KvtapiPath()).parent_path().string() + "/";
    const auto& options = s_pDalmux->Options();
    adaptertest::WriteSettings("[dalmux]\nStartPath=" + strBin + "\nInternetAddress=" + s_pDalmux->BarAddress() +
                               "\nInternetUserName=" + options.user + "\nInternetPassword=" + options.password +
                               "\nInstance=" + s_pDalmux->Instance() + "\n");
    s_pSource = new CKorvaneDV();
    ASSERT_EQ(s_pSource->Initialize("Velmora", 1, 0), 1);
    ASSERT_GT(s_pSource->Connect(SERVER_MASK_ENGINE), 0);
  }
  static void TearDownTestSuite() {
    s_pSource->Uninitialize();
    delete s_pSource;
    s_pDalmux->Stop();
    delete s_pDalmux;
  }

  static dalmux_test::DalmuxProcess* s_pDalmux;
  static CKorvaneDV* s_pSource;
};

dalmux_test::DalmuxProcess* AdapterEndToEnd::s_pDalmux = nullptr;
CKorvaneDV* AdapterEndToEnd::s_pSource = nullptr;

}  // namespace

TEST_F(AdapterEndToEnd, TheRunningDataManagerIsConnectedAndItsStatusShown) {
  ASSERT_TRUE(adaptertest::Drain(*s_pSource)) << "the connect request did not run";
  enumConnectionStatus eStatus = CS_SHUTDOWN;
  for (int i = 0; i < 1000 && (s_pSource->GetConnectionStatus(TS_DATA_MANAGER, eStatus) == 0 || eStatus != CS_CONNECTED);
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(eStatus, CS_CONNECTED) << s_pDalmux->Output();
  EXPECT_EQ(s_pSource->GetConnectionStatus(TS_HISTORY, eStatus), 1);
}

TEST_F(AdapterEndToEnd, AnAssetIsSubscribedAndItsQuotesArrive) {
  Client client(*s_pSource);
  ASSERT_GT(client->AdviseSymbol(u"IBM", 0), 0);
  ASSERT_TRUE(client.sink.WaitFor("Data", 3)) << s_pDalmux->Output();
  const auto vQuotes = client.sink.Quotes();
  EXPECT_EQ(vQuotes[0].strSymbol, u"IBM");
  EXPECT_TRUE(vQuotes[0].Has(FD_LAST));
  EXPECT_GT(vQuotes[0].dLast, 1.0);
  EXPECT_LT(vQuotes[0].dLast, 10000.0);
  ASSERT_TRUE(vQuotes[0].Has(FD_TIME));
  // The data manager's local time encoded as UTC: within a day of now whatever the time zone.
  EXPECT_LT(std::abs(static_cast<long long>(vQuotes[0].tTime) - static_cast<long long>(std::time(nullptr))), 86400);
  EXPECT_GT(client.sink.Count("EndData"), 0);
  client->UnadviseSymbol(u"IBM");
}

TEST_F(AdapterEndToEnd, AnEquityHasItsSeriesAndStrikeLists) {
  Client series(*s_pSource);
  ASSERT_GT(series->RequestOptions(u"IBM"), 0);
  ASSERT_TRUE(series.sink.WaitFor("SeriesInfo", 1)) << s_pDalmux->Output();
  const tagSERIESLIST list = series.sink.SeriesLists().at(0);
  EXPECT_EQ(list.strSymbol, u"IBM");
  ASSERT_EQ(list.mSeries.count(u"IBM"), 1u);
  EXPECT_EQ(list.mSeries.count(u"IB"), 1u);
  const tagSERIESSELECTION& ibm = list.mSeries.at(u"IBM");
  EXPECT_EQ(ibm.setMonths.size(), 6u);
  EXPECT_EQ(ibm.nElMarker, 1);

  Client strikes(*s_pSource);
  ASSERT_GT(strikes->GetOptionStrikes(u"IBM", 0, 0), 0);
  ASSERT_TRUE(strikes.sink.WaitFor("OptionSymbols", 1));
  const auto vAll = strikes.sink.OptionLists().at(0);
  // Every strike of every month, calls and puts: the 17 first strikes, and more once the price has
  // moved past them.
  EXPECT_GE(vAll.size(), 6u * 17u * 2u);
  EXPECT_EQ(static_cast<std::size_t>(std::count_if(vAll.begin(), vAll.end(),
                                                   [](const tagOPTIONSYMBOL& option) { return option.nPut != 0; })) * 2u,
            vAll.size());
  std::set<tagEXPIRYMONTH> setMonths;
  for (const tagOPTIONSYMBOL& option : vAll) {
    EXPECT_EQ(option.strSeries, u"IBM");
    const tagVENDORDATETIME when = DecodeVendorTime(option.tExpiration);
    setMonths.insert({static_cast<std::uint16_t>(when.nYear), static_cast<std::uint16_t>(when.nMonth)});
  }
  EXPECT_EQ(setMonths, ibm.setMonths) << "the contracts expire in the months the series named";

  Client window(*s_pSource);
  ASSERT_GT(window->GetOptionStrikes(u"IBM", 140, 160), 0);
  ASSERT_TRUE(window.sink.WaitFor("OptionSymbols", 1));
  const auto vWindow = window.sink.OptionLists().at(0);
  ASSERT_FALSE(vWindow.empty());
  EXPECT_LT(vWindow.size(), vAll.size());
  for (const tagOPTIONSYMBOL& option : vWindow) {
    EXPECT_GE(option.fStrike, 140.0f);
    EXPECT_LE(option.fStrike, 160.0f);
  }
}

TEST_F(AdapterEndToEnd, AnIndexIsAnsweredUnderItsOwnSymbol) {
  Client client(*s_pSource);
  ASSERT_GT(client->RequestOptions(u"$SPX"), 0);
  ASSERT_TRUE(client.sink.WaitFor("SeriesInfo", 1)) << s_pDalmux->Output();
  const tagSERIESLIST list = client.sink.SeriesLists().at(0);
  EXPECT_EQ(list.strSymbol, u"$SPX");
  EXPECT_EQ(list.mSeries.count(u"SPX"), 1u);
}

TEST_F(AdapterEndToEnd, AFutureListsItsContractsAndTheirOptionsComeAsQuotes) {
  // The first quarterly contract the data manager lists answers with all of them; the others of
  // the coming year and a half are unknown symbols, answered with empty lists.
  const int nYear = CurrentUtcYear();
  tagSERIESLIST list;
  for (int nCandidate = 0; nCandidate < 8 && list.mSeries.empty(); ++nCandidate) {
    const std::string strCandidate = std::string("ES ") + "HMUZ"[nCandidate % 4] + std::to_string((nYear + nCandidate / 4) % 10);
    Client series(*s_pSource);
    ASSERT_GT(series->RequestOptions(plat::U16(strCandidate).c_str()), 0);
    ASSERT_TRUE(series.sink.WaitFor("SeriesInfo", 1)) << s_pDalmux->Output();
    list = series.sink.SeriesLists().at(0);
  }
  EXPECT_EQ(list.strSymbol, u"ES");
  ASSERT_EQ(list.mSeries.size(), 4u);
  const std::string strContract = plat::Utf16ToUtf8(list.mSeries.begin()->first);
  const tagEXPIRYMONTH month = *list.mSeries.begin()->second.setMonths.begin();

  Client strikes(*s_pSource);
  ASSERT_GT(strikes->GetOptionStrikes(plat::U16(strContract).c_str(), 0, 0), 0);
  ASSERT_TRUE(strikes.sink.WaitFor("OptionSymbols", 1));
  // A contract starts with 17 strikes and lists more as its price moves past them, each with a put
  // and a call.
  const auto vOptions = strikes.sink.OptionLists().at(0);
  EXPECT_GE(vOptions.size(), 17u * 2u);
  int nPuts = 0;
  for (const tagOPTIONSYMBOL& option : vOptions) {
    EXPECT_EQ(option.strSeries, u"ES");
    EXPECT_EQ(option.tExpiration, ThirdFridayOf(month.wYear, month.wMonth));
    EXPECT_GT(option.fStrike, 0.0f);
    nPuts += option.nPut;
  }
  EXPECT_EQ(static_cast<std::size_t>(nPuts) * 2u, vOptions.size());
}

TEST_F(AdapterEndToEnd, AnUnknownSymbolGetsAnEmptySeriesListAndAnEmptyStrikeList) {
  Client client(*s_pSource);
  ASSERT_GT(client->RequestOptions(u"XYZ"), 0);
  ASSERT_TRUE(client.sink.WaitFor("SeriesInfo", 1)) << s_pDalmux->Output();
  const tagSERIESLIST list = client.sink.SeriesLists().at(0);
  EXPECT_EQ(list.strSymbol, u"XYZ");
  EXPECT_TRUE(list.mSeries.empty());

  ASSERT_GT(client->GetOptionStrikes(u"XYZ", 0, 0), 0);
  ASSERT_TRUE(client.sink.WaitFor("OptionSymbols", 1));
  EXPECT_TRUE(client.sink.OptionLists().at(0).empty());
}
