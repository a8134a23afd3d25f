// A scripted stand-in for the data library: connections that exist only in memory, messages the test
// queues, and a log of every call. Loaded by the adapter through its ordinal table like the real one.

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kvtapi/KvtApi.h"
#include "platform/kvtapi/RecordCursor.h"
#include "platform/libraries/OrdinalTable.h"
#include "platform/threads/Event.h"
#include "tests/marketdata/adapter/fake_library/FakeKvtScript.h"

// One queued message as ReadMessage hands it out; flags holds FAKE_MESSAGE_* misbehaviours that
// apply when it is read.
struct FakeMessage {
  int type = 0;
  int subtype = 0;
  std::string symbol;
  std::vector<unsigned char> data;
  int flags = 0;
};

// A record handle is the address of one of these, owned by FakeState::records.
struct KvtRecord {
  plat::kvt::RecordCursor cursor;
};

// A KvtHandle points at one of these. open turns false on close or Shutdown, but the object stays
// until FakeReset. event, when set, is signalled on each pushed message.
struct KvtConnection {
  int type = 0;
  plat::Event* event = nullptr;
  bool open = true;
  int status = KVT_STATUS_CONNECTED;
  int logins = 1;
  std::deque<FakeMessage> messages;
};

namespace {

// State shared by all exports; the functions that read or change it lock mutex first.
struct FakeState {
  std::mutex mutex;
  std::vector<std::unique_ptr<KvtConnection>> connections;  // kept until reset, so stale handles stay readable
  std::vector<std::string> calls;
  std::map<int, int> results;  // ordinal -> scripted answer
  std::string password;        // of the last connection opened
  int refusedType = 0;         // connections of this type are refused
  // Keyed by the same pointer handed out as the handle, so lookup and erase by handle are direct.
  std::map<KvtRecord*, std::unique_ptr<KvtRecord>> records;
};

FakeState& State() {
  static FakeState state;
  return state;
}

// An ordinal with no scripted result answers KVT_OK, so a test only sets the calls it wants to
// fail.
int ResultOf(FakeState& state, int ordinal) {
  auto it = state.results.find(ordinal);
  return it == state.results.end() ? KVT_OK : it->second;
}

// Scans newest first. When several connections of a type are open, the most recently opened one
// gets pushed messages and status changes; a closed one is never picked.
KvtConnection* OpenOfType(FakeState& state, int type) {
  for (auto it = state.connections.rbegin(); it != state.connections.rend(); ++it) {
    if ((*it)->open && (*it)->type == type) return it->get();
  }
  return nullptr;
}

// Matches by address among connections still held, and only while open. A closed or shut-down
// handle answers false without being read.
bool IsLive(FakeState& state, KvtHandle handle) {
  return std::any_of(state.connections.begin(), state.connections.end(),
                     [handle](const auto& connection) { return connection.get() == handle && connection->open; });
}

void Shutdown() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.calls.push_back("Shutdown");
  // Connections are only marked closed, never freed. Their queued messages stay and still count in
  // FakePending.
  for (auto& connection : state.connections) connection->open = false;
}

int OpenConnection(const char* host, const char* user, const char* password, int type, KvtHandle* handle, plat::Event* event,
                   int, int, int) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // Logging comes before the refusal check, so refused opens appear in the log and the password is
  // kept even for them.
  state.calls.push_back("OpenConnection " + std::to_string(type) + " " + (host ? host : "") + " " + (user ? user : ""));
  state.password = password ? password : "";
  // Refusal by type takes precedence over any result scripted for the open ordinal.
  const int result = type == state.refusedType ? KVT_ERR_ARGUMENT : ResultOf(state, KVT_ORD_OPEN_CONNECTION);
  if (result != KVT_OK) return result;
  auto connection = std::make_unique<KvtConnection>();
  connection->type = type;
  connection->event = event;
  *handle = connection.get();
  state.connections.push_back(std::move(connection));
  return KVT_OK;
}

