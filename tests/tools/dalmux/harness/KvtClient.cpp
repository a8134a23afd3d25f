/*
 * Gives tests a typed way into the data library: one process-wide table of function pointers,
 * resolved by ordinal from the library at KvtapiPath(), and a client that owns one connection with
 * its own event. ReadUntil waits on that event in slices of at most 50 ms and drains every waiting
 * message after each wait, so messages are collected even when a wait ends by timeout. Drain
 * shares one read buffer per client and grows it when the library reports it too small. Every
 * library call goes through KvtLibrary::Get(), so the first one loads the library and throws when
 * it cannot.
 */
#include "KvtClient.h"

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "DalmuxProcess.h"
#include "platform/threads/Wait.h"

namespace dalmux_test {

const KvtLibrary& KvtLibrary::Get() {
  // A function-local static built by a lambda is initialised once, even with several threads; if
  // the lambda throws, the next call to Get tries the load again.
  static KvtLibrary library = [] {
    KvtLibrary l{};
    std::string error;
    l.module_ = plat::DynamicLibrary::Load(KvtapiPath(), error);
    if (!l.module_) throw std::runtime_error("cannot load the data library: " + error);
    // take casts the untyped address found for the ordinal to the slot's own pointer type, stores
    // it and reports whether one was found.
    auto take = [&l](auto& slot, std::uint16_t ordinal) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(l.module_->Function(ordinal));
      return slot != nullptr;
    };
    // The && chain stops at the first missing ordinal, so later slots stay null from the
    // value-initialisation of l and complete is false.
    l.complete = take(l.Shutdown, KVT_ORD_SHUTDOWN) && take(l.OpenConnection, KVT_ORD_OPEN_CONNECTION) &&
                 take(l.CloseConnection, KVT_ORD_CLOSE_CONNECTION) &&
                 take(l.RequestDailyBars, KVT_ORD_REQUEST_DAILY_BARS) && take(l.SetProxy, KVT_ORD_SET_PROXY) &&
                 take(l.RequestIntradayBars, KVT_ORD_REQUEST_INTRADAY_BARS) &&
                 take(l.SendRequest, KVT_ORD_SEND_REQUEST) && take(l.CancelRequest, KVT_ORD_CANCEL_REQUEST) &&
                 take(l.ReadMessage, KVT_ORD_READ_MESSAGE) && take(l.GetConnectionInfo, KVT_ORD_GET_CONNECTION_INFO) &&
                 take(l.OpenRecord, KVT_ORD_OPEN_RECORD) && take(l.CloseRecord, KVT_ORD_CLOSE_RECORD) &&
                 take(l.FirstField, KVT_ORD_FIRST_FIELD) && take(l.NextField, KVT_ORD_NEXT_FIELD) &&
                 take(l.PrepareRecord, KVT_ORD_PREPARE_RECORD) && take(l.FieldId, KVT_ORD_FIELD_ID) &&
                 take(l.FieldSize, KVT_ORD_FIELD_SIZE) && take(l.FieldChar, KVT_ORD_FIELD_CHAR) &&
                 take(l.FieldTime, KVT_ORD_FIELD_TIME) && take(l.FieldLong, KVT_ORD_FIELD_LONG) &&
                 take(l.FieldText, KVT_ORD_FIELD_TEXT) && take(l.FieldBlock, KVT_ORD_FIELD_BLOCK) &&
                 take(l.FieldStringList, KVT_ORD_FIELD_STRING_LIST) && take(l.LoadRecord, KVT_ORD_LOAD_RECORD) &&
                 take(l.PriceToDouble, KVT_ORD_PRICE_TO_DOUBLE) && take(l.ClassifySymbol, KVT_ORD_CLASSIFY_SYMBOL);
    // Returning l hands over the unique_ptr to the loaded module, so the library stays loaded for
    // as long as the static lives.
    return l;
  }();
  return library;
}

std::string Message::Text() const {
  // Without a zero byte the whole of data becomes the text; bytes 'A','B',0,'C' give "AB".
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(data.data(), 0, data.size()));
  return std::string(data.begin(), end ? data.begin() + (end - data.data()) : data.end());
}

// buffer_ starts at 64 bytes and is grown by Drain. The open result is kept rather than thrown, so
// a test can assert on a failed open.
KvtClient::KvtClient(const std::string& host, const std::string& user, const std::string& password, int type)
    : event_(false, false), buffer_(64) {
  openResult_ = KvtLibrary::Get().OpenConnection(host.c_str(), user.c_str(), password.c_str(), type, &handle_, &event_,
                                                 0, 0, 0);
}

// A failed open that wrote no handle leaves handle_ null, and nothing is closed.
KvtClient::~KvtClient() {
  if (handle_) KvtLibrary::Get().CloseConnection(handle_);
}

std::int32_t KvtClient::Info(int element) const {
  std::int32_t info[KVT_INFO_SIZE] = {};
  // -1 means the query failed, not a status.
  if (KvtLibrary::Get().GetConnectionInfo(handle_, info) != KVT_OK) return -1;
  return info[element];
}

int KvtClient::Status() const { return Info(KVT_INFO_STATUS); }

bool KvtClient::WaitStatus(int status, int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Status is read before the deadline check, so a status already reached answers true even with a
  // timeout of 0; polls every 10 ms.
  while (Status() != status) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    plat::Sleep(10);
  }
  return true;
}

int KvtClient::Send(const std::string& text, int kind) const {
  return KvtLibrary::Get().SendRequest(handle_, text.c_str(), kind);
}

void KvtClient::Drain(std::vector<Message>& into) {
  for (;;) {
    Message m;
    char symbol[256];
    // size goes in as the buffer's capacity and comes back as the byte count of the message, or
    // the size it needs.
    std::int32_t size = static_cast<std::int32_t>(buffer_.size());
    const int result = KvtLibrary::Get().ReadMessage(handle_, &m.type, &m.subtype, symbol, sizeof symbol,
                                                     buffer_.data(), &size);
    // When the buffer is too small, it grows to the reported size and the read is repeated.
    if (result == KVT_ERR_BUFFER) {
      buffer_.resize(static_cast<std::size_t>(size));
      continue;
    }
    // Any other result, including no more messages, ends the drain; messages already added stay in
    // into.
    if (result != KVT_OK) return;
    m.symbol = symbol;
    // Only the size bytes written are copied, not the whole buffer.
    m.data.assign(buffer_.begin(), buffer_.begin() + size);
    into.push_back(std::move(m));
  }
}

std::vector<Message> KvtClient::ReadUntil(const std::function<bool(const std::vector<Message>&)>& done, int timeoutMs) {
  std::vector<Message> messages;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // done is tested before the first wait, so a condition already true of no messages returns at
  // once; the last round can pass the deadline by up to one wait and a drain.
  while (!done(messages) && std::chrono::steady_clock::now() < deadline) {
    plat::WaitForSingleObject(event_, 50);
    Drain(messages);
  }
  return messages;
}

std::vector<Message> KvtClient::ReadFor(int ms) {
  // The condition never holds, so this reads for the whole ms and answers everything read.
  return ReadUntil([](const std::vector<Message>&) { return false; }, ms);
}

bool HasType(const std::vector<Message>& messages, int type, const std::string& symbol) {
  for (const auto& m : messages) {
    // An empty symbol matches messages of any symbol.
    if (m.type == type && (symbol.empty() || m.symbol == symbol)) return true;
  }
  return false;
}

}  // namespace dalmux_test
