// Records the data library walks field by field: data records (quotes and the option contracts of a
// strike list) and info records (the option series of an underlying).

#include <algorithm>
#include <vector>

#include "marketdata/adapter/KorvaneDV.h"
#include "marketdata/adapter/SeriesRecords.h"
#include "marketdata/adapter/SharedState.h"
#include "platform/text/Strings.h"

using namespace korvane;

namespace {

// Caps the fields visited per record, so a record whose walk never stops succeeding still ends
// after this many fields.
constexpr int MAX_FIELDS = 201;
constexpr std::int32_t TEXT_FIELD_SIZE = 254;
// Extra bytes added to every buffer handed to the library for sized fields, on top of the size the
// library reports.
constexpr std::int32_t FIELD_BUFFER_MARGIN = 100;
constexpr char CATEGORY_INDEX = 'A';

// Field ids this adapter reads. Ids not listed here are skipped in data records and ignored in
// info records.
enum enumRecordField : std::uint16_t {
  FIELD_END = 0,
  FIELD_CATEGORY = 1,
  FIELD_SYMBOL = 13,
  FIELD_TIME = 16,
  FIELD_LAST = 19,
  FIELD_BID = 20,
  FIELD_ASK = 21,
  FIELD_HIGH = 22,
  FIELD_LOW = 23,
  FIELD_OPEN = 24,
  FIELD_VOLUME = 28,
  FIELD_TOTAL_VOLUME = 29,
  FIELD_BID_SIZE = 30,
  FIELD_ASK_SIZE = 31,
  FIELD_PRICE_CODE = 36,
  FIELD_OPEN_INTEREST = 109,
  FIELD_FUTURES_MONTHS = 117,
  FIELD_OPTION_ROOTS = 128,
  FIELD_OPTION_BLOCK = 167,
};

// Where each int32 field of a data record goes in the quote layout.
struct tagLONGFIELD {
  std::uint16_t nId;
  std::size_t nOffset;
  // Bit ORed into the quote's flag word so that ToFundamentalData knows this value was set.
  std::uint32_t dwBit;
};
// Looked up by ProcessDataLrt for every field id its switch does not handle. A match copies the
// field's int32 into the quote.
constexpr tagLONGFIELD LONG_FIELDS[] = {
    {FIELD_LAST, CLongQuote::LAST, CLongQuote::BIT_LAST},
    {FIELD_BID, CLongQuote::BID, CLongQuote::BIT_BID},
    {FIELD_ASK, CLongQuote::ASK, CLongQuote::BIT_ASK},
    {FIELD_HIGH, CLongQuote::HIGH, CLongQuote::BIT_HIGH},
    {FIELD_LOW, CLongQuote::LOW, CLongQuote::BIT_LOW},
    {FIELD_OPEN, CLongQuote::OPEN, CLongQuote::BIT_OPEN},
    {FIELD_VOLUME, CLongQuote::VOLUME, CLongQuote::BIT_VOLUME},
    {FIELD_TOTAL_VOLUME, CLongQuote::TOTAL_VOLUME, CLongQuote::BIT_TOTAL_VOLUME},
    {FIELD_OPEN_INTEREST, CLongQuote::OPEN_INTEREST, CLongQuote::BIT_OPEN_INTEREST},
    {FIELD_BID_SIZE, CLongQuote::BID_SIZE, CLongQuote::BIT_BID_SIZE},
    {FIELD_ASK_SIZE, CLongQuote::ASK_SIZE, CLongQuote::BIT_ASK_SIZE},
};

// Walks at most MAX_FIELDS fields of a prepared record, calling visit with each field's id.
template <class Visit>
void WalkFields(CKvtLibrary& library, KvtRecordHandle hRecord, Visit visit) {
  // The walk stops at the first result other than KVT_OK from FirstField or NextField, or after
  // MAX_FIELDS visits, whichever comes first.
  int nResult = library.FirstField(hRecord);
  for (int nField = 0; nResult == KVT_OK && nField < MAX_FIELDS; ++nField) {
    visit(library.FieldId(hRecord));
    nResult = library.NextField(hRecord);
  }
}

std::string FieldText(CKvtLibrary& library, KvtRecordHandle hRecord) {
  char szText[TEXT_FIELD_SIZE + 1] = {};
  // A zero result from the library gives an empty string, so a failed read looks like an empty
  // symbol.
  if (library.FieldText(hRecord, szText, TEXT_FIELD_SIZE) == 0) return {};
  // The library may fill all TEXT_FIELD_SIZE bytes, so the last array slot is set to zero to keep
  // the text terminated.
  szText[TEXT_FIELD_SIZE] = '\0';
  return szText;
}

// A buffer for a field whose size the library tells, with the margin the library expects.
std::vector<unsigned char> FieldBuffer(CKvtLibrary& library, KvtRecordHandle hRecord) {
  // A negative reported size is clamped to 0 before the cast, so it cannot wrap into a huge
  // allocation. A reported size of 40 gives a 140-byte buffer.
  const std::int32_t nSize = std::max<std::int32_t>(library.FieldSize(hRecord), 0);
  return std::vector<unsigned char>(static_cast<std::size_t>(nSize) + FIELD_BUFFER_MARGIN, 0);
}

std::vector<std::string> FieldStrings(CKvtLibrary& library, KvtRecordHandle hRecord) {
  std::vector<unsigned char> vBuffer = FieldBuffer(library, hRecord);
  std::vector<std::string> vTexts;
  char** ppTexts = library.FieldStringList(hRecord, vBuffer.data(), static_cast<std::int32_t>(vBuffer.size()));
  // The returned list ends at its first null entry. A null list gives an empty vector.
  for (; ppTexts != nullptr && *ppTexts != nullptr; ++ppTexts) vTexts.emplace_back(*ppTexts);
  return vTexts;
}

}  // namespace

