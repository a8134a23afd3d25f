#pragma once
// CSingleOptionsView: the options section of the Chainscope as one list, one row per option in the
// document's order, restricted to the options the positions hold while "Display Owned Options Only"
// is on.

#include "app/chainscope/HeaderWidths.h"
#include "app/gridview/SingleGridView.h"

class CSingleOptionsView : public CFittedHeaders<CSingleGridView> {
 public:
  static constexpr const char* kSectionName = "Options";

  explicit CSingleOptionsView(QWidget* parent = nullptr);
  std::string GetSectionName() override { return kSectionName; }
  // The document's list; for the options, filtered by the owned-options setting.
  bool GetSymbolList(int nKind, StringArray& symbols, const char* pszSortColumns) override;
  void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;

 protected:
  // While only owned options show, a change of the positions changes the rows too.
  void OnEngineEvent(int nCode) override;
};
