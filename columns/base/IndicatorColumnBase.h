#pragma once
// CIndicatorColumnBase: the data and shared behaviour of every column class. A class is built in
// one go by its constructor: the base part is set up with the class's kind, the class's Describe
// hook declares name, id, flags, outputs, inputs and dependencies, the working result becomes a
// copy of the output template, and COLUMN_FLAG_SELECTOR is cleared (the model selectors set it
// again in their own constructor). The shared Calculate runs the class's Compute hook and stores
// the result on the symbol.

#include <new>
#include <vector>

#include "columns/base/ColumnKinds.h"
#include "columns/base/IndicatorColumn.h"

class CIndicatorColumnBase;

// What a class's Describe hook gets while its column is being built: the kind, already set, and
// the means to declare the column. Only the base constructor makes one.
class CColumnDescriber {
 public:
  int Kind() const;
  // Name, id and flags of the class; the description is looked up by the kind and the id.
  void Identify(const char16_t* pszName, int nId, unsigned dwFlags);
  // Each appends in declared order.
  void AddOutput(const CFieldValue& value);
  void AddInput(const CFieldValue& value);
  void AddDependency(int nKind, const char16_t* pszName);

 private:
  friend class CIndicatorColumnBase;
  explicit CColumnDescriber(CIndicatorColumnBase& column) : m_column(column) {}
  CIndicatorColumnBase& m_column;
};

using ColumnDescribeHook = void (*)(CColumnDescriber& describer);

class CIndicatorColumnBase : public IIndicatorColumn {
 public:
  ~CIndicatorColumnBase() override = default;
  CIndicatorColumnBase(const CIndicatorColumnBase&) = delete;
  CIndicatorColumnBase& operator=(const CIndicatorColumnBase&) = delete;

  const char16_t* GetName() const { return m_pszName; }
  const char16_t* GetDescription() const { return m_pszDescription; }
  int GetId() const { return m_nId; }
  unsigned GetFlags() const { return m_dwFlags; }
  bool HasFlag(unsigned dwFlag) const { return (m_dwFlags & dwFlag) != 0; }
  int GetKind() const { return m_nKind; }
  // The working record of the last calculation, for whichever symbol it was.
  const CValueRecord& GetResult() const { return m_result; }

  CFieldValueList* GetInputs() override { return &m_inputs; }
  const CValueRecord* GetOutputs() const override { return &m_outputs; }
  bool Calculate(CSymbol* pSymbol, CValueRecord* pCurrent, int nOwnerKey) override;
  bool Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) override;
  bool GetDependency(unsigned nIndex, int* pnKind, const char16_t** ppszName) const override;
  const char16_t* const* GetChoices() const override { return nullptr; }
  const char16_t* GetCurrentChoice() const override { return nullptr; }
  bool SelectChoice(const char16_t*) override { return false; }

 protected:
  CIndicatorColumnBase(int nKind, ColumnDescribeHook describe);

  // The class's calculation: reads the symbol under the owner key, writes the outputs of pResult
  // by position, and answers whether every value it needed was available.
  virtual bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) = 0;

  // Stores the working result with bOk on the symbol, or on every symbol of its group for
  // COLUMN_FLAG_ALL_SYMBOLS; answers bOk, or false when the group could not be read (then nothing
  // is stored). For the classes whose Calculate fills the result without Compute.
  bool StoreResult(CSymbol* pSymbol, bool bOk, int nOwnerKey);

  CValueRecord& Result() { return m_result; }
  void AddFlags(unsigned dwFlags) { m_dwFlags |= dwFlags; }

 private:
  friend class CColumnDescriber;
  bool StoreOnGroup(CSymbol* pSymbol, bool bOk, int nOwnerKey);

  const char16_t* m_pszName = u"";         // static text, unique within the kind
  const char16_t* m_pszDescription = u"";  // static text from the description table
  int m_nId = 0;
  unsigned m_dwFlags = 0;
  int m_nKind;
  CFieldValueList m_inputs;
  CValueRecord m_outputs;  // the template; never changes after construction
  CValueRecord m_result;
  std::vector<tagCOLUMNDEPENDENCY> m_dependencies;
};

// The body of every class's CreateInstance: a new default-built column, or null when memory for
// it (or for what its constructor declares) cannot be had.
template <class TColumn>
IIndicatorColumn* NewColumnInstance() noexcept {
  try {
    return new TColumn();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
