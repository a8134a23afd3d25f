#pragma once
// The routine the document's ShowSettingsSheet runs (entered by the program at start-up).

class CVelmoraDoc;
class QWidget;

// Runs the modal "Velmora Settings" sheet with its "Grid Style" page; OK and Apply hand the page's
// decimal digits to the document. The sheet's result (IDOK or IDCANCEL).
int RunSettingsSheet(CVelmoraDoc& document, QWidget* pParent);
