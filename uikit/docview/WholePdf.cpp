// Whether a printout was written whole: its start, its end mark and its cross-reference table where
// its end says.

#include "uikit/docview/WholePdf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <regex>
#include <system_error>

#include "platform/files/BoundedRead.h"

namespace {

// The end of a PDF as its writers lay it out: the offset, then the end mark, on lines of their own.
constexpr std::size_t kTailBytes = 1024;

// Up to count bytes of fd from offset on; fewer at its end, none after an error.
std::string BytesAt(int fd, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    const ssize_t read = ::pread(fd, bytes.data() + got, count - got, static_cast<off_t>(offset + got));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;
    got += static_cast<std::size_t>(read);
  }
  bytes.resize(got);
  return bytes;
}

// Whether the table stands at text's start: the "xref" keyword, or a cross-reference stream's object.
bool IsCrossReferenceTable(const std::string& text) {
  static const std::regex table(R"(^(xref\s|\d+\s+\d+\s+obj\b))");
  return std::regex_search(text, table);
}

}  // namespace

std::string WhyPdfIsNotWhole(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return "cannot be judged: " + std::error_code(errno, std::generic_category()).message();
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (BytesAt(fd, 0, 5) != "%PDF-") return "does not begin as a PDF (it holds " + plat::SizeWords(size) + ")";
  const std::uint64_t tailStart = size > kTailBytes ? size - kTailBytes : 0;
  const std::string tail = BytesAt(fd, tailStart, static_cast<std::size_t>(size - tailStart));
  static const std::regex end(R"(startxref\s+(\d{1,19})\s+%%EOF\s*$)");
  std::smatch found;
  if (!std::regex_search(tail, found, end))
    return "stops after " + plat::SizeWords(size) + ", before the end of a PDF";
  const std::uint64_t table = std::stoull(found[1].str());
  if (table >= size || !IsCrossReferenceTable(BytesAt(fd, table, 64)))
    return "lost bytes on the way: its cross-reference table is not where its end says";
  return {};
}
