/*
 * Reads what an ELF file tells the loader from an open descriptor, checking each offset and size
 * against the file's length instead of trusting it. ReadImage does the work: it checks that the
 * descriptor is a regular file, then ElfImage reads the header and the segment table, a program's
 * PT_INTERP and the single PT_DYNAMIC section. TagsOf sorts that section's entries by tag, and
 * ReadNames turns their string-table indices into text. Addresses from the dynamic section are
 * turned into file offsets through the PT_LOAD segments, and every read goes through ReadExactly,
 * which is bounded by the size from fstat.
 */
#include "platform/libraries/ElfDynamicSection.h"

#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace plat {
namespace {

#if defined(__x86_64__)
constexpr int kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kThisMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kThisMachine = EM_386;
#else
// With EM_NONE, IsHeaderOfThisMachine accepts any e_machine value.
constexpr int kThisMachine = EM_NONE;  // not told: the loader alone says
#endif

// Class and byte order come from this build, so a 64-bit build accepts only ELFCLASS64 files.
constexpr unsigned char kThisClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kThisByteOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// Far above any real library (they hold some dozens of entries), low enough that a file claiming
// more is not read on.
constexpr std::uint64_t kMaxDynamicEntries = 1u << 16;
// A file name or a list of folders longer than this is no name the loader could use.
constexpr std::size_t kMaxString = 4096;

// Reads exactly count bytes at offset, which must lie within the file's size.
bool ReadExactly(int fd, std::uint64_t fileSize, std::uint64_t offset, void* into, std::size_t count) {
  // The check is written as a subtraction so offset + count cannot overflow. With fileSize 100,
  // offset 90 and count 20, 20 > 10 fails.
  if (offset > fileSize || count > fileSize - offset) return false;
  auto* bytes = static_cast<char*>(into);
  while (count > 0) {
    const ssize_t got = ::pread(fd, bytes, count, static_cast<off_t>(offset));
    // A read cut short by a signal is retried. A zero return means the file ended early, for
    // instance because it shrank after fstat, and this fails rather than looping.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    offset += static_cast<std::uint64_t>(got);
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

// A program may be position-independent (ET_DYN, as a shared object is) or not (ET_EXEC).
bool IsHeaderOfThisMachine(const ElfW(Ehdr) & header, bool program = false) {
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return false;
  if (header.e_ident[EI_CLASS] != kThisClass) return false;
  // ET_EXEC is accepted only when reading a program; a library must be ET_DYN.
  if (header.e_type != ET_DYN && !(program && header.e_type == ET_EXEC)) return false;
  return kThisMachine == EM_NONE || header.e_machine == kThisMachine;
}

// The file as the loader sees it: its loadable segments, through which an address of the file's
// own (as the dynamic section gives them) is found in the file.
class ElfImage {
 public:
  ElfImage(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

  bool ReadHeaders(std::string& why, bool program = false) {
    ElfW(Ehdr) header{};
    if (!ReadExactly(fd_, size_, 0, &header, sizeof header) || !IsHeaderOfThisMachine(header, program))
      return Fail(why, program ? "it is no program of this machine's kind" : "it is no shared object of this machine's kind");
    if (header.e_ident[EI_DATA] != kThisByteOrder || header.e_ident[EI_VERSION] != EV_CURRENT)
      return Fail(why, "its header is not of this machine's kind");
    // The entry size must equal the struct's so the table can be read as an array. PN_XNUM puts
    // the real count in section header 0, which is never read, so such a file is refused.
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
      return Fail(why, "its header gives no table of segments this program can read");
    segments_.resize(header.e_phnum);
    if (!ReadExactly(fd_, size_, header.e_phoff, segments_.data(), segments_.size() * sizeof(ElfW(Phdr))))
      return Fail(why, "its table of segments lies past the end of the file");
    return true;
  }

  // Whether it has a dynamic section: a program linked statically has none.
  bool HasDynamicSection() const {
    for (const ElfW(Phdr)& segment : segments_)
      if (segment.p_type == PT_DYNAMIC) return true;
    return false;
  }

  // The loader a program names (PT_INTERP); empty when it names none.
  bool ReadInterpreter(std::string& interpreter, std::string& why) const {
    for (const ElfW(Phdr)& segment : segments_) {
      if (segment.p_type != PT_INTERP) continue;
      // The size is bounded by kMaxString before anything is allocated.
      if (segment.p_filesz == 0 || segment.p_filesz > kMaxString) return Fail(why, "the loader it names has no name it could have");
      std::string bytes(static_cast<std::size_t>(segment.p_filesz), '\0');
      if (!ReadExactly(fd_, size_, segment.p_offset, bytes.data(), bytes.size()))
        return Fail(why, "the loader it names lies past the end of the file");
      // The name ends at the first NUL, so a segment that is all NUL leaves it empty and is
      // refused.
      interpreter = bytes.substr(0, bytes.find('\0'));
      if (interpreter.empty()) return Fail(why, "the loader it names has no name it could have");
      return true;
    }
    // A program without PT_INTERP succeeds and leaves interpreter as ReadImage reset it: empty.
    return true;
  }

  // The dynamic section's entries up to its end marker.
  bool ReadDynamicSection(std::vector<ElfW(Dyn)>& entries, std::string& why) const {
    const ElfW(Phdr)* dynamic = nullptr;
    for (const ElfW(Phdr)& segment : segments_) {
      if (segment.p_type != PT_DYNAMIC) continue;
      if (dynamic) return Fail(why, "it has more than one dynamic section");
      dynamic = &segment;
    }
    if (!dynamic) return Fail(why, "it has no dynamic section");
    // A trailing partial entry is dropped by the division. For example, p_filesz 496 gives 31
    // 64-bit entries.
    const std::uint64_t count = dynamic->p_filesz / sizeof(ElfW(Dyn));
    if (count == 0 || count > kMaxDynamicEntries) return Fail(why, "its dynamic section has no size it could have");
    std::uint64_t offset = 0;
    // The section is located through its address in the load segments, as the loader finds it in
    // memory, not through p_offset.
    if (!FileOffsetOf(dynamic->p_vaddr, count * sizeof(ElfW(Dyn)), offset))
      return Fail(why, "its dynamic section lies outside what the file loads");
    entries.resize(count);
    if (!ReadExactly(fd_, size_, offset, entries.data(), entries.size() * sizeof(ElfW(Dyn))))
      return Fail(why, "its dynamic section lies past the end of the file");
    // Entries after the first DT_NULL are dropped; a section without one is refused.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].d_tag != DT_NULL) continue;
      entries.resize(i);
      return true;
    }
    return Fail(why, "its dynamic section has no end");
  }

  // Where the bytes [address, address + length) of the loaded image come from in the file.
  bool FileOffsetOf(std::uint64_t address, std::uint64_t length, std::uint64_t& offset) const {
    for (const ElfW(Phdr)& segment : segments_) {
      // Only PT_LOAD segments count, and the first one that covers the whole range wins.
      if (segment.p_type != PT_LOAD || address < segment.p_vaddr) continue;
      const std::uint64_t into = address - segment.p_vaddr;
      // The range must lie in the part backed by the file (p_filesz). For example, with a segment
      // at vaddr 0x1000, filesz 0x200 and offset 0x800, address 0x1100 with length 0x80 gives into
      // 0x100 and offset 0x900.
      if (into > segment.p_filesz || length > segment.p_filesz - into) continue;
      // Only the start is checked here; ReadExactly later checks the whole range against the file
      // size.
      if (segment.p_offset > size_ || into > size_ - segment.p_offset) continue;
      offset = segment.p_offset + into;
      return true;
    }
    return false;
  }

  // The text at index of the string table [tableOffset, tableOffset + tableSize).
  bool ReadString(std::uint64_t tableOffset, std::uint64_t tableSize, std::uint64_t index, std::string& text,
                  std::string& why) const {
    if (index >= tableSize) return Fail(why, "a name in its dynamic section lies outside its string table");
    // At most kMaxString + 1 bytes are read, so a missing NUL within them means the name is too
    // long. For example, with tableSize 10 and index 8, only 2 bytes are read, and no NUL there
    // means the name runs past the table.
    const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(tableSize - index, kMaxString + 1));
    std::string bytes(most, '\0');
    if (!ReadExactly(fd_, size_, tableOffset + index, bytes.data(), bytes.size()))
      return Fail(why, "its string table lies past the end of the file");
    const std::size_t end = bytes.find('\0');
    if (end == std::string::npos)
      return Fail(why, most > kMaxString ? "a name in its dynamic section is longer than a name can be"
                                         : "a name in its dynamic section runs past its string table");
    text = bytes.substr(0, end);
    return true;
  }

 private:
  static bool Fail(std::string& why, const char* words) {
    why = words;
    return false;
  }

  int fd_;
  std::uint64_t size_;
  std::vector<ElfW(Phdr)> segments_;
};

// The last entry of each tag holds, as for the loader.
struct DynamicTags {
  // An optional tells an absent tag apart from index 0. The vectors keep every entry of their tag,
  // in the file's order.
  std::optional<std::uint64_t> strtab, strsz, soname, rpath, runpath, audit, depaudit;
  std::vector<std::uint64_t> needed, auxiliary, filter;
};

DynamicTags TagsOf(const std::vector<ElfW(Dyn)>& entries) {
  DynamicTags tags;
  for (const ElfW(Dyn)& entry : entries) {
    // The value is read as d_val for every tag, including DT_STRTAB, whose address shares the
    // union.
    const std::uint64_t value = entry.d_un.d_val;
    switch (entry.d_tag) {
      case DT_STRTAB: tags.strtab = value; break;
      case DT_STRSZ: tags.strsz = value; break;
      case DT_SONAME: tags.soname = value; break;
      case DT_RPATH: tags.rpath = value; break;
      case DT_RUNPATH: tags.runpath = value; break;
      case DT_AUDIT: tags.audit = value; break;
      case DT_DEPAUDIT: tags.depaudit = value; break;
      case DT_NEEDED: tags.needed.push_back(value); break;
      case DT_AUXILIARY: tags.auxiliary.push_back(value); break;
      case DT_FILTER: tags.filter.push_back(value); break;
      default: break;
    }
  }
  return tags;
}

bool ReadNames(const ElfImage& image, const DynamicTags& tags, ElfDynamicInfo& info, std::string& why) {
  // A string table is required only when some tag names a string, so a file without such tags
  // passes without DT_STRTAB.
  const bool namesAny = tags.soname || tags.rpath || tags.runpath || tags.audit || tags.depaudit || !tags.needed.empty() ||
                        !tags.auxiliary.empty() || !tags.filter.empty();
  if (!namesAny) return true;
  std::uint64_t tableOffset = 0;
  // DT_STRTAB is an address, mapped through the load segments over its whole DT_STRSZ length.
  if (!tags.strtab || !tags.strsz || !image.FileOffsetOf(*tags.strtab, *tags.strsz, tableOffset)) {
    why = "its string table lies outside what the file loads";
    return false;
  }
  // Each failed read sets why through the captured reference, so callers just return false.
  const auto read = [&](std::uint64_t index, std::string& text) {
    return image.ReadString(tableOffset, *tags.strsz, index, text, why);
  };
  if (tags.soname && !read(*tags.soname, info.soname)) return false;
  for (const auto& [index, into] : {std::pair{tags.rpath, &info.rpath}, std::pair{tags.runpath, &info.runpath},
                                    std::pair{tags.audit, &info.audit}, std::pair{tags.depaudit, &info.depaudit}}) {
    if (!index) continue;
    // emplace makes the optional present before the text is read into it.
    if (!read(*index, into->emplace())) return false;
  }
  for (std::uint64_t index : tags.needed) {
    if (!read(index, info.needed.emplace_back())) return false;
    // Only needed names are checked for emptiness; auxiliary and filter names are taken as read.
    if (info.needed.back().empty()) {
      why = "it names a library it needs by an empty name";
      return false;
    }
  }
  for (const auto& [indices, into] : {std::pair{&tags.auxiliary, &info.auxiliary}, std::pair{&tags.filter, &info.filter}})
    for (std::uint64_t index : *indices)
      if (!read(index, into->emplace_back())) return false;
  return true;
}

bool ReadImage(int fd, bool program, ElfDynamicInfo& info, std::string& why) {
  // info is reset first so nothing from an earlier call remains; a failure can still leave some
  // fields filled.
  info = {};
  struct stat status {};
  // The size from fstat bounds every later read of this image.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    why = "it is no regular file";
    return false;
  }
  ElfImage image(fd, static_cast<std::uint64_t>(status.st_size));
  if (!image.ReadHeaders(why, program)) return false;
  if (program && !image.ReadInterpreter(info.interpreter, why)) return false;
  // A statically linked program succeeds with nothing but its interpreter.
  if (program && !image.HasDynamicSection()) return true;
  std::vector<ElfW(Dyn)> entries;
  if (!image.ReadDynamicSection(entries, why)) return false;
  return ReadNames(image, TagsOf(entries), info, why);
}

}  // namespace

bool IsLibraryOfThisMachine(int fd) {
  ElfW(Ehdr) header{};
  // Only the fixed header is checked: a short read fails, and neither the segment table nor the
  // dynamic section is read.
  if (::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return false;
  return IsHeaderOfThisMachine(header);
}

bool ReadElfDynamicInfo(int fd, ElfDynamicInfo& info, std::string& why) { return ReadImage(fd, false, info, why); }

bool ReadElfProgramInfo(int fd, ElfDynamicInfo& info, bool& isElf, std::string& why) {
  // The magic is read first, so a script gets isElf false, cleared info and a true answer.
  char magic[SELFMAG] = {};
  isElf = ::pread(fd, magic, sizeof magic, 0) == static_cast<ssize_t>(sizeof magic) &&
          std::memcmp(magic, ELFMAG, SELFMAG) == 0;
  if (!isElf) {
    info = {};
    return true;
  }
  return ReadImage(fd, true, info, why);
}

}  // namespace plat
