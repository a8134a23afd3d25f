#pragma once
// Reading settings files of the INI kind ("[section]" lines, then "key=value" lines), the way the
// system's private-profile functions read them: section and key names ignore case, blanks around
// names and values are dropped, a value in matching quotes loses them, lines starting with ';' are
// comments, and a line that is none of these is skipped (after a broken section line, its keys are
// skipped too rather than taken for the section before). The first occurrence of a key wins. Files
// are UTF-8 and are never written.
//
// Settings name the programs and libraries we start and load, so a file that another user could
// have written (platform/files/FileTrust.h) is not read at all: it reads as empty, and standard
// error says once which file and why. Nor is one that is no regular file, or one larger than
// kLargestProfileFile, which is refused unread the same way.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The largest settings file read, far above any real one.
inline constexpr std::uint64_t kLargestProfileFile = std::uint64_t{16} << 20;

using DWORD = std::uint32_t;

// A bare file name ("dalmux.ini") stands for that file in the Korvane settings folder
// (platform/files/ConfigFolder.h); a name with a '/' is used as it is, from the current folder when
// it is relative.
std::filesystem::path ProfileFilePath(std::string_view fileName);

// Empty when the file may be read (or is not there); otherwise a sentence saying that it is not read,
// why and, when the user can mend it, how ("the settings file /home/ann/x/dalmux.ini is not read: the
// folder /home/ann/x is writable by every user; close it with chmod go-w /home/ann/x"). A file others
// could write is to be replaced and the password in it changed (platform/files/FileTrust.h).
std::string WhyProfileFileIsRefused(std::string_view fileName);

// The value of key in section; nullopt when the file, the section or the key is missing.
std::optional<std::string> FindProfileString(std::string_view section, std::string_view key,
                                             std::string_view fileName);
// The value, or defaultValue when there is none.
std::string ReadProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                              std::string_view fileName);
// The names of the file's sections, or of one section's keys, in file order without repeats.
std::vector<std::string> ProfileSectionNames(std::string_view fileName);
std::vector<std::string> ProfileKeyNames(std::string_view section, std::string_view fileName);

// The system's call. With section and key: the value (or defaultValue, null reading as "") copied
// into buffer of size bytes and cut to fit (never inside a UTF-8 character), always terminated;
// answers the bytes copied without the terminator. With a null key: the section's key names, and
// with a null section: the section names, each terminated, the list ended by one more zero.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, const char* fileName);
// The value read as a decimal integer (its leading digits, with an optional sign); defaultValue when
// there is no value, 0 when it does not start with a number.
int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);

}  // namespace plat
