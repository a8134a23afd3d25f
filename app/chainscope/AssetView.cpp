// The Chainscope's asset section: the underlying's row, and its activation noted for the window.

#include "app/chainscope/AssetView.h"

#include "app/chainscope/SectionActivation.h"
#include "columns/base/ColumnKinds.h"

CAssetView::CAssetView(QWidget* parent) : CFittedHeaders(COLUMN_KIND_ASSET, parent) {}

void CAssetView::OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) {
  CFittedHeaders::OnActivateView(bActivate, pActivateView, pDeactiveView);
  if (bActivate && pActivateView == this) NoteSectionActivated(this, GetKind());
}
