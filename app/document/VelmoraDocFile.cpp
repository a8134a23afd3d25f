// The document's file: saving and opening a CVelmoraDoc.

#include <exception>
#include <string>
#include <vector>

#include "app/vmfile/DocumentFile.h"
#include "uikit/docview/Application.h"
#include "app/document/TabKindTable.h"
#include "app/document/VelmoraDoc.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "app/mainview/VelmoraView.h"
#include "platform/system/MemoryStream.h"

// Saving goes through MakeContents, then MakeDocumentFile, then an atomic write. The first failure
// leaves its reason in why, and that reason is shown once at the end.
bool CVelmoraDoc::OnSaveDocument(const std::string& path) {
  tagDOCUMENTCONTENTS contents;
  std::string file, why;
  if (MakeContents(contents, why) && MakeDocumentFile(contents, file, why)) {
    // The identity recorded at the last open or save is passed only when saving back to that same
    // path; saving under any other name passes an empty FileIdentity.
    const plat::AtomicWriteResult written = plat::WriteFileAtomically(
        path, file, {.beforeReplace = m_beforeReplace}, path == m_ownFileName ? m_ownFile : plat::FileIdentity{});
    if (written.Succeeded()) {
      // Only a successful write updates the remembered path and identity, so a failed save under a
      // new name keeps the document tied to its old file.
      m_ownFileName = path;
      m_ownFile = written.written;
      m_strAssetSymbol = contents.strAssetSymbol;
      SetModifiedFlag(false);
      return true;
    }
    // The write's own failure text replaces why, so the message below reports the file-system
    // reason.
    why = written.failure;
  }
  AfxMessageBox("Cannot save \"" + path + "\": " + why + ".");
  return false;
}

// Both the read and the apply must succeed before the path and the identity read from disk become
// the document's own.
bool CVelmoraDoc::OnOpenDocument(const std::string& path) {
  tagDOCUMENTCONTENTS contents;
  std::string why;
  plat::FileIdentity opened;
  if (ReadDocumentFile(path, contents, why, &opened) && ApplyContents(contents, why)) {
    m_ownFileName = path;
    m_ownFile = opened;
    return true;
  }
  AfxMessageBox("Cannot open \"" + path + "\": " + why + ".");
  return false;
}

bool CVelmoraDoc::MakeContents(tagDOCUMENTCONTENTS& contents, std::string& why) {
  if (!m_pEngine) {
    why = "the document has no calculation engine";
    return false;
  }
  for (int i = 0; i < 3; ++i) contents.vColumns[i] = m_columns[i];
  // This refreshes m_vSeriesSelection from the current state so that the copy into
  // contents.vSeries below is current.
  GetSeriesSelection(m_vSeriesSelection);
  // A file without its positions stream could never be opened again: no stream, no save.
  plat::MemoryStream positions;
  // Either the engine returns 0 from SavePositions or OwnPositionsStream fails to take the bytes;
  // both cases end the save with the same reason.
  if (m_pEngine->SavePositions(&positions) == 0 || !OwnPositionsStream(positions.Bytes(), contents.vPositions)) {
    why = "the engine gave no positions to store";
    return false;
  }
  // A document never given its digits (-1) shows the grids' own 3; the file keeps what they show.
  contents.nDecimalDigits = m_nDecimalDigits >= kMinDecimalDigits && m_nDecimalDigits <= kMaxDecimalDigits
                                ? m_nDecimalDigits
                                : kNewDocumentDecimalDigits;
  contents.bOwnedOptions = m_bOwnedOptions ? 1 : 0;
  contents.nCompression = m_compression.m_nCompression;
  contents.nMinutesBar = m_compression.m_nMinutes;
  contents.nCalculate = m_compression.m_nCalculate;
  contents.nCalculateSeconds = m_compression.m_nSeconds;
  contents.nShowOptions = m_nShowOptions;
  contents.nSortOptions = m_nSortOptions;
  contents.bMirrorMode = m_bMirrorMode ? 1 : 0;
  contents.nStrike = m_nStrike;
  contents.nShowAllStrikes = m_nShowAllStrikes;
  contents.bPositionColumns = m_bPositionColumns ? 1 : 0;
  contents.vSeries = m_vSeriesSelection;
  contents.dPointValue = m_dPointValue;
  contents.strAssetSymbol = GetAssetSymbol();
  contents.mWidths.clear();
  // Widths are copied entry by entry under the same keys built by ColumnWidthKey.
  for (const auto& [key, width] : m_columnWidths) contents.mWidths[key] = width;
  return StoreTabStates(contents, why);
}

