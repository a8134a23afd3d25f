#pragma once
// The data library libkvtapi.so: its functions, reached by ordinal (platform/libraries/OrdinalTable.h),
// their types and result codes. Callers load the library with plat::LoadLibrary("libkvtapi.so"),
// take each function with plat::GetProcAddress(module, ordinal) and cast it to the type below.
//
// Connections: KvtOpenConnection answers at once and connects in the background, retrying while the
// data manager is away; element 26 of the information block tells the state (1 try connect, 2 wait
// retry, 3 connected, 4 shut down) and can be read from any thread without blocking. The event given
// at open is set while a message waits and is a plat::Event, so a data thread waits for it with
// plat::WaitForMultipleObjectsEx, alertably. Requests are refused while the connection is not
// connected, and while more than 4 MiB of earlier ones wait to be written;
// subscriptions (kind 1) are sent again after every reconnect until cancelled. An open for which the
// system has no descriptor or thread left answers KVT_ERR_RESOURCES.
//
// Records: KvtOpenRecord, KvtLoadRecord and KvtPrepareRecord make a record ready; the record letter is
// then read with KvtFieldChar, and KvtFirstField/KvtNextField walk its fields. A record is checked whole
// when it is prepared, so no field reader can read outside it.

#include <cstdint>

namespace plat {
class Event;
}

struct KvtConnection;  // opaque
struct KvtRecord;      // opaque
using KvtHandle = KvtConnection*;
using KvtRecordHandle = KvtRecord*;

// Results. 0 is success unless a function says otherwise.
inline constexpr int KVT_OK = 0;
inline constexpr int KVT_ERR_NOT_CONNECTED = -1;  // the request was refused: not connected
inline constexpr int KVT_ERR_ARGUMENT = -2;       // a null, too long or out-of-range argument
inline constexpr int KVT_ERR_HANDLE = -3;         // not a live handle
inline constexpr int KVT_ERR_BUFFER = -4;         // the data buffer is too small: *dataSize holds the size needed
inline constexpr int KVT_ERR_MALFORMED = -5;      // a record that does not decode
inline constexpr int KVT_ERR_RESOURCES = -6;      // the system gave no descriptor or thread for a connection
inline constexpr int KVT_ERR_NO_MESSAGE = -109;   // no message waits

// Connection types, request kinds and the status element.
inline constexpr int KVT_CONN_DATA_MANAGER = 1;
inline constexpr int KVT_CONN_INTERNET = 2;
inline constexpr int KVT_CONN_INTERNET2 = 32;
inline constexpr int KVT_CONN_HISTORY = 4;
inline constexpr int KVT_KIND_COMMAND = 0;
inline constexpr int KVT_KIND_SUBSCRIPTION = 1;
inline constexpr int KVT_KIND_LIST = 3;
inline constexpr int KVT_INFO_SIZE = 27;
inline constexpr int KVT_INFO_TYPE = 0;        // the connection type
inline constexpr int KVT_INFO_QUEUED = 1;      // messages waiting
inline constexpr int KVT_INFO_CONNECTS = 2;    // successful logins so far
inline constexpr int KVT_INFO_SUBSCRIPTIONS = 3;  // subscriptions kept for replay
inline constexpr int KVT_INFO_REFUSED = 4;     // logins the data manager refused
inline constexpr int KVT_INFO_STATUS = 26;
inline constexpr int KVT_STATUS_TRY_CONNECT = 1;
inline constexpr int KVT_STATUS_WAIT_RETRY = 2;
inline constexpr int KVT_STATUS_CONNECTED = 3;
inline constexpr int KVT_STATUS_SHUT_DOWN = 4;

// Ordinals.
inline constexpr std::uint16_t KVT_ORD_SHUTDOWN = 2;
inline constexpr std::uint16_t KVT_ORD_OPEN_CONNECTION = 3;
inline constexpr std::uint16_t KVT_ORD_CLOSE_CONNECTION = 4;
inline constexpr std::uint16_t KVT_ORD_REQUEST_DAILY_BARS = 7;
inline constexpr std::uint16_t KVT_ORD_SET_PROXY = 8;
inline constexpr std::uint16_t KVT_ORD_REQUEST_INTRADAY_BARS = 11;
inline constexpr std::uint16_t KVT_ORD_SEND_REQUEST = 18;
inline constexpr std::uint16_t KVT_ORD_CANCEL_REQUEST = 19;
inline constexpr std::uint16_t KVT_ORD_READ_MESSAGE = 20;
inline constexpr std::uint16_t KVT_ORD_GET_CONNECTION_INFO = 21;
inline constexpr std::uint16_t KVT_ORD_OPEN_RECORD = 22;
inline constexpr std::uint16_t KVT_ORD_CLOSE_RECORD = 23;
inline constexpr std::uint16_t KVT_ORD_FIRST_FIELD = 35;
inline constexpr std::uint16_t KVT_ORD_NEXT_FIELD = 36;
inline constexpr std::uint16_t KVT_ORD_PREPARE_RECORD = 37;
inline constexpr std::uint16_t KVT_ORD_FIELD_ID = 38;
inline constexpr std::uint16_t KVT_ORD_FIELD_SIZE = 40;
inline constexpr std::uint16_t KVT_ORD_FIELD_CHAR = 41;
inline constexpr std::uint16_t KVT_ORD_FIELD_TIME = 43;
inline constexpr std::uint16_t KVT_ORD_FIELD_LONG = 44;
inline constexpr std::uint16_t KVT_ORD_FIELD_TEXT = 49;
inline constexpr std::uint16_t KVT_ORD_FIELD_BLOCK = 50;
inline constexpr std::uint16_t KVT_ORD_FIELD_STRING_LIST = 51;
inline constexpr std::uint16_t KVT_ORD_LOAD_RECORD = 52;
inline constexpr std::uint16_t KVT_ORD_PRICE_TO_DOUBLE = 65;
inline constexpr std::uint16_t KVT_ORD_CLASSIFY_SYMBOL = 72;

