#pragma once
// Reading and writing one registry root as text in the ".reg" export layout:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Korvane\Calvexa\Indicators\RSI]
//   "Length"=dword:0000000e
//   "Title"="Relative strength"
//   "Level"=hex:00,00,00,00,00,00,3e,40
//   "Folder"=hex(2):25,00,48,00,00,00
//
// The text is UTF-8. Strings that the quoted form cannot carry (control characters, missing or
// extra terminators) are written in the hex(1) form instead, so every value round-trips exactly.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryTree.h"

namespace plat {

struct RegFileProblem {
  std::size_t line = 0;  // 1-based line of the text where the problem starts
  std::string message;
};

struct RegFileContents {
  RegistryKeyNode root;                 // everything that could be read
  std::vector<RegFileProblem> problems; // empty when the whole text was understood
};

// Reads the text of a root named rootName (e.g. u"HKEY_CURRENT_USER"). A line that cannot be
// understood is recorded as a problem and skipped; after a bad key line its values are skipped too.
RegFileContents ParseRegFileText(std::string_view text, std::u16string_view rootName);

// The text of a whole root: the header, then every key in name order, each with its values.
std::string FormatRegFileText(const RegistryKeyNode& root, std::u16string_view rootName);

}  // namespace plat
