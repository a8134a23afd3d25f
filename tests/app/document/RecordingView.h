#pragma once
// A view that writes down every update it gets: the hint and, for hint objects that carry a
// number, that number (-1 without one).

#include <utility>
#include <vector>

#include "app/docview/View.h"
#include "app/document/UpdateHint.h"

class RecordingView final : public CView {
 public:
  void OnUpdate(CView*, long lHint, CObject* pHint) override {
    const auto* hint = dynamic_cast<CUpdateHint*>(pHint);
    updates.emplace_back(lHint, hint ? hint->Value() : -1);
  }
  std::vector<std::pair<long, int>> updates;
};
