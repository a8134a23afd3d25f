#pragma once
// What a program about to be started brings to the system before any auditing library can act in it,
// judged beforehand. The auditing library judges each path the loader opens once it is loaded; what
// comes earlier never reaches it:
// - a script's interpreter (its "#!" line), which the kernel runs in its place: judged as a program,
//   named from the root, a file no other user could change, and in turn its own interpreter (as deep
//   as the kernel follows them);
// - the loader a program names (PT_INTERP), which the kernel maps: named from the root and a file no
//   other user could change;
// - the auditing libraries the program names (DT_AUDIT, DT_DEPAUDIT), which the loader loads first:
//   each named from the root ("$ORIGIN" taken as the program's folder, as the loader takes it) and a
//   file no other user could change or make there;
// - in the environment it gets: LD_PRELOAD and LD_AUDIT, whose files the loader takes as named,
//   judged the same way. A bare name in LD_PRELOAD is left to the loader's search, which the started
//   program's auditing library judges; a bare name in LD_AUDIT the loader searches before any auditing
//   library acts, so it is refused. Each of these variables, and LD_LIBRARY_PATH, is given to the
//   program once, as the loader of this process took it when the environment holds it twice: the
//   last value (of LD_AUDIT every value, which the loader takes all of).
// A refusal names the file or entry refused and why; it is said on standard error once.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/libraries/JudgedLibrary.h"

namespace plat {

struct StartCheck {
  enum class Verdict {
    start,      // may be started
    refused,    // something another user could change, or that cannot be judged: said on standard error
    malformed,  // no program this machine can run, or it does not hold together
    missing,    // a script's interpreter is not there
  } verdict = Verdict::refused;
  // When not started: what is refused and why ("it is run by its interpreter (#!) /x/sh, which is not
  // used: ...").
  std::string why;
  JudgedLibrary runs;  // what the loader runs, open: the program itself, or the interpreter of a script
};

// Judges the program (opened and judged) before it is started, as above.
StartCheck CheckBeforeStart(JudgedLibrary program);

// The environment for a started program made from environment ("NAME=value" entries, in the order of
// environ): LD_LIBRARY_PATH, LD_PRELOAD and LD_AUDIT each once, as above, with auditingLibrary, when
// given, last in LD_AUDIT, where it judges what any other auditing library hands the loader; it too
// must be a file no other user could change. False with why (naming the variable and its entry, or
// the auditing library) when one is refused; that is said on standard error too, as what program is
// not started for.
bool LoaderVariablesForStart(std::vector<std::string>& environment,
                             const std::optional<std::filesystem::path>& auditingLibrary,
                             const std::filesystem::path& program, std::string& why);

}  // namespace plat
