#pragma once
// What a shared object or program file says of itself to the system's loader: its own name
// (DT_SONAME), the libraries it needs (DT_NEEDED), those it would have the loader load beside it as
// filters (DT_AUXILIARY, DT_FILTER), the folders it names for them (DT_RPATH, DT_RUNPATH) and, for a
// program, the loader it names to run it (PT_INTERP) and the auditing libraries that loader is to load
// before anything else (DT_AUDIT, DT_DEPAUDIT). The file is anyone's making, so it is read with
// every offset and size checked against the file, never mapped or trusted: a file that does not hold
// together is refused with the reason.

#include <optional>
#include <string>
#include <vector>

namespace plat {

struct ElfDynamicInfo {
  std::string soname;                  // empty when the file names none
  std::vector<std::string> needed;     // in the file's order
  std::optional<std::string> rpath;    // the loader heeds it only where there is no runpath
  std::optional<std::string> runpath;
  std::vector<std::string> auxiliary;  // DT_AUXILIARY, in the file's order
  std::vector<std::string> filter;     // DT_FILTER
  std::string interpreter;             // a program's PT_INTERP; empty for a library or a static program
  std::optional<std::string> audit;     // DT_AUDIT: a list of auditing libraries, as LD_AUDIT's
  std::optional<std::string> depaudit;  // DT_DEPAUDIT, the same
};

// Whether the open file is a shared object of this process's kind (class, byte order, machine).
bool IsLibraryOfThisMachine(int fd);

// The open file's dynamic section read; false with why ("its dynamic section lies past the end of
// the file") when it is no shared object of this process's kind or does not hold together.
bool ReadElfDynamicInfo(int fd, ElfDynamicInfo& info, std::string& why);

// The same for a program of this process's kind (a position-independent one or not), with the loader
// it names. isElf is false, and the answer true, for a file that is no ELF file at all (a script); a
// program linked statically answers no names.
bool ReadElfProgramInfo(int fd, ElfDynamicInfo& info, bool& isElf, std::string& why);

}  // namespace plat
