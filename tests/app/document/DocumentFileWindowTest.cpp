// The document file as a user meets it, offscreen: the program opens a file from its command line,
// then File > Open (chosen from the menu with the keyboard) of a cut file shows the error box, OK
// closes it and the windows stay as they were; a good file opens with its tab; closing that modified
// window asks whether to save it, and Cancel keeps it while No closes it. A file whose chart or
// Spreadfinder tab's state cannot be read whole opens from the command line with that tab holding
// what it read. What a chosen name stands for besides a document (a pipe nobody writes, a socket, a
// link to a device without end, a file far past what a document can be) is refused at once, unread, with the
// box saying which, from the menu and from the command line.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>

#include "app/spreadfinder/LookupPositionView.h"
#include "charts/performance/PositionChartView.h"
#include "charts/view3d/3DPositionChartView.h"
#include "charts/view3d/3DVolatilityChartView.h"
#include "tests/app/document/SavedTabKinds.h"
#include "tests/app/document/ProgramWindowFixture.h"
#include "tests/support/HangGuard.h"

namespace {

using namespace handwritten;

class DocumentFileWindow : public ProgramWindowFixture {};

TEST_F(DocumentFileWindow, ACutFileIsRefusedWithABoxAndAGoodOneOpensAndAsksBeforeItCloses) {
  StartWith(Path("first.vm"));
  ASSERT_EQ(Windows().size(), 1);
  QMdiSubWindow* first = Windows().front();

  chooser_->QueueAnswer(Path("cut.vm"));
  BoxAnswer refusal{QMessageBox::Ok, {}};
  ChooseFromFileMenu('o', &refusal);
  EXPECT_TRUE(refusal.shown);
  EXPECT_EQ(refusal.text.rfind("Cannot open \"" + Path("cut.vm") + "\": ", 0), 0u) << refusal.text;
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "OK closed the box";
  EXPECT_EQ(Windows(), QList<QMdiSubWindow*>{first}) << "the windows are as they were";
  EXPECT_EQ(app_->DocTemplates().front()->GetDocuments().size(), 1u);

  chooser_->QueueAnswer(Path("second.vm"));
  ChooseFromFileMenu('o');
  ASSERT_EQ(Windows().size(), 2);
  QMdiSubWindow* second = app_->MainFrame()->MdiArea()->activeSubWindow();
  ASSERT_NE(second, first);
  auto* view = dynamic_cast<CVelmoraView*>(second->widget());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->TabCtrl().count(), 2);
  EXPECT_EQ(view->TabCtrl().tabText(1).toStdString(), StateTabView::kTitle);
  auto* tab = dynamic_cast<StateTabView*>(view->TabCtrl().GetView(1));
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->state, (Bytes{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(second->windowTitle().toStdString(), "second.vm");

  BoxAnswer cancel{QMessageBox::Cancel, {}};
  ChooseFromFileMenu('c', &cancel);
  EXPECT_TRUE(cancel.shown);
  EXPECT_EQ(cancel.text, "Save changes to " + Path("second.vm") + "?");
  EXPECT_EQ(Windows().size(), 2) << "Cancel keeps the window";

  BoxAnswer no{QMessageBox::No, {}};
  ChooseFromFileMenu('c', &no);
  EXPECT_TRUE(no.shown);
  EXPECT_EQ(Windows(), QList<QMdiSubWindow*>{first}) << "No closes it";
  EXPECT_EQ(ReadWholeFile(Path("second.vm")).size(), ReadWholeFile(Path("first.vm")).size()) << "nothing was saved";
}

// File names reach the boxes that name them as written: nothing in them is read as markup (a name
// with "<i>" keeps its characters) and no spot of the box is a link.
TEST_F(DocumentFileWindow, BoxesShowFileNamesAsWrittenWithoutLinks) {
  StartWith(Path("first.vm"));
  const std::string good = ReadWholeFile(Path("first.vm"));
  for (const std::string name : {"a<i>.vm", "&amp;.vm", "<a href=file:x>x.vm"}) {
    SCOPED_TRACE(name);
    const std::string cut = "cut " + name;
    WriteWholeFile(Path(name.c_str()), good);
    WriteWholeFile(Path(cut.c_str()), good.substr(0, good.size() / 2));

    chooser_->QueueAnswer(Path(cut.c_str()));
    boxtext::ShownBox refusal;
    ChooseFromFileMenu('o', nullptr, &refusal, QMessageBox::Ok);
    ASSERT_TRUE(refusal.shown);
    EXPECT_EQ(refusal.text.rfind("Cannot open \"" + Path(cut.c_str()) + "\": ", 0), 0u) << refusal.text;
    EXPECT_TRUE(refusal.asWritten);
    EXPECT_EQ(refusal.links, std::vector<std::string>{});

    chooser_->QueueAnswer(Path(name.c_str()));
    ChooseFromFileMenu('o');
    ASSERT_EQ(Windows().size(), 2);
    boxtext::ShownBox save;
    ChooseFromFileMenu('c', nullptr, &save, QMessageBox::No);
    ASSERT_TRUE(save.shown);
    EXPECT_EQ(save.text, "Save changes to " + Path(name.c_str()) + "?");
    EXPECT_TRUE(save.asWritten);
    EXPECT_EQ(save.links, std::vector<std::string>{});
    EXPECT_EQ(Windows().size(), 1) << "No closed it";
  }
}

// What a name chosen for a document may stand for instead: another user's pipe that nobody writes
// (opening it blocking would wait for a writer for good), a socket (which cannot be opened for
// reading at all), a link to a device without end, a file of gigabytes. Each is refused before a byte
// is read, with what it is.
struct NotADocument {
  std::string name;
  std::function<void(const std::string& path)> make;
  std::string why;  // the box says "Cannot open "<path>": " and this
};

void PrintTo(const NotADocument& c, std::ostream* out) { *out << c.name; }

std::vector<NotADocument> NotADocuments() {
  return {
      {"fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); },
       "it is not a document: it is a FIFO"},
      {"socket", [](const std::string& path) { ASSERT_TRUE(MakeSocketFile(path)); },
       "it is not a document: it is a socket"},
      {"device", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
       "it is not a document: it is a character device"},
      {"huge",
       [](const std::string& path) {
         // Sparse: its size is all there is of it.
         const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
         ASSERT_GE(fd, 0);
         EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(std::uint64_t{4} << 30)), 0);
         ::close(fd);
       },
       "it is 4.0 GB, more than a document can be (at most 64 MB)"},
  };
}

