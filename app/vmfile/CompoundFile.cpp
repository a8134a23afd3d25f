// A document file's compound file: the "Contents" stream written into a new file whole, and read back
// or refused.

#include "app/vmfile/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <memory>
#include <mutex>
#include <system_error>

#include "platform/files/BoundedRead.h"

namespace docfile {
namespace {

void IgnoreLogMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// The container library complains on the standard error about every damaged file it is given; a
// damaged file is an ordinary answer here, told to the user in the document's own message.
void InitialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    gsf_init();
    for (const char* domain : {"libgsf", "libgsf:msole"})
      g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                        IgnoreLogMessage, nullptr);
  });
}

// Some of the library's complaints carry no domain of its own (a stream whose blocks run out, for
// one), so while a file is read every message without a handler of its own is dropped. Reads on
// several threads share one silence, which ends with the last of them.
class QuietLogWhileReading {
 public:
  QuietLogWhileReading() {
    const std::lock_guard<std::mutex> lock(Mutex());
    if (Readers()++ == 0) Previous() = g_log_set_default_handler(IgnoreLogMessage, nullptr);
  }
  ~QuietLogWhileReading() {
    const std::lock_guard<std::mutex> lock(Mutex());
    if (--Readers() == 0) g_log_set_default_handler(Previous(), nullptr);
  }
  QuietLogWhileReading(const QuietLogWhileReading&) = delete;
  QuietLogWhileReading& operator=(const QuietLogWhileReading&) = delete;

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static int& Readers() {
    static int readers = 0;
    return readers;
  }
  static GLogFunc& Previous() {
    static GLogFunc previous = nullptr;
    return previous;
  }
};

// Owns one reference of a GObject.
struct ObjectRelease {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GsfPtr = std::unique_ptr<T, ObjectRelease>;

struct ErrorRelease {
  void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

bool MakeCompoundFile(std::string_view contents, std::string& file, std::string& error) {
  InitialiseOnce();
  GsfPtr<GsfOutput> memory(gsf_output_memory_new());
  GsfPtr<GsfOutfile> storage(gsf_outfile_msole_new(memory.get()));
  if (!storage) {
    error = "cannot make a compound file";
    return false;
  }
  GsfPtr<GsfOutput> stream(gsf_outfile_new_child(storage.get(), kContentsStreamName, FALSE));
  const bool written =
      stream && gsf_output_write(stream.get(), contents.size(), reinterpret_cast<const guint8*>(contents.data()));
  const bool streamClosed = stream && gsf_output_close(stream.get());
  const bool storageClosed = gsf_output_close(GSF_OUTPUT(storage.get()));
  if (!written || !streamClosed || !storageClosed) {
    error = "cannot write the \"Contents\" stream of the compound file";
    return false;
  }
  const gsf_off_t size = gsf_output_size(memory.get());
  const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
  if (size <= 0 || !bytes) {
    error = "cannot make a compound file";
    return false;
  }
  file.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  return true;
}

ContentsRead ReadContentsStream(std::string_view file, std::vector<std::uint8_t>& contents, std::string& error) {
  InitialiseOnce();
  const QuietLogWhileReading quiet;
  GsfPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(file.data()),
                                              static_cast<gsf_off_t>(file.size()), FALSE));
  GError* rawError = nullptr;
  GsfPtr<GsfInfile> storage(input ? gsf_infile_msole_new(input.get(), &rawError) : nullptr);
  std::unique_ptr<GError, ErrorRelease> openError(rawError);
  if (!storage) {
    error = "it is not a compound file";
    return ContentsRead::notCompound;
  }
  GsfPtr<GsfInput> stream(gsf_infile_child_by_name(storage.get(), kContentsStreamName));
  // A storage of that name is no stream.
  if (!stream || gsf_infile_num_children(GSF_INFILE(stream.get())) >= 0) {
    error = "it holds no \"Contents\" stream";
    return ContentsRead::noContents;
  }
  const gsf_off_t size = gsf_input_size(stream.get());
  // A stream's bytes are stored in the file itself, so a larger claim is a damaged directory.
  if (size < 0 || static_cast<std::uint64_t>(size) > file.size()) {
    error = "its \"Contents\" stream claims more bytes than the file holds";
    return ContentsRead::damaged;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (size > 0 && !gsf_input_read(stream.get(), static_cast<std::size_t>(size), bytes.data())) {
    error = "its \"Contents\" stream cannot be read whole";
    return ContentsRead::damaged;
  }
  contents = std::move(bytes);
  return ContentsRead::ok;
}

ContentsRead ReadContentsFile(const std::filesystem::path& path, std::vector<std::uint8_t>& contents,
                              std::string& error, plat::FileIdentity* opened) {
  // The file chosen may be anything: a pipe nobody writes, a device without end, a file of
  // gigabytes. Whatever it is, it is judged before it is read and never read past the bound.
  std::string file;
  const plat::WholeFileRead read = plat::ReadFileWhole(path, kLargestDocumentFile, "a document", file);
  if (!read.refusal.empty()) {
    error = "it " + read.refusal;
    return ContentsRead::notADocument;
  }
  if (read.errorNumber != 0) {
    error = "it cannot be read: " + std::error_code(read.errorNumber, std::generic_category()).message();
    return ContentsRead::unreadable;
  }
  if (opened != nullptr) *opened = read.opened;
  return ReadContentsStream(file, contents, error);
}

}  // namespace docfile
