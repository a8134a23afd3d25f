#pragma once
// The routine the document's ShowTradeDialog runs (entered by the program at start-up).

class CVelmoraDoc;

// Runs the modal trade dialog recording trades of the position, the symbol preselected, over the
// active window: its result (IDOK, IDCANCEL).
int RunTradeDialog(CVelmoraDoc& document, const char* pszPosition, const char* pszSymbol);
