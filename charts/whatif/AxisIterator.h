#pragma once
// CAxisIterator: the values a what-if sweep takes along its axis. First the stepped values
// start + step, start + 2 step, ... while the previous one was below end, at most a budget of 100
// (start itself is never taken); then the extra values in the order they were added, each with the
// tag that marks it on the chart.

#include <vector>

template <typename T>
class CAxisIterator {
 public:
  static constexpr int kBudget = 100;

  CAxisIterator(T start, T end, T step) : m_start(start), m_end(end), m_step(step), m_current(start) {}

  void AddValue(T value, int nTag) {
    m_extras.push_back(value);
    m_tags.push_back(nTag);
  }

  // Back to the start, with the whole budget.
  void Reset() {
    m_current = m_start;
    m_nCounter = kBudget;
  }
  bool HasZeroStep() const { return m_step == T(0); }

  // Moves to the next value; false when there is none left.
  bool Next() {
    if (m_nCounter > 0) {
      if (m_current < m_end) {
        m_current = m_current + m_step;
        --m_nCounter;
        return true;
      }
      m_nCounter = 0;
    }
    const int nExtra = -m_nCounter;
    if (nExtra >= static_cast<int>(m_extras.size())) return false;
    m_current = m_extras[static_cast<std::size_t>(nExtra)];
    --m_nCounter;
    return true;
  }

  T Current() const { return m_current; }
  // Whether the current value is one of the extra values, and its tag.
  bool IsExtra() const { return m_nCounter < 0; }
  int CurrentTag() const { return IsExtra() ? m_tags[static_cast<std::size_t>(-m_nCounter - 1)] : 0; }

 private:
  T m_start;
  T m_end;
  T m_step;
  T m_current;
  int m_nCounter = 0;
  std::vector<T> m_extras;
  std::vector<int> m_tags;
};
