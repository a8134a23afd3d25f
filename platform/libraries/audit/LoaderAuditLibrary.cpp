// The program's own auditing library (man 7 rtld-audit). The system's loader calls la_objsearch with
// every path it is about to open, composed as it composes them (LD_LIBRARY_PATH with $ORIGIN expanded,
// DT_RPATH and DT_RUNPATH, its cache, its default folders, each of the subfolders it tries for this
// processor), before it opens it; answering null makes it pass that path by and try the next. So the
// loader's own search is what is judged: a path is used only when no other user could change the file
// and every folder on its way (platform/files/FileTrust.h). A path passed by is said once on standard
// error, and kept for the thread that asked for the load, so that the program says why a load failed.
//
// It runs in a namespace of its own, with its own C and C++ libraries: it shares nothing with the
// program but the table of LoaderAuditInterface.h. No exception leaves it.

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/files/FileDescriptor.h"
#include "platform/files/FileTrust.h"
#include "platform/libraries/ElfDynamicSection.h"
#include "platform/libraries/audit/LoaderAuditInterface.h"
#include "platform/libraries/audit/VerdictCache.h"

namespace {

namespace fs = std::filesystem;

link_map* g_program = nullptr;  // the program's own object, whose table is filled in

// The refusals of each thread since it last forgot them, by thread id (the program's threads are this
// namespace's threads too, but its thread-local storage is not the program's).
std::mutex g_passedByLock;
std::map<pid_t, std::string> g_passedBy;
constexpr std::size_t kMaxThreadsKept = 256;
constexpr std::size_t kMaxTextKept = 4096;

pid_t ThisThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void Keep(const std::string& line) {
  const std::lock_guard<std::mutex> lock(g_passedByLock);
  if (g_passedBy.size() >= kMaxThreadsKept && !g_passedBy.count(ThisThread())) g_passedBy.clear();
  std::string& text = g_passedBy[ThisThread()];
  if (text.size() >= kMaxTextKept || text.find(line) != std::string::npos) return;
  if (!text.empty()) text += "; ";
  text += line;
}

// Said on standard error once per line in this process, as the program says its other refusals.
void SayOnce(const std::string& line) {
  static std::set<std::string> said;
  if (!said.insert(line).second) return;
  const std::string text = std::string(program_invocation_short_name) + ": " + line + "\n";
  const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
}

// A path passed by that held a file is said, and kept for the thread's load; one that held nothing
// (only its folder is to blame) is passed by without a word, so a search through a folder others may
// write does not drown what matters in the subfolders it tried.
void PassBy(const std::string& path, const std::string& why, bool held) {
  if (!held) return;
  const std::string line = path + " is not used: " + why;
  Keep(line);
  SayOnce(line);
}

// The verdicts on paths the loader tried, kept while everything on their way is as it was judged
// (VerdictCache.h); used only under the loader's lock, which it holds while it searches.
plat::VerdictCache g_verdicts;

// Why another user could change folder, or make it: judged by the nearest folder on its way that is
// there (the subfolders the loader tries seldom are).
std::string WhyFolderCouldBeChanged(fs::path folder) {
  struct stat info {};
  while (::stat(folder.c_str(), &info) != 0 && folder.has_relative_path()) folder = folder.parent_path();
  return g_verdicts.Why(folder.string(), [&] { return plat::WhyAnotherUserCouldChange(folder); });
}

// The system's own library folders: root's, as the loader itself is, and searched by it by default.
constexpr const char* kSystemLibraryFolders[] = {"/lib", "/usr/lib", "/lib64", "/usr/lib64"};

// Whether path names a file in the system's own library folders or a subfolder of them (their
// x86_64-linux-gnu and glibc-hwcaps subfolders, say) plainly, with no "." or ".." that could lead out
// of them, and the file is root's (owner, the status of the file itself or of the one its link beside
// it names, with the link root's too). Asked once no other user could change it: such a file is the
// system's, as the loader is.
bool IsSystemLibrary(const std::string& path, const struct stat& owner) {
  bool inSystemFolder = false;
  for (const char* folder : kSystemLibraryFolders) {
    const std::size_t length = std::strlen(folder);
    inSystemFolder =
        inSystemFolder || (path.compare(0, length, folder) == 0 && path.size() > length && path[length] == '/');
  }
  return inSystemFolder && path.find("//") == std::string::npos && path.find("/./") == std::string::npos &&
         path.find("/../") == std::string::npos && S_ISREG(owner.st_mode) && owner.st_uid == 0;
}

// Why a library file of this machine's kind does not hold together ("its dynamic section lies past the
// end of the file"), which the loader would read as it is, and crash on; empty when it does, and for a
// file of another kind, which the loader passes by itself (a 32-bit library, a linker script).
std::string WhyMalformed(const std::string& path) {
  const plat::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0 || !plat::IsLibraryOfThisMachine(fd.Get())) return {};
  plat::ElfDynamicInfo info;
  std::string why;
  return plat::ReadElfDynamicInfo(fd.Get(), info, why) ? std::string() : "it does not hold together: " + why;
}

