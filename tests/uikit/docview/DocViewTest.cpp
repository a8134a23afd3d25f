/*
 * Tests the document/view framework through a fixture application that has a scripted prompt and
 * file chooser, an MDI main frame and one multi-document template whose factories record the
 * document, child frame and views they create. The Recording wrapper gives each command target
 * handlers that append its name to a shared log, so most tests compare that log with the calls
 * they expect. The tests cover command routing and command UI updates, view updates with hints,
 * titles and captions, the recent-file list in the profile, Open, Save and Save As, and the save
 * questions asked on close and on exit. Pointers such as document_ and inner_ are set by the
 * factories during OnFileNew, so OpenNew has to run before a test uses them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>
#include <fstream>
#include <QMdiArea>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "uikit/docview/Application.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/CmdUI.h"
#include "uikit/docview/DocTemplate.h"
#include "uikit/docview/Document.h"
#include "uikit/docview/MDIFrame.h"
#include "uikit/docview/Object.h"
#include "uikit/docview/View.h"
#include "uikit/docview/FileCommands.h"
#include "uikit/prompt/FileChooser.h"
#include "uikit/prompt/ScriptedPrompt.h"

namespace {

using Log = std::vector<std::string>;

// Gives any command target public handlers that write their target's name into a log.
template <typename Base>
class Recording : public Base {
 public:
  // The name and log go to the recorder, and every other argument is forwarded to Base: the parent
  // view for the inner view, the application name for the application. The log is not owned and
  // must outlive the target.
  template <typename... Args>
  explicit Recording(std::string name, Log* log, Args&&... args)
      : Base(std::forward<Args>(args)...), name_(std::move(name)), log_(log) {}
  // The handler's only effect is to append this target's name, so after a routed command the log
  // shows which target took it.
  void Handle(unsigned id) {
    this->OnCommand(id, [this] { log_->push_back(name_); });
  }
  // Passes the update handler unchanged to the base's registration, so a test can enable, disable
  // or check a command from a chosen target.
  void HandleUpdate(unsigned id, std::function<void(CCmdUI&)> handler) { this->OnUpdateCommand(id, std::move(handler)); }
  const std::string& Name() const { return name_; }

 protected:
  std::string name_;
  Log* log_;
};

class TestDocument : public Recording<CDocument> {
 public:
  using Recording::Recording;
  // When acceptNew is false the && stops before the base call, so a refused document logs its
  // attempt but never runs the base OnNewDocument.
  bool OnNewDocument() override {
    log_->push_back(name_ + ".OnNewDocument");
    return acceptNew && CDocument::OnNewDocument();
  }
  // Only logs, which lets tests see when a document is emptied on new, close or shutdown.
  void DeleteContents() override { log_->push_back(name_ + ".DeleteContents"); }
  // Files whose name holds "missing" cannot be read.
  bool OnOpenDocument(const std::string& path) override { return path.find("missing") == std::string::npos; }
  // The modified flag is cleared only on success, so a failing save leaves the document modified,
  // which the save and close tests check.
  bool OnSaveDocument(const std::string& path) override {
    log_->push_back(name_ + ".OnSaveDocument(" + path + ")");
    if (saveSucceeds) SetModifiedFlag(false);
    return saveSucceeds;
  }
  bool acceptNew = true;
  bool saveSucceeds = true;
};

// TestView reads the code through dynamic_cast, so a null object or one that is not a Hint logs
// -1.
struct Hint : CObject {
  int code = 0;
};

class TestView : public Recording<CView> {
 public:
  using Recording::Recording;
  // Logs "view" or "null" for the sender, then the hint number and the Hint code, e.g.
  // "inner.OnUpdate(view, 2, -1)".
  void OnUpdate(CView* sender, long hint, CObject* object) override {
    const auto* h = dynamic_cast<Hint*>(object);
    log_->push_back(name_ + ".OnUpdate(" + (sender ? "view" : "null") + ", " + std::to_string(hint) + ", " +
                    std::to_string(h ? h->code : -1) + ")");
  }
};

class TestApplication : public Recording<CApplication> {
 public:
  // The third argument reaches CApplication as the application name, which later shows in the main
  // caption and in message box captions.
  TestApplication(Log* log) : Recording("app", log, "Velmora") {}
  // Returns true without setting anything up, because the fixture builds the frame, prompt and
  // template itself.
  bool InitInstance() override { return true; }
};

// An application with a main frame and one document whose window holds an outer view with an inner
// view inside it; the inner view is the frame's active view.
class DocViewFixture : public ::testing::Test {
 protected:
  // The prompt, chooser and main frame are handed to the application as unique_ptr, so raw
  // pointers are taken first; tests use them to queue answers and inspect requests.
  void SetUp() override {
    app_ = std::make_unique<TestApplication>(&log_);
    auto scriptedPrompt = std::make_unique<prompt::ScriptedPrompt>();
    prompt_ = scriptedPrompt.get();
    app_->SetPrompt(std::move(scriptedPrompt));
    auto chooser = std::make_unique<prompt::ScriptedFileChooser>();
    chooser_ = chooser.get();
    app_->SetFileChooser(std::move(chooser));
    auto mainFrame = std::make_unique<Recording<CMDIFrame>>("mainframe", &log_);
    mainFrame_ = mainFrame.get();
    app_->SetMainWnd(std::move(mainFrame));
    DocTemplateClasses classes;
    // acceptNew_ is copied when the document is created, so a test must set it before calling
    // OnFileNew; document_ always points at the newest document.
    classes.createDocument = [this] {
      auto document = std::make_unique<TestDocument>("document", &log_);
      document->acceptNew = acceptNew_;
      document_ = document.get();
      return document;
    };
    // childFrame_, outer_ and inner_ are overwritten on each new document, so after a second
    // OpenNew they refer only to the latest window.
    classes.createFrame = [this] { return childFrame_ = new Recording<CMDIChildFrame>("childframe", &log_); };
    // The template gets only the outer view; the inner view is its child, through the
    // constructor's parent argument and the layout, so it exists only inside the outer one.
    classes.createView = [this] {
      outer_ = new TestView("outer", &log_);
      inner_ = new TestView("inner", &log_, outer_);
      new QVBoxLayout(outer_);
      outer_->layout()->addWidget(inner_);
      return outer_;
    };
    // The newline-separated string supplies the name used for numbered titles and the caption, the
    // file filter text and the .vm extension that later tests expect.
    app_->AddDocTemplate(
        std::make_unique<CMultiDocTemplate>(129, "\nVelmora\nVelmora\nVelmora Files (*.vm)\n.vm", classes));
  }
  // The application and everything it owns are destroyed here, while the fixture's log and raw
  // pointers still exist.
  void TearDown() override { app_.reset(); }

  // The view factory hands over only the outer view, so the inner view is made the active view and
  // bound to the document here; the log is cleared so that a test sees only its own entries. A
  // refused document returns null and skips this setup.
  CDocument* OpenNew() {
    CDocument* document = app_->OnFileNew();
    if (document) {
      childFrame_->SetActiveView(inner_);
      inner_->SetDocument(document);
    }
    log_.clear();
    return document;
  }
  // Counts the documents of the fixture's single template.
  std::size_t DocumentCount() const { return app_->DocTemplates().front()->GetDocuments().size(); }

  Log log_;
  bool acceptNew_ = true;
  std::unique_ptr<TestApplication> app_;
  prompt::ScriptedPrompt* prompt_ = nullptr;
  prompt::ScriptedFileChooser* chooser_ = nullptr;
  Recording<CMDIFrame>* mainFrame_ = nullptr;
  Recording<CMDIChildFrame>* childFrame_ = nullptr;
  TestDocument* document_ = nullptr;
  TestView* outer_ = nullptr;
  TestView* inner_ = nullptr;
};

// Tracing id 102: the document, child frame, main frame and application all handle command 102,
// yet the log holds only "document", because routing stops at the first handler on the route.
// Command 999 has no handler, so RouteCommand returns false.
TEST_F(DocViewFixture, ACommandGoesToTheFirstTargetOnTheRouteThatHandlesIt) {
  ASSERT_TRUE(OpenNew());
  // Command id n is handled by the route's targets from position n on.
  const std::vector<std::string> route = {"inner", "outer", "document", "childframe", "mainframe", "app"};
  for (unsigned id = 0; id < route.size(); ++id) {
    const unsigned command = 100 + id;
    if (id <= 0) inner_->Handle(command);
    if (id <= 1) outer_->Handle(command);
    if (id <= 2) document_->Handle(command);
    if (id <= 3) childFrame_->Handle(command);
    if (id <= 4) mainFrame_->Handle(command);
    app_->Handle(command);
  }
  for (unsigned id = 0; id < route.size(); ++id) {
    log_.clear();
    EXPECT_TRUE(mainFrame_->RouteCommand(100 + id));
    EXPECT_EQ(log_, Log{route[id]});
  }
  EXPECT_FALSE(mainFrame_->RouteCommand(999));
}

TEST_F(DocViewFixture, CommandsNobodyHandlesAreDisabledAndUpdateHandlersDecideTheRest) {
  ASSERT_TRUE(OpenNew());
  QAction* unhandled = mainFrame_->CommandAction(200, "Unhandled");
  QAction* handled = mainFrame_->CommandAction(201, "Handled by the document");
  QAction* vetoed = mainFrame_->CommandAction(202, "Handled, but the view's update handler disables it");
  QAction* checked = mainFrame_->CommandAction(203, "Checked by the view");
  document_->Handle(201);
  document_->Handle(202);
  inner_->HandleUpdate(202, [](CCmdUI& ui) { ui.Enable(false); });
  outer_->HandleUpdate(203, [](CCmdUI& ui) { ui.SetCheck(1); });

  // 201 is enabled because a handler exists, 202 is disabled by the inner view's update handler
  // although the document handles it, and 203 has no command handler but stays enabled because the
  // outer view's update handler checks it.
  mainFrame_->UpdateCommandUI();
  EXPECT_FALSE(unhandled->isEnabled());
  EXPECT_TRUE(handled->isEnabled());
  EXPECT_FALSE(vetoed->isEnabled());
  EXPECT_TRUE(checked->isEnabled());
  EXPECT_TRUE(checked->isChecked());

  // Without a document window the document's commands are no longer reachable.
  childFrame_->close();
  // With the child frame closed the route no longer reaches the document, so 201 falls back to
  // disabled.
  mainFrame_->UpdateCommandUI();
  EXPECT_FALSE(handled->isEnabled());
}

TEST_F(DocViewFixture, ATriggeredActionRunsItsCommandOnce) {
  ASSERT_TRUE(OpenNew());
  document_->Handle(300);
  // The log must hold exactly one entry, so a trigger that ran the command twice would fail here.
  mainFrame_->CommandAction(300, "Act")->trigger();
  EXPECT_EQ(log_, Log{"document"});
}

// With a null sender both views are updated, outer first; with outer as the sender only inner is
// updated, and the missing hint object logs -1.
TEST_F(DocViewFixture, UpdatesReachEveryViewButTheSenderWithTheirHint) {
  ASSERT_TRUE(OpenNew());
  Hint hint;
  hint.code = 6;
  document_->UpdateAllViews(nullptr, 1, &hint);
  EXPECT_EQ(log_, (Log{"outer.OnUpdate(null, 1, 6)", "inner.OnUpdate(null, 1, 6)"}));
  log_.clear();
  document_->UpdateAllViews(outer_, 2);
  EXPECT_EQ(log_, Log{"inner.OnUpdate(view, 2, -1)"});
}

// Closing the only child frame returns true, empties the document exactly once and removes it from
// the template.
TEST_F(DocViewFixture, ClosingTheLastWindowOfADocumentClosesTheDocument) {
  ASSERT_TRUE(OpenNew());
  ASSERT_EQ(DocumentCount(), 1u);
  EXPECT_TRUE(childFrame_->close());
  EXPECT_EQ(log_, Log{"document.DeleteContents"});
  EXPECT_EQ(DocumentCount(), 0u);
}

// Only the outer view gets the initial update, because the inner view is bound to a document only
// by OpenNew, which this test skips. Titles count up per new document: 1, then 2.
TEST_F(DocViewFixture, ANewDocumentGetsANumberedTitleAndItsViewsAnInitialUpdate) {
  log_.clear();
  CDocument* document = app_->OnFileNew();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(log_, (Log{"document.OnNewDocument", "document.DeleteContents", "outer.OnUpdate(null, 0, -1)"}));
  EXPECT_EQ(document->GetTitle(), "Velmora1");
  EXPECT_EQ(app_->OnFileNew()->GetTitle(), "Velmora2");
}

// The main caption is the application name, " - " and the active document's title; after SetTitle
// both captions change without another UpdateFrameTitle call.
TEST_F(DocViewFixture, TheMainWindowsCaptionNamesTheActiveDocument) {
  CDocument* document = OpenNew();
  ASSERT_NE(document, nullptr);
  mainFrame_->MdiArea()->setActiveSubWindow(childFrame_);
  mainFrame_->UpdateFrameTitle();
  EXPECT_EQ(mainFrame_->windowTitle().toStdString(), "Velmora - Velmora1");
  document->SetTitle("ibm.vm");
  EXPECT_EQ(childFrame_->windowTitle().toStdString(), "ibm.vm");
  EXPECT_EQ(mainFrame_->windowTitle().toStdString(), "Velmora - ibm.vm");
}

// A refused document leaves neither a document in the template nor a sub-window in the MDI area.
TEST_F(DocViewFixture, ARefusedNewDocumentLeavesNoDocumentAndNoWindow) {
  acceptNew_ = false;
  EXPECT_EQ(app_->OnFileNew(), nullptr);
  EXPECT_EQ(DocumentCount(), 0u);
  EXPECT_TRUE(mainFrame_->MdiArea()->subWindowList().isEmpty());
}

// Shutdown empties every document, removes it from the template and drops the main window.
TEST_F(DocViewFixture, ShuttingDownClosesEveryDocument) {
  ASSERT_TRUE(OpenNew());
  app_->Shutdown();
  EXPECT_EQ(log_, Log{"document.DeleteContents"});
  EXPECT_EQ(DocumentCount(), 0u);
  EXPECT_EQ(app_->GetMainWnd(), nullptr);
}

// The registry key includes the test's name, so each test gets its own profile and recent-file
// list.
TEST_F(DocViewFixture, OpenedFilesBecomeTheRecentFilesKeptInTheProfile) {
  app_->SetRegistryKey(std::string("KorvaneTest-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  app_->LoadStdProfileSettings(4);
  for (const char* path : {"/d/a.vm", "/d/b.vm", "/d/c.vm", "/d/d.vm", "/d/e.vm", "/d/c.vm"})
    ASSERT_NE(app_->OpenDocumentFile(path), nullptr) << path;
  // Traced: opening a, b, c, d and e keeps the four newest, e, d, c, b; reopening c moves it to
  // the front without a second entry, which gives c, e, d, b.
  const std::vector<std::string> expected = {"/d/c.vm", "/d/e.vm", "/d/d.vm", "/d/b.vm"};
  EXPECT_EQ(app_->RecentFileList()->Files(), expected);
  CRecentFileList stored(4);
  stored.Load(app_->Profile());
  EXPECT_EQ(stored.Files(), expected);

  // A file that is open already is not read again.
  EXPECT_EQ(app_->OpenDocumentFile("/d/./e.vm"), app_->OpenDocumentFile("/d/e.vm"));
  // The dotted path resolves to the already open document, and e moves to the front.
  EXPECT_EQ(app_->RecentFileList()->Files().front(), "/d/e.vm");
  app_->OpenDocumentFile("/d/c.vm");

  // The recent-file commands open them, and one that cannot be opened leaves the list.
  app_->DocTemplates().front()->CloseAllDocuments();
  // After c is reopened the list is c, e, d, b, so the fourth entry, ID_FILE_MRU_FILE1 + 3, opens
  // b and moves it to the front.
  EXPECT_TRUE(mainFrame_->RouteCommand(ID_FILE_MRU_FILE1 + 3));
  EXPECT_EQ(DocumentCount(), 1u);
  EXPECT_EQ(app_->RecentFileList()->Files().front(), "/d/b.vm");
  app_->AddToRecentFileList("/d/missing.vm");
  // The list was missing, b, c, e, because d fell off at four entries; the failed open removes
  // missing, which leaves b, c, e, so the stored list has three entries.
  EXPECT_EQ(app_->OpenRecentFile(0), nullptr);
  EXPECT_EQ(app_->RecentFileList()->Files().front(), "/d/b.vm");
  stored.Load(app_->Profile());
  EXPECT_EQ(stored.Files().front(), "/d/b.vm");
  EXPECT_EQ(stored.Files().size(), 3u);
}

// The extension is added unless the name already ends in .vm in any letter case, so "upper.VM" is
// kept, while "spx.2027" still gets .vm. The expected title drops the "/d/" folder. A cancel saves
// nothing, keeps the document modified and leaves it without a path.
TEST_F(DocViewFixture, SaveAsTakesTheChosenFileWithTheVmExtensionAndMakesItTheDocumentsFile) {
  const struct {
    const char* answer;  // "" cancels
    const char* saved;   // "" when nothing is saved
  } cases[] = {
      {"/d/report", "/d/report.vm"},
      {"/d/upper.VM", "/d/upper.VM"},
      {"/d/spx.2027", "/d/spx.2027.vm"},
      {"", ""},
  };
  app_->SetRegistryKey(std::string("KorvaneTest-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  app_->LoadStdProfileSettings(4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    CDocument* document = OpenNew();
    ASSERT_NE(document, nullptr);
    document->SetModifiedFlag();
    const std::string untitled = document->GetTitle();
    chooser_->QueueAnswer(c.answer);
    EXPECT_TRUE(mainFrame_->RouteCommand(ID_FILE_SAVE_AS));
    ASSERT_FALSE(chooser_->Requests().empty());
    const prompt::FileChooserRequest& asked = chooser_->Requests().back();
    EXPECT_EQ(asked.mode, prompt::FileChooserRequest::save);
    EXPECT_EQ(asked.filter, "Velmora Files (*.vm);;All Files (*)");
    // The chooser is offered the untitled document's title with the template's extension.
    EXPECT_EQ(asked.suggestedName, untitled + ".vm");
    if (*c.saved) {
      EXPECT_EQ(log_, Log{std::string("document.OnSaveDocument(") + c.saved + ")"});
      EXPECT_EQ(document->GetPathName(), c.saved);
      EXPECT_EQ(document->GetTitle(), std::string(c.saved).substr(3));
      EXPECT_FALSE(document->IsModified());
      EXPECT_EQ(app_->RecentFileList()->Files().front(), c.saved) << "the saved file is the most recent one";
    } else {
      EXPECT_TRUE(log_.empty());
      EXPECT_EQ(document->GetPathName(), "");
      EXPECT_TRUE(document->IsModified());
    }
    app_->DocTemplates().front()->CloseAllDocuments();
  }
}

TEST_F(DocViewFixture, AnExistingFileNamedByTheAddedExtensionIsReplacedOnlyWhenTheUserSaysSo) {
  char pattern[] = "/tmp/velmora-saveas-XXXXXX";
  // mkdtemp replaces the X's to make a unique folder, so held.vm exists only for this test.
  const std::string folder = ::mkdtemp(pattern);
  std::ofstream(folder + "/held.vm") << "keep";
  for (const int answer : {prompt::IDNO, prompt::IDYES}) {
    std::string name;
    chooser_->QueueAnswer(folder + "/held");
    prompt_->QueueAnswer(answer);
    const std::size_t asked = prompt_->Requests().size();
    // The chooser returns "held" without an extension, and the name with .vm added already exists,
    // so the application asks itself: No makes DoPromptFileName return false, while Yes returns
    // true with the completed name.
    EXPECT_EQ(app_->DoPromptFileName(name, CApplication::FileDialogMode::save), answer == prompt::IDYES);
    ASSERT_EQ(prompt_->Requests().size(), asked + 1);
    EXPECT_EQ(prompt_->Requests().back().text, folder + "/held.vm already exists.\nDo you want to replace it?");
    if (answer == prompt::IDYES) {
      EXPECT_EQ(name, folder + "/held.vm");
    }
  }
  // A name the chooser was given whole was asked about by the chooser itself.
  std::string name;
  chooser_->QueueAnswer(folder + "/held.vm");
  const std::size_t asked = prompt_->Requests().size();
  EXPECT_TRUE(app_->DoPromptFileName(name, CApplication::FileDialogMode::save));
  EXPECT_EQ(prompt_->Requests().size(), asked);
  std::filesystem::remove_all(folder);
}

// Open takes the chosen name as given, without adding .vm. The second OnFileOpen has no queued
// answer and opens nothing, so the count stays at one.
TEST_F(DocViewFixture, OpenTakesTheChosenFileAsItIsAndACancelOpensNothing) {
  chooser_->QueueAnswer("/d/chosen");
  CDocument* document = app_->OnFileOpen();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->GetPathName(), "/d/chosen");
  ASSERT_EQ(chooser_->Requests().size(), 1u);
  EXPECT_EQ(chooser_->Requests()[0].mode, prompt::FileChooserRequest::open);
  EXPECT_EQ(chooser_->Requests()[0].filter, "Velmora Files (*.vm);;All Files (*)");
  EXPECT_EQ(app_->OnFileOpen(), nullptr);
  EXPECT_EQ(DocumentCount(), 1u);
}

TEST_F(DocViewFixture, SaveWritesToTheDocumentsOwnFileAndAsksOnlyWithoutOne) {
  CDocument* document = OpenNew();
  ASSERT_NE(document, nullptr);
  chooser_->QueueAnswer("/d/first.vm");
  EXPECT_TRUE(mainFrame_->RouteCommand(ID_FILE_SAVE));
  EXPECT_EQ(chooser_->Requests().size(), 1u);
  EXPECT_EQ(document->GetPathName(), "/d/first.vm");
  document->SetModifiedFlag();
  log_.clear();
  EXPECT_TRUE(mainFrame_->RouteCommand(ID_FILE_SAVE));
  EXPECT_EQ(chooser_->Requests().size(), 1u) << "a document with a file saves there without asking";
  EXPECT_EQ(log_, Log{"document.OnSaveDocument(/d/first.vm)"});

  // A save that fails keeps the document modified and its file as it was.
  document_->saveSucceeds = false;
  chooser_->QueueAnswer("/d/second.vm");
  // The empty name makes DoSave ask the chooser, which answers second.vm, but the failing save
  // keeps the path and title of first.vm.
  EXPECT_FALSE(document->DoSave({}));
  EXPECT_EQ(document->GetPathName(), "/d/first.vm");
  EXPECT_EQ(document->GetTitle(), "first.vm");
  document->SetModifiedFlag();
  EXPECT_FALSE(document->DoFileSave());
  EXPECT_TRUE(document->IsModified());
}

// Cancel keeps the window; No closes without saving; Yes saves and closes; Yes with a failing save
// asks, saves, fails and keeps the window modified. The question names the document's path and
// uses Yes/No/Cancel buttons with the exclamation icon.
TEST_F(DocViewFixture, ClosingAModifiedDocumentsWindowAsksWhetherToSave) {
  const struct {
    const char* name;
    int answer;
    bool saveSucceeds;
    bool closed;
    bool saved;
  } cases[] = {
      {"Cancel keeps the window", prompt::IDCANCEL, true, false, false},
      {"No closes without saving", prompt::IDNO, true, true, false},
      {"Yes saves and closes", prompt::IDYES, true, true, true},
      {"Yes with a failing save keeps the window", prompt::IDYES, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDocument* document = OpenNew();
    ASSERT_NE(document, nullptr);
    document->SetPathName("/d/held.vm", false);
    document->SetModifiedFlag();
    document_->saveSucceeds = c.saveSucceeds;
    const std::size_t asked = prompt_->Requests().size();
    prompt_->QueueAnswer(c.answer);
    EXPECT_EQ(childFrame_->close(), c.closed);
    ASSERT_EQ(prompt_->Requests().size(), asked + 1);
    const prompt::PromptRequest& question = prompt_->Requests().back();
    EXPECT_EQ(question.text, "Save changes to /d/held.vm?");
    EXPECT_EQ(question.type, prompt::MB_YESNOCANCEL | prompt::MB_ICONEXCLAMATION);
    EXPECT_EQ(DocumentCount(), c.closed ? 0u : 1u);
    // Whether the document was saved is read from the log entry written by the save.
    const bool saved = std::find(log_.begin(), log_.end(), "document.OnSaveDocument(/d/held.vm)") != log_.end();
    EXPECT_EQ(saved, c.saved);
    if (!c.closed) {
      EXPECT_TRUE(document->IsModified());
      app_->DocTemplates().front()->CloseAllDocuments();
    }
  }
  // An unmodified document closes without a question.
  ASSERT_NE(OpenNew(), nullptr);
  const std::size_t asked = prompt_->Requests().size();
  EXPECT_TRUE(childFrame_->close());
  EXPECT_EQ(prompt_->Requests().size(), asked);
}

// The close command counts as handled even when Cancel keeps the document; No then closes the
// document and every window it has.
TEST_F(DocViewFixture, TheCloseCommandAsksThenClosesEveryWindowOfTheDocument) {
  CDocument* document = OpenNew();
  ASSERT_NE(document, nullptr);
  document->SetModifiedFlag();
  prompt_->QueueAnswer(prompt::IDCANCEL);
  EXPECT_TRUE(mainFrame_->RouteCommand(ID_FILE_CLOSE));
  EXPECT_EQ(DocumentCount(), 1u);
  prompt_->QueueAnswer(prompt::IDNO);
  EXPECT_TRUE(mainFrame_->RouteCommand(ID_FILE_CLOSE));
  EXPECT_EQ(DocumentCount(), 0u);
  EXPECT_TRUE(mainFrame_->MdiArea()->subWindowList().isEmpty());
}

TEST_F(DocViewFixture, EndingTheProgramAsksAboutEveryModifiedDocumentBeforeAnyWindowGoes) {
  CDocument* first = OpenNew();
  CDocument* second = OpenNew();
  ASSERT_TRUE(first && second);
  first->SetModifiedFlag();
  second->SetModifiedFlag();
  prompt_->QueueAnswer(prompt::IDNO);
  prompt_->QueueAnswer(prompt::IDCANCEL);
  // The first document is answered No and the second Cancel, yet both documents and both windows
  // remain, so every question is asked before any window closes.
  EXPECT_FALSE(mainFrame_->close());
  EXPECT_EQ(prompt_->Requests().size(), 2u);
  EXPECT_EQ(DocumentCount(), 2u) << "Cancel on the second keeps the first open too";
  EXPECT_EQ(mainFrame_->MdiArea()->subWindowList().size(), 2);

  prompt_->QueueAnswer(prompt::IDNO);
  prompt_->QueueAnswer(prompt::IDNO);
  EXPECT_TRUE(mainFrame_->close());
  EXPECT_EQ(prompt_->Requests().size(), 4u) << "each document is asked once";
  EXPECT_EQ(DocumentCount(), 0u);
}

struct IconCase {
  unsigned type;
  unsigned icon;
};

// A box without an icon gets the exclamation icon, except the abort-retry-ignore and retry-cancel
// kinds, which get none; an icon that is given is kept, and the button bits never change.
TEST(MessageBox, BoxesWithoutAnIconGetTheExclamationExceptTheRetryKinds) {
  using namespace prompt;
  const IconCase cases[] = {
      {MB_OK, MB_ICONEXCLAMATION},          {MB_OKCANCEL, MB_ICONEXCLAMATION}, {MB_YESNO, MB_ICONEXCLAMATION},
      {MB_YESNOCANCEL, MB_ICONEXCLAMATION}, {MB_ABORTRETRYIGNORE, 0},          {MB_RETRYCANCEL, 0},
      {MB_YESNO | MB_ICONQUESTION, MB_ICONQUESTION}, {MB_OK | MB_ICONHAND, MB_ICONHAND},
  };
  for (const IconCase& c : cases) {
    const PromptRequest request = CApplication::MessageBoxRequest("Velmora", "text", c.type, 0);
    EXPECT_EQ(request.type & MB_ICONMASK, c.icon) << "type " << c.type;
    EXPECT_EQ(request.type & MB_TYPEMASK, c.type & MB_TYPEMASK);
  }
}

// No fixture is used here: AfxMessageBox reaches the application built in this test, whose name
// becomes the caption and whose scripted prompt supplies the answers.
TEST(MessageBox, EveryBoxGoesThroughTheApplicationsPromptWithItsName) {
  Log log;
  TestApplication app(&log);
  auto scripted = std::make_unique<prompt::ScriptedPrompt>();
  prompt::ScriptedPrompt* prompt = scripted.get();
  scripted->QueueAnswer(prompt::IDNO);
  app.SetPrompt(std::move(scripted));
  EXPECT_EQ(AfxMessageBox("Save changes?", prompt::MB_YESNOCANCEL, 42), prompt::IDNO);
  EXPECT_EQ(AfxMessageBox("Done."), prompt::IDOK);  // the script is used up: the default button
  ASSERT_EQ(prompt->Requests().size(), 2u);
  EXPECT_EQ(prompt->Requests()[0].caption, "Velmora");
  EXPECT_EQ(prompt->Requests()[0].text, "Save changes?");
  EXPECT_EQ(prompt->Requests()[0].promptId, 42u);
  EXPECT_EQ(prompt->Requests()[0].type, prompt::MB_YESNOCANCEL | prompt::MB_ICONEXCLAMATION);
}

}  // namespace
