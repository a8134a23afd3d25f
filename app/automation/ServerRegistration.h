#pragma once
// The program's registration with the desktop, in the user's data folder ($XDG_DATA_HOME, by default
// ~/.local/share):
//   dbus-1/services/com.korvane.Velmora.service   the bus starts the program (-Automation) on a call
//   dbus-1/interfaces/com.korvane.Velmora.xml     the description of the automation interfaces
//   mime/packages/velmora.xml                     ".vm" files are application/x-velmora
//   applications/velmora.desktop                  the program opens such files
//   icons/hicolor/scalable/apps/velmora.svg       the icon of both
// Registering writes each file whose content differs (so a normal start that changes nothing writes
// nothing) and refreshes the MIME and desktop caches when their tools exist (started as every program
// this process starts: judged first, under its auditing library); unregistering removes the files and
// refreshes the caches too. The program's path is quoted by each file's own rules.

#include <filesystem>
#include <string>
#include <vector>

struct RegistrationFile {
  std::filesystem::path relativePath;  // below the data folder
  std::string content;
};

// The files for the program at programPath (absolute); false with why when the path cannot be
// written into them (it holds a line break).
bool MakeRegistrationFiles(const std::filesystem::path& programPath, std::vector<RegistrationFile>& files,
                           std::string& why);

// The user's data folder as the desktop finds it; empty when there is none (no HOME either).
std::filesystem::path UserDataFolder();

// How registering refreshes the desktop's caches: waiting for the tools (a registration run, which
// ends next), or leaving them to run on their own (a normal start, which must not wait for them).
enum class CacheRefresh { wait, background };

// Writes (or removes) the files below dataFolder; false with why on the first failure. The bus
// activation file and the desktop entry start the program long after this start: they are written
// only for a program path that no other user can make or change anything at later (LastingTrust.h).
// For any other path they are left out, ours that name such a path are removed, and registering
// fails saying why.
bool RegisterServer(const std::filesystem::path& dataFolder, const std::filesystem::path& programPath,
                    CacheRefresh refresh, std::string& why);
bool UnregisterServer(const std::filesystem::path& dataFolder, std::string& why);

// Quoting of one argument: for the Exec line of a bus activation file, and for a desktop entry's.
std::string QuoteServiceArgument(const std::string& argument);
std::string QuoteDesktopArgument(const std::string& argument);
