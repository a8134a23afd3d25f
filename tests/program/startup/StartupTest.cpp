/*
 * Starts CVelmoraApp over injected services and checks what InitInstance and Shutdown ask of them,
 * and in what order. A fake data source, a recording engine and server-registration hooks all push
 * onto one shared journal, so a test compares the whole sequence at once. The engine's hooks also
 * snapshot the source's own calls at registration and unregistration. Before each test the fixture
 * writes dalmux.ini with a start path, and afterwards it destroys the application, restores PATH
 * and removes the file. The cases cover plain, registration, hidden, open, print and refused
 * starts.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <cstdlib>

#include "uikit/docview/DocTemplate.h"
#include "uikit/docview/Document.h"
#include "uikit/docview/View.h"
#include "app/frame/ColorStatic.h"
#include "app/frame/MainFrame.h"
#include "uikit/prompt/ScriptedPrompt.h"
#include "uikit/version/VersionNumbers.h"
#include "tests/program/startup/StartupFakes.h"
#include "tests/uikit/version/ScriptedVersionInfo.h"

namespace {

// Linear search; true only for an exact match of a whole entry.
bool Contains(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// A document opens any path that lacks "missing", so a test picks failure by the name alone, e.g.
// "/data/missing.vm".
class FileDocument : public CDocument {
 public:
  bool OnOpenDocument(const std::string& path) override { return path.find("missing") == std::string::npos; }
};

class PrintingView : public CView {
 public:
  // Each view answers the print command by journalling it; the print-run test expects this to be
  // the last entry.
  explicit PrintingView(std::shared_ptr<Journal> journal) {
    OnCommand(kPrintDirect, [journal] { journal->push_back("view.PrintDirect"); });
  }
  static constexpr unsigned kPrintDirect = 57608;
};

// An application over a fake data source and a recording engine, with dalmux.ini in place; PATH is
// restored afterwards.
class StartupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unset PATH is saved as "", so TearDown then sets it empty rather than leaving it unset.
    savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The trailing separator is dropped when the folder goes into PATH: the plain start expects
    // PATH to begin "/opt/korvane:".
    WriteStartPath("/opt/korvane/");
  }
  void TearDown() override {
    // The application goes before PATH and the settings file are restored, so its shut-down still
    // runs in the test's environment.
    app_.reset();
    ::setenv("PATH", savedPath_.c_str(), 1);
    RemoveSettingsFile();
  }

  // Each callback captures this fixture. Calling MakeApp again replaces app_, destroying the
  // previous application, and the returned reference lives only as long as app_.
  CVelmoraApp& MakeApp(std::vector<std::string> arguments) {
    VelmoraServices services;
    services.createDataSource = [this] {
      // sourcesMade_ stays 0 where the start is refused before any source is made.
      ++sourcesMade_;
      auto* fake = new FakeDataVendor(u"Korvane");
      source_ = fake;
      return DataSourceHandle(fake, [this](IDataVendor* p) {
        journal_->push_back("source.Delete");
        // Nulling source_ lets tests see that the source is gone; DataVendor() is then expected to
        // be null too.
        source_ = nullptr;
        // The handle holds an IDataVendor*, so it is cast back to delete the object as its own
        // type.
        delete static_cast<FakeDataVendor*>(p);
      });
    };
    // Snapshots taken inside the engine calls show what the source had been asked before it was
    // registered and before it was unregistered.
    services.engine = std::make_unique<RecordingEngine>(
        journal_, [this](IDataVendor*) { callsAtRegistration_ = source_->Calls(); },
        [this](IDataVendor*) { callsAtUnregistration_ = source_->Calls(); });
    services.prompt = std::make_unique<prompt::ScriptedPrompt>();
    // From "1.2.3.4123" the source is expected to get Initialize(Velmora, 3,
    // BuildDateFromRevision(4123)): the third part, then a build date taken from the fourth.
    services.versionInfo = ScriptedVersionInfo::WithFileVersion("1.2.3.4123");
    // Both registration hooks journal their call and report success.
    services.registerServer = [this] {
      journal_->push_back("server.Register");
      return true;
    };
    services.unregisterServer = [this] {
      journal_->push_back("server.Unregister");
      return true;
    };
    // Documents that read any file except those named "missing", and views that note a direct print.
    services.documentClasses.createDocument = [] { return std::make_unique<FileDocument>(); };
    services.documentClasses.createView = [this] { return new PrintingView(journal_); };
    app_ = std::make_unique<CVelmoraApp>(std::move(services), std::move(arguments));
    return *app_;
  }

  std::size_t DocumentCount() const { return app_->DocTemplates().front()->GetDocuments().size(); }

  std::shared_ptr<Journal> journal_ = std::make_shared<Journal>();
  std::unique_ptr<CVelmoraApp> app_;
  FakeDataVendor* source_ = nullptr;
  int sourcesMade_ = 0;
  std::vector<std::string> callsAtRegistration_;
  std::vector<std::string> callsAtUnregistration_;
  std::string savedPath_;
};

TEST_F(StartupFixture, APlainStartInitialisesTheSourceThenStartsTheEngineAndRegistersIt) {
  CVelmoraApp& app = MakeApp({});
  ASSERT_TRUE(app.InitInstance()) << app.StartupError();

  // The snapshot, not the journal, shows that initialisation came before registration.
  const std::string initialize = "Initialize(Velmora, 3, " + std::to_string(BuildDateFromRevision(4123)) + ")";
  EXPECT_TRUE(Contains(callsAtRegistration_, initialize)) << "the source is initialised before it is registered";
  EXPECT_EQ(*journal_, (Journal{"engine.Start", "engine.Register(Korvane)", "server.Register"}));
  EXPECT_EQ(std::string(std::getenv("PATH")).rfind("/opt/korvane:", 0), 0u);

  ASSERT_NE(app.MainFrame(), nullptr);
  EXPECT_TRUE(app.MainFrame()->isVisible());
  EXPECT_EQ(DocumentCount(), 1u);
  EXPECT_EQ(app.DataVendor(), source_);
}

TEST_F(StartupFixture, ShutDownUninitialisesThenUnregistersThenDeletesTheSource) {
  CVelmoraApp& app = MakeApp({});
  ASSERT_TRUE(app.InitInstance());
  // Cleared so that only shut-down's entries remain to compare.
  journal_->clear();
  app.Shutdown();
  EXPECT_EQ(*journal_, (Journal{"engine.Unregister", "source.Delete"}));
  EXPECT_TRUE(Contains(callsAtUnregistration_, "Uninitialize()"));
  EXPECT_EQ(app.DataVendor(), nullptr);
  EXPECT_EQ(app.GetMainWnd(), nullptr);
}

TEST_F(StartupFixture, RegistrationRunsStartNoSourceAndNoEngineAndEnd) {
  for (const char* command : {"/Regserver", "-Unregserver"}) {
    journal_->clear();
    CVelmoraApp& app = MakeApp({command});
    EXPECT_FALSE(app.InitInstance()) << command;
    EXPECT_TRUE(app.StartupError().empty()) << "a registration run ends without an error";
    EXPECT_EQ(sourcesMade_, 0);
    EXPECT_EQ(app.DataVendor(), nullptr);
    // command[1] picks the expected entry: 'R' in "/Regserver", 'U' in "-Unregserver".
    EXPECT_EQ(*journal_, Journal{command[1] == 'R' ? "server.Register" : "server.Unregister"});
    EXPECT_FALSE(app.MainFrame()->isVisible());
    // Each run's application is destroyed before the next is made over the same journal.
    app_.reset();
  }
}

TEST_F(StartupFixture, HiddenStartsRunTheSourceAndEngineButShowNoWindowAndRegisterNothing) {
  for (const char* command : {"-Embedding", "/Automation"}) {
    journal_->clear();
    CVelmoraApp& app = MakeApp({command});
    ASSERT_TRUE(app.InitInstance()) << command;
    // A hidden start registers no server and opens no document.
    EXPECT_EQ(*journal_, (Journal{"engine.Start", "engine.Register(Korvane)"}));
    ASSERT_NE(app.MainFrame(), nullptr);
    EXPECT_FALSE(app.MainFrame()->isVisible());
    EXPECT_EQ(DocumentCount(), 0u);
    // The pane still follows the connection.
    source_->SetConnectionStatus(CS_CONNECTED);
    // The pane reads the state only when refreshed, so the status is set first.
    app.MainFrame()->RefreshConnectionState();
    EXPECT_EQ(app.MainFrame()->ConnectionState()->text().toStdString(), "Connected");
    app_.reset();
  }
}

TEST_F(StartupFixture, AFileOnTheCommandLineIsOpenedInsteadOfANewDocument) {
  CVelmoraApp& app = MakeApp({"/data/ibm.vm"});
  ASSERT_TRUE(app.InitInstance()) << app.StartupError();
  ASSERT_EQ(DocumentCount(), 1u);
  EXPECT_EQ(app_->DocTemplates().front()->GetDocuments().front()->GetPathName(), "/data/ibm.vm");
  EXPECT_TRUE(app.MainFrame()->isVisible());
}

TEST_F(StartupFixture, AFileThatCannotBeOpenedEndsTheStart) {
  CVelmoraApp& app = MakeApp({"/data/missing.vm"});
  EXPECT_FALSE(app.InitInstance());
  EXPECT_NE(app.StartupError().find("/data/missing.vm"), std::string::npos);
  EXPECT_FALSE(app.MainFrame()->isVisible());
}

TEST_F(StartupFixture, APrintRunPrintsTheFileAndEnds) {
  CVelmoraApp& app = MakeApp({"-p", "/data/ibm.vm"});
  // A print run returns false with no error, as a deliberate end rather than a failure.
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(app.StartupError().empty());
  EXPECT_EQ(journal_->back(), "view.PrintDirect");
}

TEST_F(StartupFixture, TheFileMenuListsTheRecentFiles) {
  CVelmoraApp& app = MakeApp({"-Embedding"});
  ASSERT_TRUE(app.InitInstance());
  app.AddToRecentFileList("/data/spreads & straddles.vm");
  app.AddToRecentFileList("/data/ibm.vm");
  app.MainFrame()->UpdateRecentFileItems();
  QAction* first = app.MainFrame()->FindCommandAction(ID_FILE_MRU_FILE1);
  QAction* second = app.MainFrame()->FindCommandAction(ID_FILE_MRU_FILE1 + 1);
  QAction* third = app.MainFrame()->FindCommandAction(ID_FILE_MRU_FILE1 + 2);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(first->text().toStdString(), "&1 /data/ibm.vm");
  // A "&" in a file name is doubled so the menu shows it literally rather than as a mnemonic; the
  // newest file is listed first.
  EXPECT_EQ(second->text().toStdString(), "&2 /data/spreads && straddles.vm");
  EXPECT_TRUE(second->isVisible());
  // Only two files are known, so the third entry is hidden.
  EXPECT_FALSE(third->isVisible());
}

TEST_F(StartupFixture, WithoutStartPathTheProgramDoesNotStart) {
  RemoveSettingsFile();
  const std::string pathBefore = std::getenv("PATH");
  CVelmoraApp& app = MakeApp({});
  EXPECT_FALSE(app.InitInstance());
  EXPECT_FALSE(app.StartupError().empty());
  EXPECT_EQ(sourcesMade_, 0);
  EXPECT_EQ(app.GetMainWnd(), nullptr);
  // A refused start leaves PATH exactly as it was.
  EXPECT_EQ(std::getenv("PATH"), pathBefore);
}

TEST_F(StartupFixture, HiddenStartsAnswerMessageBoxesWithoutAModalLoop) {
  VelmoraServices services;
  services.versionInfo = ScriptedVersionInfo::WithFileVersion("1.0.0.0");
  // Only the version information is supplied; the other services keep their defaults.
  app_ = std::make_unique<CVelmoraApp>(std::move(services), std::vector<std::string>{"-Automation"});
  ASSERT_TRUE(app_->InitInstance());
  EXPECT_EQ(AfxMessageBox("Replace the position?", prompt::MB_YESNO), prompt::IDYES);
  // Each box is answered with its default button: Yes for the first, and Cancel where the second
  // button is made the default.
  EXPECT_EQ(AfxMessageBox("Go on?", prompt::MB_OKCANCEL | prompt::MB_DEFBUTTON2), prompt::IDCANCEL);
  // Nobody can choose a file: every choice is cancelled, so Open opens nothing.
  std::string fileName;
  EXPECT_FALSE(app_->DoPromptFileName(fileName, CApplication::FileDialogMode::save));
  EXPECT_EQ(app_->OnFileOpen(), nullptr);
}

}  // namespace
