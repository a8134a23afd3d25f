/*
 * Encodes and decodes the payload of each frame type with ByteWriter and ByteReader, each Decode
 * reading fields in the order its Encode writes them. Each decoder caps every text at a limit and
 * answers true only when the reader ends exactly at the payload's end. AppendMessageFrame writes a
 * whole Message frame, header included, straight into the output buffer.
 */
#include "platform/kvtapi/wire/Payloads.h"

#include "platform/kvtapi/wire/ByteCodec.h"

namespace plat::kvt {

bool IsValidConnectionType(int type) {
  return type == kConnDataManager || type == kConnInternet || type == kConnInternet2 || type == kConnHistory;
}

bool IsValidRequestKind(int kind) { return kind == kKindCommand || kind == kKindSubscription || kind == kKindList; }

std::vector<std::uint8_t> Encode(const HelloPayload& p) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.U8(p.connectionType);
  w.Text16(p.user);
  w.Text16(p.password);
  return out;
}

std::vector<std::uint8_t> Encode(const TextPayload& p) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.U8(p.kind);
  w.Text16(p.text);
  return out;
}

std::vector<std::uint8_t> Encode(const BarRequestPayload& p) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.Text16(p.symbol);
  w.I32(p.from);
  w.I32(p.to);
  w.I32(p.interval);
  w.I32(p.key);
  return out;
}

std::vector<std::uint8_t> Encode(const StatusPayload& p) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.U16(p.code);
  // The text is cut to the same limit its decoder enforces, so an overlong text still yields a
  // frame the peer accepts.
  w.Text16(p.text.substr(0, kMaxErrorTextLength));
  return out;
}

void AppendMessageFrame(std::vector<std::uint8_t>& out, std::int32_t type, std::int32_t subtype,
                        std::string_view symbol, std::span<const std::uint8_t> data) {
  ByteWriter w(out);
  w.U32(kFrameMagic);
  w.U16(kProtocolVersion);
  w.U16(static_cast<std::uint16_t>(FrameType::Message));
  // The length is not known yet: a zero placeholder is written here and patched at the end with
  // the payload size. For an empty symbol and no data that size is 4 + 4 + 2 + 4 = 14.
  const std::size_t lengthAt = w.Size();
  w.U32(0);
  const std::size_t payloadStart = w.Size();
  w.I32(type);
  w.I32(subtype);
  // Cut to the wire limit that Decode of MessagePayload applies, so a long symbol cannot make the
  // frame undecodable.
  w.Text16(symbol.substr(0, kMaxWireTextLength));
  w.Block32(data);
  w.PatchU32(lengthAt, static_cast<std::uint32_t>(w.Size() - payloadStart));
}

bool Decode(std::span<const std::uint8_t> in, HelloPayload& p) {
  ByteReader r(in);
  p.connectionType = r.U8();
  // Both credentials are bounded by kMaxCredentialLength, which keeps the payload within
  // kMaxHelloPayload.
  p.user = r.Text16(kMaxCredentialLength);
  p.password = r.Text16(kMaxCredentialLength);
  return r.AtCleanEnd();
}

bool Decode(std::span<const std::uint8_t> in, TextPayload& p) {
  ByteReader r(in);
  p.kind = r.U8();
  // Accepts texts up to the wire limit; kMaxTextLength is not checked here.
  p.text = r.Text16(kMaxWireTextLength);
  return r.AtCleanEnd();
}

bool Decode(std::span<const std::uint8_t> in, BarRequestPayload& p) {
  ByteReader r(in);
  p.symbol = r.Text16(kMaxWireTextLength);
  p.from = r.I32();
  p.to = r.I32();
  p.interval = r.I32();
  p.key = r.I32();
  return r.AtCleanEnd();
}

bool Decode(std::span<const std::uint8_t> in, MessagePayload& p) {
  ByteReader r(in);
  p.type = r.I32();
  p.subtype = r.I32();
  p.symbol = r.Text16(kMaxWireTextLength);
  // Data is bounded by kMaxFramePayload and copied, because the returned span points into in.
  auto data = r.Block32(kMaxFramePayload);
  p.data.assign(data.begin(), data.end());
  return r.AtCleanEnd();
}

bool Decode(std::span<const std::uint8_t> in, StatusPayload& p) {
  ByteReader r(in);
  p.code = r.U16();
  p.text = r.Text16(kMaxErrorTextLength);
  return r.AtCleanEnd();
}

}  // namespace plat::kvt