int CloseConnection(KvtHandle handle) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // A second close of the same handle answers KVT_ERR_HANDLE and logs nothing.
  if (!IsLive(state, handle)) return KVT_ERR_HANDLE;
  state.calls.push_back("CloseConnection " + std::to_string(handle->type));
  handle->open = false;
  handle->event = nullptr;
  return KVT_OK;
}

int SetProxy(const char* host, int port, int version, const char*, const char*) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.calls.push_back("SetProxy " + std::string(host ? host : "") + " " + std::to_string(port) + " " +
                        std::to_string(version));
  return ResultOf(state, KVT_ORD_SET_PROXY);
}

int GetConnectionInfo(KvtHandle handle, std::int32_t* info) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (!IsLive(state, handle)) return KVT_ERR_HANDLE;
  // info must have room for KVT_INFO_SIZE entries; slots other than type, status and connects read
  // 0.
  std::fill(info, info + KVT_INFO_SIZE, 0);
  info[KVT_INFO_TYPE] = handle->type;
  info[KVT_INFO_STATUS] = handle->status;
  info[KVT_INFO_CONNECTS] = handle->logins;
  return KVT_OK;
}

int ReadMessage(KvtHandle handle, std::int32_t* type, std::int32_t* subtype, char* symbol, int symbolSize,
                void* data, std::int32_t* dataSize) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (!IsLive(state, handle)) return KVT_ERR_HANDLE;
  if (handle->messages.empty()) return KVT_ERR_NO_MESSAGE;
  FakeMessage& message = handle->messages.front();
  const auto size = static_cast<std::int32_t>(message.data.size());
  // For example, a 40-byte message with *dataSize 16 sets *dataSize to 40 and answers
  // KVT_ERR_BUFFER. The message stays queued, so a retry with a bigger buffer gets it.
  if (size > *dataSize) {
    *dataSize = size;
    return KVT_ERR_BUFFER;
  }
  *type = message.type;
  *subtype = message.subtype;
  if (message.flags & FAKE_MESSAGE_UNTERMINATED_SYMBOL) {
    // Fills all symbolSize bytes with 'S' and writes no terminator.
    std::memset(symbol, 'S', static_cast<std::size_t>(symbolSize));
  } else {
    // Copies at most symbolSize - 1 characters and then terminates. "IBM" into a 3-byte buffer
    // reads back as "IB".
    const auto length = std::min(message.symbol.size(), static_cast<std::size_t>(symbolSize - 1));
    std::memcpy(symbol, message.symbol.data(), length);
    symbol[length] = '\0';
  }
  if (!message.data.empty()) std::memcpy(data, message.data.data(), message.data.size());
  *dataSize = (message.flags & FAKE_MESSAGE_OVERSTATED_SIZE) ? *dataSize + 1000 : size;
  // The message leaves the queue only on success.
  handle->messages.pop_front();
  return KVT_OK;
}

// Accepted requests are logged as "SendRequest <kind> <text>", refused ones as "Refused <kind> <text>".
int SendRequest(KvtHandle handle, const char* text, int kind) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (!IsLive(state, handle)) return KVT_ERR_HANDLE;
  const int result = ResultOf(state, KVT_ORD_SEND_REQUEST);
  // Any scripted result other than KVT_OK is both logged as refused and returned.
  state.calls.push_back((result == KVT_OK ? "SendRequest " : "Refused ") + std::to_string(kind) + " " + text);
  return result;
}

int CancelRequest(KvtHandle handle, const char* text) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (!IsLive(state, handle)) return KVT_ERR_HANDLE;
  const int result = ResultOf(state, KVT_ORD_CANCEL_REQUEST);
  state.calls.push_back((result == KVT_OK ? "CancelRequest " : "RefusedCancel ") + std::string(text));
  return result;
}

