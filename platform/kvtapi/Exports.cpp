// The library's exported functions and their ordinal table. Handles are checked against the live
// connections and records before use, so a stale or foreign handle answers KVT_ERR_HANDLE instead
// of touching freed memory.

#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/kvtapi/Connection.h"
#include "platform/kvtapi/KvtApi.h"
#include "platform/kvtapi/RecordCursor.h"
#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/kvtapi/wire/Payloads.h"
#include "platform/kvtapi/wire/PriceCode.h"
#include "platform/profile/ProfileFile.h"
#include "platform/libraries/OrdinalTable.h"

// The caller's handle is this entry's address; the Connection is shared so that a call which found
// it keeps it alive even if KvtShutdown drops the entry meanwhile.
struct KvtConnection {
  std::shared_ptr<plat::kvt::Connection> connection;
};
// A record handle is also its entry's address, and the cursor lives inside the entry, so it goes
// when the entry is erased.
struct KvtRecord {
  plat::kvt::RecordCursor cursor;
};

namespace {

using plat::kvt::Connection;

// Everything the library holds between calls.
struct LibraryState {
  // Guards both maps and the proxy; every access to them below takes it.
  std::mutex mutex;
  std::unordered_map<KvtConnection*, std::unique_ptr<KvtConnection>> connections;
  std::unordered_map<KvtRecord*, std::unique_ptr<KvtRecord>> records;
  std::optional<plat::kvt::ProxySettings> proxy;
};

// A function-local static is built once, on first use, even when the first calls race.
LibraryState& State() {
  static LibraryState state;
  return state;
}

// Copies the shared pointer out under the lock so the Connection stays usable after the lock is
// released; an unknown handle, including any from before KvtShutdown, gives null.
std::shared_ptr<Connection> Find(KvtHandle handle) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  auto it = state.connections.find(handle);
  return it == state.connections.end() ? nullptr : it->second->connection;
}

plat::kvt::RecordCursor* FindRecord(KvtRecordHandle record) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  auto it = state.records.find(record);
  return it == state.records.end() ? nullptr : &it->second->cursor;
}

// Refuses null, empty and longer than maxLength; a text exactly maxLength long passes.
bool ValidText(const char* text, std::size_t maxLength) {
  return text && std::strlen(text) <= maxLength && text[0] != '\0';
}

// "host" or "host/instance" of a type 1 connection; without an instance in the host, the one that
// dalmux.ini names ("Instance" in section "dalmux"), which is the one the data manager serves. The
// socket is in this user's private runtime folders; the default instance's is the settings file's own.
// False also when this user has no private runtime folder.
bool LocalDataManagerOf(const char* host, std::string& key) {
  // For host "localhost/beta" the instance is "beta", for "localhost" it is the configured one,
  // and for "localhost/" it is empty, which IsValidInstanceName judges.
  std::string_view text = host ? host : "";
  std::string configured = plat::ReadProfileString("dalmux", "Instance", plat::kvt::kDefaultInstance, "dalmux.ini");
  std::string_view instance = configured;
  if (const auto slash = text.find('/'); slash != std::string_view::npos) instance = text.substr(slash + 1);
  if (!plat::kvt::IsValidInstanceName(instance)) return false;
  // key is filled even when no socket path follows, but the open is then refused.
  key = plat::kvt::DataManagerKey(instance, plat::ProfileFilePath("dalmux.ini"));
  return !plat::kvt::DataManagerSocketPath(key).empty();
}

// The handle is checked before the arguments, so a dead handle answers KVT_ERR_HANDLE whatever the
// symbol; the type must be one of the two given, so daily bars pass KVT_CONN_HISTORY twice and
// intraday bars accept KVT_CONN_INTERNET or KVT_CONN_INTERNET2.
int SendBars(KvtHandle handle, plat::kvt::FrameType type, int servedBy1, int servedBy2, const char* symbol,
             std::int32_t from, std::int32_t to, int interval, std::int32_t key) {
  auto connection = Find(handle);
  if (!connection) return KVT_ERR_HANDLE;
  if (!ValidText(symbol, plat::kvt::kMaxTextLength)) return KVT_ERR_ARGUMENT;
  if (connection->Type() != servedBy1 && connection->Type() != servedBy2) return KVT_ERR_ARGUMENT;
  plat::kvt::BarRequestPayload payload{symbol, from, to, interval, key};
  return connection->SendBarRequest(type, plat::kvt::Encode(payload));
}

}  // namespace

