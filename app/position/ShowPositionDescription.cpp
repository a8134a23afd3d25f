// The document's launcher of a position's description sheet.

#include "app/dialog/PropertySheet.h"
#include "app/document/VelmoraDoc.h"
#include "app/position/PositionDescPage.h"
#include "app/position/PositionHistPage.h"

int CVelmoraDoc::ShowPositionDescription(const char* pszPosition, QWidget* pParent) {
  if (pszPosition == nullptr || GetSymbolKind(pszPosition) == 0) return 2;
  // The pages outlive the sheet, which lets go of them when it goes.
  CPositionDescPage general(this, pszPosition);
  CPositionHistPage history(this, pszPosition);
  CPropertySheet sheet(
      QStringLiteral("Position Description for '%1'").arg(QString::fromStdString(GetItemName(pszPosition))), pParent);
  sheet.AddPage(&general);
  sheet.AddPage(&history);
  sheet.RemoveApplyButton();
  return sheet.DoModal();
}
