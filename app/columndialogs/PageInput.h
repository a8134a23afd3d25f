#pragma once
// The "Indicator Inputs" page: the inputs of one calculation column of the document (an indicator,
// a model, a position figure) in a property grid, one item per input under "General", and the
// edited values stored back through the document as the column's whole input list.
//
// Values are read back strictly enough that nothing the engine would keep by mistake gets through:
// a number must begin with one (a leading number counts: "12abc" is 12), a choice must be one of its
// names (or stay empty when nothing was chosen). Anything else is refused with a message naming the
// input, and the page stays open with nothing stored. A store the engine refuses shows "Fail to set
// input" and keeps the page open too.

#include <QPointer>
#include <QString>
#include <string>

#include "uikit/dialog/PropertyPage.h"
#include "uikit/propertygrid/PropertyGrid.h"

class CFieldValueList;
class CVelmoraDoc;
class QTreeWidgetItem;

class CPageInput : public CPropertyPage {
 public:
  // nKind: 1 asset, 2 option, 3 position column.
  CPageInput(std::string column, int nKind, CVelmoraDoc* pDoc);

  void DoDataExchange(CDataExchange* pDX) override;

  // The grid while the page is built, else null.
  CPropertyGrid* Grid() const { return m_pGrid; }
  const std::string& Column() const { return m_strColumn; }

 protected:
  void CreateControls() override;

 private:
  void LoadInputs(const CFieldValueList& inputs);
  // Takes every input back from its item; refuses (and fails the exchange) on a value that cannot be.
  void TakeInputs(CDataExchange* pDX, CFieldValueList& inputs);
  [[noreturn]] void Refuse(CDataExchange* pDX, QTreeWidgetItem* pItem, const QString& message);

  std::string m_strColumn;
  CVelmoraDoc* m_pDoc;
  int m_nKind;
  QPointer<CPropertyGrid> m_pGrid;
};

// Runs a modal sheet of that caption, without parent, holding one inputs page for the column.
int RunColumnInputsSheet(const QString& caption, const std::string& column, int nKind, CVelmoraDoc* pDoc);
