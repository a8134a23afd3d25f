#pragma once
// The change codes an engine instance posts into its owner's event queue (CEventQueue). Each kind
// of rows (1 asset, 2 options, 3 positions) has a code for its row list, its values and its columns.

inline constexpr int ENGINE_EVENT_ASSET_SYMBOLS = 2;
inline constexpr int ENGINE_EVENT_ASSET_VALUES = 3;
inline constexpr int ENGINE_EVENT_ASSET_COLUMNS = 4;
inline constexpr int ENGINE_EVENT_OPTION_SYMBOLS = 5;
inline constexpr int ENGINE_EVENT_OPTION_VALUES = 6;
inline constexpr int ENGINE_EVENT_OPTION_COLUMNS = 7;
inline constexpr int ENGINE_EVENT_POSITION_VALUES = 8;
inline constexpr int ENGINE_EVENT_POSITION_SYMBOLS = 9;
inline constexpr int ENGINE_EVENT_POSITION_COLUMNS = 10;
