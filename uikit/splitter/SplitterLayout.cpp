// A splitter's rows or columns sized: the available space shared among the visible entries.

#include "uikit/splitter/SplitterLayout.h"

#include <climits>

namespace {

// The visible entry before index, or -1.
int PreviousVisibleEntry(const std::vector<CRowColInfo>& entries, int index) {
  for (int i = index - 1; i >= 0; --i)
    if (!entries[i].IsHidden()) return i;
  return -1;
}

}  // namespace

int LastVisibleEntry(const std::vector<CRowColInfo>& entries) {
  for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i)
    if (!entries[i].IsHidden()) return i;
  return -1;
}

bool LayoutRowCol(std::vector<CRowColInfo>& entries, int nSpace, const CSplitterMetrics& metrics) {
  int nLeft = nSpace < 0 ? 0 : nSpace;
  for (CRowColInfo& entry : entries) {
    if (entry.nIdealSize >= 0 && entry.nIdealSize < entry.nMinSize) entry.nIdealSize = 0;  // too small to show
    entry.nCurSize = entry.nIdealSize;
  }
  const int nLastVisible = LastVisibleEntry(entries);
  if (nLastVisible >= 0) entries[nLastVisible].nCurSize = INT_MAX;

  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    CRowColInfo& entry = entries[i];
    if (entry.IsHidden()) continue;  // keeps its negative size, takes no space and no bar
    if (nLeft == 0) {
      entry.nCurSize = 0;
    } else if (nLeft < entry.nMinSize && PreviousVisibleEntry(entries, i) >= 0) {
      // Too little left for this one: the entry before it takes the rest.
      entry.nCurSize = 0;
      entries[PreviousVisibleEntry(entries, i)].nCurSize += nLeft + 2 * metrics.nBorderWidth;
      nLeft = 0;
    } else if (entry.nCurSize != 0) {
      if (nLeft < entry.nCurSize) {
        entry.nCurSize = nLeft;
        nLeft = 0;
      } else {
        nLeft -= entry.nCurSize;
      }
    }
    if (i == nLastVisible) continue;
    if (nLeft > metrics.nSplitterSize) {
      nLeft -= metrics.nSplitterSize;
    } else {
      // No room for the bar: this entry takes the rest instead.
      entry.nCurSize += nLeft;
      if (entry.nCurSize > metrics.nSplitterSize - 2 * metrics.nBorderWidth)
        entry.nCurSize -= metrics.nSplitterSize - 2 * metrics.nBorderHeight;
      nLeft = 0;
    }
  }
  return nLeft == 0;
}
