// Reading a whole document file under pressure: a file that is one long list of empty strings must
// be read within a small multiple of its size, and running out of memory anywhere in the reading
// refuses the file with its message instead of ending the program.

#include "app/vmfile/DocumentFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/vmfile/CompoundFile.h"
#include "tests/app/vmfile/HandWrittenDocument.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/AllocationWatch.h"

namespace {

using namespace handwritten;
namespace fs = std::filesystem;

// The compound file holding contents, written to path; its size.
std::size_t WriteDocument(const fs::path& path, const Bytes& contents) {
  std::string file, error;
  EXPECT_TRUE(docfile::MakeCompoundFile(std::string(contents.begin(), contents.end()), file, error)) << error;
  WriteWholeFile(path, file);
  return file.size();
}

TEST(DocumentFileRead, A20MiBListOfEmptyStringsIsReadWithinASmallMultipleOfTheFile) {
  const std::uint32_t kStrings = 20u << 20;  // one byte each: the 20 MiB list
  Bytes contents = {0xFF, 0xFF, static_cast<std::uint8_t>(kStrings), static_cast<std::uint8_t>(kStrings >> 8),
                    static_cast<std::uint8_t>(kStrings >> 16), static_cast<std::uint8_t>(kStrings >> 24)};
  contents.resize(contents.size() + kStrings, 0x00);
  TempFolder folder;
  const fs::path path = folder.Path() / "empty-strings.vm";
  const std::size_t fileSize = WriteDocument(path, contents);

  tagDOCUMENTCONTENTS read;
  std::string why;
  AllocationWatch watch;
  EXPECT_FALSE(ReadDocumentFile(path, read, why));
  // The file's bytes and the stream's bytes are held at once while reading; the list adds little.
  EXPECT_LE(watch.PeakBytes(), 4 * fileSize) << "file of " << fileSize << " bytes";
  EXPECT_NE(why.find("damaged"), std::string::npos) << why;
}

TEST(DocumentFileRead, RunningOutOfMemoryRefusesTheFileAndLeavesTheContentsAsTheyWere) {
  // The small document with a tab state large enough for the failures below to strike in every stage
  // of the reading: the file's bytes, the stream's, the tab state's.
  Pieces pieces = SmallDocumentPieces();
  Piece(pieces, "tab length") = {0x00, 0x00, 0x02, 0x00};  // 128 KiB
  Piece(pieces, "tab state") = Bytes(0x20000, 0x5A);
  TempFolder folder;
  const fs::path path = folder.Path() / "large-tab.vm";
  const std::size_t fileSize = WriteDocument(path, Join(pieces));

  // From the file's size up only the buffer that holds the file's bytes (read whole, in one piece of
  // its size) is refused; from 128 KiB up the stream's and the tab state's; from 4 KiB up nearly all.
  for (const std::size_t failFrom : {std::size_t{4096}, std::size_t{1} << 17, fileSize}) {
    SCOPED_TRACE(failFrom);
    tagDOCUMENTCONTENTS contents = SmallDocument();
    contents.strAssetSymbol = "untouched";
    const tagDOCUMENTCONTENTS before = contents;
    std::string why;
    bool read = true;
    {
      AllocationWatch watch;
      watch.FailFrom(failFrom);
      read = ReadDocumentFile(path, contents, why);
      EXPECT_GT(watch.Failures(), 0);
    }
    EXPECT_FALSE(read);
    EXPECT_EQ(why, "there is not enough memory to read it");
    EXPECT_EQ(contents, before);
  }

  tagDOCUMENTCONTENTS contents;
  std::string why;
  ASSERT_TRUE(ReadDocumentFile(path, contents, why)) << why;
  EXPECT_EQ(contents.vTabs.at(0).vState.size(), 0x20000u);
}

}  // namespace
