/*
 * Wraps the data library, which is reached only by ordinal. Each call fetches its function through
 * Get, which first runs Load. When the library or the function is unavailable, the call returns a
 * fixed fallback instead of calling. The library file is looked for in the folder named by the
 * "StartPath" setting, and otherwise by its bare name. Loading happens once: an atomic flag gives
 * a lock-free fast path, and the mutex guards the single load.
 */
#include "marketdata/adapter/KvtLibrary.h"

#include <filesystem>

#include "marketdata/adapter/KorvaneDV.h"
#include "platform/profile/ProfileFile.h"
#include "platform/files/SearchPath.h"

// Same as the three-argument overload, with the failure kind discarded.
std::unique_ptr<plat::DynamicLibrary> CKvtLibrary::LoadBesideDataManager(std::string_view name, std::string& error) {
  plat::DynamicLibrary::Failure failure = plat::DynamicLibrary::Failure::none;
  return LoadBesideDataManager(name, error, failure);
}

std::unique_ptr<plat::DynamicLibrary> CKvtLibrary::LoadBesideDataManager(std::string_view name, std::string& error,
                                                                          plat::DynamicLibrary::Failure& failure) {
  // Read at each attempt: the settings may name the folder only after the program started.
  const std::string strFolder = plat::ReadProfileString(CKorvaneDV::SETTINGS_SECTION, "StartPath", "",
                                                        CKorvaneDV::SETTINGS_FILE);
  // An empty or relative setting skips the folder and goes straight to the bare-name load.
  if (plat::IsAbsoluteFolder(strFolder)) {
    const std::filesystem::path file = std::filesystem::path(strFolder) / name;
    // The error_code form keeps exists from throwing; an error counts as "not there".
    std::error_code ignored;
    // When the file exists, its load result is returned as it is, without falling back to the bare
    // name.
    if (std::filesystem::exists(file, ignored)) return plat::DynamicLibrary::Load(file.string(), error, failure);
  }
  return plat::DynamicLibrary::Load(name, error, failure);
}

bool CKvtLibrary::Load() {
  // Fast path with no lock once the acquire load sees the flag set.
  if (IsLoaded()) return true;
  std::lock_guard lock(m_mtxLoad);
  // Another thread may have finished loading while this one waited for the mutex.
  if (m_pModule) return true;
  std::string error;
  m_pModule = LoadBesideDataManager(kFileName, error);
  // A failure leaves both members unset, so the next call tries again and rereads the settings.
  if (!m_pModule) return false;
  // The release store publishes m_pModule before IsLoaded's acquire load can return true.
  m_bLoaded.store(true, std::memory_order_release);
  return true;
}

void CKvtLibrary::Shutdown() {
  if (auto fn = Get<KvtShutdownFn>(KVT_ORD_SHUTDOWN)) fn();
}

int CKvtLibrary::OpenConnection(const char* host, const char* user, const char* password, int type,
                                KvtHandle* handle, plat::Event* event) {
  auto fn = Get<KvtOpenConnectionFn>(KVT_ORD_OPEN_CONNECTION);
  // The three trailing arguments are always passed as 0.
  return fn ? fn(host, user, password, type, handle, event, 0, 0, 0) : KVT_ERR_NO_LIBRARY;
}

int CKvtLibrary::CloseConnection(KvtHandle handle) {
  auto fn = Get<KvtCloseConnectionFn>(KVT_ORD_CLOSE_CONNECTION);
  return fn ? fn(handle) : KVT_ERR_NO_LIBRARY;
}

int CKvtLibrary::GetConnectionInfo(KvtHandle handle, std::int32_t* info) {
  auto fn = Get<KvtGetConnectionInfoFn>(KVT_ORD_GET_CONNECTION_INFO);
  return fn ? fn(handle, info) : KVT_ERR_NO_LIBRARY;
}

int CKvtLibrary::SendRequest(KvtHandle handle, const char* text, int kind) {
  auto fn = Get<KvtSendRequestFn>(KVT_ORD_SEND_REQUEST);
  return fn ? fn(handle, text, kind) : KVT_ERR_NO_LIBRARY;
}

int CKvtLibrary::CancelRequest(KvtHandle handle, const char* text) {
  auto fn = Get<KvtCancelRequestFn>(KVT_ORD_CANCEL_REQUEST);
  return fn ? fn(handle, text) : KVT_ERR_NO_LIBRARY;
}

int CKvtLibrary::ReadMessage(KvtHandle handle, std::int32_t* type, std::int32_t* subtype, char* symbol,
                             int symbolSize, void* data, std::int32_t* dataSize) {
  auto fn = Get<KvtReadMessageFn>(KVT_ORD_READ_MESSAGE);
  return fn ? fn(handle, type, subtype, symbol, symbolSize, data, dataSize) : KVT_ERR_NO_LIBRARY;
}

int CKvtLibrary::RequestIntradayBars(KvtHandle handle, const char* symbol, std::int32_t from, std::int32_t to,
                                     int minutes, std::int32_t key) {
  auto fn = Get<KvtRequestIntradayBarsFn>(KVT_ORD_REQUEST_INTRADAY_BARS);
  // A fixed 0 is passed between the bar length and the key.
  return fn ? fn(handle, symbol, from, to, minutes, 0, key) : KVT_ERR_NO_LIBRARY;
}

