/*
 * Each command and bar gets a fixed unsigned id as an inline constexpr, so every translation unit
 * that includes this header shares a single definition. Handlers and routing match on these
 * values, as SendHelpCommand does with ID_HELP, so two names with the same value would be treated
 * as one command.
 */
#pragma once
// Command ids of the menus and toolbars and the ids of the main frame's bars: one table the document, its screens
// and the charts share.

#include "uikit/docview/FileCommands.h"

// Framework commands.
inline constexpr unsigned ID_FILE_PRINT_FRAMEWORK = 57607;  // the framework's print, with its dialog
inline constexpr unsigned ID_FILE_PRINT_DIRECT = 57608;
// The three print ids lie side by side, 57606 to 57608.
inline constexpr unsigned ID_FILE_PRINT_SETUP = 57606;
// The four window layout commands use the consecutive values 57649 to 57652.
inline constexpr unsigned ID_WINDOW_ARRANGE = 57649;
inline constexpr unsigned ID_WINDOW_CASCADE = 57650;
inline constexpr unsigned ID_WINDOW_TILE_HORZ = 57651;
inline constexpr unsigned ID_WINDOW_TILE_VERT = 57652;
inline constexpr unsigned ID_APP_ABOUT = 57664;
inline constexpr unsigned ID_APP_EXIT = 57665;
inline constexpr unsigned ID_HELP_FINDER = 57667;
inline constexpr unsigned ID_CONTEXT_HELP = 57669;
// The id that SendHelpCommand routes.
inline constexpr unsigned ID_HELP = 57670;
inline constexpr unsigned ID_DEFAULT_HELP = 57671;

// Bars and their show/hide commands.
inline constexpr unsigned ID_VIEW_TOOLBAR = 59392;     // also the file toolbar's id
inline constexpr unsigned ID_VIEW_STATUS_BAR = 59393;  // also the status bar's id
// Unlike ID_VIEW_TOOLBAR, this show/hide command has its own id, 36813, separate from the standard
// toolbar's bar id 59646.
inline constexpr unsigned ID_VIEW_STANDARD_TOOLBAR = 36813;
inline constexpr unsigned ID_MENU_BAR = 59480;
inline constexpr unsigned ID_STANDARD_TOOLBAR = 59646;
inline constexpr unsigned ID_INDICATOR_CONNECTION = 36101;

// Program commands.
inline constexpr unsigned ID_FILE_PRINT = 36844;
// The program ids are not listed in numeric order, so check a new value against the whole table.
inline constexpr unsigned ID_FORMAT_SYMBOL = 36154;
inline constexpr unsigned ID_FORMAT_INDICATOR_COLUMNS = 36144;
inline constexpr unsigned ID_INSERT_CHART = 36145;
inline constexpr unsigned ID_INSERT_CHART_OPTION_PERFORMANCE = 36146;
inline constexpr unsigned ID_INSERT_CHART_OPTION_CHAIN = 36147;
inline constexpr unsigned ID_INSERT_CHART_POSITION_PERFORMANCE = 36149;
inline constexpr unsigned ID_INSERT_CHART_3D_POSITION_PERFORMANCE = 36150;
inline constexpr unsigned ID_INSERT_CHART_3D_VOLATILITY = 36153;
inline constexpr unsigned ID_INSERT_POSITION = 36142;
inline constexpr unsigned ID_INSERT_TRADE = 36143;
inline constexpr unsigned ID_DELETE_POSITION = 36156;
inline constexpr unsigned ID_CLOSE_POSITION = 36157;
inline constexpr unsigned ID_RENAME_POSITION = 36158;
inline constexpr unsigned ID_FORMAT_MODELS = 36162;
inline constexpr unsigned ID_FORMAT_SETTINGS = 36801;
inline constexpr unsigned ID_DISPLAY_OWNED_OPTIONS = 36806;
// 36148 falls between ID_INSERT_CHART_OPTION_CHAIN (36147) and
// ID_INSERT_CHART_POSITION_PERFORMANCE (36149), although it is listed much later.
inline constexpr unsigned ID_INSERT_CHART_UNDERLYING_PRICE = 36148;
inline constexpr unsigned ID_POSITION_DESCRIPTION = 36823;
inline constexpr unsigned ID_INSERT_SPREADFINDER = 36803;
inline constexpr unsigned ID_ZOOM_IN = 36771;
inline constexpr unsigned ID_ZOOM_OUT = 36772;
inline constexpr unsigned ID_CHART_DATA_WINDOW = 36822;
inline constexpr unsigned ID_ZOOM_RESET = 36837;
inline constexpr unsigned ID_CHART_PROPERTIES = 36807;
inline constexpr unsigned ID_SEND_POSITION_TO_CHAINSCOPE = 36808;

// The Chainscope window's commands.
inline constexpr unsigned ID_VIEW_ASSET_SECTION = 36134;
// The three section commands take the consecutive values 36134 to 36136.
inline constexpr unsigned ID_VIEW_OPTIONS_SECTION = 36135;
inline constexpr unsigned ID_VIEW_POSITIONS_SECTION = 36136;
inline constexpr unsigned ID_VIEW_POSITION_COLUMNS = 36138;
inline constexpr unsigned ID_VIEW_MIRROR_MODE = 36842;
