/*
 * Checks that several writers saving into one registry store at once lose none of each other's
 * values, first as forked processes and then as threads. Each writer creates the shared key and
 * sets its own DWORD values. The parent then reads every expected value back and checks that the
 * key holds no extra one. The fixture points the registry at a fresh temporary folder before each
 * test and clears it after, so each test starts from an empty store.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/registry/Registry.h"
#include "tests/platform/registry/TempFolder.h"

namespace {

using namespace plat;

constexpr int kWriters = 4;
constexpr int kValuesEach = 25;
constexpr char16_t kKeyPath[] = u"Software\\Korvane\\Calvexa\\Indicators\\Shared";

// Unique per writer and index, so no two writers touch the same value: writer 2, index 7 gives
// "writer2_7".
std::u16string ValueName(int writer, int index) {
  return U16("writer" + std::to_string(writer) + "_" + std::to_string(index));
}

// Writes this writer's values, each a DWORD that encodes who wrote it; answers the number of failures.
int WriteValues(int writer) {
  HKEY key = nullptr;
  // If the key cannot be made, every value counts as failed, so the child's exit status is
  // nonzero.
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return kValuesEach;
  int failures = 0;
  for (int i = 0; i < kValuesEach; ++i) {
    // Indexes stay below 1000, so the number tells both who wrote it and which one: writer 3,
    // index 24 gives 3024.
    const DWORD number = static_cast<DWORD>(writer * 1000 + i);
    if (RegSetValueEx(key, ValueName(writer, i).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4) !=
        ERROR_SUCCESS)
      ++failures;
  }
  RegCloseKey(key);
  return failures;
}

void ExpectEveryValueOfEveryWriter() {
  HKEY key = nullptr;
  // An ASSERT inside a void helper returns only from the helper, stopping the reads but not the
  // calling test.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, &key), ERROR_SUCCESS);
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int i = 0; i < kValuesEach; ++i) {
      DWORD number = 0, size = 4;
      ASSERT_EQ(RegQueryValueEx(key, ValueName(writer, i).c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&number),
                                &size),
                ERROR_SUCCESS)
          << "writer " << writer << " value " << i;
      EXPECT_EQ(number, static_cast<DWORD>(writer * 1000 + i));
    }
  }
  DWORD chars = 64;
  char16_t name[64];
  // Index 100 is one past the last expected value, so ERROR_NO_MORE_ITEMS proves the key holds
  // exactly these values.
  EXPECT_EQ(RegEnumValue(key, kWriters * kValuesEach, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

class PlatRegistryConcurrency : public ::testing::Test {
 protected:
  void SetUp() override { SetRegistryFolder(folder_.Path()); }
  void TearDown() override { SetRegistryFolder({}); }
  TempFolder folder_;
};

TEST_F(PlatRegistryConcurrency, ProcessesWritingOneStoreLoseNoValue) {
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child exits with its failure count, at most 25, which fits in an exit status; _exit runs
    // no exit handlers inherited from the test process.
    if (pid == 0) ::_exit(WriteValues(writer));
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed writes in a child";
  }
  ExpectEveryValueOfEveryWriter();
}

TEST_F(PlatRegistryConcurrency, ThreadsWritingOneStoreLoseNoValue) {
  std::vector<int> failures(kWriters, 0);
  std::vector<std::thread> threads;
  for (int writer = 0; writer < kWriters; ++writer)
    threads.emplace_back([&failures, writer] { failures[writer] = WriteValues(writer); });
  for (auto& thread : threads) thread.join();
  for (int count : failures) EXPECT_EQ(count, 0);
  ExpectEveryValueOfEveryWriter();
}

}  // namespace
