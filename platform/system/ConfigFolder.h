#pragma once
// The folder of this user's Korvane settings, where the registry files and dalmux.ini live:
// $XDG_CONFIG_HOME/Korvane, or $HOME/.config/Korvane when XDG_CONFIG_HOME is not set (or is not an
// absolute path, which the XDG rules say to ignore).

#include <filesystem>

namespace plat {

std::filesystem::path ConfigFolder();

}  // namespace plat
