// The application's start-up and shut-down: search path, profile, template, main frame, data source,
// engine, command line and automation.

#include "program/startup/VelmoraApp.h"

#include <QApplication>
#include <cstdio>
#include <filesystem>

#include "uikit/docview/Document.h"
#include "uikit/docview/View.h"
#include "app/frame/ChildFrame.h"
#include "app/document/CommandIds.h"
#include "app/frame/MainFrame.h"
#include "uikit/prompt/ScriptedPrompt.h"
#include "uikit/version/FileVersionInfo.h"
#include "uikit/version/VersionNumbers.h"
#include "marketdata/contract/IDataVendor.h"
#include "platform/system/ProgramVersion.h"
#include "program/startup/AboutDlg.h"
#include "program/startup/EngineAccess.h"
#include "program/startup/SearchPathSetup.h"

namespace {

constexpr char kProductName[] = "Velmora";
// Serves as the toolkit's organisation name and as the profile's registry key.
constexpr char kRegistryKey[] = "Korvane";

}  // namespace

void NameTheProgram() {
  QApplication::setApplicationName(QString::fromLatin1(kProductName));
  QApplication::setOrganizationName(QString::fromLatin1(kRegistryKey));
}

// The version info comes from the services when given, else from the program's own file; the data
// source stays empty until InitInstance makes it.
CVelmoraApp::CVelmoraApp(VelmoraServices services, std::vector<std::string> arguments)
    : CApplication(kProductName),
      m_services(std::move(services)),
      m_arguments(std::move(arguments)),
      m_pVersionInfo(m_services.versionInfo ? std::move(m_services.versionInfo)
                                            : std::make_unique<CFileVersionInfo>()),
      m_pDataVendor(nullptr) {
  OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
  OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
  OnCommand(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
  OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
  // Exit closes the main window instead of quitting outright, so shut-down runs as after the user
  // closed it; without a main window it does nothing.
  OnCommand(ID_APP_EXIT, [this] {
    if (GetMainWnd()) GetMainWnd()->close();
  });
}

CVelmoraApp::~CVelmoraApp() { Shutdown(); }

// The cast relies on the main window being the CMainFrame that CreateMainFrame sets.
CMainFrame* CVelmoraApp::MainFrame() const { return static_cast<CMainFrame*>(GetMainWnd()); }

std::string CVelmoraApp::HelpFilePath() const {
  std::filesystem::path help = plat::ProgramFilePath();
  if (help.empty()) return {};
  // "/opt/velmora/velmora" gives "/opt/velmora/velmora.CHM"; an unknown program path gives an
  // empty string.
  return help.replace_extension(".CHM").string();
}

// Keeps the reason for StartupError and answers false, so that callers can end with "return
// Fail(...)".
bool CVelmoraApp::Fail(std::string error) {
  m_startupError = std::move(error);
  return false;
}

bool CVelmoraApp::InitInstance() {
  std::string error;
  // PATH is extended first, before anything loads the data library and before any thread starts.
  if (!ExtendSearchPath(error)) return Fail(error);
  m_pVersionInfo->Init();

  SetRegistryKey(kRegistryKey);
  LoadStdProfileSettings(kRecentFileCount);
  CreateDocTemplate();
  if (!CreateMainFrame()) return Fail("the main window could not be made");

  // The command line is read only after the main frame exists; which prompt and file chooser are
  // installed depends on whether the start is hidden.
  m_cmdInfo = ParseCommandLine(m_arguments);
  if (m_services.prompt)
    SetPrompt(std::move(m_services.prompt));
  else if (m_cmdInfo.IsHiddenStart())
    SetPrompt(std::make_unique<prompt::ScriptedPrompt>(stderr));
  if (m_services.fileChooser)
    SetFileChooser(std::move(m_services.fileChooser));
  else if (m_cmdInfo.IsHiddenStart())
    SetFileChooser(std::make_unique<prompt::ScriptedFileChooser>());  // nobody to choose: cancelled
  // Runs after the prompt is chosen, so on a hidden start the report goes through the scripted
  // prompt to standard error.
  ReportDamagedProfile();

  // Registration runs neither serve automation nor make a data source.
  const bool registration = m_cmdInfo.m_nShellCommand == CCommandLineInfo::AppRegister ||
                            m_cmdInfo.m_nShellCommand == CCommandLineInfo::AppUnregister;
  // ServeAutomation answers false only on a hidden start, and by then it has already set the
  // startup error.
  if (!registration && !ServeAutomation()) return false;
  if (!registration) StartDataSource();
  // A hidden start stops here: no registration, no shell command, and the window stays hidden.
  if (m_cmdInfo.IsHiddenStart()) return true;

  // A normal start that cannot renew its registration still runs; a registration run fails.
  if (!RegisterOrUnregister() && registration) return Fail("the server registration failed");
  // Every command but FileNew runs before the window shows; print and registration end the run, so
  // the window never appears for them.
  if (m_cmdInfo.m_nShellCommand != CCommandLineInfo::FileNew && !ProcessShellCommand()) return false;
  GetMainWnd()->show();
  // A new document is made only once the main window shows.
  if (m_cmdInfo.m_nShellCommand == CCommandLineInfo::FileNew && !ProcessShellCommand()) return false;
  return true;
}

void CVelmoraApp::CreateDocTemplate() {
  DocTemplateClasses classes = m_services.documentClasses;
  // Each part the services leave unset falls back to the plain document, child frame or view.
  if (!classes.createDocument) classes.createDocument = [] { return std::make_unique<CDocument>(); };
  if (!classes.createFrame) classes.createFrame = [] { return static_cast<CMDIChildFrame*>(new CChildFrame); };
  if (!classes.createView) classes.createView = [] { return new CView; };
  AddDocTemplate(std::make_unique<CMultiDocTemplate>(IDR_VELMORATYPE, kVelmoraDocString, std::move(classes)));
}

bool CVelmoraApp::CreateMainFrame() {
  // The frame gets a function rather than the pointer, because the data source is made later, in
  // StartDataSource, and reset in ExitInstance; each call sees the current one.
  auto frame = std::make_unique<CMainFrame>([this] { return DataVendor(); }, &Profile(),
                                            QString::fromStdString(HelpFilePath()));
  if (!frame->Create()) return false;
  frame->DragAcceptFiles();
  SetMainWnd(std::move(frame));
  return true;
}

// Settings changed in a run on a damaged settings file are not kept (the file is never written
// over), so the user hears of it once, at start.
void CVelmoraApp::ReportDamagedProfile() {
  const std::string problem = Profile().StoreProblem();
  if (problem.empty()) return;
  DoMessageBox("The settings file cannot be read whole: " + problem +
                   ".\n\nVelmora uses the settings it could read. Changes to the settings are not saved until "
                   "the file is mended or removed.",
               prompt::MB_OK | prompt::MB_ICONEXCLAMATION, 0);
}

bool CVelmoraApp::ServeAutomation() {
  // Without an automation service, start-up goes on as if it served.
  if (!m_services.serveAutomation) return true;
  std::string why;
  if (m_services.serveAutomation(m_cmdInfo.IsHiddenStart(), why)) return true;
  if (m_cmdInfo.IsHiddenStart()) return Fail(why);  // a hidden start is there to serve, nothing else
  // A visible start only reports the reason on standard error and runs on.
  std::fprintf(stderr, "velmora: runs without automation: %s\n", why.c_str());
  return true;
}

void CVelmoraApp::StartDataSource() {
  // Without a factory the handle stays empty and the program runs without a data source.
  if (m_services.createDataSource) m_pDataVendor = m_services.createDataSource();
  if (!m_pDataVendor) return;
  // The version and build date announced to the source are derived from the file version text.
  const AnnouncedVersion announced = AnnouncedVersionFromText(m_pVersionInfo->GetFileVersion());
  m_pDataVendor->Initialize(kProductName, announced.nVersion, announced.tBuildDate);
  // The source is registered only when the engine starts; the answer of the registration is not
  // checked.
  if (m_services.engine && m_services.engine->Start()) m_services.engine->RegisterDataSource(m_pDataVendor.get());
}

bool CVelmoraApp::RegisterOrUnregister() {
  if (m_cmdInfo.m_nShellCommand == CCommandLineInfo::AppUnregister) {
    // Marked as a start for another program so no confirmation box is shown.
    m_cmdInfo.m_bRunEmbedded = true;
    // A missing callback counts as success.
    return !m_services.unregisterServer || m_services.unregisterServer();
  }
  return !m_services.registerServer || m_services.registerServer();
}

bool CVelmoraApp::ProcessShellCommand() {
  switch (m_cmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      OnFileNew();
      // Succeeds as long as a main window exists.
      return GetMainWnd() != nullptr;
    case CCommandLineInfo::FileOpen:
      if (!OpenDocumentFile(m_cmdInfo.m_strFileName)) return Fail("cannot open " + m_cmdInfo.m_strFileName);
      return true;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
      // Print and end: the document's views print it when they handle the command.
      if (OpenDocumentFile(m_cmdInfo.m_strFileName)) GetMainWnd()->RouteCommand(ID_FILE_PRINT_DIRECT);
      // Printing always ends the run, whether or not the file opened; Fail is not called, so
      // StartupError stays empty.
      return false;
    case CCommandLineInfo::AppRegister:
    case CCommandLineInfo::AppUnregister:
      return false;  // registration done: the run ends
    case CCommandLineInfo::FileDDE:
    case CCommandLineInfo::FileNothing:
      return true;
  }
  // Any other command value counts as nothing to do.
  return true;
}

int CVelmoraApp::ExitInstance() {
  // Runs only when a data source was made; the source is uninitialised, then unregistered, then
  // deleted, and DataVendor answers null from then on.
  if (m_pDataVendor) {
    m_pDataVendor->Uninitialize();
    // Out of the engine before it is deleted, so no engine instance can reach a dead source.
    if (m_services.engine) m_services.engine->UnregisterDataSource(m_pDataVendor.get());
    m_pDataVendor.reset();
  }
  return CApplication::ExitInstance();
}

void CVelmoraApp::OnAppAbout() {
  // Modal: exec returns once the dialog closes.
  CAboutDlg about(*m_pVersionInfo, GetMainWnd());
  about.exec();
}
