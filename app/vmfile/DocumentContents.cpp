// The document's archive, field by field, stored and loaded in the order files hold it.

#include "app/vmfile/DocumentContents.h"

#include <algorithm>

#include "uikit/docview/Archive.h"
#include "engine/groups/IndicatorsGroup.h"
#include "engine/positions/PositionsStream.h"
#include "platform/system/MemoryStream.h"
#include "platform/text/Strings.h"

namespace {

// The fewest bytes a record can take, every string empty and every list without entries: what a
// count must be checked against before anything is made for it.
constexpr std::uint64_t kMinSeriesEntryBytes = 4 + 4 + 4 + 4 + 4 + 1 + 4;
// An expiry month is a year word and a month word, two bytes each.
constexpr std::uint64_t kMonthBytes = 2 + 2;
// A width record is a key string, at least one byte even when empty, followed by a 4-byte width.
constexpr std::uint64_t kMinWidthBytes = 1 + 4;
// A tab is its 4-byte kind and the 4-byte length of its state; the state itself may be empty.
constexpr std::uint64_t kMinTabBytes = 4 + 4;
// Three 4-byte words between nCalculateSeconds and nShowOptions are written as zero and read back
// only to be skipped, so the layout keeps its place.
constexpr int kReservedWords = 3;

// A count of records that can still be in the archive, each at least nMinBytes long.
std::uint32_t ReadRecordCount(CArchive& ar, std::uint64_t nMinBytes, const char* what) {
  std::uint32_t nCount = 0;
  ar >> nCount;
  // Dividing instead of multiplying cannot overflow: with 100 bytes left and 4-byte months, 25 is
  // the largest count taken and 26 throws before anything is reserved or built.
  if (nCount > ar.BytesLeft() / nMinBytes)
    throw CArchiveException(CArchiveException::endOfFile, std::string(what) + " count larger than the file");
  return nCount;
}

std::uint32_t CountOf(std::size_t size, const char* what) {
  // Counts are stored as 32 bits; a larger size throws instead of being truncated, which would
  // leave the reader out of step with the records that follow.
  if (size > UINT32_MAX) throw CArchiveException(CArchiveException::generic, std::string("too many ") + what);
  return static_cast<std::uint32_t>(size);
}

void WriteSeriesEntry(CArchive& ar, const tagSERIESSELECTION& entry) {
  // Fields go out in exactly the order ReadSeriesEntry reads them; any change must be made to
  // both.
  ar << entry.nElMarker << entry.nReserved1 << entry.fSecondValue << entry.fFirstValue << entry.nStrikes;
  // The name is held as UTF-16 but stored as UTF-8.
  ar << plat::Utf16ToUtf8(entry.strName);
  ar << CountOf(entry.setMonths.size(), "expiration months");
  for (const tagEXPIRYMONTH& month : entry.setMonths) ar << month.wYear << month.wMonth;
}

tagSERIESSELECTION ReadSeriesEntry(CArchive& ar) {
  tagSERIESSELECTION entry;
  ar >> entry.nElMarker >> entry.nReserved1 >> entry.fSecondValue >> entry.fFirstValue >> entry.nStrikes;
  std::string name;
  ar >> name;
  entry.strName = plat::Utf8ToUtf16(name);
  // The month count is checked against the bytes left before the loop runs.
  const std::uint32_t nMonths = ReadRecordCount(ar, kMonthBytes, "expiration month");
  for (std::uint32_t i = 0; i < nMonths; ++i) {
    tagEXPIRYMONTH month;
    ar >> month.wYear >> month.wMonth;
    entry.setMonths.insert(month);
  }
  return entry;
}

// The positions stream must be one that the engine itself would load; what follows its data is
// ignored, as the engine ignores it.
void RequireLoadablePositions(const std::vector<std::uint8_t>& vPositions) {
  // The positions are parsed from a scratch stream only to check them; the contents keep the raw
  // bytes as read.
  plat::MemoryStream stream(vPositions);
  tagSTOREDPOSITIONS positions;
  if (!ReadPositionsStream(stream, positions) || !CQXIndicatorsGroup::IsValidPositionCounter(positions.nCounter))
    throw CArchiveException(CArchiveException::generic, "the positions are damaged");
}

}  // namespace

