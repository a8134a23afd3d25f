/*
 * Reads and writes share one position, which a seek may set past the end; a read there yields
 * nothing, and a write there grows the bytes first, zero-filling the gap.
 */
#include "platform/system/MemoryStream.h"

#include <limits>

namespace plat {

std::size_t MemoryStream::Read(void* buffer, std::size_t count) {
  if (position_ >= bytes_.size() || count == 0) return 0;
  const std::size_t available = bytes_.size() - static_cast<std::size_t>(position_);
  const std::size_t taken = count < available ? count : available;
  std::memcpy(buffer, bytes_.data() + position_, taken);
  position_ += taken;
  return taken;
}

std::size_t MemoryStream::Write(const void* data, std::size_t count) {
  if (count == 0) return 0;
  // A write whose end would overflow size_t writes nothing and returns 0.
  if (position_ > std::numeric_limits<std::size_t>::max() - count) return 0;
  const std::size_t end = static_cast<std::size_t>(position_) + count;
  // With 4 bytes held and position 6, a 2-byte write resizes to 8, leaving bytes 4 and 5 zero.
  if (end > bytes_.size()) bytes_.resize(end, 0);
  std::memcpy(bytes_.data() + position_, data, count);
  position_ = end;
  return count;
}

bool MemoryStream::Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition) {
  std::int64_t base = 0;
  if (origin == SeekOrigin::Current) base = static_cast<std::int64_t>(position_);
  if (origin == SeekOrigin::End) base = static_cast<std::int64_t>(bytes_.size());
  // A target below zero or past int64's range is refused and leaves the position unchanged; for
  // example, with 10 bytes, End with offset -3 lands on 7.
  if ((offset < 0 && base + offset < 0) ||
      (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset))
    return false;
  position_ = static_cast<std::uint64_t>(base + offset);
  if (newPosition) *newPosition = position_;
  return true;
}

}  // namespace plat
