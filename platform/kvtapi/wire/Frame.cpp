/*
 * Writes frames as a header followed by a payload and cuts them out of a byte stream again.
 * FrameDecoder keeps unread bytes in a buffer with a start offset. Feed appends, and Next checks
 * the header and hands out a frame only once its whole payload has arrived.
 */
#include "platform/kvtapi/wire/Frame.h"

#include "platform/kvtapi/wire/ByteCodec.h"

namespace plat::kvt {

bool IsKnownFrameType(std::uint16_t type) {
  switch (static_cast<FrameType>(type)) {
    case FrameType::Hello:
    case FrameType::Request:
    case FrameType::Cancel:
    case FrameType::IntradayBars:
    case FrameType::DailyBars:
    case FrameType::Welcome:
    case FrameType::Refused:
    case FrameType::Message:
    case FrameType::Error:
      return true;
  }
  return false;
}

void AppendFrame(std::vector<std::uint8_t>& out, FrameType type, std::span<const std::uint8_t> payload) {
  ByteWriter writer(out);
  writer.U32(kFrameMagic);
  writer.U16(kProtocolVersion);
  writer.U16(static_cast<std::uint16_t>(type));
  writer.U32(static_cast<std::uint32_t>(payload.size()));
  writer.Bytes(payload);
}

void FrameDecoder::Feed(std::span<const std::uint8_t> bytes) {
  // Consumed bytes are dropped only here, before new ones are added, so Next never moves data.
  Compact();
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void FrameDecoder::Compact() {
  if (start_ == 0) return;
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
  start_ = 0;
}

FrameDecoder::Status FrameDecoder::Next(Frame& frame) {
  // The first malformed header ends decoding: every later call returns Malformed.
  if (!error_.empty()) return Status::Malformed;
  if (Buffered() < kFrameHeaderSize) return Status::NeedMore;
  const std::uint8_t* head = buffer_.data() + start_;
  if (LoadU32(head) != kFrameMagic) {
    error_ = "not a frame of this protocol (bad magic)";
    return Status::Malformed;
  }
  if (LoadU16(head + 4) != kProtocolVersion) {
    error_ = "unsupported protocol version " + std::to_string(LoadU16(head + 4));
    return Status::Malformed;
  }
  const std::uint16_t type = LoadU16(head + 6);
  if (!IsKnownFrameType(type)) {
    error_ = "unknown frame type " + std::to_string(type);
    return Status::Malformed;
  }
  // The length is checked against the limit before waiting for the payload, so an oversized
  // announcement is refused after 12 bytes.
  const std::size_t length = LoadU32(head + 8);
  if (length > limit_) {
    error_ = "frame payload of " + std::to_string(length) + " bytes exceeds the limit of " + std::to_string(limit_);
    return Status::Malformed;
  }
  // For example, a header announcing 100 bytes with only 50 buffered behind it waits for more.
  if (Buffered() < kFrameHeaderSize + length) return Status::NeedMore;
  frame.type = static_cast<FrameType>(type);
  const auto* payload = head + kFrameHeaderSize;
  frame.payload.assign(payload, payload + length);
  start_ += kFrameHeaderSize + length;
  // When everything buffered has been consumed, the buffer is reset outright.
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  return Status::FrameReady;
}

}  // namespace plat::kvt
