#pragma once
// Column widths a trader can read: a calculation column whose width the document does not keep is
// made wide enough for its header texts (its name, and the output name below it), never narrower
// than the grid made it. Widths the user set, or the document knows, stay as they are.

#include "uikit/grid/SingleGridWnd.h"

class CVelmoraDoc;

// Widens the grid's columns from 1 on whose (kind, column, output) width the document does not keep.
void FitUnsetHeaderWidths(CGridWnd& grid, CVelmoraDoc* pDoc, int nKind);

// The engine events after which a grid view builds columns: calculation or trade columns.
bool IsColumnsEvent(int nCode);

// A single-grid section whose columns, each time they are built, get widths their headers fit in.
template <class TSingleGridView>
class CFittedHeaders : public TSingleGridView {
 public:
  using TSingleGridView::TSingleGridView;

  void OnInitialUpdate() override {
    TSingleGridView::OnInitialUpdate();
    FitHeaders();
  }

 protected:
  void OnColumnsChanged() override {
    TSingleGridView::OnColumnsChanged();
    FitHeaders();
  }
  void OnEngineEvent(int nCode) override {
    TSingleGridView::OnEngineEvent(nCode);
    if (IsColumnsEvent(nCode)) FitHeaders();
  }

 private:
  void FitHeaders() { FitUnsetHeaderWidths(this->Grid(), this->GetDocument(), this->GetKind()); }
};
