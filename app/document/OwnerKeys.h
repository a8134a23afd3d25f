#pragma once
// Owner keys: the integers under which the engine keeps a chart's or a Spreadfinder view's own
// value sets apart from the document's (key 0). One allocator for the whole process hands them out,
// so two owners never share a key; a key is never 0 or -1 and is not handed out again while it is
// held. An address would not do: it does not fit the engine's 32 bits.

#include <cstddef>

class COwnerKey {
 public:
  // Takes a fresh key.
  COwnerKey();
  // Gives the key back.
  ~COwnerKey();
  COwnerKey(const COwnerKey&) = delete;
  COwnerKey& operator=(const COwnerKey&) = delete;

  int Value() const { return m_nKey; }

  // How many keys are held in the process now.
  static std::size_t HeldCount();
  static bool IsHeld(int nKey);

 private:
  int m_nKey;
};