extern "C" {

// The map is swapped out under the lock and each connection closed after it is released, so other
// calls are not held up while threads end. From then on every old handle answers KVT_ERR_HANDLE,
// records are destroyed at once, the proxy is forgotten, and the library can be opened again.
static void KvtShutdown() {
  std::unordered_map<KvtConnection*, std::unique_ptr<KvtConnection>> connections;
  {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    connections.swap(state.connections);
    state.records.clear();
    state.proxy.reset();
  }
  for (auto& [handle, entry] : connections) entry->connection->Close();
}

static int KvtOpenConnection(const char* host, const char* user, const char* password, int type, KvtHandle* handle,
                             plat::Event* event, int, int, int) {
  // Only null or overlong credentials are refused; an empty user or password passes, and the three
  // trailing ints are ignored.
  if (!handle || !plat::kvt::IsValidConnectionType(type) || !user || !password ||
      std::strlen(user) > plat::kvt::kMaxCredentialLength || std::strlen(password) > plat::kvt::kMaxCredentialLength) {
    return KVT_ERR_ARGUMENT;
  }
  plat::kvt::ConnectionTarget target;
  target.type = type;
  // The message log path is derived from the dalmux.ini path, whatever the type.
  target.messageLog = plat::kvt::MessageLogPath(plat::ProfileFilePath("dalmux.ini"));
  std::string error;
  if (type == KVT_CONN_DATA_MANAGER) {
    // Type 1 needs the data manager's key; every other type resolves host:port instead.
    if (!LocalDataManagerOf(host, target.localKey)) return KVT_ERR_ARGUMENT;
  } else {
    if (!host || !plat::kvt::ResolveLoopback(host, target.tcp, error)) return KVT_ERR_ARGUMENT;
    // The proxy is copied at open, so a later KvtSetProxy changes only connections opened after
    // it; type 1 connections never take one.
    std::lock_guard lock(State().mutex);
    target.proxy = State().proxy;
  }
  auto entry = std::make_unique<KvtConnection>();
  entry->connection = std::make_shared<Connection>(std::move(target), user, password, event);
  // When the wake descriptor or thread could not be made, returning drops the entry and its only
  // Connection, and *handle is left untouched.
  if (!entry->connection->Started()) return KVT_ERR_RESOURCES;
  KvtConnection* raw = entry.get();
  {
    std::lock_guard lock(State().mutex);
    // The entry is in the map before *handle is written, so the handle is live by the time the
    // caller sees it.
    State().connections.emplace(raw, std::move(entry));
  }
  *handle = raw;
  return KVT_OK;
}

// The entry stays, reporting "shut down", until KvtShutdown, so a late status read stays safe.
static int KvtCloseConnection(KvtHandle handle) {
  auto connection = Find(handle);
  if (!connection) return KVT_ERR_HANDLE;
  connection->Close();
  return KVT_OK;
}

static int KvtRequestDailyBars(KvtHandle handle, const char* symbol, std::int32_t from, std::int32_t to, int weekly,
                               int, int, std::int32_t key) {
  // weekly is folded to 1 or 0 and sent as the interval.
  return SendBars(handle, plat::kvt::FrameType::DailyBars, KVT_CONN_HISTORY, KVT_CONN_HISTORY, symbol, from, to,
                  weekly ? 1 : 0, key);
}

// A proxy elsewhere than on this machine is accepted but not used: the data manager serves loopback
// only, so such a proxy could not reach it, and it must not be handed the login.
static int KvtSetProxy(const char* host, int port, int version, const char* user, const char* password) {
  auto& state = State();
  if (!host || host[0] == '\0') {
    std::lock_guard lock(state.mutex);
    state.proxy.reset();
    return KVT_OK;
  }
  // Only version 5 and ports 1 to 65535 are taken; null credentials are refused, empty ones pass.
  if (version != 5 || port <= 0 || port > 65535 || !user || !password) return KVT_ERR_ARGUMENT;
  plat::kvt::ProxySettings proxy;
  std::string error;
  std::string address = std::string(host).find(':') != std::string::npos ? "[" + std::string(host) + "]" : host;
  const bool local = plat::kvt::ResolveLoopback(address + ":" + std::to_string(port), proxy.proxy, error);
  proxy.user = user;
  proxy.password = password;
  std::lock_guard lock(state.mutex);
  // When resolving fails, any earlier proxy is cleared as well and the call still answers KVT_OK,
  // so later bar connections go without one.
  if (local) {
    state.proxy = std::move(proxy);
  } else {
    state.proxy.reset();
  }
  return KVT_OK;
}

static int KvtRequestIntradayBars(KvtHandle handle, const char* symbol, std::int32_t from, std::int32_t to,
                                  int minutes, int, std::int32_t key) {
  // Bounds are inclusive and checked before the handle: 1 and 1440 pass, while 0 or 1441 answer
  // KVT_ERR_ARGUMENT even for a dead handle.
  if (minutes < 1 || minutes > 1440) return KVT_ERR_ARGUMENT;
  return SendBars(handle, plat::kvt::FrameType::IntradayBars, KVT_CONN_INTERNET, KVT_CONN_INTERNET2, symbol, from,
                  to, minutes, key);
}

static int KvtSendRequest(KvtHandle handle, const char* text, int kind) {
  auto connection = Find(handle);
  if (!connection) return KVT_ERR_HANDLE;
  // The kind is checked here; whether the request goes out or gets KVT_ERR_NOT_CONNECTED is the
  // Connection's decision.
  if (!ValidText(text, plat::kvt::kMaxTextLength) || !plat::kvt::IsValidRequestKind(kind)) return KVT_ERR_ARGUMENT;
  return connection->SendRequest(text, kind);
}

static int KvtCancelRequest(KvtHandle handle, const char* text) {
  auto connection = Find(handle);
  if (!connection) return KVT_ERR_HANDLE;
  if (!ValidText(text, plat::kvt::kMaxTextLength)) return KVT_ERR_ARGUMENT;
  return connection->CancelRequest(text);
}

static int KvtReadMessage(KvtHandle handle, std::int32_t* type, std::int32_t* subtype, char* symbol, int symbolSize,
                          void* data, std::int32_t* dataSize) {
  auto connection = Find(handle);
  if (!connection) return KVT_ERR_HANDLE;
  // The queue checks the type, subtype, symbol and data arguments itself.
  return connection->Queue().Read(type, subtype, symbol, symbolSize, data, dataSize);
}

static int KvtGetConnectionInfo(KvtHandle handle, std::int32_t* info) {
  // info is checked before the handle, so a null info answers KVT_ERR_ARGUMENT even for a dead
  // handle.
  if (!info) return KVT_ERR_ARGUMENT;
  auto connection = Find(handle);
  if (!connection) return KVT_ERR_HANDLE;
  connection->FillInfo(info);
  return KVT_OK;
}

static int KvtOpenRecord(std::int32_t size, KvtRecordHandle* record) {
  // A size of 0 is taken; only a negative one is refused. Records are not tied to any connection.
  if (!record || size < 0) return KVT_ERR_ARGUMENT;
  auto entry = std::make_unique<KvtRecord>(KvtRecord{plat::kvt::RecordCursor(static_cast<std::size_t>(size))});
  KvtRecord* raw = entry.get();
  std::lock_guard lock(State().mutex);
  State().records.emplace(raw, std::move(entry));
  *record = raw;
  return KVT_OK;
}

static int KvtLoadRecord(KvtRecordHandle record, const void* data, std::int32_t size) {
  auto* cursor = FindRecord(record);
  return cursor ? cursor->Load(data, size) : KVT_ERR_HANDLE;
}

static int KvtPrepareRecord(KvtRecordHandle record, int, int) {
  auto* cursor = FindRecord(record);
  return cursor ? cursor->Prepare() : KVT_ERR_HANDLE;
}

static int KvtCloseRecord(KvtRecordHandle record) {
  std::lock_guard lock(State().mutex);
  // erase returns how many entries went, so a second close of the same handle answers
  // KVT_ERR_HANDLE.
  return State().records.erase(record) ? KVT_OK : KVT_ERR_HANDLE;
}

static int KvtFirstField(KvtRecordHandle record) {
  auto* cursor = FindRecord(record);
  return cursor ? cursor->First() : KVT_ERR_HANDLE;
}

static int KvtNextField(KvtRecordHandle record) {
  auto* cursor = FindRecord(record);
  return cursor ? cursor->Next() : KVT_ERR_HANDLE;
}

// Readers that return a value rather than a code answer 0, '\0' or null for a dead handle, which
// the caller cannot tell from a real zero.
static std::uint16_t KvtFieldId(KvtRecordHandle record) {
  auto* cursor = FindRecord(record);
  return cursor ? cursor->Id() : 0;
}

static std::int32_t KvtFieldSize(KvtRecordHandle record) {
  auto* cursor = FindRecord(record);
  return cursor ? cursor->Size() : 0;
}

static char KvtFieldChar(KvtRecordHandle record) {
  auto* cursor = FindRecord(record);
  return cursor ? cursor->NextChar() : '\0';
}

// Time and long fields are both read with Number, so the two functions differ only in ordinal.
static std::int32_t KvtFieldTime(KvtRecordHandle record) {
  auto* cursor = FindRecord(record);
  return cursor ? cursor->Number() : 0;
}

static std::int32_t KvtFieldLong(KvtRecordHandle record) {
  auto* cursor = FindRecord(record);
  return cursor ? cursor->Number() : 0;
}

static int KvtFieldText(KvtRecordHandle record, char* buffer, std::int32_t size) {
  auto* cursor = FindRecord(record);
  return cursor ? cursor->Text(buffer, size) : 0;
}

static void* KvtFieldBlock(KvtRecordHandle record, void* buffer, std::int32_t size) {
  auto* cursor = FindRecord(record);
  return cursor ? cursor->Block(buffer, size) : nullptr;
}

static char** KvtFieldStringList(KvtRecordHandle record, void* buffer, std::int32_t size) {
  auto* cursor = FindRecord(record);
  return cursor ? cursor->StringList(buffer, size) : nullptr;
}

// Needs no handle or record; the conversion is PackedToDouble's.
static double KvtPriceToDouble(std::int32_t packed, unsigned char baseCode) {
  return plat::kvt::PackedToDouble(packed, baseCode);
}

// A null symbol gives 0; otherwise 1 exactly when the symbol holds no space: "ABC" gives 1, "ABC
// X" gives 0.
static int KvtClassifySymbol(const char* symbol) { return symbol && std::strchr(symbol, ' ') == nullptr ? 1 : 0; }

// Both arrays are function-local statics, so the returned pointer stays valid for the library's
// life; std::size counts the 26 entries.
__attribute__((visibility("default"))) const plat::OrdinalTable* VelmoraOrdinalTable() {
  using plat::ExportOrdinal;
  static const plat::OrdinalExport exports[] = {
      ExportOrdinal(KVT_ORD_SHUTDOWN, &KvtShutdown),
      ExportOrdinal(KVT_ORD_OPEN_CONNECTION, &KvtOpenConnection),
      ExportOrdinal(KVT_ORD_CLOSE_CONNECTION, &KvtCloseConnection),
      ExportOrdinal(KVT_ORD_REQUEST_DAILY_BARS, &KvtRequestDailyBars),
      ExportOrdinal(KVT_ORD_SET_PROXY, &KvtSetProxy),
      ExportOrdinal(KVT_ORD_REQUEST_INTRADAY_BARS, &KvtRequestIntradayBars),
      ExportOrdinal(KVT_ORD_SEND_REQUEST, &KvtSendRequest),
      ExportOrdinal(KVT_ORD_CANCEL_REQUEST, &KvtCancelRequest),
      ExportOrdinal(KVT_ORD_READ_MESSAGE, &KvtReadMessage),
      ExportOrdinal(KVT_ORD_GET_CONNECTION_INFO, &KvtGetConnectionInfo),
      ExportOrdinal(KVT_ORD_OPEN_RECORD, &KvtOpenRecord),
      ExportOrdinal(KVT_ORD_CLOSE_RECORD, &KvtCloseRecord),
      ExportOrdinal(KVT_ORD_FIRST_FIELD, &KvtFirstField),
      ExportOrdinal(KVT_ORD_NEXT_FIELD, &KvtNextField),
      ExportOrdinal(KVT_ORD_PREPARE_RECORD, &KvtPrepareRecord),
      ExportOrdinal(KVT_ORD_FIELD_ID, &KvtFieldId),
      ExportOrdinal(KVT_ORD_FIELD_SIZE, &KvtFieldSize),
      ExportOrdinal(KVT_ORD_FIELD_CHAR, &KvtFieldChar),
      ExportOrdinal(KVT_ORD_FIELD_TIME, &KvtFieldTime),
      ExportOrdinal(KVT_ORD_FIELD_LONG, &KvtFieldLong),
      ExportOrdinal(KVT_ORD_FIELD_TEXT, &KvtFieldText),
      ExportOrdinal(KVT_ORD_FIELD_BLOCK, &KvtFieldBlock),
      ExportOrdinal(KVT_ORD_FIELD_STRING_LIST, &KvtFieldStringList),
      ExportOrdinal(KVT_ORD_LOAD_RECORD, &KvtLoadRecord),
      ExportOrdinal(KVT_ORD_PRICE_TO_DOUBLE, &KvtPriceToDouble),
      ExportOrdinal(KVT_ORD_CLASSIFY_SYMBOL, &KvtClassifySymbol),
  };
  static const plat::OrdinalTable table{plat::kOrdinalTableVersion, std::size(exports), exports};
  return &table;
}

}  // extern "C"
