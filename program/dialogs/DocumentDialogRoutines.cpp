// The document's dialogs and sheets entered as the routines its Show members run.

#include "program/dialogs/DocumentDialogRoutines.h"

#include "app/document/DocumentDialogs.h"
#include "app/formatsymbol/FormatSymbolSheet.h"
#include "app/position/RunPositionDescription.h"
#include "app/settings/SettingsSheet.h"
#include "app/trade/RunTradeDialog.h"

void RegisterDocumentDialogs() {
  DocumentDialogRoutines& routines = DocumentDialogs();
  routines.runTradeDialog = RunTradeDialog;
  routines.runPositionDescription = RunPositionDescription;
  routines.runFormatSymbolSheet = RunFormatSymbolSheet;
  routines.runSettingsSheet = RunSettingsSheet;
}
