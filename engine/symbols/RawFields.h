#pragma once
// The raw fields: the market data a symbol answers by name. Every other name a column asks a symbol
// for is a column name. Names are matched case-sensitively, code unit by code unit.

#include <cstdint>

constexpr int RAW_BAR_RESOLUTION = 1;
constexpr int RAW_SESSION_START = 2;
constexpr int RAW_SESSION_END = 3;
constexpr int RAW_EXP_DATE = 4;
constexpr int RAW_LAST_BAR_TIME = 5;
constexpr int RAW_MIN_MOV = 6;
constexpr int RAW_OP_TYPE = 7;
constexpr int RAW_ASSET_SYMBOL = 8;
constexpr int RAW_OPTION = 9;
constexpr int RAW_POSITION = 10;
constexpr int RAW_ASSET = 11;
constexpr int RAW_STRIKE = 12;
constexpr int RAW_LAST = 13;
constexpr int RAW_VOLUME = 14;
constexpr int RAW_BID = 15;
constexpr int RAW_ASK = 16;
constexpr int RAW_SYMBOLS = 17;
constexpr int RAW_SYMBOLS_COUNT = 18;
constexpr int RAW_SERIES_COUNT = 19;
constexpr int RAW_SERIES_EXPIRATION_DATE = 20;
constexpr int RAW_POS_ITEMS_COUNT = 21;
constexpr int RAW_POS_ITEMS = 22;
constexpr int RAW_POS_LEGS = 23;
constexpr int RAW_TRADE_DATE = 24;
constexpr int RAW_LAST_BARS = 25;
constexpr int RAW_LAST_BARS_COUNT = 26;
constexpr int RAW_TOTAL_VOLUME = 27;
constexpr int RAW_OPEN_INTEREST = 28;
constexpr int RAW_POINT_VALUE = 29;
constexpr int RAW_ASK_SIZE = 30;
constexpr int RAW_BID_SIZE = 31;

constexpr int RAW_FIELD_COUNT = 32;  // entry 0 is empty

// The change bit of a raw field.
constexpr std::uint32_t RawBit(int nId) { return std::uint32_t{1} << nId; }

// What a history merge marks: every field read from the bar list, and bid and ask as well, so that
// everything priced from the old bars is calculated again; an asset's merge also marks "RawAsset".
constexpr std::uint32_t RAW_MERGE_MASK = RawBit(RAW_LAST_BAR_TIME) | RawBit(RAW_LAST) | RawBit(RAW_VOLUME) |
                                         RawBit(RAW_BID) | RawBit(RAW_ASK) | RawBit(RAW_TRADE_DATE) |
                                         RawBit(RAW_LAST_BARS) | RawBit(RAW_LAST_BARS_COUNT);
constexpr std::uint32_t RAW_ASSET_MERGE_MASK = RAW_MERGE_MASK | RawBit(RAW_ASSET);
constexpr std::uint32_t RAW_POINT_VALUE_MASK = RawBit(RAW_POINT_VALUE);
constexpr std::uint32_t RAW_POSITION_TRADES_MASK = RawBit(RAW_POS_ITEMS_COUNT) | RawBit(RAW_POS_LEGS);

// The names by id; entry 0 is the empty text.
extern const char16_t* const g_RawFieldNameTable[RAW_FIELD_COUNT];

// The name of a raw field id, or null outside 0..31.
const char16_t* RawFieldName(int nId);
// The id of a raw field name, 0 when the name (or a null) is no raw field.
int RawFieldId(const char16_t* pszName);
