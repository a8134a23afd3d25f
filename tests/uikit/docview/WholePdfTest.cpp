// Judging a printout whole, on a small PDF laid out here by hand (its cross-reference table's offset
// counted from the text before it) and on copies cut short or with a stretch lost on the way, as a
// writer whose failed writes go unreported leaves them.

#include "uikit/docview/WholePdf.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/files/FileDescriptor.h"
#include "tests/platform/registry/TempFolder.h"

namespace {

// A cross-reference entry in use, for an object at that offset.
std::string EntryAt(std::size_t offset) {
  const std::string digits = std::to_string(offset);
  return std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
}

// Two objects, the table, and the end pointing at the table; tableEnd ends the end mark's line.
std::string SmallPdf(const std::string& tableEnd = "\n") {
  const std::string head = "%PDF-1.4\n";
  const std::string first = "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  const std::string second = "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
  const std::string table = "xref\n0 3\n0000000000 65535 f \n" + EntryAt(head.size()) +
                            EntryAt(head.size() + first.size()) + "trailer\n<< /Size 3 /Root 1 0 R >>\n";
  const std::size_t tableAt = head.size() + first.size() + second.size();
  return head + first + second + table + "startxref\n" + std::to_string(tableAt) + "\n%%EOF" + tableEnd;
}

std::string Judged(const std::string& bytes) {
  const TempFolder folder;
  const std::filesystem::path file = folder.Path() / "printout.pdf";
  WriteWholeFile(file, bytes);
  const plat::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  return WhyPdfIsNotWhole(fd.Get());
}

TEST(WholePdf, APrintoutCutShortOrMissingAStretchIsNotWhole) {
  const std::string whole = SmallPdf();
  const std::size_t table = whole.find("xref");
  const std::string withoutSecondObject = whole.substr(0, whole.find("2 0 obj")) + whole.substr(table);
  struct Case {
    const char* what;
    std::string bytes;
    std::string why;  // the start of the answer; empty for a whole PDF
  } cases[] = {
      {"whole", whole, ""},
      {"whole, the end mark's line ending in CR LF", SmallPdf("\r\n"), ""},
      {"whole, no line end after the end mark", SmallPdf(""), ""},
      {"empty", "", "does not begin as a PDF"},
      {"another kind of file", "PK\x03\x04 an archive", "does not begin as a PDF"},
      {"cut in its first object", whole.substr(0, 20), "stops after 20 bytes, before the end of a PDF"},
      {"cut in its table", whole.substr(0, table + 12), "stops after"},
      {"cut in its end mark", whole.substr(0, whole.size() - 3), "stops after"},
      {"cut in the table's offset", whole.substr(0, whole.rfind('\n', whole.size() - 7)), "stops after"},
      {"an object lost on the way", withoutSecondObject, "lost bytes on the way"},
      {"a byte lost on the way", whole.substr(0, 30) + whole.substr(31), "lost bytes on the way"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string why = Judged(c.bytes);
    if (c.why.empty()) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    }
  }
}

}  // namespace