// The user means to open a document in a shared folder while one of theirs is open and unsaved: the
// box says at once what the chosen file is instead, OK closes it, the open document stays as it was,
// and the program goes on answering: a real document opens next.
TEST_F(DocumentFileWindow, WhatIsNoDocumentIsRefusedAtOnceWhileTheOpenDocumentStays) {
  StartWith(Path("first.vm"));
  ASSERT_EQ(Windows().size(), 1);
  QMdiSubWindow* first = Windows().front();
  CDocument* firstDocument = app_->DocTemplates().front()->GetDocuments().front();
  const bool firstModified = firstDocument->IsModified();

  for (const NotADocument& c : NotADocuments()) {
    SCOPED_TRACE(c.name);
    const std::string path = Path((c.name + ".vm").c_str());
    c.make(path);
    chooser_->QueueAnswer(path);
    BoxAnswer refusal{QMessageBox::Ok, {}};
    // A blocked open would hold the window for good: the guard fails the test instead.
    const HangGuard guard(std::chrono::seconds(30), "File > Open of the " + c.name);
    const auto chosen = std::chrono::steady_clock::now();
    ChooseFromFileMenu('o', &refusal);
    // Refused without reading a byte, so at once; 5 s leaves room for a machine with other work.
    EXPECT_LT(std::chrono::steady_clock::now() - chosen, std::chrono::seconds(5));
    EXPECT_TRUE(refusal.shown);
    EXPECT_EQ(refusal.text, "Cannot open \"" + path + "\": " + c.why + ".");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "OK closed the box";
    EXPECT_EQ(Windows(), QList<QMdiSubWindow*>{first}) << "the windows are as they were";
    ASSERT_EQ(app_->DocTemplates().front()->GetDocuments().size(), 1u);
    EXPECT_EQ(app_->DocTemplates().front()->GetDocuments().front(), firstDocument);
    EXPECT_EQ(firstDocument->IsModified(), firstModified);
  }

  chooser_->QueueAnswer(Path("second.vm"));
  ChooseFromFileMenu('o');
  ASSERT_EQ(Windows().size(), 2) << "a real document still opens";
  EXPECT_EQ(app_->MainFrame()->MdiArea()->activeSubWindow()->windowTitle().toStdString(), "second.vm");
}

// A file manager's double click starts the program with the name: the box says what the file is
// instead, and start-up ends as for any file that cannot be opened.
class NotADocumentOnTheCommandLine : public ProgramWindowFixture, public ::testing::WithParamInterface<NotADocument> {};

TEST_P(NotADocumentOnTheCommandLine, IsRefusedWithTheBoxAndStartUpEnds) {
  const std::string path = Path((GetParam().name + ".vm").c_str());
  GetParam().make(path);
  BoxCatcher boxes;
  {
    const HangGuard guard(std::chrono::seconds(30), "a start with the " + GetParam().name);
    EXPECT_FALSE(TryStartWithArguments({path}));
  }
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"Cannot open \"" + path + "\": " + GetParam().why + "."});
  EXPECT_EQ(app_->StartupError(), "cannot open " + path);
}