bool CVelmoraDoc::StoreTabStates(tagDOCUMENTCONTENTS& contents, std::string& why) {
  // Only views whose class CTabKindTable knows are stored; other views, such as the main one, are
  // passed over.
  for (CView* pView : GetViews()) {
    const CRuntimeClass* pClass = CTabKindTable::Instance().ClassOfView(pView);
    if (pClass == nullptr) continue;
    CMemFile state;
    try {
      CArchive ar(state, CArchive::store);
      // A view that stores nothing is not reopened.
      if (!pView->SerializeState(ar)) continue;
    } catch (const std::exception& error) {
      // An exception from any tab aborts the whole save, naming that tab's class and the error
      // text.
      why = "the tab " + pClass->ClassName() + " could not store its state (" + error.what() + ")";
      return false;
    }
    contents.vTabs.push_back({GetTabViewKind(pClass), state.Bytes()});
  }
  // Tabs left out at open time are appended after the open ones with their bytes untouched. On the
  // next open the opened tabs come first in the file, so they are the ones reopened.
  contents.vTabs.insert(contents.vTabs.end(), m_leftOutTabs.begin(), m_leftOutTabs.end());
  return true;
}

std::vector<tagTABSTATE> CVelmoraDoc::KeepTabStates(std::vector<tagTABSTATE>& tabs) {
  // Any pending states from before are dropped, so only this file's tabs are restored.
  m_pendingTabStates.clear();
  std::vector<tagTABSTATE> leftOut;
  for (tagTABSTATE& tab : tabs) {
    // A kind this program does not know is skipped with its bytes.
    const CRuntimeClass* pClass = GetTabViewClass(tab.nKind);
    if (pClass == nullptr) continue;
    // While fewer than kMaxOpenedTabs states are pending, each known tab's bytes are moved into a
    // pending memory file; later known tabs are moved whole into the returned list.
    if (m_pendingTabStates.size() < static_cast<std::size_t>(kMaxOpenedTabs))
      AddPendingTabState(pClass, std::make_unique<CMemFile>(std::move(tab.vState)));
    else
      leftOut.push_back(std::move(tab));
  }
  return leftOut;
}

void CVelmoraDoc::TellLeftOutTabs() const {
  if (m_leftOutTabs.empty()) return;
  const std::size_t nLeftOut = m_leftOutTabs.size();
  // The total shown assumes kMaxOpenedTabs tabs were opened, because tabs are left out only once
  // that many are pending.
  AfxMessageBox("This document has " + std::to_string(kMaxOpenedTabs + nLeftOut) +
                    " tabs besides the Chainscope; a window opens at most " + std::to_string(kMaxOpenedTabs) +
                    " of them. The other " + std::to_string(nLeftOut) +
                    " are left out, and kept in the file when it is saved.",
                prompt::MB_OK | prompt::MB_ICONASTERISK);
}

bool CVelmoraDoc::ApplyContents(tagDOCUMENTCONTENTS& contents, std::string& why) {
  if (!CreateEngine()) {
    why = "no calculation engine could be started for it";
    return false;
  }
  // The column lists are moved out of contents, which is not used for them afterwards.
  for (int i = 0; i < 3; ++i) m_columns[i] = std::move(contents.vColumns[i]);
  m_nDecimalDigits = contents.nDecimalDigits;
  m_bOwnedOptions = contents.bOwnedOptions != 0;
  m_compression.m_nCompression = contents.nCompression;
  m_compression.m_nMinutes = contents.nMinutesBar;
  m_compression.m_nCalculate = contents.nCalculate;
  m_compression.m_nSeconds = contents.nCalculateSeconds;
  m_nShowOptions = contents.nShowOptions;
  m_nSortOptions = contents.nSortOptions;
  m_bMirrorMode = contents.bMirrorMode != 0;
  m_nStrike = contents.nStrike;
  m_nShowAllStrikes = contents.nShowAllStrikes;
  m_bPositionColumns = contents.bPositionColumns != 0;
  m_vSeriesSelection = contents.vSeries;
  m_dPointValue = contents.dPointValue;
  m_strAssetSymbol = contents.strAssetSymbol;
  m_columnWidths.clear();
  for (const auto& [key, width] : contents.mWidths) m_columnWidths[key] = width;
  // This moves each tab's bytes out of contents.vTabs. Tabs beyond the limit stay in a local list
  // until the symbol has been set.
  std::vector<tagTABSTATE> leftOut = KeepTabStates(contents.vTabs);

  // A new instance has no asset, so the symbol always counts as changed and the engine gets it.
  const std::string symbol = m_strAssetSymbol;
  if (!SetSymbolSettings(symbol.c_str(), m_compression, m_nShowOptions, m_nSortOptions, m_nStrike, m_dPointValue)) {
    why = "its symbol \"" + symbol + "\" could not be set";
    return false;
  }
  // A tab whose state cannot be read whole comes back with what it read; the document opens.
  RestoreTabViews();
  if (CVelmoraView* pMain = GetVelmoraView()) pMain->TabCtrl().setCurrentIndex(0);
  // Kept only now: the new symbol above closes the chart tabs, and forgets those left out.
  m_leftOutTabs = std::move(leftOut);
  TellLeftOutTabs();

  // The series selection is applied only after the engine holds the new asset.
  SetSeriesSelection(m_vSeriesSelection);

  // Last: the new asset above has reset the engine's positions.
  plat::MemoryStream positions(std::move(contents.vPositions));
  if (m_pEngine->LoadPositions(&positions) == 0) {
    why = "the engine refused its positions";
    return false;
  }
  return true;
}
