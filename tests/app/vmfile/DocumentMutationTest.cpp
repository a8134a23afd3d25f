// The document reader on damaged copies of a real document: thousands of seeded changes to its
// "Contents" archive and to the whole compound file. Each copy is taken whole or refused with a
// reason, leaving the caller's contents as they were; a copy that is taken holds a document the
// writer stores and the reader takes back unchanged. Under AddressSanitizer no read strays.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/vmfile/DocumentContents.h"
#include "app/vmfile/DocumentFile.h"
#include "uikit/docview/Archive.h"
#include "tests/app/vmfile/HandWrittenDocument.h"
#include "tests/support/SeededMutations.h"

namespace {

using namespace handwritten;

// What the caller held before a read; a refused read must leave it so.
tagDOCUMENTCONTENTS Untouched() {
  tagDOCUMENTCONTENTS contents = SmallDocument();
  contents.strAssetSymbol = "untouched";
  return contents;
}

// A document the reader took must be one the writer stores and the reader takes back: the same
// bytes again (compared as bytes, since a damaged float may be a NaN).
void ExpectStable(const tagDOCUMENTCONTENTS& contents) {
  EXPECT_GE(contents.nDecimalDigits, kMinDecimalDigits);
  EXPECT_LE(contents.nDecimalDigits, kMaxDecimalDigits);
  const Bytes stored = Written(contents);
  CMemFile file(stored);
  CArchive ar(file, CArchive::load);
  tagDOCUMENTCONTENTS again;
  ReadDocumentContents(ar, again);
  EXPECT_EQ(Written(again), stored);
}

// Reads damaged copies of original made from the seeds 1 to cases: each is taken (read answers
// true) and stable, or refused with the caller's contents untouched. Both answers must come up
// often, or the damage missed what matters.
void ExpectEachTakenWholeOrRefused(const Bytes& original, std::uint32_t cases,
                                   const std::function<bool(const Bytes&, tagDOCUMENTCONTENTS&)>& read) {
  int taken = 0, refused = 0;
  for (std::uint32_t seed = 1; seed <= cases; ++seed) {
    SCOPED_TRACE(seed);
    tagDOCUMENTCONTENTS contents = Untouched();
    if (read(SeededMutator(seed).Mutate(original), contents)) {
      ++taken;
      ExpectStable(contents);
    } else {
      ++refused;
      EXPECT_EQ(contents, Untouched());
    }
  }
  EXPECT_GT(taken, 100);
  EXPECT_GT(refused, 100);
}

TEST(DocumentMutation, ADamagedArchiveIsTakenWholeOrRefusedWithTheContentsUntouched) {
  ExpectEachTakenWholeOrRefused(Written(RichDocument()), 3000, [](const Bytes& damaged, tagDOCUMENTCONTENTS& contents) {
    CMemFile file(damaged);
    CArchive ar(file, CArchive::load);
    try {
      ReadDocumentContents(ar, contents);
    } catch (const CArchiveException&) {
      return false;
    }
    return true;
  });
}

TEST(DocumentMutation, ADamagedFileIsOpenedWholeOrRefusedWithAReason) {
  std::string file, why;
  ASSERT_TRUE(MakeDocumentFile(RichDocument(), file, why)) << why;
  ExpectEachTakenWholeOrRefused(Bytes(file.begin(), file.end()), 2000,
                                [](const Bytes& damaged, tagDOCUMENTCONTENTS& contents) {
                                  std::string why;
                                  const std::string_view bytes(reinterpret_cast<const char*>(damaged.data()),
                                                               damaged.size());
                                  if (ReadDocumentBytes(bytes, contents, why)) return true;
                                  EXPECT_FALSE(why.empty());
                                  return false;
                                });
}

}  // namespace
