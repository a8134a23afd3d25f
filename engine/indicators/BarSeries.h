#pragma once
// A named series of calculation values, newest last, read a number of bars back through views. A
// series owns its values and its views; a view shares the values and reads them further back.
// Reading further back than the oldest value pads the front of the values with integer 0.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "engine/indicators/CalcValue.h"

class CBarSeries {
 public:
  // An owning series (what the store makes), with no values and no views yet.
  explicit CBarSeries(std::uint32_t nameHash);
  ~CBarSeries();
  CBarSeries(const CBarSeries&) = delete;
  CBarSeries& operator=(const CBarSeries&) = delete;

  // The value this object stands at: the element size - 1 - offset, padding the front first when
  // the values do not reach that far back.
  CCalcValue& Current() { return Slot(static_cast<std::size_t>(m_iOffset)); }
  // The object standing n bars further back than this one (n = 0: this object). Views are made
  // once per distance and kept. A negative n would read bars that do not exist: calculation error.
  CBarSeries* BarsAgo(int n) {
    if (n == 0) return this;
    if (n > 0 && m_iOffset <= std::numeric_limits<int>::max() - n) {
      const std::size_t distance = static_cast<std::size_t>(m_iOffset) + static_cast<std::size_t>(n);
      const std::vector<std::unique_ptr<CBarSeries>>& views = m_pOwner->m_vViews;
      if (distance <= views.size()) return views[distance - 1].get();
    }
    return MakeViews(n);
  }
  // The value n bars further back, read without making a view (same padding and errors).
  CCalcValue ValueBack(int n) {
    if (n < 0 || m_iOffset > std::numeric_limits<int>::max() - n) ThrowCalcError();
    return Slot(static_cast<std::size_t>(m_iOffset) + static_cast<std::size_t>(n));
  }
  // The `count` values ending at this object's bar, oldest first (padded like a read that far
  // back). Valid until the series is next written, advanced or read further back.
  std::span<const CCalcValue> Window(int count);

  std::uint32_t NameHash() const { return m_uNameHash; }
  int Offset() const { return m_iOffset; }
  bool OwnsValues() const { return m_pOwner == this; }
  std::size_t ValueCount() const { return m_pValues->size(); }

  // Writes to the current value; a series on the right gives its current value.
  CBarSeries& operator=(const CCalcValue& value) {
    Current() = value;
    return *this;
  }
  CBarSeries& Assign(CBarSeries& other);

  // Arithmetic and tests on the current value, with calculation-value semantics.
  CCalcValue operator+(const CCalcValue& value) { return Current() + value; }
  CCalcValue operator/(const CCalcValue& value) { return Current() / value; }
  CBarSeries& operator+=(const CCalcValue& value);
  CBarSeries& operator/=(const CCalcValue& value);
  bool operator==(int value) { return Current() == CCalcValue(value); }
  bool operator!=(int value) { return Current() != CCalcValue(value); }
  bool operator>(int value) { return Current() > CCalcValue(value); }
  bool operator>=(int value) { return Current() >= CCalcValue(value); }
  bool operator<(double value) { return Current() < CCalcValue(value); }

  // Store operations on an owning series. Appends one value carrying the newest one into the new
  // bar (an empty series ends with two integer 0 values).
  void AppendCarry() {
    std::vector<CCalcValue>& values = *m_pValues;
    if (values.empty()) {
      values.resize(2);
      return;
    }
    values.push_back(values.back());
  }
  // Keeps only the newest `count` values.
  void KeepNewest(std::size_t count);
  // Makes room for `count` values without moving them again while they grow.
  void Reserve(std::size_t count) { m_pValues->reserve(count); }

 private:
  CBarSeries(CBarSeries* owner, int offset);
  // The value `offset` bars back from the newest, padding the front with integer 0 first.
  CCalcValue& Slot(std::size_t offset) {
    std::vector<CCalcValue>& values = *m_pValues;
    if (offset >= values.size()) PadFront(offset);
    return values[values.size() - 1 - offset];
  }
  void PadFront(std::size_t offset);
  // BarsAgo when the view does not exist yet (or n is out of range: calculation error).
  CBarSeries* MakeViews(int n);

  std::vector<CCalcValue> m_ownedValues;  // empty and unused in a view
  std::vector<CCalcValue>* m_pValues;     // the owner's m_ownedValues
  CBarSeries* m_pOwner;  // the owning series (itself for an owner)
  std::vector<std::unique_ptr<CBarSeries>> m_vViews;  // an owner's views: view i is i + 1 bars back
  int m_iOffset;
  std::uint32_t m_uNameHash;
};
