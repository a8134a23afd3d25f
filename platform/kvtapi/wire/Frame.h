#pragma once
// Frames of the wire protocol between the data library and the data manager. Every frame is a
// 12-byte little-endian header (magic "KVT1", protocol version, frame type, payload length) and its
// payload. A receiver checks the header before it buffers the payload: a wrong magic, an unknown
// version or a payload above the limit ends the connection, so no peer can make the other side
// allocate or read more than the limit.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plat::kvt {

inline constexpr std::uint32_t kFrameMagic = 0x3154564B;  // "KVT1" read as little-endian
inline constexpr std::uint16_t kProtocolVersion = 1;
inline constexpr std::size_t kFrameHeaderSize = 12;
// Large enough for a whole window of minute bars; anything bigger is refused.
inline constexpr std::size_t kMaxFramePayload = 16u << 20;

enum class FrameType : std::uint16_t {
  // library -> data manager
  Hello = 1,         // login: connection type, user name, password
  Request = 2,       // a request text with its kind
  Cancel = 3,        // end of a subscription
  IntradayBars = 4,  // a window of intraday bars
  DailyBars = 5,     // a window of daily or weekly bars
  // data manager -> library
  Welcome = 16,  // login accepted
  Refused = 17,  // login refused; the data manager closes the connection
  Message = 18,  // one message for the reader of the connection
  Error = 19,    // a request was refused; the connection stays
};

bool IsKnownFrameType(std::uint16_t type);

struct Frame {
  FrameType type{};
  std::vector<std::uint8_t> payload;
};

// Appends one whole frame (header and payload) to out.
void AppendFrame(std::vector<std::uint8_t>& out, FrameType type, std::span<const std::uint8_t> payload);

// Cuts frames out of a byte stream that arrives in arbitrary pieces.
class FrameDecoder {
 public:
  enum class Status { NeedMore, FrameReady, Malformed };

  // Adds received bytes.
  void Feed(std::span<const std::uint8_t> bytes);
  // Takes the next complete frame into frame. Malformed is final: the stream cannot be resynchronised
  // and Error() says why.
  Status Next(Frame& frame);
  const std::string& Error() const { return error_; }
  std::size_t Buffered() const { return buffer_.size() - start_; }
  // The largest payload the next frames may announce (at most kMaxFramePayload): a receiver that
  // expects only small frames, such as a login, refuses a larger one at its header.
  void SetPayloadLimit(std::size_t limit) { limit_ = limit < kMaxFramePayload ? limit : kMaxFramePayload; }

 private:
  void Compact();

  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
  std::size_t limit_ = kMaxFramePayload;
  std::string error_;
};

}  // namespace plat::kvt
