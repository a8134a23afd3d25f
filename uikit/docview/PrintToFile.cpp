// A print to a file, written as a save is: rendered into the save's own temporary file beside the
// chosen one, judged whole, then put in place by the save's writer.

#include "uikit/docview/PrintToFile.h"

#include <fcntl.h>

#include <QFile>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPrinter>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "platform/files/AtomicFile.h"
#include "platform/files/BoundedRead.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/RuntimeFolder.h"
#include "uikit/docview/Application.h"
#include "uikit/docview/WholePdf.h"

namespace {

namespace fs = std::filesystem;

std::string ErrorText(int errorNumber) { return std::error_code(errorNumber, std::generic_category()).message(); }

// A new folder of this user's alone in the private runtime folder, where no other user can reach
// what the printer's writer opens by name; it goes with what it holds.
class CRenderFolder {
 public:
  CRenderFolder() {
    const std::optional<fs::path> runtime = plat::PrivateRuntimeFolder();
    if (!runtime) {
      m_why = "there is no folder of this user's alone to render the pages in: " + plat::WhyNoPrivateRuntimeFolder();
      return;
    }
    std::string pattern = (*runtime / "print-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      m_why = "cannot make a folder in " + runtime->string() + " to render the pages in: " + ErrorText(errno);
      return;
    }
    m_folder = pattern;
  }
  ~CRenderFolder() {
    std::error_code ignored;
    if (!m_folder.empty()) fs::remove_all(m_folder, ignored);
  }
  CRenderFolder(const CRenderFolder&) = delete;
  CRenderFolder& operator=(const CRenderFolder&) = delete;

  bool Made() const { return !m_folder.empty(); }
  const fs::path& Path() const { return m_folder; }
  const std::string& Why() const { return m_why; }

 private:
  fs::path m_folder;
  std::string m_why;
};

// The printer sends its pages to another file while this lives, then to the one chosen again.
class COutputNameSwap {
 public:
  COutputNameSwap(QPrinter& printer, const QString& name) : m_printer(printer), m_chosen(printer.outputFileName()) {
    m_printer.setOutputFileName(name);
  }
  ~COutputNameSwap() { m_printer.setOutputFileName(m_chosen); }
  COutputNameSwap(const COutputNameSwap&) = delete;
  COutputNameSwap& operator=(const COutputNameSwap&) = delete;

 private:
  QPrinter& m_printer;
  QString m_chosen;
};

// The rendered file's name. A printer takes a name ending in ".pdf" for a PDF file and changes its
// output format to match; the rendered file ends as the chosen one does, so the format stays.
QString RenderedName(const QString& chosen) {
  return QFileInfo(chosen).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0
             ? QStringLiteral("printout.pdf")
             : QStringLiteral("printout");
}

// Paints the pages into the temporary file of the save that puts them in place, and keeps why that
// failed where the save would only see an errno.
class CRendering {
 public:
  CRendering(QPrinter& printer, const std::function<bool()>& paint) : m_printer(printer), m_paint(paint) {}

