// Typing a file's name in the print dialog's output file field, or in the Open or Save As dialog or
// the one of the print dialog's browse button,
// completes it from the folder's entries without opening any of them: a file whose read never ends
// (/proc/kmsg, reached by typing "/proc/k") would hold every window of the program, and a file read
// to tell its type loses what it held to whoever reads it next. The kernel tells every open in the
// folder (inotify); the completion must still offer the entries.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "tests/platform/registry/TempFolder.h"
#include "uikit/docview/PrintDialog.h"
#include "uikit/prompt/FileChooser.h"

namespace {

// Every entry of a folder opened while it lives.
class EntryOpens {
 public:
  explicit EntryOpens(const std::filesystem::path& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_fd >= 0) ::inotify_add_watch(m_fd, folder.c_str(), IN_OPEN);
  }
  ~EntryOpens() { ::close(m_fd); }
  EntryOpens(const EntryOpens&) = delete;
  EntryOpens& operator=(const EntryOpens&) = delete;

  bool Watching() const { return m_fd >= 0; }
  std::set<std::string> Opened() {
    alignas(inotify_event) char buffer[8192];
    for (ssize_t nRead; (nRead = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
      for (char* p = buffer; p < buffer + nRead;) {
        const auto* pEvent = reinterpret_cast<const inotify_event*>(p);
        if (pEvent->len > 0 && (pEvent->mask & IN_ISDIR) == 0) m_opened.insert(pEvent->name);
        p += sizeof(inotify_event) + pEvent->len;
      }
    }
    return m_opened;
  }

 private:
  int m_fd;
  std::set<std::string> m_opened;
};

// A folder of files whose names do not tell their type, as /proc's do not.
struct KernelLikeFolder {
  TempFolder temp;
  std::filesystem::path folder = temp.Path() / "proc";
  KernelLikeFolder() {
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "kmsg") << "<5>[    0.000000] Linux version 6.1\n";
    std::ofstream(folder / "keys") << "16cba821 I--Q---     1 perm 1f3f0000\n";
  }
  QString Typed() const { return QString::fromStdString((folder / "k").string()); }
};

// Types the start of a name in field as the user would, a key at a time (a completion of folders
// still being listed offers nothing until a key comes after the listing), and waits for the
// completion to offer both entries, typing the last letter again meanwhile; answers what it offered.
std::set<std::string> TypeAndComplete(QLineEdit& field, const QString& typed) {
  field.setFocus();
  field.clear();
  QTest::keyClicks(&field, typed, Qt::NoModifier, 30);
  std::set<std::string> offered;
  QCompleter* pCompleter = field.completer();
  if (pCompleter == nullptr) return offered;
  const auto bOffered = [&] { return pCompleter->popup()->isVisible() && pCompleter->completionCount() >= 2; };
  for (int nTries = 0; nTries < 100 && !QTest::qWaitFor(bOffered, 200); ++nTries) {
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClicks(&field, typed.right(1));
  }
  QTest::qWait(200);  // the listing's icons are asked for as the popup paints
  for (int i = 0; i < pCompleter->completionModel()->rowCount(); ++i)
    offered.insert(std::filesystem::path(pCompleter->completionModel()->index(i, 0).data().toString().toStdString())
                       .filename()
                       .string());
  return offered;
}

const std::set<std::string> kBoth = {"keys", "kmsg"};

TEST(FileNameCompletion, ThePrintDialogsOutputFileFieldOpensNoEntry) {
  const KernelLikeFolder folder;
  EntryOpens opens(folder.folder);
  ASSERT_TRUE(opens.Watching());
  QPrinter printer;
  printer.setOutputFileName(QString::fromStdString((folder.temp.Path() / "out.pdf").string()));
  CPrintDialog dialog(&printer, nullptr);
  if (auto* pPrinters = dialog.findChild<QComboBox*>(QStringLiteral("printers")))
    pPrinters->setCurrentIndex(pPrinters->findText(QStringLiteral("Print to File (PDF)")));
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  auto* pField = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
  ASSERT_NE(pField, nullptr);
  ASSERT_TRUE(pField->isEnabled());
  EXPECT_EQ(TypeAndComplete(*pField, folder.Typed()), kBoth);
  EXPECT_EQ(opens.Opened(), std::set<std::string>{});
  dialog.reject();
}

// A file dialog opened by show: the Open and Save As dialogs of the program's file chooser, and the
// one of the print dialog's browse button.
void ExpectFileDialogOpensNoEntry(const std::function<void(const std::filesystem::path& start)>& show) {
  const KernelLikeFolder folder;
  EntryOpens opens(folder.folder);
  ASSERT_TRUE(opens.Watching());
  std::set<std::string> offered;
  bool bShown = false;
  QTimer::singleShot(0, [&] {
    auto* pDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (pDialog == nullptr) return;
    bShown = true;
    if (auto* pField = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      offered = TypeAndComplete(*pField, folder.Typed());
    pDialog->reject();
  });
  show(folder.temp.Path());
  ASSERT_TRUE(bShown) << "the file dialog came up";
  EXPECT_EQ(offered, kBoth);
  EXPECT_EQ(opens.Opened(), std::set<std::string>{});
}

TEST(FileNameCompletion, TheFileDialogsOpenNoEntry) {
  for (const auto mode : {prompt::FileChooserRequest::open, prompt::FileChooserRequest::save}) {
    SCOPED_TRACE(mode == prompt::FileChooserRequest::open ? "Open" : "Save As");
    ExpectFileDialogOpensNoEntry([mode](const std::filesystem::path& start) {
      prompt::FileChooserRequest request;
      request.mode = mode;
      request.suggestedName = start.string() + "/";
      EXPECT_EQ(prompt::DialogFileChooser().Choose(request), std::nullopt);
    });
  }
  SCOPED_TRACE("the print dialog's browse button");
  ExpectFileDialogOpensNoEntry([](const std::filesystem::path& start) {
    QPrinter printer;
    printer.setOutputFileName(QString::fromStdString((start / "out.pdf").string()));
    CPrintDialog dialog(&printer, nullptr);
    auto* pBrowse = dialog.findChild<QToolButton*>(QStringLiteral("fileBrowser"));
    ASSERT_NE(pBrowse, nullptr);
    dialog.show();
    QTest::mouseClick(pBrowse, Qt::LeftButton);
    EXPECT_EQ(printer.outputFileName().toStdString(), (start / "out.pdf").string()) << "cancelled, the name stays";
  });
}

}  // namespace
