// The command line read into the start it asks for: its switches, file and printer.

#include "program/startup/CommandLineInfo.h"

#include <array>
#include <string_view>

#include "platform/text/Strings.h"

namespace {

// These names count as switches after '/'. After '-', any name counts as a switch.
constexpr std::array<std::string_view, 10> kSwitches = {"pt",         "p",          "Register", "Regserver",  "Unregister",
                                                        "Unregserver", "dde",       "Embedding", "Automation", "nologo"};

bool IsKnownSwitch(std::string_view name) {
  for (std::string_view known : kSwitches)
    if (plat::EqualsNoCase(name, known)) return true;
  return false;
}

}  // namespace

// Example: "/tmp/a.dat" gives the name "tmp/a.dat", which is unknown, so the result is false and
// the caller keeps the whole argument as a file. "-x" is a switch that ParseFlag ignores. A lone
// "-" or "/" is a value.
bool IsSwitch(const std::string& argument, std::string& name) {
  if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/')) return false;
  name = argument.substr(1);
  return argument[0] == '-' || IsKnownSwitch(name);
}

void CCommandLineInfo::ParseParam(const std::string& param, bool bFlag, bool bLast) {
  if (bFlag)
    ParseFlag(param);
  else
    ParseValue(param);
  // ParseLast runs after the last argument's own handling, so it sees all of them.
  if (bLast) ParseLast();
}

void CCommandLineInfo::ParseFlag(const std::string& flag) {
  using plat::EqualsNoCase;
  if (EqualsNoCase(flag, "pt"))
    m_nShellCommand = FilePrintTo;
  else if (EqualsNoCase(flag, "p"))
    m_nShellCommand = FilePrint;
  else if (EqualsNoCase(flag, "Register") || EqualsNoCase(flag, "Regserver"))
    m_nShellCommand = AppRegister;
  else if (EqualsNoCase(flag, "Unregister") || EqualsNoCase(flag, "Unregserver"))
    m_nShellCommand = AppUnregister;
  else if (EqualsNoCase(flag, "dde"))
    m_nShellCommand = FileDDE;
  else if (EqualsNoCase(flag, "Embedding"))
    m_bRunEmbedded = true;
  else if (EqualsNoCase(flag, "Automation"))
    m_bRunAutomated = true;
  else if (EqualsNoCase(flag, "nologo"))
    m_bShowSplash = false;
  // Unknown switches are ignored.
}

// The first value is the file. The next three fill printer, driver and port only when "pt" came
// earlier; any others are dropped. Example: "-pt a.dat P D PORT".
void CCommandLineInfo::ParseValue(const std::string& value) {
  if (m_strFileName.empty())
    m_strFileName = value;
  else if (m_nShellCommand == FilePrintTo && m_strPrinterName.empty())
    m_strPrinterName = value;
  else if (m_nShellCommand == FilePrintTo && m_strDriverName.empty())
    m_strDriverName = value;
  else if (m_nShellCommand == FilePrintTo && m_strPortName.empty())
    m_strPortName = value;
}

void CCommandLineInfo::ParseLast() {
  // Naming a file without a command opens it.
  if (m_nShellCommand == FileNew && !m_strFileName.empty()) m_nShellCommand = FileOpen;
  // A hidden start shows no splash and makes no new document.
  if (IsHiddenStart()) {
    m_bShowSplash = false;
    if (m_nShellCommand == FileNew) m_nShellCommand = FileNothing;
  }
}

CCommandLineInfo ParseCommandLine(const std::vector<std::string>& arguments) {
  CCommandLineInfo info;
  // The last argument is the one where i + 1 equals the count.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name;
    const bool flag = IsSwitch(arguments[i], name);
    info.ParseParam(flag ? name : arguments[i], flag, i + 1 == arguments.size());
  }
  // An empty switch matches no flag, so only ParseLast runs.
  if (arguments.empty()) info.ParseParam({}, true, true);  // settles the defaults
  return info;
}
