#pragma once
// The fixtures of the adapter tests over the fake data library: the adapter started for the whole
// program (and the connections the tests need opened on its data thread), and an object of its own
// with a recording sink for one test.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "marketdata/adapter/KorvaneDV.h"
#include "tests/marketdata/adapter/AdapterTestSupport.h"

namespace adaptertest {

// Starts the adapter under the fake library's settings before the first test, runs pOpen (when
// given) on the data thread, and stops the adapter after the last test.
class AdapterEnvironment : public testing::Environment {
 public:
  AdapterEnvironment(int nVersion, std::function<void()> pOpen);
  void SetUp() override;
  void TearDown() override;

 private:
  int m_nVersion;
  std::function<void()> m_pOpen;
  std::unique_ptr<CKorvaneDV> m_pSource;
};

// Opens the data manager connection, as the data thread does.
void OpenDataManager();

// An adapter object with a recording sink, given back when the test ends or at Destroy.
struct Client {
  Client() : pDV(new CKorvaneDV()) { pDV->AddEventObject(&sink); }
  ~Client() { Destroy(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  void Destroy();
  CKorvaneDV* operator->() const { return pDV; }
  CKorvaneDV* pDV;
  RecordingSink sink;
};

// Where the fake's call log stands now, for CallsSince and CountCalls.
std::size_t Mark();

}  // namespace adaptertest
