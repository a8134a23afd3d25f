#pragma once
// "Display Owned Options Only": of an option list, only the options some position of the document
// holds remain, in their order.

#include <string>
#include <vector>

class CVelmoraDoc;

// Keeps in options only the symbols traded by some position of the document (exact names). Without
// positions the list stays as it is, so that a document without positions still shows its chain.
void KeepOwnedOptions(CVelmoraDoc& doc, std::vector<std::string>& options);

// An options view's list of a kind: for the options, while the document shows only owned options,
// only those remain; other kinds (the positions) stay as they are.
void ApplyOwnedOptionsSetting(CVelmoraDoc* pDoc, int nKind, std::vector<std::string>& symbols);
