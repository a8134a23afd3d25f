// Where this user's data manager runs when another user made the private folder in the temporary
// folder first: a program started later finds the running one wherever it went, connects to it and
// starts no second one; and a settings path too long for a socket address in the settings folder
// still leaves a folder for the data manager.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "columns/base/ColumnKinds.h"
#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/files/ConfigFolder.h"
#include "platform/system/ShellExecute.h"
#include "tests/integration/LiveEngineFixture.h"
#include "tests/support/ForeignUser.h"

using liveengine::DataManagersOf;
using foreignuser::ForeignListener;
using liveengine::LiveEngine;
using liveengine::WaitUntil;

namespace fs = std::filesystem;

namespace {

class DataManagerLookupTest : public LiveEngine {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make the other user's folder as the user nobody";
    LiveEngine::SetUp();
  }

  // The engine shows IBM's quote and its option rows, from one data manager only.
  void ExpectConnectedToOneDataManager() {
    StartInstance({COLUMN_KIND_ASSET, COLUMN_KIND_OPTION});
    EXPECT_GE(OpenChain().size(), 20u);
    EXPECT_TRUE(WaitUntil([&] { return Value(COLUMN_KIND_ASSET, u"IBM", u"Last").has_value(); }))
        << "the asset's last price never came";
    EXPECT_EQ(DataManagersOf(m_strSettings).size(), 1u);
  }

  std::string SocketFileName() const {
    return plat::kvt::DataManagerSocketFileName(plat::kvt::DataManagerKey("livetest" + std::to_string(::getpid()), {}));
  }
};

}  // namespace

TEST_F(DataManagerLookupTest, AProgramFindsTheDataManagerThatWentToTheSettingsFolderAndStartsNoSecond) {
  const fs::path taken = m_runtime.OwnFolder();
  auto foreign = std::make_unique<ForeignListener>(std::vector<std::string>{taken.string()},
                                                   std::vector<foreignuser::ForeignName>{});
  ASSERT_TRUE(foreign->Ready());
  // This user's data manager, started as a program starts it while the other user's folder stands,
  // listens in the settings folder.
  ASSERT_EQ(plat::ShellExecute(nullptr, "open", DATA_MANAGER_PROGRAM, nullptr, nullptr, plat::SW_SHOWNORMAL),
            plat::SE_STARTED);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(plat::ConfigFolder() / "run" / SocketFileName()); }));
  const auto vFirst = DataManagersOf(m_strSettings);
  ASSERT_EQ(vFirst.size(), 1u);
  // The other user leaves and the folder goes; the next program would make it its own.
  foreign.reset();
  fs::remove_all(taken);

  ExpectConnectedToOneDataManager();
  EXPECT_EQ(DataManagersOf(m_strSettings), vFirst) << "the data manager that served is the first one";
}

TEST_F(DataManagerLookupTest, ALongSettingsPathWithTheTemporaryFolderTakenStillConnects) {
  MoveSettingsTo(std::string(60, 's'));
  ASSERT_GE((plat::ConfigFolder() / "dalmux.ini").native().size(), 76u);
  ForeignListener foreign({m_runtime.OwnFolder().string()}, {});
  ASSERT_TRUE(foreign.Ready());

  ExpectConnectedToOneDataManager();
}
