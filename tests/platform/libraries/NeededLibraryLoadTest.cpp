// The libraries a loaded library needs are found by the system's loader, each path it is about to
// open judged before it opens it (the program's auditing library): in the folders its own RUNPATH
// names ($ORIGIN being its folder), then where the loader looks for every library.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>

#include "platform/libraries/DynamicLibrary.h"
#include "platform/libraries/ElfDynamicSection.h"
#include "platform/files/FileDescriptor.h"
#include "tests/platform/libraries/LoadMark.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StandardErrorCapture.h"

namespace {

namespace fs = std::filesystem;
using plat::DynamicLibrary;

// The mark of the libraries the tests load, left in a fresh folder when one runs.
class NeededRunMark : public LoadMark {
 public:
  NeededRunMark() : LoadMark("needed-library-ran") {}
};

// A library of this user's names in its RUNPATH a folder holding the library it needs, and another
// user could change that folder: the loader passes the file by and finds it nowhere else, so the load
// fails; the refusal names the needed file and why, and the needed library's initialiser never ran.
TEST(PlatNeededLibraries, ANeededLibraryAnotherUserCouldChangeRefusesTheLoad) {
  struct Case {
    const char* what;
    bool nobodys;
    mode_t folderMode;
    const char* because;
  } cases[] = {
      {"this user's folder that every user may write", false, 0777, "is writable by every user"},
      {"a folder of another user's", true, 0755, "belongs to another user"},
  };
  const fs::path folder = NEEDED_FOREIGN_FOLDER, needed = folder / fs::path(NEEDED_FOREIGN_LIBRARY).filename();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.nobodys && ::geteuid() != 0) {
      std::cout << "[ skipped  ] " << c.what << ": only root can give a folder to another user\n";
      continue;
    }
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(NEEDED_FOREIGN_LIBRARY, needed);
    if (c.nobodys) {
      ASSERT_EQ(::chown(needed.c_str(), foreignuser::kNobody, foreignuser::kNobody), 0);
      ASSERT_EQ(::chown(folder.c_str(), foreignuser::kNobody, foreignuser::kNobody), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    NeededRunMark mark;
    std::string error;
    bool loaded = false;
    {
      StandardErrorCapture quiet((mark.Folder() / "stderr").string());
      loaded = DynamicLibrary::Load(NEEDING_FOREIGN_LIBRARY, error) != nullptr;
    }
    fs::remove_all(folder);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(mark.Made()) << "the needed library's initialiser ran as this user";
    EXPECT_NE(error.find(std::string("the library ") + NEEDING_FOREIGN_LIBRARY + " is not loaded: " + needed.string() +
                         " is not used: "),
              std::string::npos)
        << error;
    EXPECT_NE(error.find(c.because), std::string::npos) << error;
  }
}

// A vendor's library names its own folder ($ORIGIN) in its RUNPATH, or in the older RPATH, and keeps
// what it needs beside it: found there by its path and by its bare name alike. Without the needed
// library beside it the load fails, naming it; a library there that names itself otherwise, or not
// at all (no soname), is what the loader takes for the needed name, and it loads and answers.
TEST(PlatNeededLibraries, ALibraryFindsWhatItNeedsBesideItself) {
  const struct {
    const char* what;
    fs::path needing, needed;
  } cases[] = {{"RUNPATH", NEEDING_BESIDE_LIBRARY, NEEDED_BESIDE_LIBRARY},
               {"RPATH", NEEDING_BESIDE_RPATH_LIBRARY, NEEDED_BESIDE_RPATH_LIBRARY}};
  const auto restore = ScopedEnvironment::Keeping({"PATH"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    const fs::path vendor = temp.Path() / "vendor", library = vendor / c.needing.filename(),
                   needed = vendor / c.needed.filename();
    fs::create_directories(vendor);
    ASSERT_EQ(::chmod(vendor.c_str(), 0755), 0);
    fs::copy_file(c.needing, library);
    fs::copy_file(c.needed, needed);
    const std::string byPath = library.string(), byName = library.filename().string();
    for (const std::string& name : {byPath, byName}) {
      SCOPED_TRACE(name);
      ::setenv("PATH", name == byName ? vendor.c_str() : "/usr/bin:/bin", 1);
      NeededRunMark mark;
      std::string error;
      const auto loaded = DynamicLibrary::Load(name, error);
      ASSERT_NE(loaded, nullptr) << error;
      const auto answer = reinterpret_cast<int (*)()>(loaded->Function(1));
      ASSERT_NE(answer, nullptr);
      EXPECT_EQ(answer(), 42) << "41 from the needed library, one more from the library loaded";
      EXPECT_TRUE(mark.Made()) << "the needed library beside it did not run";
    }
    fs::remove(needed);
    ::setenv("PATH", "/usr/bin:/bin", 1);
    std::string error;
    EXPECT_EQ(DynamicLibrary::Load(byPath, error), nullptr);
    EXPECT_NE(error.find(needed.filename().string() + ": cannot open shared object file"), std::string::npos) << error;
    for (const fs::path sibling : {NEEDED_FOREIGN_LIBRARY, NEEDED_NO_SONAME_LIBRARY}) {
      SCOPED_TRACE("beside it: " + sibling.string());
      fs::copy_file(sibling, needed, fs::copy_options::overwrite_existing);
      NeededRunMark mark;
      const auto loaded = DynamicLibrary::Load(byPath, error);
      ASSERT_NE(loaded, nullptr) << error;
      const auto answer = reinterpret_cast<int (*)()>(loaded->Function(1));
      ASSERT_NE(answer, nullptr);
      EXPECT_EQ(answer(), 42);
    }
  }
}

// A copy of a library with one thing in its dynamic section broken.
class BrokenLibrary {
 public:
  explicit BrokenLibrary(const fs::path& from) : bytes_(ReadWholeFile(from)) {}
  ElfW(Ehdr) & Header() { return *reinterpret_cast<ElfW(Ehdr)*>(bytes_.data()); }
  ElfW(Phdr) & Segment(unsigned type) {
    auto* segments = reinterpret_cast<ElfW(Phdr)*>(bytes_.data() + Header().e_phoff);
    for (unsigned i = 0; i < Header().e_phnum; ++i)
      if (segments[i].p_type == type) return segments[i];
    throw std::runtime_error("no such segment");
  }
  // Every entry of the dynamic section, the end markers included.
  std::vector<ElfW(Dyn)*> Entries() {
    const ElfW(Phdr)& dynamic = Segment(PT_DYNAMIC);
    std::vector<ElfW(Dyn)*> entries;
    for (std::size_t i = 0; i < dynamic.p_filesz / sizeof(ElfW(Dyn)); ++i)
      entries.push_back(reinterpret_cast<ElfW(Dyn)*>(bytes_.data() + dynamic.p_offset) + i);
    return entries;
  }
  ElfW(Dyn) & Entry(ElfW(Sxword) tag) {
    for (ElfW(Dyn)* entry : Entries())
      if (entry->d_tag == tag) return *entry;
    throw std::runtime_error("no such entry");
  }
  std::string& Bytes() { return bytes_; }
  void WriteTo(const fs::path& file) const { WriteWholeFile(file, bytes_); }

 private:
  std::string bytes_;
};

// A library file that does not hold together is refused with what is wrong, whether it is the one
// asked for or one it needs, and nothing of it runs.
TEST(PlatNeededLibraries, AMalformedLibraryIsRefusedWithTheReason) {
  {
    BrokenLibrary whole(NEEDING_BESIDE_LIBRARY);
    TempFolder temp;
    whole.WriteTo(temp.Path() / "whole.so");
    const plat::FileDescriptor fd(::open((temp.Path() / "whole.so").c_str(), O_RDONLY | O_CLOEXEC));
    plat::ElfDynamicInfo info;
    std::string why;
    ASSERT_TRUE(plat::ReadElfDynamicInfo(fd.Get(), info, why)) << why;
    const std::string sibling = fs::path(NEEDED_BESIDE_LIBRARY).filename().string();
    EXPECT_NE(std::find(info.needed.begin(), info.needed.end(), sibling), info.needed.end()) << sibling;
    EXPECT_EQ(info.runpath, std::optional<std::string>("$ORIGIN"));
    EXPECT_FALSE(info.rpath);
    EXPECT_EQ(info.soname, "") << "a module names itself by no soname";
  }
  using Break = std::function<void(BrokenLibrary&)>;
  const struct {
    const char* what;
    Break breakIt;
    const char* because;
  } cases[] = {
      {"cut short after its header", [](BrokenLibrary& l) { l.Bytes().resize(sizeof(ElfW(Ehdr))); },
       "its table of segments lies past the end of the file"},
      {"its segment table placed past its end", [](BrokenLibrary& l) { l.Header().e_phoff = l.Bytes().size() - 8; },
       "its table of segments lies past the end of the file"},
      {"no shared object", [](BrokenLibrary& l) { l.Header().e_type = ET_EXEC; },
       "it is no shared object of this machine's kind"},
      {"its dynamic section where nothing is loaded",
       [](BrokenLibrary& l) { l.Segment(PT_DYNAMIC).p_vaddr = 0x7fff00000000; },
       "its dynamic section lies outside what the file loads"},
      {"a string table larger than the file", [](BrokenLibrary& l) { l.Entry(DT_STRSZ).d_un.d_val = 1ull << 40; },
       "its string table lies outside what the file loads"},
      {"its own name past its string table",
       [](BrokenLibrary& l) { l.Entry(DT_SONAME).d_un.d_val = l.Entry(DT_STRSZ).d_un.d_val + 10; },
       "a name in its dynamic section lies outside its string table"},
      {"its own name running past its string table",
       [](BrokenLibrary& l) { l.Entry(DT_STRSZ).d_un.d_val = l.Entry(DT_SONAME).d_un.d_val + 3; },
       "a name in its dynamic section runs past its string table"},
      {"a dynamic section without an end",
       [](BrokenLibrary& l) {
         for (ElfW(Dyn)* entry : l.Entries())
           if (entry->d_tag == DT_NULL) entry->d_tag = DT_DEBUG;
       },
       "its dynamic section has no end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    const fs::path vendor = temp.Path() / "vendor", library = vendor / fs::path(NEEDING_BESIDE_LIBRARY).filename(),
                   needed = vendor / fs::path(NEEDED_BESIDE_LIBRARY).filename();
    fs::create_directories(vendor);
    ASSERT_EQ(::chmod(vendor.c_str(), 0755), 0);
    fs::copy_file(NEEDING_BESIDE_LIBRARY, library);
    BrokenLibrary broken(NEEDED_BESIDE_LIBRARY);
    c.breakIt(broken);
    broken.WriteTo(needed);
    const plat::FileDescriptor fd(::open(needed.c_str(), O_RDONLY | O_CLOEXEC));
    plat::ElfDynamicInfo info;
    std::string why;
    EXPECT_FALSE(plat::ReadElfDynamicInfo(fd.Get(), info, why));
    EXPECT_EQ(why, c.because);
    // Also named by a way through a system library folder and out of it again, whose libraries are
    // the system's: the needed one beside it ($ORIGIN) is named that way too, and is still read.
    for (const std::string& name : {library.string(), "/usr/lib/../.." + library.string()}) {
      SCOPED_TRACE(name);
      NeededRunMark mark;
      std::string error;
      EXPECT_EQ(DynamicLibrary::Load(name, error), nullptr);
      // The loader's own words name the needed library it could not take.
      EXPECT_NE(error.find(needed.filename().string()), std::string::npos) << error;
      EXPECT_FALSE(mark.Made()) << "the malformed library ran";
    }
  }
}

}  // namespace
