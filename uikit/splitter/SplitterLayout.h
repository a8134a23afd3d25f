#pragma once
// The sizes of one dimension of a splitter (its rows by height, or its columns by width) and the
// layout that shares the available space among them. An entry is hidden while its ideal size is
// negative: the magnitude is the size it gets back when shown, and it takes no space and no bar.

#include <vector>

struct CRowColInfo {
  int nMinSize = 0;    // below this the entry is not shown at all
  int nIdealSize = 0;  // what the user or the program asked for; negative: hidden
  int nCurSize = 0;    // what the last layout gave it; negative while hidden

  bool IsHidden() const { return nIdealSize < 0; }
};

struct CSplitterMetrics {
  int nSplitterSize = 6;  // the gap between two panes: the bar and its borders
  int nBorderWidth = 1;   // the system's thin border, across and along the bar
  int nBorderHeight = 1;
};

// Lays the entries out in nSpace pixels: the last visible entry takes what the others leave, an
// entry that does not fit gets what is left (or nothing, the entry before it taking the rest), and
// each visible entry but the last visible one is followed by a bar. True when the space was used
// up exactly; false (the background then shows) when nothing could take the rest, as when every
// entry is hidden.
bool LayoutRowCol(std::vector<CRowColInfo>& entries, int nSpace, const CSplitterMetrics& metrics);

// The index of the last entry that is not hidden, or -1.
int LastVisibleEntry(const std::vector<CRowColInfo>& entries);
