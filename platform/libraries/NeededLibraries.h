#pragma once
// What the system's loader would search for and load for a judged library or program, judged before
// it is loaded or run. The loader itself then loads what it needs (its DT_NEEDED), in its own order
// and scope, by its own search; so every folder it may search must be one that no other user could
// change, and each file it would find there one that no other user could change either.
//
// The loader looks for a needed name, as it does, in: the folders the needing object's DT_RPATH
// names and then those of the objects that led to it and of the program (only while the needing
// object has no DT_RUNPATH); LD_LIBRARY_PATH, as the loader read it when the process started; the
// needing object's DT_RUNPATH (its own, never inherited); then the system's library folders (those
// of /etc/ld.so.conf, which its cache names, and its own). Each of them is tried with the subfolders
// the loader tries there first (LibraryFolders.h). "$ORIGIN" is the folder the object was judged or
// found in. Every folder of an object's DT_RUNPATH and DT_RPATH is judged, since the loader searches
// them for what the object loads later too; the others up to the one that holds the name. A name
// that the process has loaded already (the C library) is taken as it is and not searched for.
//
// What cannot be judged refuses the whole load, with the reason naming it: a folder entry that the
// loader takes from the current folder (an empty or relative one) or with a word it replaces ($LIB,
// $PLATFORM); a needed name with such a word or a '/'; the filters the loader would load beside an
// object (DT_AUXILIARY, DT_FILTER). So does a folder or file that another user could change.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/libraries/ElfDynamicSection.h"
#include "platform/libraries/JudgedLibrary.h"
#include "platform/libraries/LoaderPathLists.h"

namespace plat {

// Handles of the system's loader, closed in the reverse of the order they were added in.
class LoaderHandles {
 public:
  LoaderHandles() = default;
  ~LoaderHandles();
  LoaderHandles(const LoaderHandles&) = delete;
  LoaderHandles& operator=(const LoaderHandles&) = delete;
  LoaderHandles(LoaderHandles&& other) noexcept : handles_(std::move(other.handles_)) {}
  void Add(void* handle) { handles_.push_back(handle); }

 private:
  std::vector<void*> handles_;
};

class NeededLibraries {
 public:
  // Far more than any real library needs, so that a tree of them has an end.
  static constexpr std::size_t kMaxLibraries = 256;

  // Judges what the loader would search for the library (judged, open) when this process loads it,
  // holding what the process has loaded already that it needs, so that it stays until the library is
  // loaded; false with error saying what is refused and why ("it needs libhelper.so:
  // /tmp/x/libhelper.so is not used: the folder /tmp/x belongs to another user (uid 65534)").
  bool JudgeForLoad(const JudgedLibrary& library, std::string& error);
  // The same for a program (judged, open) about to be started with the LD_LIBRARY_PATH given (empty
  // for none), in a process of its own where nothing is loaded yet but the loader it names, which is
  // judged too.
  bool JudgeForStart(const JudgedLibrary& program, const std::string& libraryPath, std::string& error);
  // Whether the refusal was of something another user could change or of what cannot be judged, as
  // against a library that is missing or broken. Such a refusal is said on standard error too.
  bool Refused() const { return refused_; }
  // Whether the program is no program of this machine's kind, or does not hold together.
  bool Malformed() const { return malformed_; }
  // Whether the library's own dynamic section names "$ORIGIN": the loader must then know it by a name
  // in its folder, which it takes for $ORIGIN.
  bool NamesItsOrigin() const { return namesOrigin_; }
  // The handles that hold the libraries already loaded that it needs.
  LoaderHandles& Held() { return held_; }

  // An object the loader would load, and a folder it would search (NeededLibraries.cpp).
  struct Object;
  struct Searched;

 private:
  bool Judge(Object top, std::string& error);
  bool JudgeObject(const Object& object, std::vector<Object>& found, std::string& error);
  std::vector<Searched> SearchedFor(const Object& object);
  void ReadThisProcessesPaths();
  bool JudgeNeed(const Object& next, const std::string& need, const std::vector<Searched>& folders,
                 std::vector<Object>& found, std::string& error);
  bool JudgeFolder(const std::string& via, const Searched& folder, const std::string& need, std::string& error);
  bool IsKnown(const std::string& name);
  // Refuses with why, which is said on standard error once, after what is refused.
  bool Refuse(std::string& error, std::string why);

  std::vector<std::string> known_;        // names the loader takes without searching
  std::vector<std::string> loadedSonames_;  // of what this process has loaded, when judging a load
  std::vector<std::filesystem::path> judgedFolders_;
  bool inProcess_ = false;                  // judging a load into this process, not a program's start
  std::optional<std::string> libraryPath_;  // LD_LIBRARY_PATH as that loader holds it, once read
  std::vector<std::filesystem::path> programRpath_;
  std::string programRpathUnjudgeable_;
  std::string subject_;  // what is refused, for standard error ("the library /x/liba.so is not loaded: ")
  LoaderHandles held_;
  bool refused_ = false;
  bool malformed_ = false;
  bool namesOrigin_ = false;
};

}  // namespace plat