// Logged as "RequestIntradayBars <type> <symbol> <from> <to> <minutes> <key>" and "RequestDailyBars
// <symbol> <from> <to> <weekly> <key>"; refused ones begin with "Refused".
int RequestIntradayBars(KvtHandle handle, const char* symbol, std::int32_t from, std::int32_t to, int minutes, int,
                        std::int32_t key) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (!IsLive(state, handle)) return KVT_ERR_HANDLE;
  const int result = ResultOf(state, KVT_ORD_REQUEST_INTRADAY_BARS);
  // The intraday line includes the connection type; the daily line does not.
  state.calls.push_back((result == KVT_OK ? "" : "Refused") + std::string("RequestIntradayBars ") +
                        std::to_string(handle->type) + " " + symbol + " " + std::to_string(from) + " " +
                        std::to_string(to) + " " + std::to_string(minutes) + " " + std::to_string(key));
  return result;
}

int RequestDailyBars(KvtHandle handle, const char* symbol, std::int32_t from, std::int32_t to, int weekly, int, int,
                     std::int32_t key) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (!IsLive(state, handle)) return KVT_ERR_HANDLE;
  const int result = ResultOf(state, KVT_ORD_REQUEST_DAILY_BARS);
  state.calls.push_back((result == KVT_OK ? "" : "Refused") + std::string("RequestDailyBars ") + symbol + " " +
                        std::to_string(from) + " " + std::to_string(to) + " " + std::to_string(weekly) + " " +
                        std::to_string(key));
  return result;
}

// Answers what the test set for the ordinal (0 unless set): nonzero picks the first internet connection.
int ClassifySymbol(const char*) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  return ResultOf(state, KVT_ORD_CLASSIFY_SYMBOL);
}

// Acts on the newest open connection of that type; KVT_ERR_HANDLE when none is open.
int FakeSetStatus(int connectionType, int status, int logins) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  KvtConnection* connection = OpenOfType(state, connectionType);
  if (connection == nullptr) return KVT_ERR_HANDLE;
  connection->status = status;
  connection->logins = logins;
  return KVT_OK;
}

// Codes 0 to 9 count units of 10^-code; any other code counts whole units.
double PriceToDouble(std::int32_t packed, unsigned char code) {
  double value = packed;
  // Packed 12345 with code 2 gives 123.45; with code 12 the loop never runs and it gives 12345.0.
  for (int i = 0; code <= 9 && i < code; ++i) value /= 10.0;
  return value;
}

// Records are walked by the same cursor the real library uses, so the tests build them with the
// library's record writer.
plat::kvt::RecordCursor* Cursor(KvtRecordHandle record) {
  // Returns null for an unknown or closed handle. Each field accessor below then answers its empty
  // value or KVT_ERR_HANDLE.
  auto& state = State();
  std::lock_guard lock(state.mutex);
  auto it = state.records.find(record);
  return it == state.records.end() ? nullptr : &it->second->cursor;
}

int OpenRecord(std::int32_t size, KvtRecordHandle* record) {
  // A negative size or a null out-pointer is rejected before any state is touched or logged.
  if (size < 0 || record == nullptr) return KVT_ERR_ARGUMENT;
  auto& state = State();
  std::lock_guard lock(state.mutex);
  auto entry = std::make_unique<KvtRecord>(KvtRecord{plat::kvt::RecordCursor(static_cast<std::size_t>(size))});
  *record = entry.get();
  state.records.emplace(entry.get(), std::move(entry));
  state.calls.push_back("OpenRecord");
  return KVT_OK;
}

int CloseRecord(KvtRecordHandle record) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // An erase count of 0 means the handle is unknown or already closed. Erasing destroys the record
  // and its cursor.
  if (state.records.erase(record) == 0) return KVT_ERR_HANDLE;
  state.calls.push_back("CloseRecord");
  return KVT_OK;
}

