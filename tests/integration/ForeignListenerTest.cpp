// Another user of the machine who takes the data manager's names first: the program sends that user
// nothing (no login, no password), starts its own data manager all the same and shows its quotes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "columns/base/ColumnKinds.h"
#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/system/ConfigFolder.h"
#include "platform/system/PresenceMarker.h"
#include "tests/integration/ForeignListener.h"
#include "tests/integration/LiveEngineFixture.h"
#include "tests/support/TemporaryRuntimeScope.h"

using liveengine::DataManagersOf;
using liveengine::ForeignListener;
using liveengine::ForeignName;
using liveengine::LiveEngine;
using liveengine::WaitUntil;

namespace {

class ForeignListenerTest : public LiveEngine {};

}  // namespace

TEST_F(ForeignListenerTest, AnotherUsersListenerGetsNothingAndTheProgramStartsItsOwnDataManager) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the other user's listener as the user nobody";
  TemporaryRuntimeScope runtime;
  const std::string strInstance = "livetest" + std::to_string(::getpid());
  const std::string strTitle = "Brisklane DataManager (" + strInstance + ")";
  const std::string strKey = plat::kvt::DataManagerKey(strInstance, {});
  // The names a data manager of this instance went by once, one for every user of the machine; and
  // this user's private folder in the temporary folder, made first by the other user, with the
  // data manager's socket and presence marker in it.
  const std::string strTaken = runtime.OwnFolder().string();
  ForeignListener foreign({strTaken}, {{ForeignName::kListener, "velmora-dalmux/" + strInstance},
                                       {ForeignName::kMarker, "Korvane/window/" + strTitle},
                                       {ForeignName::kListener, strTaken + "/" + plat::kvt::DataManagerSocketFileName(strKey)},
                                       {ForeignName::kMarker, strTaken + "/" + plat::PresenceMarkerFileName(strTitle, strKey)}});
  ASSERT_TRUE(foreign.Bound());

  StartInstance({COLUMN_KIND_ASSET, COLUMN_KIND_OPTION});
  const EngineNameList vOptions = OpenChain();
  EXPECT_GE(vOptions.size(), 20u);
  EXPECT_TRUE(WaitUntil([&] { return Value(COLUMN_KIND_ASSET, u"IBM", u"Last").has_value(); }))
      << "the asset's last price never came";
  EXPECT_EQ(DataManagersOf(m_strSettings).size(), 1u) << "the program started its own data manager";
  EXPECT_TRUE(std::filesystem::exists(plat::ConfigFolder() / "run" / plat::kvt::DataManagerSocketFileName(strKey)))
      << "the data manager listens in the settings folder, the other user having taken the temporary one";
  EXPECT_EQ(foreign.Received(), (std::pair<long, long>{0, 0})) << "connections and bytes the other user received";
}
