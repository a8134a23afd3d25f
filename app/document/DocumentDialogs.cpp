// The document's Show members: each runs the routine the program entered for its dialog.

#include "app/document/DocumentDialogs.h"

#include "app/document/VelmoraDoc.h"
#include "uikit/prompt/Prompt.h"

// Built on first call and shared by every document. All four routines start null and stay so until
// the program fills them in.
DocumentDialogRoutines& DocumentDialogs() {
  static DocumentDialogRoutines routines;
  return routines;
}

// An empty or null position runs nothing and answers -1. A null symbol reaches the routine as an
// empty text.
int CVelmoraDoc::ShowTradeDialog(const char* pszPosition, const char* pszSymbol) {
  if (pszPosition == nullptr || *pszPosition == '\0') return -1;
  const auto run = DocumentDialogs().runTradeDialog;
  return run != nullptr ? run(*this, pszPosition, pszSymbol != nullptr ? pszSymbol : "") : prompt::IDCANCEL;
}

int CVelmoraDoc::ShowPositionDescription(const char* pszPosition, QWidget* pParent) {
  // The engine is asked for the position's kind first. A kind of 0 answers 2 without running the
  // sheet.
  if (pszPosition == nullptr || GetSymbolKind(pszPosition) == 0) return 2;
  const auto run = DocumentDialogs().runPositionDescription;
  return run != nullptr ? run(*this, pszPosition, pParent) : prompt::IDCANCEL;
}

bool CVelmoraDoc::ShowFormatSymbolSheet(int nPage, QWidget* pParent) {
  // Without an engine the sheet is not run and the settings count as not taken.
  if (!m_pEngine) return false;
  const auto run = DocumentDialogs().runFormatSymbolSheet;
  return run != nullptr && run(*this, nPage, pParent);
}

int CVelmoraDoc::ShowSettingsSheet(QWidget* pParent) {
  // No check of the document here, so the routine runs whenever it is entered.
  const auto run = DocumentDialogs().runSettingsSheet;
  return run != nullptr ? run(*this, pParent) : prompt::IDCANCEL;
}
