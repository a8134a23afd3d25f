#pragma once
// What a view whose rows are symbols of one owner offers a chart opened from it: the owner's key and
// the symbols the user selected. The grid views answer it, so a chart reaches them without knowing
// the screens.

#include <string>
#include <vector>

class ISymbolSelection {
 public:
  virtual ~ISymbolSelection() = default;
  virtual bool GetSelectedSymbols(std::vector<std::string>& symbols) = 0;
  virtual int GetOwnerKey() = 0;
};
