/*
 * Routes ID_HELP through the main window, or through the application when it has none; with no
 * running application nothing happens.
 */
#include "app/columns/HelpCommand.h"

#include "app/docview/Application.h"
#include "app/docview/MDIFrame.h"
#include "app/frame/CommandIds.h"

void SendHelpCommand() {
  CApplication* pApp = CApplication::Current();
  if (pApp == nullptr) return;
  if (pApp->GetMainWnd() != nullptr) {
    pApp->GetMainWnd()->RouteCommand(ID_HELP);
  } else {
    pApp->RouteCommand(ID_HELP);
  }
}
