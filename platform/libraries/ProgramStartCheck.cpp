#include "platform/libraries/ProgramStartCheck.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/FileTrust.h"
#include "platform/files/TrustedSearch.h"
#include "platform/libraries/ElfDynamicSection.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// The kernel reads this much of a script for its "#!" line (BINPRM_BUF_SIZE); of interpreters that are
// scripts in turn, no more than the kernel follows are followed here.
constexpr std::size_t kScriptLineBytes = 256;
constexpr int kMostInterpreters = 4;

StartCheck MakeStartCheck(StartCheck::Verdict verdict, std::string why) {
  StartCheck check;
  check.verdict = verdict;
  check.why = std::move(why);
  return check;
}

// "$ORIGIN" and "${ORIGIN}" in name replaced by origin, as the loader replaces them.
std::string WithOriginReplaced(std::string name, const fs::path& origin) {
  for (const std::string word : {"${ORIGIN}", "$ORIGIN"}) {
    std::size_t at = name.find(word);
    while (at != std::string::npos) {
      const std::size_t end = at + word.size();
      if (word == "$ORIGIN" && end < name.size() && name[end] != '/') {
        at = name.find(word, at + 1);  // "$ORIGINAL" is no word of the loader's: refused as another
        continue;
      }
      name.replace(at, word.size(), origin.native());
      at = name.find(word, at + origin.native().size());
    }
  }
  return name;
}

// The entries of a list the loader splits at any of separators, empty ones left out as it leaves them.
std::vector<std::string> SplitLoaderList(const std::string& list, const char* separators) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find_first_of(separators, start), list.size());
    if (end > start) entries.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

// Empty when the loader may open the file name names as it stands (origin stands for "$ORIGIN", where
// there is one to judge it by); else why not. A bare name passes only where bareSearched says the
// loader's search for it is judged.
std::string WhyNotTaken(const std::string& name, const fs::path& origin, bool bareSearched) {
  if (name.find('/') == std::string::npos && name.find('$') == std::string::npos) {
    if (bareSearched) return {};
    return "a bare name, which the system's loader would look for by its own search before anything judges it";
  }
  const std::string file = origin.empty() ? name : WithOriginReplaced(name, origin);
  if (file.find('$') != std::string::npos)
    return "a name in which the system's loader would put for a word of its own what this program cannot judge";
  if (file.front() != '/') return "a name not from the root, which names a file from wherever the program is started";
  return WhyAnotherUserCouldChangeOrMake(file);
}

class StartJudge {
 public:
  explicit StartJudge(const fs::path& program) : subject_(program.string() + " is not started: ") {}

  StartCheck Check(JudgedLibrary file) {
    for (int interpreters = 0;; ++interpreters) {
      char head[kScriptLineBytes];
      const ssize_t got = ::pread(file.fd.Get(), head, sizeof head, 0);
      const std::string_view start(head, got > 0 ? static_cast<std::size_t>(got) : 0);
      if (!start.starts_with("#!")) return CheckProgram(std::move(file));
      if (interpreters == kMostInterpreters)
        return Refuse(via_ + "is run by more than " + std::to_string(kMostInterpreters) +
                      " interpreters (#!) in turn, which are not followed");
      StartCheck next = OpenInterpreter(start);
      if (next.verdict != StartCheck::Verdict::start) return next;
      file = std::move(next.runs);
    }
  }

 private:
  // A script's interpreter, named by its first line ("#!/bin/sh -e"), opened and judged.
  StartCheck OpenInterpreter(std::string_view head) {
    head.remove_prefix(2);
    const std::size_t lineEnd = head.find('\n');
    const std::string_view line = head.substr(0, lineEnd);
    const std::size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
      return MakeStartCheck(StartCheck::Verdict::malformed, via_ + "names no interpreter on its first line (#!)");
    const std::size_t end = std::min(line.find_first_of(" \t", begin), line.size());
    if (lineEnd == std::string_view::npos && end == line.size())
      return MakeStartCheck(StartCheck::Verdict::malformed,
                            via_ + "names its interpreter (#!) past where the system reads it");
    const fs::path interpreter(std::string(line.substr(begin, end - begin)));
    const std::string named = via_ + "is run by its interpreter (#!) " + interpreter.string();
    if (!interpreter.is_absolute()) return Refuse(named + ", named from wherever it is started, not from the root");
    const TrustedFile opened = OpenCodeIfNoOtherUserCouldChange(interpreter);
    if (!opened.refusal.empty()) return Refuse(named + ", which is not used: " + opened.refusal);
    if (opened.missing || opened.fd < 0) {
      // Not there now, yet another user may make it before the kernel looks.
      if (const std::string why = WhyAnotherUserCouldChangeOrMake(interpreter); !why.empty())
        return Refuse(named + ", which is not used: " + why);
      return MakeStartCheck(StartCheck::Verdict::missing, named + ", which is not there");
    }
    StartCheck next = MakeStartCheck(StartCheck::Verdict::start, {});
    next.runs.fd = FileDescriptor(opened.fd);
    next.runs.file = interpreter;
    via_ = named + ", which ";
    return next;
  }