int LoadRecord(KvtRecordHandle record, const void* data, std::int32_t size) {
  auto* cursor = Cursor(record);
  return cursor ? cursor->Load(data, size) : KVT_ERR_HANDLE;
}
int PrepareRecord(KvtRecordHandle record, int, int) {
  auto* cursor = Cursor(record);
  return cursor ? cursor->Prepare() : KVT_ERR_HANDLE;
}
int FirstField(KvtRecordHandle record) {
  auto* cursor = Cursor(record);
  return cursor ? cursor->First() : KVT_ERR_HANDLE;
}
int NextField(KvtRecordHandle record) {
  auto* cursor = Cursor(record);
  return cursor ? cursor->Next() : KVT_ERR_HANDLE;
}
std::uint16_t FieldId(KvtRecordHandle record) {
  auto* cursor = Cursor(record);
  return cursor ? cursor->Id() : 0;
}
std::int32_t FieldSize(KvtRecordHandle record) {
  auto* cursor = Cursor(record);
  return cursor ? cursor->Size() : 0;
}
char FieldChar(KvtRecordHandle record) {
  auto* cursor = Cursor(record);
  return cursor ? cursor->NextChar() : '\0';
}
std::int32_t FieldNumber(KvtRecordHandle record) {
  auto* cursor = Cursor(record);
  return cursor ? cursor->Number() : 0;
}
int FieldText(KvtRecordHandle record, char* buffer, std::int32_t size) {
  auto* cursor = Cursor(record);
  return cursor ? cursor->Text(buffer, size) : 0;
}
void* FieldBlock(KvtRecordHandle record, void* buffer, std::int32_t size) {
  auto* cursor = Cursor(record);
  return cursor ? cursor->Block(buffer, size) : nullptr;
}
char** FieldStringList(KvtRecordHandle record, void* buffer, std::int32_t size) {
  auto* cursor = Cursor(record);
  return cursor ? cursor->StringList(buffer, size) : nullptr;
}

int FakePassword(char* buffer, int size) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (size > 0) {
    // Copies at most size - 1 characters and terminates. "secret" with size 4 gives "sec" and
    // answers 6, so a caller can pass size 0 to learn the length first.
    const auto length = std::min(state.password.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, state.password.data(), length);
    buffer[length] = '\0';
  }
  return static_cast<int>(state.password.size());
}

void FakeRefuseType(int connectionType) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.refusedType = connectionType;
}

// Frees every connection and record and clears every script, including the refused type.
void FakeReset() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.connections.clear();
  state.calls.clear();
  state.results.clear();
  state.records.clear();
  state.password.clear();
  state.refusedType = 0;
}

int FakeCalls(char* buffer, int size) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  std::string text;
  // Each call ends in '\n'. The copy is cut and terminated as in FakePassword, and the full length
  // is answered.
  for (const auto& call : state.calls) text += call + "\n";
  if (size > 0) {
    const auto length = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
  }
  return static_cast<int>(text.size());
}

int FakePushMessage(int connectionType, int type, int subtype, const char* symbol, const void* data, int size,
                    int flags) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  KvtConnection* connection = OpenOfType(state, connectionType);
  if (connection == nullptr) return KVT_ERR_HANDLE;
  // A null symbol is queued as empty.
  FakeMessage message{type, subtype, symbol ? symbol : "", {}, flags};
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Data is copied only for a non-null pointer and a positive size; otherwise the message has no
  // data.
  if (bytes != nullptr && size > 0) message.data.assign(bytes, bytes + size);
  connection->messages.push_back(std::move(message));
  // Signals the connection's event so a reader waiting on it wakes for the new message.
  if (connection->event) connection->event->Set();
  return KVT_OK;
}

void FakeSetResult(int ordinal, int result) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.results[ordinal] = result;
}

int FakePending(int connectionType) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  int pending = 0;
  // Counts queued messages on every connection of the type, closed ones included.
  for (const auto& connection : state.connections) {
    if (connection->type == connectionType) pending += static_cast<int>(connection->messages.size());
  }
  return pending;
}

}  // namespace

