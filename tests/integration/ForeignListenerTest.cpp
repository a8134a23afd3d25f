// Another user of the machine who takes the data manager's names or its bar service's port first: the
// program sends that user nothing (no login, no password); it starts its own data manager all the
// same and shows its quotes, or says on standard error and in its log why it does not log in.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "columns/base/ColumnKinds.h"
#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/system/ConfigFolder.h"
#include "platform/profile/ProfileFile.h"
#include "platform/system/PresenceMarker.h"
#include "tests/integration/LiveEngineFixture.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/StandardErrorCapture.h"

using liveengine::DataManagersOf;
using liveengine::LiveEngine;
using liveengine::WaitUntil;
using foreignuser::ForeignListener;
using foreignuser::ForeignName;

namespace {

class ForeignListenerTest : public LiveEngine {};

}  // namespace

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
