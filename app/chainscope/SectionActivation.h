#pragma once
// A section view of the Chainscope tells the Chainscope view that it became the active view, so that
// the Chainscope can bring it back when its tab is chosen again.

class CView;

// pSection (a grid view of kind 1, 2 or 3) was made the frame's active view.
void NoteSectionActivated(CView* pSection, int nKind);
