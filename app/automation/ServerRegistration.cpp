// The program's registration with the desktop: its files in the user's data folder written and removed again.

#include "app/automation/ServerRegistration.h"

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/automation/AutomationNames.h"
#include "uikit/images/ProgramImages.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/BoundedRead.h"
#include "platform/files/ConfigFolder.h"
#include "platform/files/LastingTrust.h"
#include "platform/system/ShellExecute.h"
#include "resources/automation/InterfaceDescription.h"

namespace fs = std::filesystem;

namespace {

constexpr char kServiceFile[] = "dbus-1/services/com.korvane.Velmora.service";
constexpr char kInterfaceFile[] = "dbus-1/interfaces/com.korvane.Velmora.xml";
constexpr char kMimeFile[] = "mime/packages/velmora.xml";
constexpr char kDesktopFile[] = "applications/velmora.desktop";
constexpr char kIconFile[] = "icons/hicolor/scalable/apps/velmora.svg";
constexpr std::chrono::seconds kCacheToolTime(30);

std::string ServiceFile(const std::string& program) {
  return std::string("[D-BUS Service]\nName=") + kAutomationBusName + "\nExec=" + QuoteServiceArgument(program) +
         " -Automation\n";
}

std::string MimeFile() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"application/x-velmora\">\n"
         "    <comment>Velmora.Document</comment>\n"
         "    <icon name=\"velmora\"/>\n"
         "    <glob pattern=\"*.vm\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

std::string DesktopFile(const std::string& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Velmora\n"
         "Comment=Options analysis of one underlying at a time\n"
         "Exec=" + QuoteDesktopArgument(program) + " %f\n"
         "Icon=velmora\n"
         "MimeType=application/x-velmora;\n"
         "Categories=Office;Finance;\n"
         "Terminal=false\n";
}

// The text with each character that has a replacement replaced.
std::string WithReplaced(std::string_view text, std::initializer_list<std::pair<char, std::string_view>> replacements) {
  std::string result;
  for (char c : text) {
    const auto found = std::find_if(replacements.begin(), replacements.end(),
                                    [c](const std::pair<char, std::string_view>& r) { return r.first == c; });
    if (found == replacements.end())
      result += c;
    else
      result += found->second;
  }
  return result;
}

// Far more than any file of ours holds, whatever the program's path.
constexpr std::uint64_t kLargestRegistrationFile = 1 << 20;

// The content of a file in the data folder; empty when it is none that could be ours: one that is
// missing or unreadable, no regular file (a pipe put there would hold the start for good, a device
// could feed it without end), or larger than any file of ours.
std::string FileContent(const fs::path& file) {
  std::string content;
  if (!plat::ReadFileWhole(file, kLargestRegistrationFile, "a registration file", content).Succeeded()) return {};
  return content;
}

// The text with each sequence that stands for a character read back as that character; the first
// sequence that matches at a place is taken.
std::string WithRestored(std::string_view text, std::initializer_list<std::pair<std::string_view, char>> sequences) {
  std::string result;
  for (std::size_t at = 0; at < text.size();) {
    const auto found = std::find_if(sequences.begin(), sequences.end(), [&](const std::pair<std::string_view, char>& s) {
      return text.substr(at, s.first.size()) == s.first;
    });
    if (found == sequences.end()) {
      result += text[at++];
    } else {
      result += found->second;
      at += found->first.size();
    }
  }
  return result;
}

// The argument between the Exec line's start and the ending given, in a file's content.
std::string_view ExecArgument(std::string_view content, std::string_view ending) {
  const std::size_t start = content.find("\nExec=");
  if (start == std::string_view::npos) return {};
  const std::size_t end = content.find(ending, start);
  return end == std::string_view::npos ? std::string_view() : content.substr(start + 6, end - start - 6);
}

// The text between a quote character at each end; empty when it has none.
std::string_view InsideQuotes(std::string_view text, char quote) {
  if (text.size() < 2 || text.front() != quote || text.back() != quote) return {};
  return text.substr(1, text.size() - 2);
}

// The program that a bus activation file or a desktop entry of ours starts; empty when the file is
// none that this program writes (its content is then not exactly what registering that path writes).
fs::path ProgramRegisteredIn(const std::string& relativePath, const std::string& content) {
  std::string program;
  if (relativePath == kServiceFile) {
    program = WithRestored(InsideQuotes(ExecArgument(content, " -Automation\n"), '\''), {{"\\\\", '\\'}, {"'\"'\"'", '\''}});
    return !program.empty() && ServiceFile(program) == content ? fs::path(program) : fs::path();
  }
  const std::string unescaped = WithRestored(ExecArgument(content, " %f\n"), {{"\\\\", '\\'}, {"%%", '%'}});
  program = WithRestored(InsideQuotes(unescaped, '"'), {{"\\\"", '"'}, {"\\`", '`'}, {"\\$", '$'}, {"\\\\", '\\'}});
  return !program.empty() && DesktopFile(program) == content ? fs::path(program) : fs::path();
}

bool StartsTheProgram(const fs::path& relativePath) { return relativePath == kServiceFile || relativePath == kDesktopFile; }

// Removes our files below dataFolder that start a program at a path another user could take by the
// time they are used; true when one was removed.
bool RemoveRegistrationsOthersCouldTake(const fs::path& dataFolder) {
  bool removed = false;
  for (const char* relativePath : {kServiceFile, kDesktopFile}) {
    const fs::path file = dataFolder / relativePath;
    const fs::path program = ProgramRegisteredIn(relativePath, FileContent(file));
    std::error_code ignored;
    if (!program.empty() && !plat::WhyAnotherUserCouldTakeLater(program).empty() && fs::remove(file, ignored))
      removed = true;
  }
  return removed;
}

// Runs a cache tool of the desktop on a folder when the tool is installed; its failure is not ours.
// The tool is found, judged and started as every program this process starts.
void RefreshCache(const char* tool, const fs::path& folder, CacheRefresh refresh) {
  if (refresh == CacheRefresh::background)
    plat::StartProgram(tool, {folder.string()});
  else
    plat::StartProgramAndWait(tool, {folder.string()}, kCacheToolTime);
}

void RefreshCaches(const fs::path& dataFolder, CacheRefresh refresh) {
  RefreshCache("update-mime-database", dataFolder / "mime", refresh);
  RefreshCache("update-desktop-database", dataFolder / "applications", refresh);
}

}  // namespace

