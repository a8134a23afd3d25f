#pragma once
// Tab views for document file tests: one whose saved state is its bytes, taken back whole when it is
// restored, and one that declines to store a state. Each registers itself for a tab kind while a
// registration object lives.

#include <cstdint>
#include <vector>

#include "uikit/docview/Archive.h"
#include "uikit/docview/View.h"
#include "app/document/TabKindTable.h"

class StateTabView : public CView {
 public:
  static constexpr const char* kTitle = "State";

  bool OnTabViewInit(tagTABVIEWINIT& init) override {
    init.strTitle = kTitle;
    restored = init.bRestored;
    return true;
  }
  bool SerializeState(CArchive& ar) override {
    if (ar.IsStoring())
      ar.Write(state.data(), state.size());
    else
      state = ar.ReadBytes(static_cast<std::size_t>(ar.BytesLeft()));
    return true;
  }

  std::vector<std::uint8_t> state;
  bool restored = false;
};

class DecliningTabView : public CView {
 public:
  bool OnTabViewInit(tagTABVIEWINIT& init) override {
    init.strTitle = "Declining";
    return true;
  }
  bool SerializeState(CArchive&) override { return false; }
};

struct StateTabKinds {
  CTabKindRegistration state;
  CTabKindRegistration declining;
  StateTabKinds(int nStateKind, int nDecliningKind)
      : state(nStateKind, CRuntimeClass::Of<StateTabView>("StateTabView")),
        declining(nDecliningKind, CRuntimeClass::Of<DecliningTabView>("DecliningTabView")) {}
};
