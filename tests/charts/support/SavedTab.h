#pragma once
// A chart tab brought back as an opened document brings it: its saved state, written by store, is
// loaded into a new tab of the kind.

#include <functional>
#include <string>

#include "uikit/docview/Archive.h"
#include "app/document/VelmoraDoc.h"

template <class TView>
TView* RestoreSavedTab(CVelmoraDoc& doc, int nKind, const std::function<void(CArchive&)>& store) {
  CMemFile state;
  {
    CArchive ar(state, CArchive::store);
    store(ar);
  }
  state.Seek(0, plat::SeekOrigin::Begin);
  return dynamic_cast<TView*>(doc.CreateTabView(nullptr, CVelmoraDoc::GetTabViewClass(nKind), &state, true));
}

// A tab whose saved state is the key of the item it shows.
template <class TView>
TView* RestoreKeyedTab(CVelmoraDoc& doc, int nKind, const std::string& key) {
  return RestoreSavedTab<TView>(doc, nKind, [&](CArchive& ar) { ar << key; });
}
