/*
 * Packs quotes, status texts, bar windows and option contracts into fixed little-endian layouts
 * and reads them back. Each encoder starts from a zero-filled buffer of the full size and writes
 * every value at its named offset, so unset fields and the space after short texts stay zero. The
 * bar and option decoders check the announced count against the bytes present before reading any
 * entry.
 */
#include "platform/kvtapi/wire/MessageLayout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/kvtapi/wire/ByteCodec.h"

namespace plat::kvt {

std::vector<std::uint8_t> EncodeLong(const QuoteValues& q) {
  // Every quote has the same size, kLongMessageSize, whatever its values.
  std::vector<std::uint8_t> d(kLongMessageSize, 0);
  using namespace quote;
  StoreU32(&d[kFlags], q.flags);
  StoreI32(&d[kLast], q.last);
  StoreI32(&d[kBid], q.bid);
  StoreI32(&d[kAsk], q.ask);
  StoreI32(&d[kHigh], q.high);
  StoreI32(&d[kLow], q.low);
  StoreI32(&d[kOpen], q.open);
  StoreI32(&d[kVolume], q.volume);
  StoreI32(&d[kTotalVolume], q.totalVolume);
  StoreI32(&d[kOpenInterest], q.openInterest);
  StoreI32(&d[kBidSize], q.bidSize);
  StoreI32(&d[kAskSize], q.askSize);
  d[kPriceCode] = q.priceCode;
  d[kCategory] = static_cast<std::uint8_t>(q.category);
  d[kSecond] = q.second;
  d[kMinute] = q.minute;
  d[kHour] = q.hour;
  d[kDay] = q.day;
  d[kMonth] = q.month;
  StoreU16(&d[kYear], q.year);
  return d;
}

QuoteValues DecodeLong(std::span<const std::uint8_t> data) {
  std::uint8_t d[kLongSize] = {};
  // Input shorter than kLongSize is padded with zeros, so missing trailing fields decode as 0.
  // Bytes beyond kLongSize are ignored.
  std::memcpy(d, data.data(), std::min(data.size(), kLongSize));
  using namespace quote;
  QuoteValues q;
  q.flags = LoadU32(&d[kFlags]);
  q.last = LoadI32(&d[kLast]);
  q.bid = LoadI32(&d[kBid]);
  q.ask = LoadI32(&d[kAsk]);
  q.high = LoadI32(&d[kHigh]);
  q.low = LoadI32(&d[kLow]);
  q.open = LoadI32(&d[kOpen]);
  q.volume = LoadI32(&d[kVolume]);
  q.totalVolume = LoadI32(&d[kTotalVolume]);
  q.openInterest = LoadI32(&d[kOpenInterest]);
  q.bidSize = LoadI32(&d[kBidSize]);
  q.askSize = LoadI32(&d[kAskSize]);
  q.priceCode = d[kPriceCode];
  q.category = static_cast<char>(d[kCategory]);
  q.second = d[kSecond];
  q.minute = d[kMinute];
  q.hour = d[kHour];
  q.day = d[kDay];
  q.month = d[kMonth];
  q.year = LoadU16(&d[kYear]);
  return q;
}

std::vector<std::uint8_t> EncodeStatus(std::string_view text, int subtype) {
  std::vector<std::uint8_t> d(kStatusSize, 0);
  // Text beyond kStatusMaxText is cut off; any bytes it does not fill stay zero.
  text = text.substr(0, kStatusMaxText);
  std::memcpy(d.data(), text.data(), text.size());
  StoreI32(&d[kStatusSubtypeOffset], subtype);
  return d;
}

std::vector<std::uint8_t> EncodeDailyBars(std::span<const BarValues> bars, std::int32_t key, bool complete) {
  std::vector<std::uint8_t> d(daily::kBars + bars.size() * daily::kBarSize, 0);
  StoreI32(&d[daily::kCount], static_cast<std::int32_t>(bars.size()));
  StoreI32(&d[daily::kComplete], complete ? 1 : 0);
  StoreI32(&d[daily::kKey], key);
  std::uint8_t* at = &d[daily::kBars];
  for (const auto& bar : bars) {
    StoreI32(at, bar.time);
    // Prices go out as 4-byte floats in the order high, low, open, close, so daily bars keep less
    // precision than the doubles given.
    StoreF32(at + 4, static_cast<float>(bar.high));
    StoreF32(at + 8, static_cast<float>(bar.low));
    StoreF32(at + 12, static_cast<float>(bar.open));
    StoreF32(at + 16, static_cast<float>(bar.close));
    StoreI32(at + 20, bar.volume);
    at += daily::kBarSize;
  }
  return d;
}

std::vector<std::uint8_t> EncodeIntradayBars(std::span<const BarValues> bars, std::int32_t key, bool complete) {
  using namespace intraday;
  // Intraday bars keep full double prices at the offsets named in intraday.
  std::vector<std::uint8_t> d(kBars + bars.size() * kBarSize, 0);
  StoreI32(&d[kKey], key);
  StoreI32(&d[kComplete], complete ? 1 : 0);
  StoreI32(&d[kCount], static_cast<std::int32_t>(bars.size()));
  std::uint8_t* at = &d[kBars];
  for (const auto& bar : bars) {
    StoreI32(at + kTime, bar.time);
    StoreF64(at + kOpen, bar.open);
    StoreF64(at + kHigh, bar.high);
    StoreF64(at + kLow, bar.low);
    StoreF64(at + kClose, bar.close);
    StoreI32(at + kVolume, bar.volume);
    at += kBarSize;
  }
  return d;
}

bool DecodeDailyBars(std::span<const std::uint8_t> d, std::vector<BarValues>& bars, std::int32_t& key,
                     bool& complete) {
  bars.clear();
  if (d.size() < daily::kBars) return false;
  const std::int32_t count = LoadI32(&d[daily::kCount]);
  // The count must fit in the bytes after the header; a negative count fails. Trailing bytes are
  // allowed: room for two and a half bars lets the count be at most 2.
  if (count < 0 || static_cast<std::size_t>(count) > (d.size() - daily::kBars) / daily::kBarSize) return false;
  complete = LoadI32(&d[daily::kComplete]) != 0;
  key = LoadI32(&d[daily::kKey]);
  const std::uint8_t* at = &d[daily::kBars];
  for (std::int32_t i = 0; i < count; ++i, at += daily::kBarSize) {
    // Puts the stored order high, low, open, close back into the order time, open, high, low,
    // close, volume that the intraday decoder also uses.
    bars.push_back({LoadI32(at), LoadF32(at + 12), LoadF32(at + 4), LoadF32(at + 8), LoadF32(at + 16), LoadI32(at + 20)});
  }
  return true;
}

bool DecodeIntradayBars(std::span<const std::uint8_t> d, std::vector<BarValues>& bars, std::int32_t& key,
                        bool& complete) {
  using namespace intraday;
  bars.clear();
  if (d.size() < kBars) return false;
  const std::int32_t count = LoadI32(&d[kCount]);
  // The same bound as the daily layout, using the intraday bar size.
  if (count < 0 || static_cast<std::size_t>(count) > (d.size() - kBars) / kBarSize) return false;
  complete = LoadI32(&d[kComplete]) != 0;
  key = LoadI32(&d[kKey]);
  const std::uint8_t* at = &d[kBars];
  for (std::int32_t i = 0; i < count; ++i, at += kBarSize) {
    bars.push_back({LoadI32(at + kTime), LoadF64(at + kOpen), LoadF64(at + kHigh), LoadF64(at + kLow),
                    LoadF64(at + kClose), LoadI32(at + kVolume)});
  }
  return true;
}

namespace {

void PutText(std::uint8_t* at, std::string_view text, std::size_t max) {
  text = text.substr(0, max);
  // No terminator is written; the zero-filled buffer supplies one when the text is shorter than
  // max.
  std::memcpy(at, text.data(), text.size());
}

std::string GetText(const std::uint8_t* at, std::size_t max) {
  // Looks for a zero within max + 1 bytes, so a text filled to max is ended by the byte after it.
  // With no zero found, exactly max bytes are taken.
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(at, 0, max + 1));
  return std::string(reinterpret_cast<const char*>(at), end ? static_cast<std::size_t>(end - at) : max);
}

}  // namespace

