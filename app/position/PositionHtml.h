#pragma once
// The HTML texts of the position description ("General") and history ("History") pages, built from
// the document's engine. Every text that comes from the engine or the user (names, status, ID,
// symbols) is escaped, so it shows as typed and adds no markup.

#include <string>

class CVelmoraDoc;

// The head and the opening of the table both pages start with.
extern const char* const kPositionPageHead;
extern const char* const kPositionPageTable;

// The position's name, status, ID and traded symbols; symbols the document does not know are grey
// and bring the notice that the position cannot be calculated properly.
std::string BuildPositionDescriptionHtml(CVelmoraDoc& document, const std::string& position);
// One line per trade of the position, oldest first.
std::string BuildPositionHistoryHtml(CVelmoraDoc& document, const std::string& position);
