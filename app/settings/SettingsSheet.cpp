// The document's settings sheet as the document runs it.

#include "app/settings/SettingsSheet.h"

#include "uikit/dialog/PropertySheet.h"
#include "app/document/VelmoraDoc.h"
#include "app/settings/GeneralOptionsPage.h"

int RunSettingsSheet(CVelmoraDoc& document, QWidget* pParent) {
  // The page outlives the sheet, which gives it back when it goes.
  CGeneralOptionsPage page(&document);
  CPropertySheet sheet(QStringLiteral("Velmora Settings"), pParent);
  sheet.AddPage(&page);
  return sheet.DoModal();
}
