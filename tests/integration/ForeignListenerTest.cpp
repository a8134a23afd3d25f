// Another user of the machine who takes the data manager's names or one of its ports first: the
// program sends that user nothing (no login, no password); it starts its own data manager all the
// same and shows its quotes, or says on standard error and in its log why it does not log in. A port
// taken leaves only its service out of the data manager, which says so in its log.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "columns/base/ColumnKinds.h"
#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/files/ConfigFolder.h"
#include "platform/profile/ProfileFile.h"
#include "platform/files/PresenceMarker.h"
#include "tests/integration/LiveEngineFixture.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/StandardErrorCapture.h"

using liveengine::DataManagersOf;
using liveengine::LiveEngine;
using liveengine::WaitUntil;
using foreignuser::ForeignListener;
using foreignuser::ForeignName;

namespace {

// Counts the quotes of IBM that reach the data source.
class QuoteCount : public IDataVendorEvent {
 public:
  void OnVendorData(const tagsFundamentalData* pData) override {
    if (pData->strSymbol == u"IBM" && pData->dwMask != 0) ++m_nQuotes;
  }
  void OnVendorLastBars(const char16_t*, const tagBAR*, int) override {}
  void OnVendorEndData() override {}
  void OnVendorNotify(int, void*) override {}
  void OnVendorSeriesInfo(const tagSERIESLIST*) override {}
  void OnVendorOptionSymbols(const tagOPTIONSYMBOL*, int) override {}
  int Quotes() const { return m_nQuotes; }

 private:
  std::atomic<int> m_nQuotes{0};
};

// A clone of the data source with its own quote count, as a page of the program subscribes.
struct QuoteClient {
  explicit QuoteClient(IDataVendor& source) : pDV(source.Clone()) { pDV->AddEventObject(&quotes); }
  ~QuoteClient() {
    pDV->RemoveEventObject(&quotes);
    pDV->DestroyClone();
  }
  QuoteClient(const QuoteClient&) = delete;
  QuoteClient& operator=(const QuoteClient&) = delete;
  IDataVendor* pDV;
  QuoteCount quotes;
};

class ForeignListenerTest : public LiveEngine {
 protected:
  // Another user listens first on the port that the settings key names (the lookup page's made a
  // fixed one): the data manager the data source starts serves without that one service, quotes
  // come to the data source through its local socket all the same, and its log names the service,
  // the address and the user.
  void ExpectQuotesWhileAnotherUserHolds(const std::string& strKey, const std::string& strService);
};

// Sets the key of dalmux.ini to the value (the key is there already).
void SetDataManagerSetting(const std::string& strKey, const std::string& strValue) {
  const auto file = plat::ConfigFolder() / "dalmux.ini";
  std::string strText = ReadWholeFile(file);
  const auto start = strText.find("\n" + strKey + "=") + 1;
  ASSERT_GT(start, 0u) << strKey << " in " << strText;
  strText.replace(start, strText.find('\n', start) - start, strKey + "=" + strValue);
  WriteWholeFile(file, strText);
}

void ForeignListenerTest::ExpectQuotesWhileAnotherUserHolds(const std::string& strKey, const std::string& strService) {
  if (strKey == "LookupAddress") SetDataManagerSetting(strKey, "127.0.0.1:" + std::to_string(FreeLoopbackPort()));
  const std::string strAddress = plat::ReadProfileString("dalmux", strKey.c_str(), "", "dalmux.ini");
  ASSERT_EQ(strAddress.rfind("127.0.0.1:", 0), 0u) << strAddress;
  ForeignListener foreign({}, {{ForeignName::kTcpListener, strAddress}});
  ASSERT_TRUE(foreign.Ready());

  ASSERT_EQ(m_source.Initialize("Velmora", 1, 0), 1);
  ASSERT_GT(m_source.Connect(SERVER_MASK_ENGINE), 0);
  QuoteClient client(m_source);
  ASSERT_GT(client.pDV->AdviseSymbol(u"IBM", 0), 0);
  EXPECT_TRUE(WaitUntil([&] { return client.quotes.Quotes() >= 3; }))
      << "quotes of IBM: " << client.quotes.Quotes() << "; data managers running: " << DataManagersOf(m_strSettings).size();
  EXPECT_EQ(DataManagersOf(m_strSettings).size(), 1u);
  const auto log = plat::kvt::MessageLogPath(plat::ProfileFilePath("dalmux.ini"));
  const std::string strSaid = "dalmux: " + strService + " is out: cannot listen on " + strAddress +
                              ": Address already in use; the port is held by user nobody (uid 65534)";
  EXPECT_NE(ReadWholeFile(log).find(strSaid), std::string::npos) << "the log " << log << ": " << ReadWholeFile(log);
  EXPECT_EQ(foreign.Counts().second, 0) << "bytes the other user's listener received";
}

}  // namespace

