#pragma once
// The routine the document's ShowPositionDescription runs (entered by the program at start-up).

class CVelmoraDoc;
class QWidget;

// Runs the modal sheet "Position Description for '<name>'" with the position's "General" and
// "History" pages: its result.
int RunPositionDescription(CVelmoraDoc& document, const char* pszPosition, QWidget* pParent);
