#pragma once
// A row that holds a position answers the net holding of a symbol in it. The asset and options
// groups answer a query for a column name they do not have, but that names a position, with the
// net holding of the asked symbol in that position.

class CValueRecord;

class INetPositionSource {
 public:
  // Fills pOut with "Units" (int, negative when short) and "Price" (double) of the symbol's open
  // lots and marks it as holding a value; false, pOut untouched, when the symbol has none.
  virtual bool GetNetPosition(const char16_t* pszSymbol, CValueRecord* pOut) = 0;

 protected:
  ~INetPositionSource() = default;
};