extern "C" {

// Closes every connection and record; the library may be used again afterwards.
using KvtShutdownFn = void (*)();
// host: type 1, the local machine, optionally "host/instance" to reach a private data manager
// instance; other types, "host:port" of the bar service, a loopback address. user and password log
// in. *handle receives the connection; event (may be null) is set while a message waits. The last
// three arguments are reserved (0). The event must live until the connection is closed; the library
// never touches it afterwards.
using KvtOpenConnectionFn = int (*)(const char* host, const char* user, const char* password, int type,
                                    KvtHandle* handle, plat::Event* event, int, int, int);
using KvtCloseConnectionFn = int (*)(KvtHandle handle);
// 0: sent. A window [from, to) of daily bars (weekly when weekly is nonzero); answers are messages of type 3
// carrying key.
using KvtRequestDailyBarsFn = int (*)(KvtHandle handle, const char* symbol, std::int32_t from, std::int32_t to,
                                      int weekly, int, int, std::int32_t key);
// Later bar-service connections go through a SOCKS proxy at host:port (version 5); an empty host ends
// the use of a proxy. A proxy that is not on this machine is accepted and not used: the data manager
// serves loopback only, and the login must not leave the machine.
using KvtSetProxyFn = int (*)(const char* host, int port, int version, const char* user, const char* password);
// 0: sent. A window [from, to) of bars of `minutes` minutes; answers are messages of type 7 carrying key.
using KvtRequestIntradayBarsFn = int (*)(KvtHandle handle, const char* symbol, std::int32_t from, std::int32_t to,
                                         int minutes, int, std::int32_t key);
// 0: sent. text: at most 255 characters; kind 0 command, 1 subscription, 3 one-time list.
using KvtSendRequestFn = int (*)(KvtHandle handle, const char* text, int kind);
// 0: the subscription of exactly that text ends (also for one not held).
using KvtCancelRequestFn = int (*)(KvtHandle handle, const char* text);
// 0: one message taken: its type, subtype, symbol (cut to fit symbolSize with its terminator) and data
// (*dataSize in: the buffer's size, out: the data's size). KVT_ERR_BUFFER: the data does not fit, *dataSize
// tells the size needed and the message stays first in line. KVT_ERR_NO_MESSAGE: none waits.
using KvtReadMessageFn = int (*)(KvtHandle handle, std::int32_t* type, std::int32_t* subtype, char* symbol,
                                 int symbolSize, void* data, std::int32_t* dataSize);
// Fills KVT_INFO_SIZE ints; a closed connection reports KVT_STATUS_SHUT_DOWN until KvtShutdown.
using KvtGetConnectionInfoFn = int (*)(KvtHandle handle, std::int32_t* info);

using KvtOpenRecordFn = int (*)(std::int32_t size, KvtRecordHandle* record);
using KvtLoadRecordFn = int (*)(KvtRecordHandle record, const void* data, std::int32_t size);
using KvtPrepareRecordFn = int (*)(KvtRecordHandle record, int, int);
using KvtCloseRecordFn = int (*)(KvtRecordHandle record);
// 0 while a field is current.
using KvtFirstFieldFn = int (*)(KvtRecordHandle record);
using KvtNextFieldFn = int (*)(KvtRecordHandle record);
using KvtFieldIdFn = std::uint16_t (*)(KvtRecordHandle record);
// Bytes the field's reader needs: text with its terminator, a text list with its pointer array.
using KvtFieldSizeFn = std::int32_t (*)(KvtRecordHandle record);
// The next character of the current field (the record letter before the first field); 0 past its end.
using KvtFieldCharFn = char (*)(KvtRecordHandle record);
using KvtFieldTimeFn = std::int32_t (*)(KvtRecordHandle record);
using KvtFieldLongFn = std::int32_t (*)(KvtRecordHandle record);
// Nonzero: the text and its terminator were copied; 0 when it does not fit in size bytes.
using KvtFieldTextFn = int (*)(KvtRecordHandle record, char* buffer, std::int32_t size);
// The buffer holding the field's bytes, or null when they do not fit.
using KvtFieldBlockFn = void* (*)(KvtRecordHandle record, void* buffer, std::int32_t size);
// A null-terminated array of text pointers into the buffer, or null when it does not fit.
using KvtFieldStringListFn = char** (*)(KvtRecordHandle record, void* buffer, std::int32_t size);

// The packed price as a double; the largest double for an unknown base code.
using KvtPriceToDoubleFn = double (*)(std::int32_t packed, unsigned char baseCode);
// Nonzero: intraday bars of the symbol go over connection type 2, else type 32.
using KvtClassifySymbolFn = int (*)(const char* symbol);

}  // extern "C"
