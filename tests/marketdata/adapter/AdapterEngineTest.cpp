// The engine on live data: an engine instance selects the adapter as its data source, which
// connects to a data manager running on loopback; the instance subscribes its asset, asks the option
// chain, and builds its option rows from the series list and the futures options the adapter
// collects. The asset is a futures contract: the engine files option symbols by the root before
// their space, which the futures option symbols of the data manager carry.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "DalmuxProcess.h"
#include "columns/base/ColumnKinds.h"
#include "engine/instance/EngineInstance.h"
#include "engine/manager/EngineManager.h"
#include "marketdata/adapter/KorvaneDV.h"
#include "marketdata/adapter/VendorTime.h"
#include "platform/registry/Registry.h"
#include "tests/marketdata/adapter/AdapterTestSupport.h"

namespace {

// Polls until the option group holds at least nRows rows (a generous minute at most).
EngineNameList WaitForOptionRows(const CEngineInstance& instance, std::size_t nRows) {
  EngineNameList vNames;
  for (int i = 0; i < 6000; ++i) {
    vNames.clear();
    instance.GetSymbolList(COLUMN_KIND_OPTION, &vNames, 0, 0, nullptr);
    if (vNames.size() >= nRows) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return vNames;
}

// The nearest quarterly contract of the simulated future, from the list of contracts the first
// known candidate is answered with (the others of the coming year and a half are unknown symbols).
std::u16string FirstFuturesContract(CKorvaneDV& source) {
  const int nYear = CurrentUtcYear();
  for (int nCandidate = 0; nCandidate < 8; ++nCandidate) {
    const std::u16string strCandidate = std::u16string(u"ES ") + u"HMUZ"[nCandidate % 4] +
                                        static_cast<char16_t>(u'0' + (nYear + nCandidate / 4) % 10);
    IDataVendor* pClone = source.Clone();
    adaptertest::RecordingSink sink;
    pClone->AddEventObject(&sink);
    const bool bAnswered = pClone->RequestOptions(strCandidate.c_str()) > 0 && sink.WaitFor("SeriesInfo", 1);
    pClone->RemoveEventObject(&sink);
    pClone->DestroyClone();
    if (!bAnswered) return {};
    const auto vLists = sink.SeriesLists();
    if (vLists.empty() || vLists[0].mSeries.empty()) continue;
    // The contract that expires first.
    const auto itFirst =
        std::min_element(vLists[0].mSeries.begin(), vLists[0].mSeries.end(),
                         [](const auto& a, const auto& b) { return a.second.setMonths < b.second.setMonths; });
    return itFirst->first;
  }
  return {};
}

}  // namespace

TEST(AdapterEngine, AnEngineInstanceBuildsItsOptionRowsFromLiveData) {
  dalmux_test::DalmuxProcess dalmux;
  ASSERT_TRUE(dalmux.Start()) << dalmux.Output();
  const std::string strBin = std::filesystem::path(dalmux_test::KvtapiPath()).parent_path().string() + "/";
  adaptertest::WriteSettings("[dalmux]\nStartPath=" + strBin + "\nInternetAddress=" + dalmux.BarAddress() +
                             "\nInternetUserName=" + dalmux.Options().user + "\nInternetPassword=" +
                             dalmux.Options().password + "\nInstance=" + dalmux.Instance() + "\n");
  plat::SetRegistryFolder(adaptertest::SettingsFolder());

  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  auto pManager = std::make_unique<CEngineManager>();
  ASSERT_EQ(pManager->StartThread(), 1);
  ASSERT_EQ(pManager->RegisterDataSource(&source), 1);
  CEngineInstance* pInstance = pManager->CreateInstance();
  ASSERT_NE(pInstance, nullptr);

  ASSERT_EQ(pInstance->SelectDataSource(u"Korvane"), 1);
  const std::u16string strContract = FirstFuturesContract(source);
  ASSERT_FALSE(strContract.empty()) << dalmux.Output();
  ASSERT_EQ(pInstance->SetAsset(strContract.c_str(), RES_DAILY, 0, 1.0), 1);
  // Three strikes on each side of the price, calls and puts, in the nearest month.
  ASSERT_EQ(pInstance->RequestOptionChain(3, 1), 1);
  const EngineNameList vRows = WaitForOptionRows(*pInstance, 12);
  EXPECT_EQ(vRows.size(), 12u) << dalmux.Output();
  int nCalls = 0;
  for (const std::u16string& strRow : vRows) {
    EXPECT_EQ(strRow.substr(0, strContract.size()), strContract);
    nCalls += strRow.size() > strContract.size() && strRow[strContract.size()] == u'C' ? 1 : 0;
  }
  EXPECT_EQ(nCalls, 6);

  pInstance->ReleaseDataSource();
  EXPECT_EQ(pManager->DestroyInstance(pInstance), 1);
  pManager->UnregisterDataSource(&source);
  pManager.reset();
  source.Uninitialize();
  plat::SetRegistryFolder({});
  dalmux.Stop();
}