// Whether file plainly passes the file rules by itself: a regular file of this user's or root's that
// neither its group nor every user may write, with no access list. What does not is judged by the
// whole rule, which this never accepts more than.
bool PlainlyOwnFile(const fs::path& file, const struct stat& info) {
  if (!S_ISREG(info.st_mode) || (info.st_uid != 0 && info.st_uid != ::geteuid()) ||
      (info.st_mode & (S_IWGRP | S_IWOTH)))
    return false;
  return ::lgetxattr(file.c_str(), "system.posix_acl_access", nullptr, 0) < 0 && (errno == ENODATA || errno == ENOTSUP);
}

// Why another user could change the file at path (info its own status, a link not followed). A start
// opens some fifty libraries in a few folders, most by a link beside the file (libQt6Core.so.6 ->
// libQt6Core.so.6.4.2): a plain file there, or this user's or root's link to one in the same folder, is
// judged by the folder's kept verdict and a look at the file; anything else by the whole rule, walked.
// owner is then the status of the file looked at, its owner root only when a link to it is root's too;
// else it is left with no owner but root's (and no kind).
std::string WhyCouldBeChanged(const std::string& path, const struct stat& info, struct stat& owner) {
  owner = {};
  owner.st_uid = static_cast<uid_t>(-1);
  const fs::path file(path), folder = file.parent_path();
  fs::path judged = file;
  struct stat judgedInfo = info;
  if (S_ISLNK(info.st_mode)) {
    std::error_code failed;
    const fs::path text = fs::read_symlink(file, failed);
    if (failed || (info.st_uid != 0 && info.st_uid != ::geteuid()) || text.has_parent_path() || text.empty() ||
        text == "." || text == ".." || ::lstat((folder / text).c_str(), &judgedInfo) != 0)
      return plat::WhyAnotherUserCouldChange(file);
    judged = folder / text;
  }
  // The folder judged as a path of its own is judged more strictly than as the way to a file (a sticky
  // folder above it then counts against it): what that refuses, the whole rule judges.
  if (!PlainlyOwnFile(judged, judgedInfo) || !WhyFolderCouldBeChanged(folder).empty())
    return plat::WhyAnotherUserCouldChange(file);
  owner = judgedInfo;
  if (info.st_uid != 0) owner.st_uid = info.st_uid;
  return {};
}

// Whether the loader may open path: true, or false with the path passed by. A path that is not there
// is judged by its folder, where another user could make it before the loader looks: that is passed
// by without a word, since nothing of another user's was there to name.
bool MayOpen(const std::string& path) {
  if (path.empty() || path[0] != '/') {
    // An empty or relative folder of the loader's search (LD_LIBRARY_PATH ":", say) is wherever the
    // process stands: never used, and said when a file is there.
    PassBy(path + " (from the folder the process stands in)",
           "the loader's search names it by a folder not named from the root", ::access(path.c_str(), F_OK) == 0);
    return false;
  }
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      PassBy(path, "it cannot be examined: " + std::string(std::strerror(errno)), true);
      return false;
    }
    const std::string why = WhyFolderCouldBeChanged(fs::path(path).parent_path());
    if (why.empty()) return true;
    PassBy(path, why, false);
    return false;
  }
  const std::string why = g_verdicts.Why(path, [&] {
    struct stat owner {};
    const std::string whyChangeable = WhyCouldBeChanged(path, info, owner);
    if (!whyChangeable.empty()) return whyChangeable;
    // Reading each library's dynamic section is most of what judging a start costs; the system's own
    // libraries are spared it.
    return IsSystemLibrary(path, owner) ? std::string() : WhyMalformed(path);
  });
  if (why.empty()) return true;
  PassBy(path, why, true);
  return false;
}

// Whether object is the loader itself, which asks for the auditing libraries a program names
// (DT_AUDIT, DT_DEPAUDIT) and those of LD_AUDIT in its own name: it is loaded where the system put the
// program's interpreter (AT_BASE).
bool IsTheLoader(const link_map* object) {
  const unsigned long base = ::getauxval(AT_BASE);
  return base != 0 && object->l_addr == base;
}

// The folder the loader takes for $ORIGIN in what object names: the program's own folder (its real
// path, as the system gives it) for the program and for the loader itself, which takes its own names
// as the program's; the folder of the name it was opened by for any other.
std::string OriginOf(const link_map* object) {
  if (!object) return {};
  if (!object->l_name || object->l_name[0] == '\0' || IsTheLoader(object)) {
    std::error_code ignored;
    return fs::read_symlink("/proc/self/exe", ignored).parent_path().string();
  }
  return fs::path(object->l_name).parent_path().string();
}

// Whether name holds a character of a word at at, which would make "$ORIGIN" before it another word.
bool IsWordCharacter(const std::string& name, std::size_t at) {
  return at < name.size() && (std::isalnum(static_cast<unsigned char>(name[at])) || name[at] == '_');
}