int CKvtLibrary::RequestDailyBars(KvtHandle handle, const char* symbol, std::int32_t from, std::int32_t to,
                                  int weekly, std::int32_t key) {
  auto fn = Get<KvtRequestDailyBarsFn>(KVT_ORD_REQUEST_DAILY_BARS);
  // The fixed values 0 and 1 are passed between the weekly flag and the key.
  return fn ? fn(handle, symbol, from, to, weekly, 0, 1, key) : KVT_ERR_NO_LIBRARY;
}

int CKvtLibrary::ClassifySymbol(const char* symbol) {
  auto fn = Get<KvtClassifySymbolFn>(KVT_ORD_CLASSIFY_SYMBOL);
  return fn ? fn(symbol) : 0;
}

double CKvtLibrary::PriceToDouble(std::int32_t packed, unsigned char baseCode) {
  auto fn = Get<KvtPriceToDoubleFn>(KVT_ORD_PRICE_TO_DOUBLE);
  return fn ? fn(packed, baseCode) : 0.0;
}

int CKvtLibrary::SetProxy(const char* host, int port, int version, const char* user, const char* password) {
  auto fn = Get<KvtSetProxyFn>(KVT_ORD_SET_PROXY);
  return fn ? fn(host, port, version, user, password) : KVT_ERR_NO_LIBRARY;
}

int CKvtLibrary::OpenRecord(std::int32_t size, KvtRecordHandle* record) {
  auto fn = Get<KvtOpenRecordFn>(KVT_ORD_OPEN_RECORD);
  return fn ? fn(size, record) : KVT_ERR_NO_LIBRARY;
}

int CKvtLibrary::LoadRecord(KvtRecordHandle record, const void* data, std::int32_t size) {
  auto fn = Get<KvtLoadRecordFn>(KVT_ORD_LOAD_RECORD);
  return fn ? fn(record, data, size) : KVT_ERR_NO_LIBRARY;
}

int CKvtLibrary::PrepareRecord(KvtRecordHandle record) {
  auto fn = Get<KvtPrepareRecordFn>(KVT_ORD_PREPARE_RECORD);
  // The record is always prepared with the fixed arguments 1 and 1.
  return fn ? fn(record, 1, 1) : KVT_ERR_NO_LIBRARY;
}

int CKvtLibrary::CloseRecord(KvtRecordHandle record) {
  auto fn = Get<KvtCloseRecordFn>(KVT_ORD_CLOSE_RECORD);
  return fn ? fn(record) : KVT_ERR_NO_LIBRARY;
}

int CKvtLibrary::FirstField(KvtRecordHandle record) {
  auto fn = Get<KvtFirstFieldFn>(KVT_ORD_FIRST_FIELD);
  return fn ? fn(record) : KVT_ERR_NO_LIBRARY;
}

int CKvtLibrary::NextField(KvtRecordHandle record) {
  auto fn = Get<KvtNextFieldFn>(KVT_ORD_NEXT_FIELD);
  return fn ? fn(record) : KVT_ERR_NO_LIBRARY;
}

std::uint16_t CKvtLibrary::FieldId(KvtRecordHandle record) {
  auto fn = Get<KvtFieldIdFn>(KVT_ORD_FIELD_ID);
  return fn ? fn(record) : 0;
}

std::int32_t CKvtLibrary::FieldSize(KvtRecordHandle record) {
  auto fn = Get<KvtFieldSizeFn>(KVT_ORD_FIELD_SIZE);
  return fn ? fn(record) : 0;
}

char CKvtLibrary::FieldChar(KvtRecordHandle record) {
  auto fn = Get<KvtFieldCharFn>(KVT_ORD_FIELD_CHAR);
  return fn ? fn(record) : '\0';
}

std::int32_t CKvtLibrary::FieldTime(KvtRecordHandle record) {
  auto fn = Get<KvtFieldTimeFn>(KVT_ORD_FIELD_TIME);
  // Answers -1, not 0, when the function is unavailable.
  return fn ? fn(record) : -1;
}

std::int32_t CKvtLibrary::FieldLong(KvtRecordHandle record) {
  auto fn = Get<KvtFieldLongFn>(KVT_ORD_FIELD_LONG);
  return fn ? fn(record) : 0;
}

int CKvtLibrary::FieldText(KvtRecordHandle record, char* buffer, std::int32_t size) {
  auto fn = Get<KvtFieldTextFn>(KVT_ORD_FIELD_TEXT);
  // Answers 0 when unavailable, which the record reader treats as empty text.
  return fn ? fn(record, buffer, size) : 0;
}

void* CKvtLibrary::FieldBlock(KvtRecordHandle record, void* buffer, std::int32_t size) {
  auto fn = Get<KvtFieldBlockFn>(KVT_ORD_FIELD_BLOCK);
  return fn ? fn(record, buffer, size) : nullptr;
}

char** CKvtLibrary::FieldStringList(KvtRecordHandle record, void* buffer, std::int32_t size) {
  auto fn = Get<KvtFieldStringListFn>(KVT_ORD_FIELD_STRING_LIST);
  return fn ? fn(record, buffer, size) : nullptr;
}
