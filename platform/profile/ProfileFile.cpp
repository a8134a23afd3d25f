/*
 * Reads INI-style settings files for the profile calls. TrustedText opens the file through
 * OpenIfNoOtherUserCouldChange and reads it whole, up to kLargestProfileFile, telling any refusal
 * once on standard error. ReadEntries then parses that text into section, key and value entries in
 * file order. Every lookup parses the file again on each call, so changes on disk show at once,
 * and the only state kept between calls is the set of refusals already told. FindProfileString
 * takes the first matching entry, the name lists drop repeats that differ only in case, and
 * GetPrivateProfileString and GetPrivateProfileInt wrap these for C callers, copying into their
 * buffers with CopyCut and CopyList.
 */
#include "platform/profile/ProfileFile.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/files/BoundedRead.h"
#include "platform/files/ConfigFolder.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileTrust.h"
#include "platform/text/Strings.h"

namespace plat {
namespace {

// One key=value line with the section it fell under; section and key keep the file's own case, and
// matching ignores case later.
struct Entry {
  std::string section;
  std::string key;
  std::string value;
};

// Only spaces, tabs and carriage returns are dropped, so a line ending in "\r\n" reads the same as
// one ending in "\n".
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Strips one pair of matching single or double quotes; "'a" + '"' keeps both because the ends
// differ, and a lone quote of size 1 stays as it is.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Settings are read often; each refusal is told once.
void ReportOnce(const std::string& refusal) {
  // Static and guarded by the mutex because settings may be read from several threads; told keeps
  // every sentence already printed.
  static std::mutex mutex;
  static std::set<std::string> told;
  const std::lock_guard lock(mutex);
  // insert's second member is true only for a sentence not seen before, so a repeat prints
  // nothing.
  if (told.insert(refusal).second) std::fprintf(stderr, "%s\n", refusal.c_str());
}

std::string Refusal(const std::filesystem::path& path, const std::string& why) {
  return "the settings file " + path.string() + " is not read: " + why;
}

// The refusal of an opened file, with what mends it. The settings file holds the data manager's
// password, which whoever could write the file may also have read.
std::string Refusal(const std::filesystem::path& path, const TrustedFile& opened) {
  std::string sentence = Refusal(path, opened.refusal);
  if (const std::string mend = MendWords(opened); !mend.empty()) sentence += "; " + mend;
  if (opened.mend == TrustMend::replaceFile)
    sentence += "; then change the password it holds, which another user may have read";
  return sentence;
}

// The file's text; empty when it is missing or may not be read (told once). What is read is judged
// once it is open, so nothing made or swapped in after a check is read.
std::string TrustedText(std::string_view fileName) {
  const std::filesystem::path path = ProfileFilePath(fileName);
  const TrustedFile opened = OpenIfNoOtherUserCouldChange(path);
  // Telling and reading are decided separately: a refusal is told whatever fd holds, and only a
  // negative fd stops the read.
  if (!opened.refusal.empty()) ReportOnce(Refusal(path, opened));
  if (opened.fd < 0) return {};
  const FileDescriptor fd(opened.fd);
  std::string text;
  // A refused read (too large, no regular file) is told, and the text returned is whatever the
  // read left in text.
  const WholeFileRead read = ReadOpenFileWhole(fd.Get(), kLargestProfileFile, "a settings file", text);
  if (!read.refusal.empty()) ReportOnce(Refusal(path, "it " + read.refusal));
  return text;
}

// When sections is given, each section name is also collected once, ignoring case, including
// sections that hold no keys.
std::vector<Entry> ReadEntries(std::string_view fileName, std::vector<std::string>* sections = nullptr) {
  std::vector<Entry> entries;
  std::istringstream in(TrustedText(fileName));
  std::string line;
  std::optional<std::string> section;
  bool first = true;
  while (std::getline(in, line)) {
    std::string_view text = line;
    // The three-byte prefix is looked for only on the first line; first is cleared right after.
    if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    first = false;
    text = Trim(text);
    // The line is trimmed first, so a ';' after leading blanks still starts a comment.
    if (text.empty() || text.front() == ';') continue;
    if (text.front() == '[') {
      const std::size_t close = text.find(']');
      // The section is cleared before ']' is looked for, so after a line like "[abc" the keys that
      // follow are dropped rather than filed under the earlier section. Text after ']' is ignored:
      // "[a] x" opens section "a".
      section.reset();
      if (close == std::string_view::npos) continue;
      // The name is trimmed: "[ Main ]" gives "Main", and "[]" gives an empty name that still
      // counts as a section.
      section = std::string(Trim(text.substr(1, close - 1)));
      if (sections && std::none_of(sections->begin(), sections->end(),
                                   [&](const std::string& known) { return EqualsNoCase(known, *section); }))
        sections->push_back(*section);
      continue;
    }
    const std::size_t equals = text.find('=');
    // Lines outside any section or without '=' are skipped; the first '=' splits, so "a=b=c" gives
    // key "a" and value "b=c".
    if (!section || equals == std::string_view::npos) continue;
    const std::string_view key = Trim(text.substr(0, equals));
    if (key.empty()) continue;
    // The value is trimmed and then unquoted, so blanks inside the quotes stay: k = " x " gives "
    // x ".
    entries.push_back({*section, std::string(key), std::string(Unquote(Trim(text.substr(equals + 1))))});
  }
  return entries;
}

// Copies text into a buffer of size bytes, cut at a UTF-8 character boundary; answers the bytes copied.
DWORD CopyCut(std::string_view text, char* buffer, DWORD size) {
  // A null or zero-size buffer gets nothing, not even a terminator.
  if (!buffer || size == 0) return 0;
  // One byte is kept for the terminator: text "abcdef" into size 4 copies 3 bytes.
  std::size_t length = std::min<std::size_t>(text.size(), size - 1);
  if (length < text.size())
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<DWORD>(length);
}

// Copies names, each terminated, and a final zero; names that do not fit whole are left out.
DWORD CopyList(const std::vector<std::string>& names, char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // With a single byte only the list's final zero fits, so the list is empty.
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::size_t used = 0;
  bool cut = false;
  for (const auto& name : names) {
    // Each name needs its bytes plus its own zero, and one byte stays for the final zero. Size 10
    // with "abc", "def", "gh": 0+3+2 fits (used 4), 4+3+2 fits (used 8), 8+2+2 = 12 does not, so
    // "gh" is left out.
    if (used + name.size() + 2 > size) {
      cut = true;
      break;
    }
    std::memcpy(buffer + used, name.c_str(), name.size() + 1);
    used += name.size() + 1;
  }
  buffer[used] = '\0';
  // An empty list still reads as two zeros; size is at least 2 here, so buffer[1] lies inside the
  // buffer.
  if (used == 0) buffer[1] = '\0';
  // When a name was left out the answer is size - 2 whatever was copied: 8 in the example above.
  return static_cast<DWORD>(cut ? size - 2 : used);
}

}  // namespace

std::filesystem::path ProfileFilePath(std::string_view fileName) {
  // A name given with a folder is the caller's own choice; it is judged by where it lies all the same.
  if (fileName.find('/') != std::string_view::npos) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(fileName), error);
    // When absolute fails the name is kept as given.
    return error ? std::filesystem::path(fileName) : absolute;
  }
  return ConfigFolder() / fileName;
}