// Adds the "$" prefix only when "$" plus the series is a key in the shared category map. With
// bIndexOnly set, that entry must also carry CATEGORY_INDEX. For example, "SPX" becomes "$SPX"
// when "$SPX" is present (and is 'A' if bIndexOnly); otherwise the name is returned unchanged.
std::u16string CKorvaneDV::WithIndexMark(const std::u16string& strSeries, bool bIndexOnly) {
  const auto& categories = Shared().m_mSymbolCategory;
  auto it = categories.find(u"$" + strSeries);
  if (it == categories.end() || (bIndexOnly && it->second.cCategory != CATEGORY_INDEX)) return strSeries;
  return u"$" + strSeries;
}

void CKorvaneDV::ProcessLrt(const std::string& strRoute, const unsigned char* pData, std::size_t nSize) {
  CKvtLibrary& library = CKorvaneConnection::Instance().Library();
  KvtRecordHandle hRecord = nullptr;
  const auto nRecordSize = static_cast<std::int32_t>(nSize);
  // Without an opened record there is nothing to close, so the method returns at once.
  if (library.OpenRecord(nRecordSize, &hRecord) != KVT_OK || hRecord == nullptr) return;
  if (library.LoadRecord(hRecord, pData, nRecordSize) == KVT_OK && library.PrepareRecord(hRecord) == KVT_OK) {
    // The prepared record's character picks the handler: 'B', 'G' and 'H' are read as data
    // records, 'Z' as an info record, and any other character is dropped.
    switch (library.FieldChar(hRecord)) {
      case 'B':
      case 'G':
      case 'H': ProcessDataLrt(hRecord, strRoute); break;
      case 'Z': ProcessInfoLrt(hRecord); break;
      default: break;
    }
  }
  // Reached whenever OpenRecord succeeded, including when loading or preparing failed, so every
  // opened handle is released.
  library.CloseRecord(hRecord);
}

