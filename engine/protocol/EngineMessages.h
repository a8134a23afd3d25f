#pragma once
// Engine window messages. The manager window and the instance windows share one number range
// (WM_USER + 1 to WM_USER + 50); the target window decides what a number means.
//
// Client messages are sent: the sender waits while the engine thread serves them, so every object
// a message points to (its argument record included) stays the sender's and lives on its stack.
// Posted messages carry heap payloads (EngineMessageRecords.h) that the handler frees, or the
// disposal when the instance is gone. The records of each message are in EngineMessageRecords.h.

#include "platform/messages/Window.h"

// Manager window: create an instance (sent; wparam 0, lparam 0; result the new CEngineInstance*
// or 0) and destroy one (sent; wparam the CEngineInstance*; result 1 when it was known, else 0).
inline constexpr plat::UINT WM_ENGINE_CREATE_INSTANCE = plat::WM_USER + 1;
inline constexpr plat::UINT WM_ENGINE_DESTROY_INSTANCE = plat::WM_USER + 2;

// --- instance window: data events, posted by the data source's thread (the notification is sent) ---

// wparam 0, lparam 0: a batch of quotes ended.
inline constexpr plat::UINT WM_ENGINE_END_DATA = plat::WM_USER + 1;
// wparam a heap tagsFundamentalData.
inline constexpr plat::UINT WM_ENGINE_DATA = plat::WM_USER + 2;
// wparam a heap std::u16string (the symbol), lparam a heap tagLASTBARSPAYLOAD.
inline constexpr plat::UINT WM_ENGINE_LAST_BARS = plat::WM_USER + 3;
// Sent: wparam the notification code, lparam the notifier's own data.
inline constexpr plat::UINT WM_ENGINE_SYMBOL_NOTIFY = plat::WM_USER + 4;
// wparam a heap tagSERIESLIST.
inline constexpr plat::UINT WM_ENGINE_SERIES_INFO = plat::WM_USER + 5;
// wparam a heap std::vector<tagOPTIONSYMBOL>, lparam its count.
inline constexpr plat::UINT WM_ENGINE_OPTION_SYMBOLS = plat::WM_USER + 6;

// --- instance window: client messages (sent unless said otherwise) ---

