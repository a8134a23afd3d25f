#pragma once
// The dialogs and sheets a document runs: the trade dialog, a position's description sheet, the
// "Format Symbol" sheet and the "Velmora Settings" sheet. Their folders build on the document (their
// pages read and edit it), so the document does not name them: the program enters the routine that
// runs each one here at start-up, as it enters the tab views in the tab kind table. The document's
// Show members check what is the document's to check and then run the entered routine; one not
// entered runs nothing, as if the user had cancelled.

class CVelmoraDoc;
class QWidget;

struct DocumentDialogRoutines {
  // The modal trade dialog recording trades of the position, the symbol preselected: its result.
  int (*runTradeDialog)(CVelmoraDoc& document, const char* pszPosition, const char* pszSymbol) = nullptr;
  // The modal description sheet of a position the engine knows: its result.
  int (*runPositionDescription)(CVelmoraDoc& document, const char* pszPosition, QWidget* pParent) = nullptr;
  // The modal "Format Symbol" sheet on a page, its settings applied: true when the document took them.
  bool (*runFormatSymbolSheet)(CVelmoraDoc& document, int nPage, QWidget* pParent) = nullptr;
  // The modal "Velmora Settings" sheet: its result.
  int (*runSettingsSheet)(CVelmoraDoc& document, QWidget* pParent) = nullptr;
};

// The process's routines; the program fills them before the first document is made.
DocumentDialogRoutines& DocumentDialogs();