TEST_F(ForeignListenerTest, AnotherUsersListenerOnTheLookupPortLeavesTheQuotesFlowing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the other user's listener as the user nobody";
  ExpectQuotesWhileAnotherUserHolds("LookupAddress", "the lookup page");
}

TEST_F(ForeignListenerTest, AnotherUsersListenerOnTheBarServicePortLeavesTheQuotesFlowing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the other user's listener as the user nobody";
  ExpectQuotesWhileAnotherUserHolds("InternetAddress", "the bar service");
}

TEST_F(ForeignListenerTest, AnotherUsersListenerGetsNothingAndTheProgramStartsItsOwnDataManager) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the other user's listener as the user nobody";
  const std::string strInstance = "livetest" + std::to_string(::getpid());
  const std::string strTitle = "Brisklane DataManager (" + strInstance + ")";
  const std::string strKey = plat::kvt::DataManagerKey(strInstance, {});
  // The names a data manager of this instance went by once, one for every user of the machine; and
  // this user's private folder in the temporary folder, made first by the other user, with the
  // data manager's socket and presence marker in it.
  const std::string strTaken = m_runtime.OwnFolder().string();
  ForeignListener foreign({strTaken}, {{ForeignName::kListener, "velmora-dalmux/" + strInstance},
                                       {ForeignName::kMarker, "Korvane/window/" + strTitle},
                                       {ForeignName::kListener, strTaken + "/" + plat::kvt::DataManagerSocketFileName(strKey)},
                                       {ForeignName::kMarker, strTaken + "/" + plat::PresenceMarkerFileName(strTitle, strKey)}});
  ASSERT_TRUE(foreign.Ready());

  StartInstance({COLUMN_KIND_ASSET, COLUMN_KIND_OPTION});
  const EngineNameList vOptions = OpenChain();
  EXPECT_GE(vOptions.size(), 20u);
  EXPECT_TRUE(WaitUntil([&] { return Value(COLUMN_KIND_ASSET, u"IBM", u"Last").has_value(); }))
      << "the asset's last price never came";
  EXPECT_EQ(DataManagersOf(m_strSettings).size(), 1u) << "the program started its own data manager";
  EXPECT_TRUE(std::filesystem::exists(plat::ConfigFolder() / "run" / plat::kvt::DataManagerSocketFileName(strKey)))
      << "the data manager listens in the settings folder, the other user having taken the temporary one";
  EXPECT_EQ(foreign.Counts(), (std::pair<long, long>{0, 0})) << "connections and bytes the other user received";
}

// The bar service's port is a loopback port that any user may take while this user's data manager
// does not run. Another user listening there first gets not one byte: the data source hangs up on
// that listener before its login (with the password) goes out, and says so on its standard error.
TEST_F(ForeignListenerTest, AnotherUsersListenerOnTheBarServicePortGetsNoLogin) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the other user's listener as the user nobody";
  const std::string strBars = plat::ReadProfileString("dalmux", "InternetAddress", "", "dalmux.ini");
  ASSERT_FALSE(strBars.empty());
  ForeignListener foreign({}, {{ForeignName::kTcpListener, strBars}});
  ASSERT_TRUE(foreign.Ready());
  StandardErrorCapture said(m_strSettings + "/stderr.txt");

  StartInstance({COLUMN_KIND_ASSET});
  EXPECT_EQ(m_pInstance->SelectDataSource(u"Korvane"), 1);
  // The bar connections (types 2, 32 and 4) each try the port, and again as they retry.
  EXPECT_TRUE(WaitUntil([&] { return foreign.Counts().first >= 6; })) << "connections offered: " << foreign.Counts().first;
  EXPECT_EQ(foreign.Counts().second, 0) << "bytes the other user's listener received";
  EXPECT_TRUE(WaitUntil([&] {
    const std::string text = said.Text();
    return text.find(strBars) != std::string::npos && text.find("another user") != std::string::npos;
  })) << "standard error: " << said.Text();
  // A program started from the desktop has no standard error a user sees: the log beside the settings
  // keeps the same line.
  const auto log = plat::kvt::MessageLogPath(plat::ProfileFilePath("dalmux.ini"));
  EXPECT_TRUE(WaitUntil([&] {
    const std::string text = ReadWholeFile(log);
    return text.find(strBars) != std::string::npos && text.find("another user") != std::string::npos;
  })) << "the log " << log << ": " << ReadWholeFile(log);
  EXPECT_EQ(foreign.Counts().second, 0) << "bytes the other user's listener received";
}
