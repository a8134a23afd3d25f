#pragma once
// A view that writes down every update it gets: the hint and, for hint objects that carry a
// number, that number (-1 without one); a changed setting's type and value besides.

#include <utility>
#include <vector>

#include "uikit/docview/View.h"
#include "app/document/UpdateHint.h"

class RecordingView final : public CView {
 public:
  void OnUpdate(CView*, long lHint, CObject* pHint) override {
    const auto* hint = dynamic_cast<CUpdateHint*>(pHint);
    updates.emplace_back(lHint, hint ? hint->Value() : -1);
    if (const auto* setting = dynamic_cast<CVariantHint*>(pHint)) settings.emplace_back(setting->Type(), setting->Value());
  }
  std::vector<std::pair<long, int>> updates;
  std::vector<std::pair<int, QVariant>> settings;
};
