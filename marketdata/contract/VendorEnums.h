#pragma once
// The enumerations a data source and its users exchange. Plain enumerations with an int underlying
// type, so masks can combine them and callers can pass the unnamed values some sources answer.

enum enumTypeServer : int {
  TS_DATA_MANAGER = 1,  // the local data manager program: quotes, option series, strike lists
  TS_INTERNET = 2,      // the internet server: intraday bars
  TS_HISTORY = 4,       // the history server: daily and weekly bars
};

// Server masks in use: the engine connects to all three servers, the symbol sheet to the data
// manager alone, and the adapter's own shut-down closes every connection it may hold.
inline constexpr int SERVER_MASK_ENGINE = TS_DATA_MANAGER | TS_INTERNET | TS_HISTORY;  // 7
inline constexpr int SERVER_MASK_SHUTDOWN = 31;

enum enumConnectionStatus : int {
  CS_TRY_CONNECT = 1,
  CS_WAIT_RETRY = 2,
  CS_CONNECTED = 3,
  CS_SHUTDOWN = 4,
};

enum enumResolution : int {
  RES_MINUTE = 2,  // intraday bars of a number of minutes
  RES_DAILY = 3,
  RES_WEEKLY = 4,
};

enum enumSupport : int {
  SUPPORT_ADVISE = 1,    // quote subscriptions (AdviseSymbol)
  SUPPORT_OPTIONS = 8,   // option series (RequestOptions)
  SUPPORT_STRIKES = 16,  // strike lists (GetOptionStrikes)
};

// Codes of IDataVendorEvent::OnVendorNotify. ADVISE_AGAIN: data is a std::u16string* holding a symbol
// to subscribe again with flag 1. LOOKUP_RESULT: data is a const tagLOOKUPRESULT*.
inline constexpr int VENDOR_NOTIFY_ADVISE_AGAIN = 1;
inline constexpr int VENDOR_NOTIFY_LOOKUP_RESULT = 2;