// Fills one CLongQuote while walking the fields, then passes it with the symbol to
// ProcessInternationalLong. That call happens even when no symbol field came, in which case the
// symbol is empty.
void CKorvaneDV::ProcessDataLrt(KvtRecordHandle hRecord, const std::string& strRoute) {
  CKvtLibrary& library = CKorvaneConnection::Instance().Library();
  CLongQuote quote;
  std::string strSymbol;
  WalkFields(library, hRecord, [&](std::uint16_t nId) {
    switch (nId) {
      case FIELD_CATEGORY: quote.SetCategory(library.FieldChar(hRecord)); return;
      case FIELD_SYMBOL: strSymbol = FieldText(library, hRecord); return;
      case FIELD_TIME: quote.SetTime(library.FieldTime(hRecord)); return;
      case FIELD_PRICE_CODE: {
        // Only the first FieldChar result becomes the price code. The results of the two further
        // calls are not used.
        quote.SetPriceCode(static_cast<unsigned char>(library.FieldChar(hRecord)));
        library.FieldChar(hRecord);
        library.FieldChar(hRecord);
        return;
      }
      case FIELD_OPTION_BLOCK: {
        std::vector<unsigned char> vBlock = FieldBuffer(library, hRecord);
        // Equals the reported field size, clamped at 0. For example, a 140-byte buffer gives 40
        // bytes to parse.
        const std::size_t nBlockSize = vBlock.size() - FIELD_BUFFER_MARGIN;
        if (library.FieldBlock(hRecord, vBlock.data(), static_cast<std::int32_t>(vBlock.size())) == nullptr) return;
        // Options are appended under the route of this answer, so successive records of one strike
        // list accumulate in the same vector.
        auto& vCollected = Shared().m_mOptionSymbols[strRoute];
        for (tagOPTIONSYMBOL& option : ReadOptionBlock(vBlock.data(), nBlockSize)) {
          // The prefix is added whatever the category is (bIndexOnly is false).
          option.strSeries = WithIndexMark(option.strSeries, false);
          vCollected.push_back(std::move(option));
        }
        return;
      }
      default: break;
    }
    // Fields the switch did not return on land here. Any id absent from LONG_FIELDS is ignored.
    for (const auto& field : LONG_FIELDS) {
      if (field.nId == nId) quote.SetInt32(field.nOffset, field.dwBit, library.FieldLong(hRecord));
    }
  });
  ProcessInternationalLong(strSymbol, quote);
}

// Builds one series list from an info record and reports it only when the end field arrives.
void CKorvaneDV::ProcessInfoLrt(KvtRecordHandle hRecord) {
  CKvtLibrary& library = CKorvaneConnection::Instance().Library();
  tagSERIESLIST list;
  std::string strRoute;
  WalkFields(library, hRecord, [&](std::uint16_t nId) {
    switch (nId) {
      case FIELD_SYMBOL: {
        // Kept as the route under which the series info is delivered.
        strRoute = FieldText(library, hRecord);
        if (auto strSymbol = SeriesListSymbolOf(strRoute)) {
          // An index's series were asked without its '$'.
          list.strSymbol = WithIndexMark(plat::Utf8ToUtf16(*strSymbol), true);
        }
        return;
      }
      case FIELD_FUTURES_MONTHS:
        // Parsed against list.strSymbol as it stands, so this relies on the symbol field coming
        // earlier in the record.
        for (const std::string& strText : FieldStrings(library, hRecord)) {
          if (auto selection = ParseFuturesContractText(list.strSymbol, strText)) list.Add(*selection);
        }
        return;
      case FIELD_OPTION_ROOTS:
        for (const std::string& strText : FieldStrings(library, hRecord)) {
          if (auto selection = ParseOptionRootText(strText)) list.Add(*selection);
        }
        return;
      case FIELD_END:
        // A record whose symbol field did not name a series list is dropped without any callback.
        if (!list.strSymbol.empty()) {
          FNIDCall(FNID_SERIES_INFO, strRoute, [&list](IDataVendorEvent& events) { events.OnVendorSeriesInfo(&list); });
        }
        return;
      default: return;
    }
  });
}
