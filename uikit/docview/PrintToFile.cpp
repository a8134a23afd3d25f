// A print to a file, written as a save is: rendered in a private folder, then put in place by the
// save's writer.

#include "uikit/docview/PrintToFile.h"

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

#include "platform/files/AtomicFile.h"
#include "platform/files/BoundedRead.h"
#include "platform/files/RuntimeFolder.h"
#include "uikit/docview/Application.h"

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
  const QString chosen = printer.outputFileName();
  const fs::path target(QFile::encodeName(chosen).toStdString());
  const CRenderFolder folder;
  if (!folder.Made()) return Refuse(target, folder.Why());
  const fs::path rendered = folder.Path() / RenderedName(chosen).toStdString();
  bool bRendered = false;
  {
    const COutputNameSwap swap(printer, QFile::decodeName(rendered.c_str()));
    if (!paint()) return EOutcome::notPainted;
    bRendered = printer.printerState() != QPrinter::Error;
  }
  if (!bRendered) return Refuse(target, "the pages could not be rendered");
  std::string bytes;
  const plat::WholeFileRead read = plat::ReadFileWhole(rendered, kMaxPrintoutBytes, "a printout", bytes);
  if (read.errorNumber != 0) return Refuse(target, "the printout cannot be read back: " + ErrorText(read.errorNumber));
  if (!read.refusal.empty()) return Refuse(target, "the printout " + read.refusal);
  const plat::AtomicWriteResult written = plat::WriteFileAtomically(target, bytes);
  if (!written.Succeeded()) return Refuse(target, written.failure);
  return EOutcome::painted;
}

bool CPrintToFile::RefusesName(const QString& name) {
  const fs::path target(QFile::encodeName(name).toStdString());
  const plat::AtomicWriteResult judged = plat::JudgeWriteTarget(target);
  if (judged.Succeeded()) return false;
  Refuse(target, judged.failure);
  return true;
}