// The table the adapter loads by ordinal. FIELD_TIME and FIELD_LONG both map to FieldNumber. The
// FAKE_ ordinals are the scripting calls the tests use.
extern "C" __attribute__((visibility("default"))) const plat::OrdinalTable* VelmoraOrdinalTable() {
  static const plat::OrdinalExport exports[] = {
      plat::ExportOrdinal(KVT_ORD_SHUTDOWN, &Shutdown),
      plat::ExportOrdinal(KVT_ORD_OPEN_CONNECTION, &OpenConnection),
      plat::ExportOrdinal(KVT_ORD_CLOSE_CONNECTION, &CloseConnection),
      plat::ExportOrdinal(KVT_ORD_SET_PROXY, &SetProxy),
      plat::ExportOrdinal(KVT_ORD_GET_CONNECTION_INFO, &GetConnectionInfo),
      plat::ExportOrdinal(KVT_ORD_READ_MESSAGE, &ReadMessage),
      plat::ExportOrdinal(KVT_ORD_SEND_REQUEST, &SendRequest),
      plat::ExportOrdinal(KVT_ORD_CANCEL_REQUEST, &CancelRequest),
      plat::ExportOrdinal(KVT_ORD_PRICE_TO_DOUBLE, &PriceToDouble),
      plat::ExportOrdinal(KVT_ORD_REQUEST_INTRADAY_BARS, &RequestIntradayBars),
      plat::ExportOrdinal(KVT_ORD_REQUEST_DAILY_BARS, &RequestDailyBars),
      plat::ExportOrdinal(KVT_ORD_CLASSIFY_SYMBOL, &ClassifySymbol),
      plat::ExportOrdinal(FAKE_ORD_SET_STATUS, &FakeSetStatus),
      plat::ExportOrdinal(KVT_ORD_OPEN_RECORD, &OpenRecord),
      plat::ExportOrdinal(KVT_ORD_CLOSE_RECORD, &CloseRecord),
      plat::ExportOrdinal(KVT_ORD_LOAD_RECORD, &LoadRecord),
      plat::ExportOrdinal(KVT_ORD_PREPARE_RECORD, &PrepareRecord),
      plat::ExportOrdinal(KVT_ORD_FIRST_FIELD, &FirstField),
      plat::ExportOrdinal(KVT_ORD_NEXT_FIELD, &NextField),
      plat::ExportOrdinal(KVT_ORD_FIELD_ID, &FieldId),
      plat::ExportOrdinal(KVT_ORD_FIELD_SIZE, &FieldSize),
      plat::ExportOrdinal(KVT_ORD_FIELD_CHAR, &FieldChar),
      plat::ExportOrdinal(KVT_ORD_FIELD_TIME, &FieldNumber),
      plat::ExportOrdinal(KVT_ORD_FIELD_LONG, &FieldNumber),
      plat::ExportOrdinal(KVT_ORD_FIELD_TEXT, &FieldText),
      plat::ExportOrdinal(KVT_ORD_FIELD_BLOCK, &FieldBlock),
      plat::ExportOrdinal(KVT_ORD_FIELD_STRING_LIST, &FieldStringList),
      plat::ExportOrdinal(FAKE_ORD_PASSWORD, &FakePassword),
      plat::ExportOrdinal(FAKE_ORD_REFUSE_TYPE, &FakeRefuseType),
      plat::ExportOrdinal(FAKE_ORD_RESET, &FakeReset),
      plat::ExportOrdinal(FAKE_ORD_CALLS, &FakeCalls),
      plat::ExportOrdinal(FAKE_ORD_PUSH_MESSAGE, &FakePushMessage),
      plat::ExportOrdinal(FAKE_ORD_SET_RESULT, &FakeSetResult),
      plat::ExportOrdinal(FAKE_ORD_PENDING, &FakePending),
  };
  // The entry count comes from std::size, so adding an export needs no other change.
  static const plat::OrdinalTable table{plat::kOrdinalTableVersion, std::size(exports), exports};
  return &table;
}
