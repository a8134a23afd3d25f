#pragma once
// The routine the document's ShowFormatSymbolSheet runs (entered by the program at start-up).

class CVelmoraDoc;
class QWidget;

// Runs the modal "Format Symbol" sheet on a page (FSP_SYMBOL...) for a document that has an engine
// and applies what it returns; true when the user confirmed and the document took the settings.
bool RunFormatSymbolSheet(CVelmoraDoc& document, int nPage, QWidget* pParent);
