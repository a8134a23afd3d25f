#pragma once
// A byte stream over memory it owns, standing for a stream on global memory: it grows as it is
// written, and a write after a seek past the end fills the gap with zeros.

#include <vector>

#include "platform/system/ByteStream.h"

namespace plat {

class MemoryStream : public IByteStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* data, std::size_t count) override;
  bool Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition = nullptr) override;
  std::uint64_t Position() const override { return position_; }
  std::uint64_t Size() const override { return bytes_.size(); }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

}  // namespace plat
