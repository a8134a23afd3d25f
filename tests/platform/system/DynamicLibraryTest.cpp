#include "platform/system/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/system/SearchPath.h"

namespace {

using namespace plat;

// Restores PATH after a test that changes it.
class SavedSearchPath {
 public:
  SavedSearchPath() : saved_(GetSearchPath()) {}
  ~SavedSearchPath() { ::setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

TEST(PlatDynamicLibrary, FunctionsAreReachedByOrdinal) {
  HMODULE module = LoadLibrary(ORDINAL_TEST_LIBRARY);
  ASSERT_NE(module, nullptr) << DynamicLibraryError();
  auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(module, 3));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 40), 42);  // the first entry of a repeated ordinal holds
  auto name = reinterpret_cast<const char* (*)()>(GetProcAddress(module, 72));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name(), "ordinal test library");
  auto half = reinterpret_cast<double (*)(double)>(GetProcAddress(module, 65));
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half(5.0), 2.5);
  for (std::uint16_t absent : {0, 1, 4, 71, 73, 65535}) EXPECT_EQ(GetProcAddress(module, absent), nullptr) << absent;
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetProcAddress(nullptr, 3), nullptr);
}

TEST(PlatDynamicLibrary, BareNamesAreFoundInTheSearchPath) {
  const std::filesystem::path library(ORDINAL_TEST_LIBRARY);
  const std::string bareName = library.filename().string();
  EXPECT_EQ(LoadLibrary(bareName.c_str()), nullptr);  // not in any folder the loader knows
  EXPECT_NE(DynamicLibraryError(), "");

  SavedSearchPath restore;
  ASSERT_TRUE(PrependSearchPath(library.parent_path().string()));
  std::string error;
  auto loaded = DynamicLibrary::Load(bareName, error);
  ASSERT_NE(loaded, nullptr) << error;
  EXPECT_EQ(loaded->LoadedFrom(), library.string());
  EXPECT_NE(loaded->Function(3), nullptr);
}

TEST(PlatDynamicLibrary, ALibraryWithoutATableLoadsButOffersNoOrdinals) {
  HMODULE module = LoadLibrary("libm.so.6");
  ASSERT_NE(module, nullptr) << DynamicLibraryError();
  EXPECT_EQ(GetProcAddress(module, 1), nullptr);
  FreeLibrary(module);
  EXPECT_EQ(LoadLibrary("/velmora/no/such/libkvtapi.so"), nullptr);
  EXPECT_NE(DynamicLibraryError().find("libkvtapi.so"), std::string::npos) << DynamicLibraryError();
}

TEST(PlatSearchPath, PrependPutsTheFolderFirstEachTime) {
  SavedSearchPath restore;
  ::setenv("PATH", "/usr/bin:/bin", 1);
  ASSERT_TRUE(PrependSearchPath("/opt/korvane/"));
  ASSERT_TRUE(PrependSearchPath("/opt/korvane/"));
  EXPECT_EQ(GetSearchPath(), "/opt/korvane/:/opt/korvane/:/usr/bin:/bin");
  EXPECT_FALSE(PrependSearchPath(""));
  EXPECT_FALSE(PrependSearchPath("/opt/a:/tmp/evil"));  // would become two folders
  EXPECT_EQ(GetSearchPath(), "/opt/korvane/:/opt/korvane/:/usr/bin:/bin");
  ::setenv("PATH", "/a::/b", 1);
  EXPECT_EQ(SearchPathFolders(), (std::vector<std::filesystem::path>{"/a", ".", "/b"}));
  ::unsetenv("PATH");
  EXPECT_TRUE(PrependSearchPath("/opt/korvane"));
  EXPECT_EQ(GetSearchPath(), "/opt/korvane");
}

}  // namespace
