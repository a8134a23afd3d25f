/*
 * Owning series and their offset views. An owner keeps its values in its own vector, and each view
 * points at that vector with a fixed offset from the newest value. MakeViews creates views on
 * demand and stores them in the owner, so repeated BarsAgo calls return the same object. Reads
 * past the oldest value grow the shared vector at the front.
 */
#include "engine/indicators/BarSeries.h"

#include <limits>

CBarSeries::CBarSeries(std::uint32_t nameHash)
    : m_pValues(&m_ownedValues),
      m_pOwner(this),
      m_iOffset(0),
      m_uNameHash(nameHash) {}

// A view takes the owner's values pointer and hash; its own m_ownedValues stays unused.
CBarSeries::CBarSeries(CBarSeries* owner, int offset)
    : m_pValues(owner->m_pValues), m_pOwner(owner), m_iOffset(offset), m_uNameHash(owner->m_uNameHash) {}

CBarSeries::~CBarSeries() = default;

void CBarSeries::PadFront(std::size_t offset) {
  std::vector<CCalcValue>& values = *m_pValues;
  // Trace: size 3 and offset 5 insert 5 + 1 - 3 = 3 values, giving size 6 with offset 5 at index
  // 0.
  if (offset >= values.size()) values.insert(values.begin(), offset + 1 - values.size(), CCalcValue());
}

// Every view hangs off the owning series, so a view of a view is the owner's view at the summed
// distance: the same values, hash and offset, and only one view per distance in memory.
CBarSeries* CBarSeries::MakeViews(int n) {
  if (n == 0) return this;
  if (n < 0) ThrowCalcError();
  // Guards m_iOffset + n against int overflow.
  if (m_iOffset > std::numeric_limits<int>::max() - n) ThrowCalcError();
  const int distance = m_iOffset + n;
  std::vector<std::unique_ptr<CBarSeries>>& views = m_pOwner->m_vViews;
  // Every missing distance up to the target is filled, so view i always sits at distance i + 1.
  // Trace: with one view, offset 2 and n 3 create distances 2 to 5 and return the view at index 4.
  while (static_cast<int>(views.size()) < distance) {
    const int offset = static_cast<int>(views.size()) + 1;
    views.push_back(std::unique_ptr<CBarSeries>(new CBarSeries(m_pOwner, offset)));
  }
  return views[static_cast<std::size_t>(distance) - 1].get();
}

std::span<const CCalcValue> CBarSeries::Window(int count) {
  if (count <= 0) return {};
  // Reading count - 1 back pads first, so the window start exists before end is computed. Trace:
  // size 10, offset 2, count 3 give end 8 and indices 5 to 7.
  ValueBack(count - 1);
  const std::vector<CCalcValue>& values = *m_pValues;
  const std::size_t end = values.size() - static_cast<std::size_t>(m_iOffset);
  return {values.data() + (end - static_cast<std::size_t>(count)), static_cast<std::size_t>(count)};
}

CBarSeries& CBarSeries::Assign(CBarSeries& other) {
  Current() = other.Current();
  return *this;
}

CBarSeries& CBarSeries::operator+=(const CCalcValue& value) {
  Current() += value;
  return *this;
}

CBarSeries& CBarSeries::operator/=(const CCalcValue& value) {
  Current() /= value;
  return *this;
}

void CBarSeries::KeepNewest(std::size_t count) {
  std::vector<CCalcValue>& values = *m_pValues;
  // Trace: size 10 and count 4 erase the oldest 6. Views share the vector and see the trimmed
  // values.
  if (values.size() > count) values.erase(values.begin(), values.end() - static_cast<std::ptrdiff_t>(count));
}