// A name with a '/' as the loader will open it: each "$ORIGIN" (or "${ORIGIN}") replaced by the
// needing object's folder. False, with why, for another of the loader's words ($LIB, $PLATFORM),
// which name folders the loader chooses.
bool ExpandOrigin(const std::string& name, const link_map* needing, std::string& expanded, std::string& why) {
  expanded.clear();
  for (std::size_t at = 0; at < name.size();) {
    if (name[at] != '$') {
      expanded += name[at++];
      continue;
    }
    std::size_t length = 0;
    if (name.compare(at, 7, "$ORIGIN") == 0 && !IsWordCharacter(name, at + 7))
      length = 7;
    else if (name.compare(at, 9, "${ORIGIN}") == 0)
      length = 9;
    if (!length) {
      why = "it names a folder the loader chooses (a word other than $ORIGIN)";
      return false;
    }
    const std::string origin = OriginOf(needing);
    if (origin.empty()) {
      why = "the loader takes its $ORIGIN from an object that names no folder";
      return false;
    }
    expanded += origin;
    at += length;
  }
  return true;
}

// Names the loader opens as this function handed them back stay for good; each once.
const char* Kept(const std::string& name) {
  static std::set<std::string> names;
  return names.insert(name).first->c_str();
}

const char* Judge(const char* name, uintptr_t* cookie, unsigned int flag) {
  const std::string written = name;
  if (flag != LA_SER_ORIG) return MayOpen(written) ? name : nullptr;
  // The name as the program or a library wrote it: a bare one is searched for next, each path the
  // search composes coming here; one with a '/' is opened as it is, once its $ORIGIN is expanded.
  if (written.find('/') == std::string::npos) return name;
  if (written.find('$') == std::string::npos) return MayOpen(written) ? name : nullptr;
  std::string expanded, why;
  if (!ExpandOrigin(written, reinterpret_cast<const link_map*>(*cookie), expanded, why)) {
    PassBy(written, why, true);
    return nullptr;
  }
  return MayOpen(expanded) ? Kept(expanded) : nullptr;
}

void Forget() {
  const std::lock_guard<std::mutex> lock(g_passedByLock);
  g_passedBy.erase(ThisThread());
}

size_t CopyPassedBy(char* out, size_t size) {
  const std::lock_guard<std::mutex> lock(g_passedByLock);
  const auto kept = g_passedBy.find(ThisThread());
  const std::string text = kept == g_passedBy.end() ? std::string() : kept->second;
  if (size) {
    const std::size_t copied = text.size() < size ? text.size() : size - 1;
    std::memcpy(out, text.data(), copied);
    out[copied] = '\0';
  }
  return text.size();
}

// Fills in the program's table, when it has one: the program learns that its loads are judged, and
// how to ask why one failed. A program that offers none (one that loads nothing itself) is judged all
// the same.
void HandToProgram() {
  if (!g_program) return;
  auto* table = static_cast<VelmoraLoaderAuditTable*>(::dlsym(g_program, VELMORA_LOADER_AUDIT_TABLE));
  Dl_info self{};
  link_map* selfMap = nullptr;
  if (!table || !::dladdr1(reinterpret_cast<void*>(&HandToProgram), &self, reinterpret_cast<void**>(&selfMap),
                           RTLD_DL_LINKMAP) || !selfMap || !selfMap->l_name)
    return;
  const std::size_t length = std::strlen(selfMap->l_name);
  if (length >= sizeof table->file) return;
  std::memcpy(table->file, selfMap->l_name, length + 1);
  table->forget = &Forget;
  table->passedBy = &CopyPassedBy;
  table->version = kVelmoraLoaderAuditVersion;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) unsigned int la_version(unsigned int version) {
  return version < LAV_CURRENT ? version : LAV_CURRENT;
}

// Each object's cookie is its link map, for the $ORIGIN of what it names. No symbol binding is
// audited (no LA_FLG_BINDTO or LA_FLG_BINDFROM), so calls between objects run as without auditing.
__attribute__((visibility("default"))) unsigned int la_objopen(struct link_map* map, Lmid_t namespaceId,
                                                               uintptr_t* cookie) {
  *cookie = reinterpret_cast<uintptr_t>(map);
  if (namespaceId == LM_ID_BASE && !g_program && map->l_name && map->l_name[0] == '\0') g_program = map;
  return 0;
}

// Every object of the program's start is loaded and relocated; none of their code has run.
__attribute__((visibility("default"))) void la_preinit(uintptr_t*) { HandToProgram(); }

__attribute__((visibility("default"))) char* la_objsearch(const char* name, uintptr_t* cookie, unsigned int flag) {
  try {
    return const_cast<char*>(Judge(name, cookie, flag));
  } catch (...) {
    return nullptr;  // out of memory, say: nothing judged is opened
  }
}

}  // extern "C"
