#pragma once
// The data library as a test reaches it: loaded at run time and called by ordinal, and one connection
// with its event and a reader that collects messages until a condition holds.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kvtapi/KvtApi.h"
#include "platform/libraries/DynamicLibrary.h"
#include "platform/threads/Event.h"

namespace dalmux_test {

struct KvtLibrary {
  // Loads libkvtapi.so once per process; every function is present or the test fails.
  static const KvtLibrary& Get();

  KvtShutdownFn Shutdown;
  KvtOpenConnectionFn OpenConnection;
  KvtCloseConnectionFn CloseConnection;
  KvtRequestDailyBarsFn RequestDailyBars;
  KvtSetProxyFn SetProxy;
  KvtRequestIntradayBarsFn RequestIntradayBars;
  KvtSendRequestFn SendRequest;
  KvtCancelRequestFn CancelRequest;
  KvtReadMessageFn ReadMessage;
  KvtGetConnectionInfoFn GetConnectionInfo;
  KvtOpenRecordFn OpenRecord;
  KvtCloseRecordFn CloseRecord;
  KvtFirstFieldFn FirstField;
  KvtNextFieldFn NextField;
  KvtPrepareRecordFn PrepareRecord;
  KvtFieldIdFn FieldId;
  KvtFieldSizeFn FieldSize;
  KvtFieldCharFn FieldChar;
  KvtFieldTimeFn FieldTime;
  KvtFieldLongFn FieldLong;
  KvtFieldTextFn FieldText;
  KvtFieldBlockFn FieldBlock;
  KvtFieldStringListFn FieldStringList;
  KvtLoadRecordFn LoadRecord;
  KvtPriceToDoubleFn PriceToDouble;
  KvtClassifySymbolFn ClassifySymbol;
  bool complete = false;

 private:
  std::unique_ptr<plat::DynamicLibrary> module_;
};

struct Message {
  std::int32_t type = 0;
  std::int32_t subtype = 0;
  std::string symbol;
  std::vector<std::uint8_t> data;
  std::string Text() const;  // data up to its first zero byte
};

class KvtClient {
 public:
  KvtClient(const std::string& host, const std::string& user, const std::string& password, int type);
  ~KvtClient();
  KvtClient(const KvtClient&) = delete;
  KvtClient& operator=(const KvtClient&) = delete;

  int OpenResult() const { return openResult_; }
  KvtHandle Handle() const { return handle_; }
  plat::Event& Event() { return event_; }
  int Status() const;
  std::int32_t Info(int element) const;
  bool WaitStatus(int status, int timeoutMs) const;
  int Send(const std::string& text, int kind) const;

  // Reads messages (waiting on the event) until done(all messages so far) holds or timeoutMs passed;
  // answers every message read.
  std::vector<Message> ReadUntil(const std::function<bool(const std::vector<Message>&)>& done, int timeoutMs);
  std::vector<Message> ReadFor(int ms);
  // Reads the waiting messages without waiting.
  void Drain(std::vector<Message>& into);

 private:
  plat::Event event_;
  KvtHandle handle_ = nullptr;
  int openResult_ = 0;
  std::vector<std::uint8_t> buffer_;
};

bool HasType(const std::vector<Message>& messages, int type, const std::string& symbol = {});

}  // namespace dalmux_test
