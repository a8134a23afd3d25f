/*
 * Turns document contents into compound-file bytes and back: the contents are archived into
 * memory, then wrapped or unwrapped by the compound-file layer. Both functions return false with
 * the reason in why; archive errors never escape them.
 */
#include "app/docfile/DocumentFile.h"

#include "app/docfile/CompoundFile.h"
#include "app/docview/Archive.h"

bool MakeDocumentFile(const tagDOCUMENTCONTENTS& contents, std::string& file, std::string& why) {
  CMemFile archiveBytes;
  try {
    CArchive ar(archiveBytes, CArchive::store);
    WriteDocumentContents(ar, contents);
  } catch (const CArchiveException& error) {
    why = error.what();
    return false;
  }
  // The whole archive is kept in memory until it has been wrapped.
  const std::vector<std::uint8_t>& bytes = archiveBytes.Bytes();
  return docfile::MakeCompoundFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file,
                                   why);
}

bool ReadDocumentFile(const std::filesystem::path& path, tagDOCUMENTCONTENTS& contents, std::string& why) {
  std::vector<std::uint8_t> bytes;
  // On any result other than ok, why keeps the reason the reading layer gave.
  if (docfile::ReadContentsFile(path, bytes, why) != docfile::ContentsRead::ok) return false;
  CMemFile archiveBytes(std::move(bytes));
  try {
    CArchive ar(archiveBytes, CArchive::load);
    ReadDocumentContents(ar, contents);
  } catch (const CArchiveException& error) {
    why = std::string("it is damaged or cut short (") + error.what() + ")";
    return false;
  }
  return true;
}