void WriteDocumentContents(CArchive& ar, const tagDOCUMENTCONTENTS& contents) {
  // No count precedes the column arrays: the reader fills as many as a default tagDOCUMENTCONTENTS
  // holds.
  for (const auto& columns : contents.vColumns) ar.WriteStringArray(columns);
  // The engine's positions stream is stored as a length-prefixed block of raw bytes.
  ar << CountOf(contents.vPositions.size(), "position bytes");
  ar.Write(contents.vPositions.data(), contents.vPositions.size());
  ar << contents.nDecimalDigits << contents.bOwnedOptions << contents.nCompression << contents.nMinutesBar
     << contents.nCalculate << contents.nCalculateSeconds;
  for (int i = 0; i < kReservedWords; ++i) ar << std::int32_t{0};
  ar << contents.nShowOptions << contents.nSortOptions << contents.bMirrorMode << contents.nStrike
     << contents.nShowAllStrikes << contents.bPositionColumns;
  ar << CountOf(contents.vSeries.size(), "option series");
  for (const tagSERIESSELECTION& entry : contents.vSeries) WriteSeriesEntry(ar, entry);
  ar << contents.dPointValue << contents.strAssetSymbol;
  ar << CountOf(contents.mWidths.size(), "column widths");
  // Widths are written in the map's own iteration order, each key followed by its width.
  for (const auto& [key, width] : contents.mWidths) ar << key << width;
  ar << CountOf(contents.vTabs.size(), "tabs");
  for (const tagTABSTATE& tab : contents.vTabs) {
    ar << tab.nKind << CountOf(tab.vState.size(), "tab state bytes");
    ar.Write(tab.vState.data(), tab.vState.size());
  }
}

void ReadDocumentContents(CArchive& ar, tagDOCUMENTCONTENTS& out) {
  // Everything is read into a local, so a throw at any point leaves out as it was.
  tagDOCUMENTCONTENTS contents;
  for (auto& columns : contents.vColumns) columns = ar.ReadStringArray();
  std::uint32_t nPositionBytes = 0;
  ar >> nPositionBytes;
  contents.vPositions = ar.ReadBytes(nPositionBytes);
  // Damaged positions stop the load here, before any later field is read.
  RequireLoadablePositions(contents.vPositions);
  ar >> contents.nDecimalDigits >> contents.bOwnedOptions >> contents.nCompression >> contents.nMinutesBar >>
      contents.nCalculate >> contents.nCalculateSeconds;
  // The range is checked only after the whole group of settings has been read.
  if (contents.nDecimalDigits < kMinDecimalDigits || contents.nDecimalDigits > kMaxDecimalDigits)
    throw CArchiveException(CArchiveException::generic, "decimal digits out of range");
  for (int i = 0; i < kReservedWords; ++i) {
    std::int32_t nReserved = 0;
    ar >> nReserved;
  }
  ar >> contents.nShowOptions >> contents.nSortOptions >> contents.bMirrorMode >> contents.nStrike >>
      contents.nShowAllStrikes >> contents.bPositionColumns;
  // The mirror-mode view shows every option, sorted by strike across both sides.
  if (contents.bMirrorMode != 0) {
    contents.nShowOptions = 0;
    contents.nSortOptions = 3;
  }
  const std::uint32_t nSeries = ReadRecordCount(ar, kMinSeriesEntryBytes, "option series");
  // The reserve is bounded by the check: each entry takes at least 25 bytes, so 1,000 bytes left
  // allow at most 40 entries.
  contents.vSeries.reserve(nSeries);
  for (std::uint32_t i = 0; i < nSeries; ++i) contents.vSeries.push_back(ReadSeriesEntry(ar));
  ar >> contents.dPointValue >> contents.strAssetSymbol;
  const std::uint32_t nWidths = ReadRecordCount(ar, kMinWidthBytes, "column width");
  for (std::uint32_t i = 0; i < nWidths; ++i) {
    std::string key;
    std::int32_t nWidth = 0;
    ar >> key >> nWidth;
    // A key that appears twice keeps the last width read.
    contents.mWidths[key] = nWidth;
  }
  const std::uint32_t nTabs = ReadRecordCount(ar, kMinTabBytes, "tab");
  contents.vTabs.reserve(nTabs);
  for (std::uint32_t i = 0; i < nTabs; ++i) {
    tagTABSTATE tab;
    std::uint32_t nLength = 0;
    ar >> tab.nKind >> nLength;
    tab.vState = ar.ReadBytes(nLength);
    contents.vTabs.push_back(std::move(tab));
  }
  out = std::move(contents);
}

// Drops every position with a nonzero owner key and writes the rest back as a new stream; returns
// false when the engine stream cannot be parsed or rewritten.
bool OwnPositionsStream(const std::vector<std::uint8_t>& engineStream, std::vector<std::uint8_t>& out) {
  plat::MemoryStream in(engineStream);
  tagSTOREDPOSITIONS positions;
  if (!ReadPositionsStream(in, positions)) return false;
  std::erase_if(positions.vPositions, [](const tagSTOREDPOSITION& position) { return position.nOwnerKey != 0; });
  plat::MemoryStream own;
  if (!WritePositionsStream(own, positions)) return false;
  // out changes only when both the parse and the rewrite have succeeded.
  out = own.Bytes();
  return true;
}
