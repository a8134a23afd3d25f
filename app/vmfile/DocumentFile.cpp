// A whole document file: saved through a temporary file renamed over the old one, and opened whole or
// refused with the words saying why.

#include "app/vmfile/DocumentFile.h"

#include <exception>
#include <new>

#include "app/vmfile/CompoundFile.h"
#include "uikit/docview/Archive.h"

bool MakeDocumentFile(const tagDOCUMENTCONTENTS& contents, std::string& file, std::string& why) {
  CMemFile archiveBytes;
  try {
    CArchive ar(archiveBytes, CArchive::store);
    WriteDocumentContents(ar, contents);
  } catch (const CArchiveException& error) {
    why = error.what();
    return false;
  }
  const std::vector<std::uint8_t>& bytes = archiveBytes.Bytes();
  return docfile::MakeCompoundFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file,
                                   why);
}

namespace {

// Reads the "Contents" stream that readContents gives into contents. Whatever goes wrong while
// reading, running out of memory included, refuses this file only.
template <typename ReadContents>
bool ReadDocument(ReadContents readContents, tagDOCUMENTCONTENTS& contents, std::string& why) {
  try {
    std::vector<std::uint8_t> bytes;
    if (readContents(bytes) != docfile::ContentsRead::ok) return false;
    CMemFile archiveBytes(std::move(bytes));
    CArchive ar(archiveBytes, CArchive::load);
    ReadDocumentContents(ar, contents);
  } catch (const CArchiveException& error) {
    why = std::string("it is damaged or cut short (") + error.what() + ")";
    return false;
  } catch (const std::bad_alloc&) {
    why = "there is not enough memory to read it";
    return false;
  } catch (const std::exception& error) {
    why = std::string("it cannot be read (") + error.what() + ")";
    return false;
  }
  return true;
}

}  // namespace

bool ReadDocumentFile(const std::filesystem::path& path, tagDOCUMENTCONTENTS& contents, std::string& why,
                      plat::FileIdentity* opened) {
  return ReadDocument(
      [&](std::vector<std::uint8_t>& bytes) { return docfile::ReadContentsFile(path, bytes, why, opened); }, contents,
      why);
}

bool ReadDocumentBytes(std::string_view file, tagDOCUMENTCONTENTS& contents, std::string& why) {
  return ReadDocument([&](std::vector<std::uint8_t>& bytes) { return docfile::ReadContentsStream(file, bytes, why); },
                      contents, why);
}