inline constexpr plat::UINT WM_ENGINE_AGGREGATE_COLUMN = plat::WM_USER + 7;
inline constexpr plat::UINT WM_ENGINE_GET_FIELD_VALUE = plat::WM_USER + 8;
inline constexpr plat::UINT WM_ENGINE_GET_COLUMN_INPUTS = plat::WM_USER + 9;
inline constexpr plat::UINT WM_ENGINE_GET_HOLDING = plat::WM_USER + 10;
inline constexpr plat::UINT WM_ENGINE_GET_SYMBOL_LIST = plat::WM_USER + 11;
// lparam a std::shared_ptr<IDataVendor>* that receives the instance's data source.
inline constexpr plat::UINT WM_ENGINE_GET_DATA_SOURCE = plat::WM_USER + 12;
// lparam a std::u16string* that receives the asset's name.
inline constexpr plat::UINT WM_ENGINE_GET_ASSET_NAME = plat::WM_USER + 13;
inline constexpr plat::UINT WM_ENGINE_GET_COLUMN_NAMES = plat::WM_USER + 14;
inline constexpr plat::UINT WM_ENGINE_GET_COLUMN_DESCRIPTION = plat::WM_USER + 15;
// wparam an int* (resolution), lparam an int* (interval). No stub.
inline constexpr plat::UINT WM_ENGINE_GET_BAR_RESOLUTION = plat::WM_USER + 16;
inline constexpr plat::UINT WM_ENGINE_GET_POSITION_TRADES = plat::WM_USER + 17;
inline constexpr plat::UINT WM_ENGINE_GET_POSITION_SYMBOLS = plat::WM_USER + 18;
// lparam a SeriesSelectionMap* that receives a copy of the series selection.
inline constexpr plat::UINT WM_ENGINE_GET_SERIES_SELECTION = plat::WM_USER + 19;
// lparam a double* (out). No stub.
inline constexpr plat::UINT WM_ENGINE_GET_POINT_VALUE = plat::WM_USER + 20;
inline constexpr plat::UINT WM_ENGINE_GET_COLUMN_CHOICES = plat::WM_USER + 21;
// Posted by the instance to itself: wparam the kind, lparam a heap std::u16string or 0.
inline constexpr plat::UINT WM_ENGINE_CALCULATE = plat::WM_USER + 22;
// Posted by the owner: wparam the kind, lparam a heap tagCALCCONTINUOUSRECORD.
inline constexpr plat::UINT WM_ENGINE_CALCULATE_CONTINUOUS = plat::WM_USER + 23;
inline constexpr plat::UINT WM_ENGINE_SET_SYMBOL_OWNER = plat::WM_USER + 26;
inline constexpr plat::UINT WM_ENGINE_SET_FIELD_VALUE = plat::WM_USER + 27;
inline constexpr plat::UINT WM_ENGINE_SET_INDICATOR_INPUT = plat::WM_USER + 28;
inline constexpr plat::UINT WM_ENGINE_ADD_TRADE = plat::WM_USER + 29;
inline constexpr plat::UINT WM_ENGINE_REMOVE_TRADE = plat::WM_USER + 30;
inline constexpr plat::UINT WM_ENGINE_REMOVE_POSITION = plat::WM_USER + 31;
inline constexpr plat::UINT WM_ENGINE_RENAME_POSITION = plat::WM_USER + 32;
inline constexpr plat::UINT WM_ENGINE_ADD_POSITION = plat::WM_USER + 33;
inline constexpr plat::UINT WM_ENGINE_CLOSE_POSITION = plat::WM_USER + 34;
inline constexpr plat::UINT WM_ENGINE_SET_POSITION_TRADES = plat::WM_USER + 35;
inline constexpr plat::UINT WM_ENGINE_SELECT_COLUMN_CHOICE = plat::WM_USER + 36;
inline constexpr plat::UINT WM_ENGINE_GET_SYMBOL_KIND = plat::WM_USER + 37;
inline constexpr plat::UINT WM_ENGINE_SET_ASSET = plat::WM_USER + 38;
inline constexpr plat::UINT WM_ENGINE_FORMAT_MODE = plat::WM_USER + 39;
inline constexpr plat::UINT WM_ENGINE_SET_SERIES_SELECTION = plat::WM_USER + 40;
inline constexpr plat::UINT WM_ENGINE_REQUEST_OPTION_CHAIN = plat::WM_USER + 41;
inline constexpr plat::UINT WM_ENGINE_SELECT_DATA_SOURCE = plat::WM_USER + 42;
inline constexpr plat::UINT WM_ENGINE_RELEASE_DATA_SOURCE = plat::WM_USER + 43;
inline constexpr plat::UINT WM_ENGINE_SET_ACTIVE_SYMBOLS = plat::WM_USER + 44;
inline constexpr plat::UINT WM_ENGINE_SET_ACTIVE_INDICATORS = plat::WM_USER + 45;
inline constexpr plat::UINT WM_ENGINE_ADD_OWNER_KEY = plat::WM_USER + 46;
// wparam the owner key. No stub.
inline constexpr plat::UINT WM_ENGINE_REMOVE_OWNER_KEY = plat::WM_USER + 47;
inline constexpr plat::UINT WM_ENGINE_SAVE_POSITIONS = plat::WM_USER + 48;
inline constexpr plat::UINT WM_ENGINE_LOAD_POSITIONS = plat::WM_USER + 49;
// lparam a const double*. No position is touched.
inline constexpr plat::UINT WM_ENGINE_SET_POINT_VALUE = plat::WM_USER + 50;
// wparam the refresh interval in seconds: arms the refresh timer on the engine thread.
inline constexpr plat::UINT WM_ENGINE_SET_REFRESH_INTERVAL = plat::WM_USER + 51;

// Many reads of one round trip: wparam the kind (0: each symbol's own), lparam a
// tagGETFIELDVALUESRECORD; each (symbol, column) pair is answered as WM_ENGINE_GET_FIELD_VALUE answers
// it alone. Result 1 once every pair was answered.
inline constexpr plat::UINT WM_ENGINE_GET_FIELD_VALUES = plat::WM_USER + 52;
// Many writes of one round trip: wparam the kind, lparam a tagSETFIELDVALUESRECORD. Result 1 once
// every write was done.
inline constexpr plat::UINT WM_ENGINE_SET_FIELD_VALUES = plat::WM_USER + 53;
// Many new positions with their trades in one round trip: lparam a tagADDPOSITIONSRECORD. Result 1
// once every position was handled.
inline constexpr plat::UINT WM_ENGINE_ADD_POSITIONS = plat::WM_USER + 54;

// The instance window's refresh timer.
inline constexpr plat::UINT_PTR ENGINE_REFRESH_TIMER = 256;
