/*
 * Builds the data manager's Settings from two sources, the "dalmux" section of the settings file
 * and "--name value" pairs on the command line, both passed through Apply, which checks each named
 * value and stores it. LoadSettings first gathers the command-line pairs and takes --config out of
 * them to find the file. It refuses a rejected file or one without a user name and password,
 * applies the file's keys, and then applies the command-line values so they overwrite the file's.
 * A relative file name is resolved against the settings file's folder when it comes from the file,
 * and against the current folder when it comes from the command line.
 */
#include "tools/dalmux/Settings.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <utility>

#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/profile/ProfileFile.h"

namespace dalmux {

namespace {

constexpr char kSection[] = "dalmux";

// Fails on empty text, on trailing characters ("12a" stops at 'a'), on a sign ("-1", "+5") and on
// overflow.
bool ParseUnsigned(const std::string& text, std::uint64_t& value) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

// from_chars accepts "inf" and "nan", so isfinite is what keeps them out.
bool ParseDouble(const std::string& text, double& value) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(value);
}

// Applies one named setting from either source; false with a reason when its value is bad.
bool Apply(Settings& s, const std::string& name, const std::string& value, std::string& error) {
  // Shared by every unsigned branch. The bounds checks keep each value within int range before the
  // casts.
  std::uint64_t number = 0;
  if (name == "instance") {
    if (!plat::kvt::IsValidInstanceName(value)) {
      error = "instance name must be 1 to 64 letters, digits, '-', '_' or '.'";
      return false;
    }
    s.instance = value;
  } else if (name == "tick-ms") {
    // For example, "0" and "60001" are refused, and "250" gives 250 ms.
    if (!ParseUnsigned(value, number) || number < 1 || number > 60000) {
      error = "tick interval must be 1 to 60000 ms";
      return false;
    }
    s.tickMs = static_cast<int>(number);
  } else if (name == "login-timeout-ms") {
    if (!ParseUnsigned(value, number) || number < 10 || number > 600000) {
      error = "login time-out must be 10 to 600000 ms";
      return false;
    }
    s.loginTimeoutMs = static_cast<int>(number);
  } else if (name == "minute-days") {
    if (!ParseUnsigned(value, number) || number < 1 || number > 400) {
      error = "minute history must be 1 to 400 days";
      return false;
    }
    s.minuteDays = static_cast<int>(number);
  } else if (name == "exit-with-parent") {
    // Only the exact text "1" turns it on; "true" or "yes" turns it off.
    s.exitWithParent = value == "1";
  } else if (name == "seed") {
    // The seed takes the whole 64-bit range, with no bounds.
    if (!ParseUnsigned(value, number)) {
      error = "seed must be a whole number";
      return false;
    }
    s.seed = number;
  } else if (name == "activity") {
    if (!ParseDouble(value, s.activity) || s.activity < 0 || s.activity > 1) {
      error = "activity must be between 0 and 1";
      return false;
    }
  } else if (name == "universe") {
    s.universeFile = value;
  } else if (name == "lookup") {
    s.lookupAddress = value;
  } else if (name == "bars") {
    s.barAddress = value;
  } else {
    // Reached only by command-line names, because the file's keys map to known names and "config"
    // is removed earlier.
    error = "unknown option --" + name;
    return false;
  }
  return true;
}

// The options whose values name files. A relative name is taken from folder: the settings file's own
// for a name in it, the current one for a name typed on the command line, which is the caller's.
bool NamesAFile(const std::string& name) { return name == "universe"; }

std::string NamedFrom(const std::filesystem::path& folder, const std::string& name, const std::string& value) {
  // Absolute names (a leading '/'), empty values and options other than "universe" pass unchanged.
  // For example, folder "/etc/dalmux" and "u.txt" give "/etc/dalmux/u.txt".
  if (!NamesAFile(name) || value.empty() || value.front() == '/') return value;
  return (folder / value).string();
}

}  // namespace

std::string UsageText() {
  return "usage: dalmux.exe [--config FILE] [--instance NAME] [--tick-ms N] [--seed N] [--universe FILE]\n"
         "                  [--bars HOST:PORT] [--lookup HOST:PORT] [--activity X] [--login-timeout-ms N]\n"
         "                  [--minute-days N] [--exit-with-parent 1]\n"
         "Serves a simulated market to the data library on loopback. Settings come from dalmux.ini,\n"
         "section \"dalmux\"; the command line wins.\n";
}

std::string MarkerTitle(const std::string& instance) { return plat::kvt::DataManagerTitle(instance); }

std::string DataManagerKeyOf(const Settings& settings) {
  return plat::kvt::DataManagerKey(settings.instance, plat::ProfileFilePath(settings.configFile));
}

std::optional<Settings> LoadSettings(const std::vector<std::string>& arguments, std::string& error) {
  Settings s;
  std::map<std::string, std::string> commandLine;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Every option needs a following value, so a trailing "--seed" or a bare word fails. A
    // repeated option keeps its last value, and the map applies the options in name order, not in
    // the order typed.
    if (argument.rfind("--", 0) != 0 || i + 1 >= arguments.size()) {
      error = "bad argument '" + argument + "'";
      return std::nullopt;
    }
    commandLine[argument.substr(2)] = arguments[++i];
  }
  // Taken out so that Apply never sees "config" and does not call it unknown.
  if (auto it = commandLine.find("config"); it != commandLine.end()) {
    s.configFile = it->second;
    commandLine.erase(it);
  }
  const auto path = plat::ProfileFilePath(s.configFile).string();
  if (std::string refusal = plat::WhyProfileFileIsRefused(path); !refusal.empty()) {
    error = std::move(refusal);
    return std::nullopt;
  }
  auto read = [&path](const char* key) { return plat::ReadProfileString(kSection, key, "", path); };
  s.user = read("InternetUserName");
  s.password = read("InternetPassword");
  // The user name and password come only from the file; no command-line option sets them.
  if (s.user.empty() || s.password.empty()) {
    error = "settings file " + path + " gives no InternetUserName and InternetPassword";
    return std::nullopt;
  }
  // Stored without passing through Apply, so it is not checked here; a --bars value applied later
  // still overrides it.
  if (auto address = read("InternetAddress"); !address.empty()) s.barAddress = address;
  const std::pair<const char*, const char*> fileKeys[] = {{"Instance", "instance"},  {"LookupAddress", "lookup"},
                                                          {"UniverseFile", "universe"}, {"TickMilliseconds", "tick-ms"},
                                                          {"Seed", "seed"},           {"Activity", "activity"},
                                                          {"MinuteHistoryDays", "minute-days"}};
  // Never the current folder, which whoever started the program chose.
  const std::filesystem::path settingsFolder = std::filesystem::path(path).parent_path();
  for (const auto& [key, name] : fileKeys) {
    // Empty values are skipped and leave the defaults. A bad value fails with the path and key in
    // front, as in "<path>: Seed: seed must be a whole number".
    if (auto value = read(key); !value.empty() && !Apply(s, name, NamedFrom(settingsFolder, name, value), error)) {
      error = path + ": " + key + ": " + error;
      return std::nullopt;
    }
  }
  // If the current folder cannot be found, the path stays empty and a relative name is used as
  // typed.
  std::error_code noCurrentFolder;
  const std::filesystem::path currentFolder = std::filesystem::current_path(noCurrentFolder);
  for (const auto& [name, value] : commandLine) {
    // Errors from the command line carry no prefix, because the option name is already in the
    // message.
    if (!Apply(s, name, NamedFrom(currentFolder, name, value), error)) return std::nullopt;
  }
  return s;
}

}  // namespace dalmux
