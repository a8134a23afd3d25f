// Opening the connections to the data manager and the servers, starting the data manager program,
// and the connection status.

#include <string.h>

#include <array>
#include <vector>

#include "marketdata/adapter/KorvaneDV.h"
#include "marketdata/adapter/RequestBlocks.h"
#include "marketdata/adapter/SharedState.h"
#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/profile/ProfileFile.h"
#include "platform/files/PresenceMarker.h"
#include "platform/system/ShellExecute.h"

namespace {

constexpr std::size_t SETTING_BUFFER_SIZE = 256;
constexpr std::size_t PATH_BUFFER_SIZE = 260;
constexpr char LOCAL_HOST[] = "localhost";
constexpr char DATA_MANAGER_PROGRAM[] = "dalmux.exe";

// A setting read into a fixed buffer. A secret is wiped when it goes out of scope, so the password
// lives only as long as the connections are being opened.
class CSetting {
 public:
  CSetting(const char* szKey, std::size_t nSize) : m_vBuffer(nSize, '\0') {
    plat::GetPrivateProfileString(CKorvaneDV::SETTINGS_SECTION, szKey, "", m_vBuffer.data(),
                                  static_cast<plat::DWORD>(m_vBuffer.size()), CKorvaneDV::SETTINGS_FILE);
  }
  ~CSetting() { ::explicit_bzero(m_vBuffer.data(), m_vBuffer.size()); }
  CSetting(const CSetting&) = delete;
  CSetting& operator=(const CSetting&) = delete;

  const char* Text() const { return m_vBuffer.data(); }
  bool IsEmpty() const { return m_vBuffer[0] == '\0'; }

 private:
  std::vector<char> m_vBuffer;
};

std::string ConfiguredInstance() {
  return plat::ReadProfileString(CKorvaneDV::SETTINGS_SECTION, "Instance", plat::kvt::kDefaultInstance,
                                 CKorvaneDV::SETTINGS_FILE);
}

}  // namespace

int CKorvaneDV::Connect(int nServerMask) {
  auto pBlock = std::make_unique<tagCONNECTREQUEST>();
  pBlock->nServerMask = nServerMask;
  return QueueRequest(&APCConnect, std::move(pBlock));
}

std::string CKorvaneDV::DataManagerTitle() {
  // A private data manager instance (one per test run, say) is known by its own title.
  return plat::kvt::DataManagerTitle(ConfiguredInstance());
}

std::string CKorvaneDV::DataManagerScope() {
  return plat::kvt::DataManagerKey(ConfiguredInstance(), plat::ProfileFilePath(SETTINGS_FILE));
}

bool CKorvaneDV::StartDataManager(const std::string& strStartPath) {
  auto& shared = Shared();
  if (shared.bBrisklaneRun || plat::FindWindow(DataManagerTitle(), DataManagerScope())) return true;
  shared.bBrisklaneRun = 1;
  const std::string strProgram = strStartPath + DATA_MANAGER_PROGRAM;
  // In its own folder, not in whatever folder this program was started in, which anyone may have
  // chosen. A failed start is not an error here: the connection is attempted all the same.
  return plat::ShellExecute(nullptr, "open", strProgram.c_str(), nullptr, strStartPath.c_str(), plat::SW_SHOWNORMAL) !=
         plat::SE_ERR_OOM_OR_RESOURCES;
}

void CKorvaneDV::APCConnect(CKorvaneDV& dv, std::unique_ptr<tagAPCHEAD> pBlock) {
  const int nServerMask = static_cast<tagCONNECTREQUEST&>(*pBlock).nServerMask;
  const CSetting address("InternetAddress", SETTING_BUFFER_SIZE);
  const CSetting user("InternetUserName", SETTING_BUFFER_SIZE);
  const CSetting password("InternetPassword", SETTING_BUFFER_SIZE);
  if (address.IsEmpty() || user.IsEmpty() || password.IsEmpty()) return;
  CKorvaneConnection& connection = *dv.m_pConnection;
  // The folder the data manager is started from; the data library comes from there too (CKvtLibrary).
  const CSetting startPath("startpath", PATH_BUFFER_SIZE);

  if ((nServerMask & TS_DATA_MANAGER) != 0 && !connection.IsOpen(CONN_DATA_MANAGER)) {
    if (startPath.IsEmpty()) return;
    if (!StartDataManager(startPath.Text())) return;
    if (connection.Open(CONN_DATA_MANAGER, LOCAL_HOST, user.Text(), password.Text()) != KVT_OK) return;
  }
  if ((nServerMask & TS_INTERNET) != 0 && !connection.IsOpen(CONN_INTERNET2)) {
    // The first connection may be open from an attempt whose second half was refused.
    if (!connection.IsOpen(CONN_INTERNET) &&
        connection.Open(CONN_INTERNET, address.Text(), user.Text(), password.Text()) != KVT_OK) {
      return;
    }
    if (connection.Open(CONN_INTERNET2, address.Text(), user.Text(), password.Text()) != KVT_OK) return;
  }
  if ((nServerMask & TS_HISTORY) != 0 && !connection.IsOpen(CONN_HISTORY)) {
    connection.Open(CONN_HISTORY, address.Text(), user.Text(), password.Text());
  }
}

int CKorvaneDV::GetConnectionStatus(enumTypeServer eServer, enumConnectionStatus& eStatus) {
  KvtHandle hConnection = nullptr;
  switch (static_cast<int>(eServer)) {
    case TS_DATA_MANAGER: hConnection = m_pConnection->Handle(CONN_DATA_MANAGER); break;
    case TS_INTERNET:
      hConnection = m_pConnection->Handle(CONN_INTERNET);
      if (hConnection == nullptr) hConnection = m_pConnection->Handle(CONN_INTERNET2);
      break;
    case TS_HISTORY: hConnection = m_pConnection->Handle(CONN_HISTORY); break;
    default: return 0;
  }
  if (hConnection == nullptr) return 0;
  std::array<std::int32_t, KVT_INFO_SIZE> aInfo{};
  // A connection closed meanwhile by the shut-down answers an error: reported as not open.
  if (m_pConnection->Library().GetConnectionInfo(hConnection, aInfo.data()) != KVT_OK) return 0;
  eStatus = static_cast<enumConnectionStatus>(aInfo[KVT_INFO_STATUS]);
  return 1;
}
