#pragma once
// The application: start-up prepares the search path for the data library, sets up the profile, the
// document template and the main frame, reads the command line, creates and initialises the one data
// source of the process and registers it with the engine; then it ends (server registration), stays
// hidden (a start for another program) or shows the main window and opens a new document. Shut-down
// uninitialises the data source, takes it out of the engine and deletes it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uikit/docview/Application.h"
#include "uikit/docview/DocTemplate.h"
#include "uikit/version/FileVersionInfo.h"
#include "program/startup/CommandLineInfo.h"
#include "program/startup/EngineAccess.h"

class IDataVendor;
class CMainFrame;

// The data source as the application owns it: deleted as its own type (never through IDataVendor).
using DataSourceHandle = std::unique_ptr<IDataVendor, std::function<void(IDataVendor*)>>;

// What the application is built from; the program passes the real parts, tests stand-ins.
struct VelmoraServices {
  // Makes the process's data source; may answer an empty handle (the program then runs without one).
  std::function<DataSourceHandle()> createDataSource;
  std::unique_ptr<IEngineAccess> engine;
  // Null: an interactive prompt, or for hidden starts one that answers every box with its default.
  std::unique_ptr<prompt::IPrompt> prompt;
  // Null: the file dialog, or for hidden starts one that cancels every choice.
  std::unique_ptr<prompt::IFileChooser> fileChooser;
  // The document, frame and view of the document template; unset parts get plain ones.
  DocTemplateClasses documentClasses;
  // Null: the program's own file.
  std::unique_ptr<CFileVersionInfo> versionInfo;
  // Registration of the program as a server for other programs, and its removal; false on failure
  // (which ends a registration run; a normal start goes on without it).
  std::function<bool()> registerServer;
  std::function<bool()> unregisterServer;
  // Serves the documents to other programs (on the session bus), at every start but a registration
  // run; false with why when it cannot: a hidden start then ends with why, a visible one says why on
  // standard error and goes on.
  std::function<bool(bool bHidden, std::string& why)> serveAutomation;
};

inline constexpr unsigned IDR_VELMORATYPE = 129;
inline constexpr unsigned IDP_OLE_INIT_FAILED = 100;
inline constexpr std::size_t kRecentFileCount = 4;
inline constexpr char kVelmoraDocString[] =
    "\nVelmora\nVelmora\nVelmora Files (*.vm)\n.vm\nVelmora.Document\nVelmora.Document";

// Names the program to the toolkit (Velmora, of Korvane), once the QApplication exists. It sets no
// display name apart from the program's name: given one, the toolkit appends it to the title of
// every window on X11 ("Velmora - IBM — Velmora"), whose titles already say what they are.
void NameTheProgram();

class CVelmoraApp : public CApplication {
 public:
  CVelmoraApp(VelmoraServices services, std::vector<std::string> arguments);
  ~CVelmoraApp() override;

  bool InitInstance() override;
  int ExitInstance() override;

  // The process's data source; null before start-up made it and after shut-down.
  IDataVendor* DataVendor() const { return m_pDataVendor.get(); }
  CMainFrame* MainFrame() const;
  const CCommandLineInfo& CommandLine() const { return m_cmdInfo; }
  const CFileVersionInfo& VersionInfo() const { return *m_pVersionInfo; }
  // Why start-up ended with false; empty when it did not, or when it ended a registration run.
  const std::string& StartupError() const { return m_startupError; }
  // The help file: the program's path with its extension replaced by ".CHM".
  std::string HelpFilePath() const;

 private:
  bool Fail(std::string error);
  void CreateDocTemplate();
  bool CreateMainFrame();
  void ReportDamagedProfile();
  bool ServeAutomation();
  void StartDataSource();
  bool RegisterOrUnregister();
  bool ProcessShellCommand();
  void OnAppAbout();

  VelmoraServices m_services;
  std::vector<std::string> m_arguments;
  CCommandLineInfo m_cmdInfo;
  std::unique_ptr<CFileVersionInfo> m_pVersionInfo;
  DataSourceHandle m_pDataVendor;
  std::string m_startupError;
};
