#pragma once
// The commands that add a tab to the document's main view, each with the tab kind it adds; the
// chart views and the grid views offer the same ones.

#include "app/document/TabKindTable.h"
#include "app/document/CommandIds.h"

class CCmdUI;
class CView;
class CVelmoraDoc;

struct InsertTabCommand {
  unsigned nId;
  int nKind;
};

inline constexpr InsertTabCommand kInsertTabCommands[] = {
    {ID_INSERT_CHART_OPTION_PERFORMANCE, TAB_KIND_OPTION_PERFORMANCE},
    {ID_INSERT_CHART_OPTION_CHAIN, TAB_KIND_OPTION_CHAIN},
    {ID_INSERT_CHART_POSITION_PERFORMANCE, TAB_KIND_POSITION_PERFORMANCE},
    {ID_INSERT_CHART_3D_POSITION_PERFORMANCE, TAB_KIND_3D_POSITION},
    {ID_INSERT_CHART_3D_VOLATILITY, TAB_KIND_3D_VOLATILITY},
    {ID_INSERT_SPREADFINDER, TAB_KIND_SPREADFINDER},
};

// What the command of the kind does from pSource: a chart starts from the view it is inserted from;
// the Spreadfinder stands on its own. Nothing without a document.
void InsertTab(CVelmoraDoc* pDoc, CView* pSource, int nKind);
// A kind whose view has not come with the program cannot be opened.
void UpdateInsertTab(CCmdUI& ui, int nKind);
