/*
 * Starts the adapter for the whole test program and stops it afterwards. The fake library's
 * settings are applied before Initialize, and the optional open step runs on the adapter's data
 * thread. Per-test Client objects are released through Destroy.
 */
#include "tests/marketdata/adapter/AdapterFixture.h"

namespace adaptertest {

AdapterEnvironment::AdapterEnvironment(int nVersion, std::function<void()> pOpen)
    : m_nVersion(nVersion), m_pOpen(std::move(pOpen)) {}

void AdapterEnvironment::SetUp() {
  UseFakeLibrarySettings();
  m_pSource = std::make_unique<CKorvaneDV>();
  ASSERT_EQ(m_pSource->Initialize("Velmora", m_nVersion, 0), 1);
  if (m_pOpen) {
    ASSERT_TRUE(RunOnDataThread(m_pOpen));
  }
}

void AdapterEnvironment::TearDown() {
  m_pSource->Uninitialize();
  m_pSource.reset();
}

void OpenDataManager() {
  EXPECT_EQ(CKorvaneConnection::Instance().Open(CONN_DATA_MANAGER, "localhost", "trader", "secret"), KVT_OK);
}

// Setting pDV to null makes a second call do nothing, such as the destructor's after an explicit
// Destroy.
void Client::Destroy() {
  if (pDV == nullptr) return;
  pDV->RemoveEventObject(&sink);
  pDV->DestroyClone();
  pDV = nullptr;
}

std::size_t Mark() { return FakeCalls().size(); }

}  // namespace adaptertest
