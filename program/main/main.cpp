// velmora: the program. Enters what the engine and the document reach only through registrations (the
// column catalogue, the document's dialogs, the tab views), builds the application from the real
// parts (the Korvane data source, the process's engine manager) and runs it until its main window
// closes.

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/automation/AutomationServer.h"
#include "app/automation/ServerRegistration.h"
#include "app/chainscope/ChainscopeView.h"
#include "app/document/ManagerEngine.h"
#include "app/document/VelmoraDoc.h"
#include "app/formatsymbol/SymbolLookupRunner.h"
#include "uikit/images/ProgramImages.h"
#include "app/lookup/SymbolLookupDlgRunner.h"
#include "app/mainview/VelmoraView.h"
#include "columns/registry/ColumnPrototypeRegistry.h"
#include "marketdata/adapter/KorvaneDV.h"
#include "platform/system/ProgramVersion.h"
#include "program/columns/ColumnCatalogueRegistration.h"
#include "program/dialogs/DocumentDialogRoutines.h"
#include "program/startup/CommandLineInfo.h"
#include "program/startup/EngineAccess.h"
#include "program/startup/SearchPathSetup.h"
#include "program/startup/TerminationSignals.h"
#include "program/startup/VelmoraApp.h"
#include "program/tabkinds/ChartTabKinds.h"

namespace {

DataSourceHandle CreateKorvaneDataSource() {
  return DataSourceHandle(new CKorvaneDV, [](IDataVendor* source) { delete static_cast<CKorvaneDV*>(source); });
}

// The name the Korvane data source registers under, as a source of that kind reports it.
std::u16string KorvaneDataSourceName() {
  CKorvaneDV source;
  tagVENDORINFO info;
  source.GetInfo(info);
  return info.strName;
}

// Each document gets an engine instance of its own, bound to the Korvane data source.
DocTemplateClasses VelmoraDocumentClasses() {
  std::shared_ptr<IEngineProvider> provider = ProcessEngineProvider(KorvaneDataSourceName);
  DocTemplateClasses classes;
  classes.createDocument = [provider] { return std::make_unique<CVelmoraDoc>(provider); };
  classes.createView = [] { return new CVelmoraView([] { return new CGridView; }); };
  return classes;
}

// Writes (or removes) the program's registration in the user's data folder; says why it failed.
bool ChangeRegistration(bool bRegister, CacheRefresh refresh = CacheRefresh::wait) {
  const std::filesystem::path folder = UserDataFolder();
  std::string why = "no data folder (neither XDG_DATA_HOME nor HOME is set)";
  bool done = false;
  if (!folder.empty())
    done = bRegister ? RegisterServer(folder, plat::ProgramFilePath(), refresh, why) : UnregisterServer(folder, why);
  if (!done) std::fprintf(stderr, "velmora: the registration in %s: %s\n", folder.c_str(), why.c_str());
  return done;
}

}  // namespace

// Empties the column prototype registry when main ends, after the application (and with it every
// document's engine instance) is gone, and before static destruction stops the engine thread.
struct ColumnPrototypesCleared {
  ~ColumnPrototypesCleared() { GetColumnPrototypeRegistry().Clear(); }
};

int main(int argc, char** argv) {
  // The one change of the environment, made before any thread (Qt's among them) could read it
  // meanwhile; start-up finds the folder in place and reports what is wrong with the settings.
  std::string searchPathError;
  ExtendSearchPath(searchPathError);
  QApplication qtApplication(argc, argv);
  NameTheProgram();
  QApplication::setWindowIcon(ProgramIcon());
  TerminationSignals termination;
  RegisterColumnCatalogue();
  RegisterDocumentDialogs();
  Register2DChartViews();
  Register3DChartViews();
  RegisterLookupPositionView();

  ColumnPrototypesCleared prototypesCleared;
  // Outlives the application, whose documents it serves.
  CAutomationServer automation;
  VelmoraServices services;
  services.createDataSource = CreateKorvaneDataSource;
  services.engine = ProcessEngineAccess();
  services.documentClasses = VelmoraDocumentClasses();
  // The "Symbol" page's "Lookup" opens the lookup dialog (the first document's sheet may open during start-up).
  SetSymbolLookupRunner(std::make_shared<CSymbolLookupDlgRunner>());
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // A registration run ends next and waits for the desktop's caches; a normal start leaves them be.
  const bool registrationRun = ParseCommandLine(arguments).m_nShellCommand == CCommandLineInfo::AppRegister;
  services.registerServer = [registrationRun] {
    return ChangeRegistration(true, registrationRun ? CacheRefresh::wait : CacheRefresh::background);
  };
  services.unregisterServer = [] { return ChangeRegistration(false); };
  services.serveAutomation = [&automation](bool bHidden, std::string& why) { return automation.Start(bHidden, why); };
  CVelmoraApp app(std::move(services), arguments);

  if (!app.InitInstance()) {
    const bool failed = !app.StartupError().empty();
    if (failed) std::fprintf(stderr, "velmora: cannot start: %s\n", app.StartupError().c_str());
    app.Shutdown();
    return failed ? 1 : 0;
  }
  // A request to end that came while start-up's dialogs ran is not lost.
  if (termination.Requested()) return app.Shutdown();
  const int exitCode = QApplication::exec();
  const int appCode = app.Shutdown();
  return exitCode != 0 ? exitCode : appCode;
}