  // An ELF program: the loader it names and the auditing libraries it names.
  StartCheck CheckProgram(JudgedLibrary program) {
    ElfDynamicInfo info;
    bool isElf = false;
    std::string why;
    if (!ReadElfProgramInfo(program.fd.Get(), info, isElf, why))
      return MakeStartCheck(StartCheck::Verdict::malformed, via_ + "is no program this machine can run: " + why);
    if (!info.interpreter.empty()) {
      const fs::path loader = info.interpreter;
      if (!loader.is_absolute())
        return Refuse(via_ + "names its loader " + loader.string() + " relatively, from wherever it is started");
      const std::string refusal = RefuseIfAnotherUserCouldChange(loader);
      if (!refusal.empty())
        return Refuse(via_ + "names its loader " + loader.string() + ", which is not used: " + refusal);
    }
    const fs::path origin = FolderOfOpenFile(program);
    for (const auto& [list, tag] : {std::pair{&info.audit, "DT_AUDIT"}, std::pair{&info.depaudit, "DT_DEPAUDIT"}}) {
      if (!*list) continue;
      for (const std::string& name : SplitLoaderList(**list, ":")) {
        const std::string whyNot = WhyNotTaken(name, origin, false);
        if (!whyNot.empty())
          return Refuse(via_ + "names " + name + " as an auditing library (" + tag +
                        ") for the system's loader to load before anything else, which is not used: " + whyNot);
      }
    }
    StartCheck check = MakeStartCheck(StartCheck::Verdict::start, {});
    check.runs = std::move(program);
    return check;
  }

  StartCheck Refuse(std::string why) {
    SayOnce(subject_ + why);
    return MakeStartCheck(StartCheck::Verdict::refused, std::move(why));
  }

  std::string subject_;      // "/opt/x/dalmux.exe is not started: "
  std::string via_ = "it ";  // how what is judged now comes to be run, ending where its verb goes
};

// The value of the last "name=" entry of environment, and every entry of that name taken out.
std::optional<std::string> TakeVariable(std::vector<std::string>& environment, const std::string& name,
                                        std::vector<std::string>* everyValue = nullptr) {
  const std::string prefix = name + "=";
  std::optional<std::string> last;
  std::erase_if(environment, [&](const std::string& entry) {
    if (!entry.starts_with(prefix)) return false;
    last = entry.substr(prefix.size());
    if (everyValue) everyValue->push_back(*last);
    return true;
  });
  return last;
}

}  // namespace

StartCheck CheckBeforeStart(JudgedLibrary program) {
  const fs::path file = program.file;
  return StartJudge(file).Check(std::move(program));
}

bool LoaderVariablesForStart(std::vector<std::string>& environment,
                             const std::optional<std::filesystem::path>& auditingLibrary,
                             const std::filesystem::path& program, std::string& why) {
  const std::optional<std::string> libraryPath = TakeVariable(environment, "LD_LIBRARY_PATH");
  const std::optional<std::string> preload = TakeVariable(environment, "LD_PRELOAD");
  std::vector<std::string> auditValues;
  TakeVariable(environment, "LD_AUDIT", &auditValues);
  std::vector<std::string> audit;
  for (const std::string& value : auditValues)
    for (std::string& entry : SplitLoaderList(value, ":")) audit.push_back(std::move(entry));
  const struct {
    const char* variable;
    std::vector<std::string> entries;
    bool bareSearched;
  } lists[] = {
      {"LD_PRELOAD", preload ? SplitLoaderList(*preload, " :") : std::vector<std::string>{},
       auditingLibrary.has_value()},
      {"LD_AUDIT", audit, false},
  };
  for (const auto& list : lists) {
    for (const std::string& entry : list.entries) {
      // "$ORIGIN" here would be the started program's folder, which is not judged as one.
      const std::string whyNot = WhyNotTaken(entry, {}, list.bareSearched);
      if (whyNot.empty()) continue;
      why = std::string(list.variable) + " names " + entry + ", which is not used: " + whyNot;
      SayOnce(program.string() + " is not started: " + why);
      return false;
    }
  }
  // This program's own, which its loader took from where the program names it before anything of
  // the program could judge it: the started program gets it only from a file no other user could change.
  if (auditingLibrary) {
    if (const std::string whyNot = WhyNotTaken(auditingLibrary->string(), {}, false); !whyNot.empty()) {
      why = "this program's own auditing library " + auditingLibrary->string() + " is not used: " + whyNot;
      SayOnce(program.string() + " is not started: " + why);
      return false;
    }
  }
  if (libraryPath) environment.push_back("LD_LIBRARY_PATH=" + *libraryPath);
  if (preload) environment.push_back("LD_PRELOAD=" + *preload);
  if (auditingLibrary) audit.push_back(auditingLibrary->string());
  if (!audit.empty()) {
    std::string value;
    for (const std::string& entry : audit) value += (value.empty() ? "" : ":") + entry;
    environment.push_back("LD_AUDIT=" + value);
  }
  return true;
}

}  // namespace plat