std::string QuoteServiceArgument(const std::string& argument) {
  // Single quotes keep everything as it stands; a quote of its own closes them, comes in double
  // quotes and reopens them (no backslash: the file's own reading would take it). Then the file's
  // escape doubles every backslash of the path.
  return "'" + WithReplaced(argument, {{'\'', "'\"'\"'"}, {'\\', "\\\\"}}) + "'";
}

std::string QuoteDesktopArgument(const std::string& argument) {
  // Inside double quotes '"', '`', '$' and '\' take a backslash; then the value's own escape doubles
  // every backslash, and '%' is doubled so that it is no field code.
  const std::string quoted =
      "\"" + WithReplaced(argument, {{'"', "\\\""}, {'`', "\\`"}, {'$', "\\$"}, {'\\', "\\\\"}}) + "\"";
  return WithReplaced(quoted, {{'\\', "\\\\"}, {'%', "%%"}});
}

bool MakeRegistrationFiles(const fs::path& programPath, std::vector<RegistrationFile>& files, std::string& why) {
  const std::string program = programPath.string();
  if (program.find_first_of("\r\n") != std::string::npos) {
    why = "the program's path holds a line break, which the registration files cannot hold";
    return false;
  }
  const QByteArray icon = ProgramIconSvg();
  files = {{kServiceFile, ServiceFile(program)},
           {kInterfaceFile, std::string(AutomationInterfaceDescription())},
           {kMimeFile, MimeFile()},
           {kDesktopFile, DesktopFile(program)},
           {kIconFile, std::string(icon.constData(), static_cast<std::size_t>(icon.size()))}};
  return true;
}

fs::path UserDataFolder() {
  // Only an absolute folder counts; otherwise the default below the home folder.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') return data;
  const fs::path home = plat::HomeFolder();
  if (home.empty()) return {};
  return home / ".local" / "share";
}

bool RegisterServer(const fs::path& dataFolder, const fs::path& programPath, CacheRefresh refresh, std::string& why) {
  std::vector<RegistrationFile> files;
  if (!MakeRegistrationFiles(programPath, files, why)) return false;
  // The files that start the program are used long after this start: only a path that stays this
  // user's may be kept in them.
  const std::string notLasting = plat::WhyAnotherUserCouldTakeLater(programPath);
  if (!notLasting.empty()) std::erase_if(files, [](const RegistrationFile& file) { return StartsTheProgram(file.relativePath); });
  bool written = false;
  for (const RegistrationFile& file : files) {
    const fs::path target = dataFolder / file.relativePath;
    std::error_code error;
    if (fs::is_regular_file(target, error) && FileContent(target) == file.content) continue;
    fs::create_directories(target.parent_path(), error);
    if (error) {
      why = "cannot make the folder " + target.parent_path().string() + ": " + error.message();
      return false;
    }
    const plat::AtomicWriteResult result = plat::WriteFileAtomically(target, file.content);
    if (!result.Succeeded()) {
      why = result.failure;
      return false;
    }
    written = true;
  }
  if (RemoveRegistrationsOthersCouldTake(dataFolder)) written = true;
  if (written) RefreshCaches(dataFolder, refresh);
  if (notLasting.empty()) return true;
  why = "the program " + programPath.string() +
        " is not registered for later starts, since another user could put a program at its path by then: " + notLasting;
  return false;
}

bool UnregisterServer(const fs::path& dataFolder, std::string& why) {
  std::vector<RegistrationFile> files;
  if (!MakeRegistrationFiles("/", files, why)) return false;
  bool removed = false;
  for (const RegistrationFile& file : files) {
    const fs::path target = dataFolder / file.relativePath;
    std::error_code error;
    if (fs::remove(target, error)) removed = true;
    if (error) {
      why = "cannot remove " + target.string() + ": " + error.message();
      return false;
    }
  }
  if (removed) RefreshCaches(dataFolder, CacheRefresh::wait);
  return true;
}
