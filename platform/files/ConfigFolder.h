#pragma once
// The folders of this user's own files. They come from the environment only when it names them from
// the root (a relative value, which the XDG rules say to ignore, would be the current folder, which
// anyone may have chosen for us); otherwise from this user's entry in the password database, never
// from the current folder.

#include <filesystem>
#include <string>

namespace plat {

// $HOME when it is an absolute path, else the home folder of this user's password entry; empty when
// neither names one.
std::filesystem::path HomeFolder();

// The folder of this user's Korvane settings, where the registry files and dalmux.ini live:
// $XDG_CONFIG_HOME/Korvane, or HomeFolder()/.config/Korvane when XDG_CONFIG_HOME is not an absolute
// path; empty when there is no home folder either.
std::filesystem::path ConfigFolder();

// Why ConfigFolder() is empty, as a sentence ("this user (uid 4000) has no home folder: ..."); empty
// when it names a folder.
std::string WhyNoConfigFolder();

}  // namespace plat
