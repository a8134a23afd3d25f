// A step of the build, not of the program: links a program that is to name the auditing library in
// itself (DT_AUDIT) with a linker that cannot write that entry (lld), which links several times faster
// than one that can (GNU ld).
//
//   velmora_audit_link AUDITING_LIBRARY LINK_COMMAND...
//
// runs the link command (the compiler driver as CMake calls it, the program named after "-o") with
// the auditing library's path given as the program's own name (DT_SONAME, which nothing reads in a
// program), then turns that entry of the linked program into DT_AUDIT: the same string under the tag
// the loader reads. The program is then what GNU ld's --audit writes. Exits as the link did, or 1,
// saying why and removing the program, when the linked program is no 64-bit ELF program, already
// names an auditing library, or has no such entry.

#include <elf.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Fail(const std::string& program, const std::string& why) {
  std::fprintf(stderr, "velmora_audit_link: %s: %s\n", program.c_str(), why.c_str());
  return 1;
}

bool ReadAt(int fd, void* out, std::size_t size, off_t offset) {
  return ::pread(fd, out, size, offset) == static_cast<ssize_t>(size);
}

// The file offset of address in the program's loaded segments; -1 when none holds it.
off_t OffsetOf(const std::vector<Elf64_Phdr>& segments, Elf64_Addr address) {
  for (const Elf64_Phdr& segment : segments)
    if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address - segment.p_vaddr < segment.p_filesz)
      return static_cast<off_t>(segment.p_offset + (address - segment.p_vaddr));
  return -1;
}

// Turns the program's DT_SONAME that names library into its DT_AUDIT; empty, or why not.
std::string NameAuditEntry(const std::string& program, const std::string& library) {
  const int fd = ::open(program.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::string("it cannot be opened: ") + std::strerror(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  Elf64_Ehdr header{};
  if (!ReadAt(fd, &header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
    return "it is no 64-bit ELF program";
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!ReadAt(fd, segments.data(), segments.size() * sizeof(Elf64_Phdr), static_cast<off_t>(header.e_phoff)))
    return "its program headers cannot be read";
  const Elf64_Phdr* dynamic = nullptr;
  for (const Elf64_Phdr& segment : segments)
    if (segment.p_type == PT_DYNAMIC) dynamic = &segment;
  if (!dynamic) return "it has no dynamic section";
  std::vector<Elf64_Dyn> entries(dynamic->p_filesz / sizeof(Elf64_Dyn));
  if (!ReadAt(fd, entries.data(), entries.size() * sizeof(Elf64_Dyn), static_cast<off_t>(dynamic->p_offset)))
    return "its dynamic section cannot be read";
  Elf64_Addr strings = 0;
  std::size_t soname = entries.size();
  for (std::size_t i = 0; i < entries.size() && entries[i].d_tag != DT_NULL; ++i) {
    if (entries[i].d_tag == DT_STRTAB) strings = entries[i].d_un.d_ptr;
    if (entries[i].d_tag == DT_SONAME) soname = i;
    if (entries[i].d_tag == DT_AUDIT) return "it names an auditing library already";
  }
  const off_t stringsAt = OffsetOf(segments, strings);
  if (soname == entries.size() || stringsAt < 0) return "it names no auditing library as its own name";
  std::string named(library.size() + 1, '\0');
  if (!ReadAt(fd, named.data(), named.size(), stringsAt + static_cast<off_t>(entries[soname].d_un.d_val)) ||
      named != library + '\0')
    return "its own name is not " + library;
  const Elf64_Sxword tag = DT_AUDIT;
  const off_t tagAt = static_cast<off_t>(dynamic->p_offset + soname * sizeof(Elf64_Dyn) + offsetof(Elf64_Dyn, d_tag));
  if (::pwrite(fd, &tag, sizeof tag, tagAt) != static_cast<ssize_t>(sizeof tag))
    return std::string("it cannot be written: ") + std::strerror(errno);
  return {};
}

// The link command's output: the argument after its last "-o".
std::string OutputOf(const std::vector<std::string>& command) {
  std::string output;
  for (std::size_t i = 0; i + 1 < command.size(); ++i)
    if (command[i] == "-o") output = command[i + 1];
  return output;
}

int Run(std::vector<std::string> command) {
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    ::execvp(argv[0], argv.data());
    std::perror(argv[0]);
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: velmora_audit_link AUDITING_LIBRARY LINK_COMMAND...\n");
    return 2;
  }
  const std::string library = argv[1];
  std::vector<std::string> command(argv + 2, argv + argc);
  const std::string program = OutputOf(command);
  if (program.empty()) return Fail(command[0], "the link command names no output (-o)");
  command.push_back("-Wl,-soname," + library);
  if (const int status = Run(command); status != 0) return status;
  if (const std::string why = NameAuditEntry(program, library); !why.empty()) {
    // Left in place, the program would be taken as built, and run with no auditing library.
    ::unlink(program.c_str());
    return Fail(program, why);
  }
  return 0;
}
