#pragma once
// The data manager's folder goes in front of the process search path at start-up, so that the data
// library and the data manager program are found there. The folder is "StartPath" of section
// "dalmux" of dalmux.ini.

#include <string>
#include <string_view>

// The folder to put in front: the start path without its one trailing '/' (the root stays "/").
std::string SearchPathFolder(std::string_view startPath);

// Reads "StartPath" and prepends its folder to PATH unless PATH names it already. False, with error
// saying why, when PATH is not set, "StartPath" is missing or empty, or PATH cannot take the folder (it
// is not absolute, or holds a ':'); code is never looked for relative to the current folder. Changing
// the environment is unsafe while other threads read it: the program calls this before its first
// thread starts.
bool ExtendSearchPath(std::string& error);
