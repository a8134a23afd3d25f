// A dialog's "Help" button: the framework's help command sent along the main window's route.

#include "app/columndialogs/HelpCommand.h"

#include "uikit/docview/Application.h"
#include "uikit/docview/MDIFrame.h"
#include "app/document/CommandIds.h"

void SendHelpCommand() {
  CApplication* pApp = CApplication::Current();
  if (pApp == nullptr) return;
  if (pApp->GetMainWnd() != nullptr) {
    pApp->GetMainWnd()->RouteCommand(ID_HELP);
  } else {
    pApp->RouteCommand(ID_HELP);
  }
}