  // Renders the pages into fd, the save's temporary file, open for writing: 0 once they are there
  // whole, else an errno (the reason kept in Why()).
  int Into(int fd) {
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    if (!plat::DescriptorNamesWork()) return ThroughRuntimeFolder(fd);
    // The printer's writer opens the name it is given: this one is the temporary file itself, which
    // no other user can reach or swap, however its folder's path changes meanwhile.
    if (const int errorNumber = Paint(QFile::decodeName(name.c_str()))) return errorNumber;
    const plat::FileDescriptor written(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (written.Get() < 0) return CannotReadBack(errno);
    return Judged(written.Get());
  }
  // Whether paint answered that painting could not begin (nothing was written then).
  bool Declined() const { return m_bAsked && !m_bBegan; }
  const std::string& Why() const { return m_why; }

 private:
  // Paints the pages into the named file, the printer's output name swapped for it meanwhile.
  int Paint(const QString& name) {
    const COutputNameSwap swap(m_printer, name);
    m_bAsked = true;
    m_bBegan = m_paint();
    if (!m_bBegan) return ECANCELED;
    if (m_printer.printerState() == QPrinter::Error) return Failed("the pages could not be rendered", EIO);
    return 0;
  }

  // Without /proc the temporary file has no name to hand the printer: the pages are rendered in a
  // folder of this user's alone in the private runtime folder, and copied into it within a bound.
  int ThroughRuntimeFolder(int fd) {
    const CRenderFolder folder;
    if (!folder.Made()) return Failed(folder.Why(), EACCES);
    const fs::path rendered = folder.Path() / RenderedName(m_printer.outputFileName()).toStdString();
    if (const int errorNumber = Paint(QFile::decodeName(rendered.c_str()))) return errorNumber;
    const plat::FileDescriptor written(::open(rendered.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (written.Get() < 0) return CannotReadBack(errno);
    if (const int errorNumber = Judged(written.Get())) return errorNumber;
    std::string bytes;
    const plat::WholeFileRead read = plat::ReadOpenFileWhole(written.Get(), CPrintToFile::kMaxPrintoutBytes, "a printout", bytes);
    if (read.errorNumber != 0) return CannotReadBack(read.errorNumber);
    if (!read.refusal.empty()) return Failed("the printout " + read.refusal, EFBIG);
    return plat::WriteAll(fd, bytes) ? 0 : errno != 0 ? errno : EIO;
  }

  // Whether the printout the writer left is whole: it does not say when a write failed.
  int Judged(int written) {
    const std::string why = WhyPdfIsNotWhole(written);
    return why.empty() ? 0 : Failed("the printout was not written whole (the disk may be full): it " + why, EIO);
  }

  int CannotReadBack(int errorNumber) {
    return Failed("the printout cannot be read back: " + ErrorText(errorNumber), errorNumber);
  }

  int Failed(std::string why, int errorNumber) {
    m_why = std::move(why);
    return errorNumber;
  }

  QPrinter& m_printer;
  const std::function<bool()>& m_paint;
  bool m_bAsked = false, m_bBegan = false;
  std::string m_why;
};

CPrintToFile::EOutcome Refuse(const fs::path& target, const std::string& why) {
  AfxMessageBox("Cannot print to \"" + target.string() + "\": " + why + ".");
  return CPrintToFile::EOutcome::refused;
}

}  // namespace

bool CPrintToFile::WritesFile(const QPrinter& printer) {
  if (printer.outputFileName().isEmpty()) return false;
  // A print preview lends its printer an engine that records the pages as pictures for it to show,
  // keeping the printer's settings, its output name too: nothing is written then.
  const QPaintEngine* pEngine = printer.paintEngine();
  return pEngine != nullptr && pEngine->type() != QPaintEngine::Picture;
}

CPrintToFile::EOutcome CPrintToFile::Print(QPrinter& printer, const std::function<bool()>& paint) {
  if (!WritesFile(printer)) return paint() ? EOutcome::painted : EOutcome::notPainted;
  const fs::path target(QFile::encodeName(printer.outputFileName()).toStdString());
  CRendering rendering(printer, paint);
  const plat::AtomicWriteResult written =
      plat::WriteFileAtomicallyWith(target, [&rendering](int fd) { return rendering.Into(fd); });
  if (written.Succeeded()) return EOutcome::painted;
  if (rendering.Declined()) return EOutcome::notPainted;
  return Refuse(target, rendering.Why().empty() ? written.failure : rendering.Why());
}

bool CPrintToFile::RefusesName(const QString& name) {
  if (name.isEmpty()) {
    AfxMessageBox(kNoName);
    return true;
  }
  const fs::path target(QFile::encodeName(name).toStdString());
  const plat::AtomicWriteResult judged = plat::JudgeWriteTarget(target);
  if (judged.Succeeded()) return false;
  Refuse(target, judged.failure);
  return true;
}
