#pragma once
// CAssetView: the asset section of the Chainscope, the underlying's row with its calculation
// columns and a trade column pair per position.

#include "app/chainscope/HeaderWidths.h"
#include "app/gridview/SingleGridView.h"

class CAssetView : public CFittedHeaders<CSingleGridView> {
 public:
  static constexpr const char* kSectionName = "Asset";

  explicit CAssetView(QWidget* parent = nullptr);
  std::string GetSectionName() override { return kSectionName; }
  void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;
};