// Opens and reads the same way TrustedText does but tells nothing and keeps no text, so the caller
// can show the sentence itself; for a bare name a missing folder is answered first.
std::string WhyProfileFileIsRefused(std::string_view fileName) {
  if (fileName.find('/') == std::string_view::npos) {
    if (const std::string why = WhyNoConfigFolder(); !why.empty()) {
      return "the settings file " + std::string(fileName) + " is not read: " + why;
    }
  }
  const std::filesystem::path path = ProfileFilePath(fileName);
  const TrustedFile opened = OpenIfNoOtherUserCouldChange(path);
  // A negative fd with no refusal means the file is not there, which is not a refusal.
  if (opened.fd < 0) return opened.refusal.empty() ? std::string() : Refusal(path, opened);
  const FileDescriptor fd(opened.fd);
  std::string text;
  const WholeFileRead read = ReadOpenFileWhole(fd.Get(), kLargestProfileFile, "a settings file", text);
  return read.refusal.empty() ? std::string() : Refusal(path, "it " + read.refusal);
}

std::optional<std::string> FindProfileString(std::string_view section, std::string_view key,
                                             std::string_view fileName) {
  // The first match in file order wins.
  for (const Entry& entry : ReadEntries(fileName))
    if (EqualsNoCase(entry.section, section) && EqualsNoCase(entry.key, key)) return entry.value;
  return std::nullopt;
}

std::string ReadProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                              std::string_view fileName) {
  return FindProfileString(section, key, fileName).value_or(std::string(defaultValue));
}

std::vector<std::string> ProfileSectionNames(std::string_view fileName) {
  std::vector<std::string> sections;
  // Only the section list is wanted; the entries are discarded.
  ReadEntries(fileName, &sections);
  return sections;
}

std::vector<std::string> ProfileKeyNames(std::string_view section, std::string_view fileName) {
  std::vector<std::string> keys;
  for (const Entry& entry : ReadEntries(fileName)) {
    if (!EqualsNoCase(entry.section, section)) continue;
    // The linear search keeps file order and the first spelling of a key that repeats with another
    // case.
    if (std::none_of(keys.begin(), keys.end(), [&](const std::string& known) { return EqualsNoCase(known, entry.key); }))
      keys.push_back(entry.key);
  }
  return keys;
}

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, const char* fileName) {
  const std::string_view file = fileName ? fileName : "";
  // A null section lists the sections, a null key lists that section's keys, and otherwise the
  // value is copied, with a null default read as "".
  if (!section) return CopyList(ProfileSectionNames(file), buffer, size);
  if (!key) return CopyList(ProfileKeyNames(section, file), buffer, size);
  return CopyCut(ReadProfileString(section, key, defaultValue ? defaultValue : "", file), buffer, size);
}

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName) {
  // Without both names there is nothing to look up, so defaultValue is answered.
  if (!section || !key) return defaultValue;
  const auto value = FindProfileString(section, key, fileName ? fileName : "");
  if (!value) return defaultValue;
  std::istringstream in(*value);
  long long number = 0;
  // A value present but not starting with a number gives 0, not defaultValue; >> reads an optional
  // sign and leading decimal digits, so "12ab" gives 12 and "0x10" gives 0.
  if (!(in >> number)) return 0;
  return static_cast<int>(number);
}

}  // namespace plat
