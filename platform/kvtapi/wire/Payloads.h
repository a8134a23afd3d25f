#pragma once
// The payload of each frame type, with its encoder and its strict decoder: a decoder answers false
// (and the receiver refuses the frame) when a field runs past the payload, a text is longer than its
// limit, or bytes are left over.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/kvtapi/wire/Frame.h"

namespace plat::kvt {

// Longest request text, symbol and subscription text (characters of narrow text).
inline constexpr std::size_t kMaxTextLength = 255;
// Longest text a frame may carry at all. Texts between the two limits still decode, so a receiver
// can refuse them with a clear error instead of dropping the connection.
inline constexpr std::size_t kMaxWireTextLength = 4096;
// Longest user name and password.
inline constexpr std::size_t kMaxCredentialLength = 255;
// The largest login payload: the connection type and the two longest credentials with their lengths.
inline constexpr std::size_t kMaxHelloPayload = 1 + 2 * (2 + kMaxCredentialLength);
inline constexpr std::size_t kMaxErrorTextLength = 1024;

// Connection types of the library; the data manager serves type 1 on its local socket and the
// others on its bar service port.
inline constexpr int kConnDataManager = 1;
inline constexpr int kConnInternet = 2;
inline constexpr int kConnInternet2 = 32;
inline constexpr int kConnHistory = 4;
bool IsValidConnectionType(int type);

// Request kinds of KvtSendRequest.
inline constexpr int kKindCommand = 0;
inline constexpr int kKindSubscription = 1;
inline constexpr int kKindList = 3;
bool IsValidRequestKind(int kind);

struct HelloPayload {
  std::uint8_t connectionType = 0;
  std::string user;
  std::string password;
};

struct TextPayload {  // Request (kind used) and Cancel (kind 0)
  std::uint8_t kind = 0;
  std::string text;
};

struct BarRequestPayload {  // IntradayBars and DailyBars
  std::string symbol;
  std::int32_t from = 0;
  std::int32_t to = 0;
  std::int32_t interval = 0;  // minutes per bar, or the weekly flag of daily bars
  std::int32_t key = 0;
};

struct MessagePayload {
  std::int32_t type = 0;
  std::int32_t subtype = 0;
  std::string symbol;
  std::vector<std::uint8_t> data;
};

struct StatusPayload {  // Welcome, Refused and Error
  std::uint16_t code = 0;
  std::string text;
};

// Error codes of Refused and Error frames.
enum class ErrorCode : std::uint16_t {
  None = 0,
  BadLogin = 1,          // user name or password does not match
  NotLoggedIn = 2,       // a request before the login
  MalformedFrame = 3,    // a frame that does not decode; the connection is closed
  TextTooLong = 4,       // a symbol or request text above the limit
  UnknownRequest = 5,    // a request text the data manager does not know
  WrongConnection = 6,   // a request the connection type does not serve
  BadArgument = 7,       // a value out of range
};

std::vector<std::uint8_t> Encode(const HelloPayload& p);
std::vector<std::uint8_t> Encode(const TextPayload& p);
std::vector<std::uint8_t> Encode(const BarRequestPayload& p);
std::vector<std::uint8_t> Encode(const StatusPayload& p);
// The most a Message frame's payload holds besides its data (type, subtype and the longest symbol).
inline constexpr std::size_t kMaxMessageOverhead = 4 + 4 + 2 + kMaxWireTextLength + 4;
// Appends one Message frame directly (the hot path of the data manager).
void AppendMessageFrame(std::vector<std::uint8_t>& out, std::int32_t type, std::int32_t subtype,
                        std::string_view symbol, std::span<const std::uint8_t> data);

bool Decode(std::span<const std::uint8_t> in, HelloPayload& p);
bool Decode(std::span<const std::uint8_t> in, TextPayload& p);
bool Decode(std::span<const std::uint8_t> in, BarRequestPayload& p);
bool Decode(std::span<const std::uint8_t> in, MessagePayload& p);
bool Decode(std::span<const std::uint8_t> in, StatusPayload& p);

}  // namespace plat::kvt
