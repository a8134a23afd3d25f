#pragma once
// A stand-in for the engine's symbol in column tests: the operations the column base calls
// (storing a record, the group's count and list of symbols), over a small group of fakes that
// the test controls, including the ways reading the group can fail.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/values/ValueRecord.h"

class CSymbol;

struct FakeGroup {
  std::vector<CSymbol*> symbols;
  std::map<std::u16string, unsigned> columnFlags;  // what the store rule reads of each column
  bool countAvailable = true;                      // "RawSymbolsCount" answers
  int countReported = -1;                          // overrides the count when not -1
  bool listAvailable = true;                       // "RawSymbols" answers
};

class CSymbol {
 public:
  CSymbol(FakeGroup& group, std::u16string name) : m_group(group), m_name(std::move(name)) {
    group.symbols.push_back(this);
  }

  const std::u16string& Name() const { return m_name; }
  FakeGroup& Group() { return m_group; }

  // The symbol's record of a column under a key, made from the template on first use.
  CValueRecord& Record(const std::u16string& column, int nOwnerKey, const CValueRecord& templ) {
    auto [it, inserted] = m_records.try_emplace({column, nOwnerKey}, templ);
    return it->second;
  }
  const CValueRecord* FindRecord(const std::u16string& column, int nOwnerKey) const {
    const auto it = m_records.find({column, nOwnerKey});
    return it == m_records.end() ? nullptr : &it->second;
  }

  // What SetField received, for the tests to inspect.
  struct StoreCall {
    std::u16string column;
    bool ok;
    int ownerKey;
    bool notify;
  };
  std::vector<StoreCall> storeCalls;

  // The store, as the engine's symbol does it: through the store rule on the record of the column
  // under the key (created empty when the symbol has none yet).
  int SetField(const char16_t* pszColumn, CValueRecord* pValues, bool bOk, int nOwnerKey, bool bNotify);

 private:
  FakeGroup& m_group;
  std::u16string m_name;
  std::map<std::pair<std::u16string, int>, CValueRecord> m_records;
};
