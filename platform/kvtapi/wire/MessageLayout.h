#pragma once
// The messages a reader takes out of a connection: their types and the byte layouts of their data.
// The data manager writes them; the adapter reads them at these fixed offsets.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::kvt {

// Message types.
inline constexpr int kMsgReady = 0;            // the data manager is ready (subtype 0)
inline constexpr int kMsgDailyBars = 3;        // daily or weekly bars
inline constexpr int kMsgIntradayBars = 7;     // intraday bars
inline constexpr int kMsgGeneralLong = 19;     // a quote, first 128 bytes of the long layout
inline constexpr int kMsgInternationalLong = 23;  // a quote, the whole long layout
inline constexpr int kMsgRecord = 28;          // a record walked field by field
inline constexpr int kMsgStatus = 29;          // a list or status message
inline constexpr int kMsgError = 99;           // a request the data manager refused: data is the reason

// Subtypes of status messages (int32 at kStatusSubtypeOffset of the data).
inline constexpr int kStatusCategoryError = 2;  // text: the symbol followed by "{reason}"
inline constexpr int kStatusCategoryEnd = 3;    // text: the symbol; its category answer is complete
inline constexpr int kStatusListEnd = 4;        // text: the list request; no more of its answer comes
inline constexpr std::size_t kStatusSize = 316;
inline constexpr std::size_t kStatusSubtypeOffset = 312;
inline constexpr std::size_t kStatusMaxText = 311;

// The quote layout (INTERNATIONALLONG) and its first 128 bytes (GENERALLONG).
inline constexpr std::size_t kLongSize = 200;
inline constexpr std::size_t kLongMessageSize = 202;
inline constexpr std::size_t kGeneralLongSize = 128;
namespace quote {
inline constexpr std::size_t kFlags = 0, kLast = 8, kBid = 12, kAsk = 16, kHigh = 20, kLow = 24, kOpen = 28,
                             kVolume = 48, kTotalVolume = 52, kOpenInterest = 56, kBidSize = 60, kAskSize = 64,
                             kPriceCode = 84, kCategory = 86, kSecond = 87, kMinute = 88, kHour = 89, kDay = 90,
                             kMonth = 91, kYear = 92;
inline constexpr std::uint32_t kBitLast = 1u << 31, kBitBid = 1u << 30, kBitAsk = 1u << 29, kBitHigh = 1u << 28,
                               kBitLow = 1u << 27, kBitOpen = 1u << 26, kBitVolume = 1u << 21,
                               kBitTotalVolume = 1u << 20, kBitOpenInterest = 1u << 19, kBitBidSize = 1u << 18,
                               kBitAskSize = 1u << 17, kBitsTime = 0x3Fu << 4;
}  // namespace quote

// One quote's values; present fields are marked by the flag bits of quote::.
struct QuoteValues {
  std::uint32_t flags = 0;
  std::int32_t last = 0, bid = 0, ask = 0, high = 0, low = 0, open = 0;
  std::int32_t volume = 0, totalVolume = 0, openInterest = 0, bidSize = 0, askSize = 0;
  std::uint8_t priceCode = 0;
  char category = 0;
  // Local date and time of the quote.
  std::uint8_t second = 0, minute = 0, hour = 0, day = 0, month = 0;
  std::uint16_t year = 0;
};

// kLongMessageSize bytes: the layout followed by two zero bytes.
std::vector<std::uint8_t> EncodeLong(const QuoteValues& q);
// Reads the layout from at least kGeneralLongSize bytes (missing tail bytes read as zero).
QuoteValues DecodeLong(std::span<const std::uint8_t> data);

// Status message data: the text (cut to kStatusMaxText), a terminator, the subtype at its offset.
std::vector<std::uint8_t> EncodeStatus(std::string_view text, int subtype);

// Daily and weekly bars (type 3).
namespace daily {
inline constexpr std::size_t kCount = 12, kComplete = 72, kKey = 76, kBars = 100, kBarSize = 24;
}
// Intraday bars (type 7).
namespace intraday {
inline constexpr std::size_t kKey = 304, kComplete = 312, kCount = 316, kPointer = 320, kBars = 328, kBarSize = 56;
inline constexpr std::size_t kTime = 0, kOpen = 16, kHigh = 24, kLow = 32, kClose = 40, kVolume = 48;
}

struct BarValues {
  std::int32_t time = 0;  // start of the bar, local time encoded as if it were UTC
  double open = 0, high = 0, low = 0, close = 0;
  std::int32_t volume = 0;
};

std::vector<std::uint8_t> EncodeDailyBars(std::span<const BarValues> oldestFirst, std::int32_t key, bool complete);
std::vector<std::uint8_t> EncodeIntradayBars(std::span<const BarValues> oldestFirst, std::int32_t key, bool complete);
// Readers of the same layouts; false when the data is shorter than its bar count says.
bool DecodeDailyBars(std::span<const std::uint8_t> data, std::vector<BarValues>& bars, std::int32_t& key, bool& complete);
bool DecodeIntradayBars(std::span<const std::uint8_t> data, std::vector<BarValues>& bars, std::int32_t& key,
                        bool& complete);

// Record letters and field ids.
inline constexpr char kRecordData = 'B';
inline constexpr char kRecordInfo = 'Z';
namespace field {
inline constexpr std::uint16_t kEnd = 0, kCategory = 1, kSymbol = 13, kTime = 16, kLast = 19, kBid = 20, kAsk = 21,
                               kHigh = 22, kLow = 23, kOpen = 24, kVolume = 28, kTotalVolume = 29, kOpenInterest = 109,
                               kBidSize = 30, kAskSize = 31, kPriceCode = 36, kFuturesMonths = 117,
                               kOptionRoots = 128, kOptionBlock = 167;
}

// The option block of field 167: a 16-byte header whose second int32 is the contract count, the first
// contract 64 bytes into the block, 232 bytes per contract.
namespace optblock {
inline constexpr std::size_t kHeader = 16, kFirst = 64, kStride = 232;
inline constexpr std::size_t kSymbol = 0, kSeries = 8, kType = 16, kExpiry = 36, kStrike = 48;
inline constexpr std::size_t kSymbolMax = 7, kSeriesMax = 7;
}
struct OptionContract {
  std::string symbol;  // at most optblock::kSymbolMax characters
  std::string series;  // at most optblock::kSeriesMax characters
  bool call = true;
  int expiry = 0;  // YYYYMMDD
  double strike = 0;
};
std::vector<std::uint8_t> EncodeOptionBlock(std::span<const OptionContract> contracts);
bool DecodeOptionBlock(std::span<const std::uint8_t> block, std::vector<OptionContract>& contracts);

}  // namespace plat::kvt