std::vector<std::uint8_t> EncodeOptionBlock(std::span<const OptionContract> contracts) {
  using namespace optblock;
  std::vector<std::uint8_t> d(kFirst + contracts.size() * kStride, 0);
  // The count goes at offset 4, and the first four bytes stay zero.
  StoreI32(&d[4], static_cast<std::int32_t>(contracts.size()));
  std::uint8_t* at = &d[kFirst];
  for (const auto& c : contracts) {
    PutText(at + kSymbol, c.symbol, kSymbolMax);
    PutText(at + kSeries, c.series, kSeriesMax);
    PutText(at + kType, c.call ? "C" : "P", 1);
    // The expiry is written as decimal text of at most eight characters, so longer numbers are
    // cut.
    PutText(at + kExpiry, std::to_string(c.expiry), 8);
    StoreF64(at + kStrike, c.strike);
    at += kStride;
  }
  return d;
}

bool DecodeOptionBlock(std::span<const std::uint8_t> d, std::vector<OptionContract>& contracts) {
  using namespace optblock;
  contracts.clear();
  if (d.size() < kFirst) return false;
  const std::int32_t count = LoadI32(&d[4]);
  if (count < 0 || static_cast<std::size_t>(count) > (d.size() - kFirst) / kStride) return false;
  const std::uint8_t* at = &d[kFirst];
  for (std::int32_t i = 0; i < count; ++i, at += kStride) {
    OptionContract c;
    c.symbol = GetText(at + kSymbol, kSymbolMax);
    c.series = GetText(at + kSeries, kSeriesMax);
    // Anything other than "C" decodes as a put.
    c.call = GetText(at + kType, 1) == "C";
    // atoi gives 0 for text without leading digits.
    c.expiry = std::atoi(GetText(at + kExpiry, 8).c_str());
    c.strike = LoadF64(at + kStrike);
    contracts.push_back(c);
  }
  return true;
}

}  // namespace plat::kvt
