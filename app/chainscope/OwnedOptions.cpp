// "Display Owned Options Only": an option list narrowed to the options the document's positions hold.

#include "app/chainscope/OwnedOptions.h"

#include <algorithm>
#include <set>

#include "app/document/VelmoraDoc.h"
#include "columns/base/ColumnKinds.h"

void KeepOwnedOptions(CVelmoraDoc& doc, std::vector<std::string>& options) {
  std::vector<std::string> positions;
  // A failed lookup or a document without positions leaves the list whole.
  if (!doc.GetSymbolList(COLUMN_KIND_POSITION, positions, 0, nullptr) || positions.empty()) return;
  std::set<std::string> held;
  for (const std::string& position : positions) {
    std::vector<std::string> symbols;
    // A position whose symbols can't be read adds nothing, and a name held by several positions
    // counts once.
    if (doc.GetPositionSymbols(position.c_str(), symbols)) held.insert(symbols.begin(), symbols.end());
  }
  // Erasing in place keeps the remaining options in their order, and a match needs the exact name.
  std::erase_if(options, [&held](const std::string& option) { return held.count(option) == 0; });
}

void ApplyOwnedOptionsSetting(CVelmoraDoc* pDoc, int nKind, std::vector<std::string>& symbols) {
  if (nKind == COLUMN_KIND_OPTION && pDoc != nullptr && pDoc->GetDisplayOwnedOptionsOnly()) KeepOwnedOptions(*pDoc, symbols);
}
