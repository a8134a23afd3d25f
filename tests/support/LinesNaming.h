#pragma once
// Counting the lines of a program's output that name a file, for tests that check a refusal is said
// once and not again at every look.

#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>

inline std::size_t LinesNaming(const std::string& text, const std::filesystem::path& file) {
  std::size_t lines = 0;
  std::istringstream reader(text);
  for (std::string line; std::getline(reader, line);) lines += line.find(file.string()) != std::string::npos;
  return lines;
}
