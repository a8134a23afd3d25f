// The position description sheet as the document's ShowPositionDescription runs it.

#include "app/position/RunPositionDescription.h"

#include "uikit/dialog/PropertySheet.h"
#include "app/document/VelmoraDoc.h"
#include "app/position/PositionDescPage.h"
#include "app/position/PositionHistPage.h"

int RunPositionDescription(CVelmoraDoc& document, const char* pszPosition, QWidget* pParent) {
  // The pages outlive the sheet, which lets go of them when it goes.
  CPositionDescPage general(&document, pszPosition);
  CPositionHistPage history(&document, pszPosition);
  CPropertySheet sheet(
      QStringLiteral("Position Description for '%1'").arg(QString::fromStdString(CVelmoraDoc::GetItemName(pszPosition))),
      pParent);
  sheet.AddPage(&general);
  sheet.AddPage(&history);
  sheet.RemoveApplyButton();
  return sheet.DoModal();
}
