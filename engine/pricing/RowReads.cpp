/*
 * Each typed read goes through Read, which zeroes a RawAnswer union and asks CSymbol::GetRaw under
 * the owner key. Only on success does the caller copy out the union member of its own type, so a
 * failed read leaves the out value as it was.
 */
#include "engine/pricing/RowReads.h"

#include <cstdint>

#include "engine/symbols/Symbol.h"

namespace {

// Room for the widest answer, so that a field answering another type than expected never writes
// past the caller's value.
union RawAnswer {
  std::int32_t n;
  double d;
  CSymbol* p;
};

bool Read(CSymbol* pRow, const char16_t* pszName, CRawArgument argument, int nOwnerKey,
          RawAnswer& answer) {
  // Zeroed before the call, so an answer that writes fewer bytes than the caller reads back leaves
  // zeros behind, not stack leftovers.
  answer.d = 0.0;
  return pRow != nullptr && pRow->GetRaw(pszName, argument, &answer, nOwnerKey);
}

}  // namespace

bool ReadRowInt(CSymbol* pRow, const char16_t* pszName, int nOwnerKey, int& nOut) {
  RawAnswer answer;
  if (!Read(pRow, pszName, nullptr, nOwnerKey, answer)) return false;
  nOut = answer.n;
  return true;
}

bool ReadRowDouble(CSymbol* pRow, const char16_t* pszName, int nOwnerKey, double& dOut) {
  RawAnswer answer;
  if (!Read(pRow, pszName, nullptr, nOwnerKey, answer)) return false;
  dOut = answer.d;
  return true;
}

bool ReadRowSymbol(CSymbol* pRow, const char16_t* pszName, int nOwnerKey, CSymbol*& pOut) {
  RawAnswer answer;
  answer.p = nullptr;
  if (!Read(pRow, pszName, nullptr, nOwnerKey, answer) || answer.p == nullptr) return false;
  pOut = answer.p;
  return true;
}

bool ReadRowOutput(CSymbol* pRow, const char16_t* pszColumn, const char16_t* pszOutput,
                   int nOwnerKey, double& dOut) {
  RawAnswer answer;
  // The output name travels as GetRaw's argument, where the other reads pass null.
  if (!Read(pRow, pszColumn, pszOutput, nOwnerKey, answer)) return false;
  dOut = answer.d;
  return true;
}
