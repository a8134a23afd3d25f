#pragma once
// The data library libkvtapi.so, loaded on first use and reached only by ordinal. Every call answers
// a failure when the library cannot be loaded (KVT_ERR_NO_LIBRARY, a null pointer or 0), so callers
// treat a missing library like a refused call. Safe to use from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/kvtapi/KvtApi.h"
#include "platform/libraries/DynamicLibrary.h"

// The library could not be loaded, or lacks the function.
inline constexpr int KVT_ERR_NO_LIBRARY = -1000;

class CKvtLibrary {
 public:
  static constexpr const char* kFileName = "libkvtapi.so";

  CKvtLibrary() = default;
  CKvtLibrary(const CKvtLibrary&) = delete;
  CKvtLibrary& operator=(const CKvtLibrary&) = delete;

  // Loads the library unless it is loaded; true when it is.
  bool Load();

  // A library of the data manager's folder, the one the settings name now ("StartPath"), loaded by
  // its path when the folder holds it; else looked for by its bare name (DynamicLibrary.h). The
  // search path is never changed for it: other threads read the environment at any time. Null with
  // error saying why when nothing was loaded.
  static std::unique_ptr<plat::DynamicLibrary> LoadBesideDataManager(std::string_view name, std::string& error);
  // The same, telling why nothing was loaded (plat::DynamicLibrary::Failure).
  static std::unique_ptr<plat::DynamicLibrary> LoadBesideDataManager(std::string_view name, std::string& error,
                                                                     plat::DynamicLibrary::Failure& failure);

  bool IsLoaded() const { return m_bLoaded.load(std::memory_order_acquire); }

  void Shutdown();
  int OpenConnection(const char* host, const char* user, const char* password, int type, KvtHandle* handle,
                     plat::Event* event);
  int CloseConnection(KvtHandle handle);
  int GetConnectionInfo(KvtHandle handle, std::int32_t* info);
  int SendRequest(KvtHandle handle, const char* text, int kind);
  int CancelRequest(KvtHandle handle, const char* text);
  int ReadMessage(KvtHandle handle, std::int32_t* type, std::int32_t* subtype, char* symbol, int symbolSize,
                  void* data, std::int32_t* dataSize);
  int RequestIntradayBars(KvtHandle handle, const char* symbol, std::int32_t from, std::int32_t to, int minutes,
                          std::int32_t key);
  int RequestDailyBars(KvtHandle handle, const char* symbol, std::int32_t from, std::int32_t to, int weekly,
                       std::int32_t key);
  int ClassifySymbol(const char* symbol);
  double PriceToDouble(std::int32_t packed, unsigned char baseCode);
  int SetProxy(const char* host, int port, int version, const char* user, const char* password);

  int OpenRecord(std::int32_t size, KvtRecordHandle* record);
  int LoadRecord(KvtRecordHandle record, const void* data, std::int32_t size);
  int PrepareRecord(KvtRecordHandle record);
  int CloseRecord(KvtRecordHandle record);
  int FirstField(KvtRecordHandle record);
  int NextField(KvtRecordHandle record);
  std::uint16_t FieldId(KvtRecordHandle record);
  std::int32_t FieldSize(KvtRecordHandle record);
  char FieldChar(KvtRecordHandle record);
  std::int32_t FieldTime(KvtRecordHandle record);
  std::int32_t FieldLong(KvtRecordHandle record);
  int FieldText(KvtRecordHandle record, char* buffer, std::int32_t size);
  void* FieldBlock(KvtRecordHandle record, void* buffer, std::int32_t size);
  char** FieldStringList(KvtRecordHandle record, void* buffer, std::int32_t size);

 private:
  // The function of that ordinal cast to its type, loading the library first; null when unavailable.
  template <class Function>
  Function Get(std::uint16_t ordinal) {
    if (!Load()) return nullptr;
    return reinterpret_cast<Function>(m_pModule->Function(ordinal));
  }

  std::mutex m_mtxLoad;
  std::unique_ptr<plat::DynamicLibrary> m_pModule;  // set once, before m_bLoaded
  std::atomic<bool> m_bLoaded{false};
};