INSTANTIATE_TEST_SUITE_P(Files, NotADocumentOnTheCommandLine, ::testing::ValuesIn(NotADocuments()),
                         [](const ::testing::TestParamInfo<NotADocument>& info) { return info.param.name; });

// A tab's saved state that cannot be read whole, and for a position chart the items it keeps of it.
struct DamagedChartState {
  std::string name;
  int nKind;
  Bytes state;
  std::vector<std::string> items;
};

void PrintTo(const DamagedChartState& c, std::ostream* out) { *out << c.name; }

class DamagedChartTabOnTheCommandLine : public ProgramWindowFixture,
                                        public ::testing::WithParamInterface<DamagedChartState> {
 protected:
  // The small document with a tab of the kind as its second tab, of the given state.
  std::string WriteWithChartState(int nKind, const Bytes& state) {
    Pieces pieces = SmallDocumentPieces();
    Piece(pieces, "tab count") = {0x02, 0x00, 0x00, 0x00};
    const auto length = static_cast<std::uint32_t>(state.size());
    pieces.push_back({"chart kind", {static_cast<std::uint8_t>(nKind), 0x00, 0x00, 0x00}});
    pieces.push_back({"chart length", {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                       static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)}});
    pieces.push_back({"chart state", state});
    const Bytes contents = Join(pieces);
    std::string file, error;
    EXPECT_TRUE(docfile::MakeCompoundFile(std::string(contents.begin(), contents.end()), file, error)) << error;
    WriteWholeFile(Path("chart.vm"), file);
    return Path("chart.vm");
  }

  SavedTabKinds tabKinds_;
};

TEST_P(DamagedChartTabOnTheCommandLine, OpensWithItsPositionsItsOtherTabAndWhatTheChartRead) {
  const std::string path = WriteWithChartState(GetParam().nKind, GetParam().state);
  BoxCatcher boxes;
  StartWith(path);
  EXPECT_EQ(boxes.texts, std::vector<std::string>{}) << "nothing to tell: the document opened";
  ASSERT_EQ(Windows().size(), 1);
  auto* view = dynamic_cast<CVelmoraView*>(Windows().front()->widget());
  ASSERT_NE(view, nullptr);
  CVelmoraTabCtrl& tabs = view->TabCtrl();
  ASSERT_EQ(tabs.count(), 3) << "the Chainscope, the state tab and the damaged one";
  auto* stateTab = dynamic_cast<StateTabView*>(tabs.GetView(1));
  ASSERT_NE(stateTab, nullptr);
  EXPECT_EQ(stateTab->state, (Bytes{0xAA, 0xBB, 0xCC}));
  const CTabKindTable& kinds = CTabKindTable::Instance();
  EXPECT_EQ(kinds.KindOf(kinds.ClassOfView(tabs.GetView(2))), GetParam().nKind);
  if (auto* chart = dynamic_cast<CPositionChartView*>(tabs.GetView(2))) {
    std::vector<std::string> items;
    chart->GetItems(items);
    EXPECT_EQ(items, GetParam().items);
  }
  // Each tab shows when clicked.
  for (int nTab = 1; nTab < tabs.count(); ++nTab) {
    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(nTab).center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(tabs.GetView(nTab)->isVisible()) << "tab " << nTab;
  }

  auto* doc = dynamic_cast<CVelmoraDoc*>(view->GetDocument());
  ASSERT_NE(doc, nullptr);
  std::vector<std::string> positions;
  ASSERT_TRUE(doc->GetSymbolList(3, positions, 0, nullptr));
  EXPECT_EQ(positions, std::vector<std::string>{"Pos1"});
  EXPECT_TRUE(doc->HasPositionTrades());
}

INSTANTIATE_TEST_SUITE_P(
    States, DamagedChartTabOnTheCommandLine,
    ::testing::Values(
        DamagedChartState{"position chart empty", TAB_KIND_POSITION_PERFORMANCE, {}, {}},
        DamagedChartState{"position chart count cut in its 32 bits", TAB_KIND_POSITION_PERFORMANCE, {0xFF, 0xFF, 0x02}, {}},
        DamagedChartState{"position chart list ends after its first of two items", TAB_KIND_POSITION_PERFORMANCE,
                          {0x02, 0x00, 0x04, 'P', 'o', 's', '1'}, {"Pos1"}},
        DamagedChartState{"position chart over-long list", TAB_KIND_POSITION_PERFORMANCE,
                          {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}, {}},
        DamagedChartState{"3D position chart empty", TAB_KIND_3D_POSITION, {}, {}},
        DamagedChartState{"3D volatility chart cut after its month", TAB_KIND_3D_VOLATILITY, {0x03, 'D', 'e', 'c'}, {}},
        DamagedChartState{"Spreadfinder empty", TAB_KIND_SPREADFINDER, {}, {}}));

}  // namespace
