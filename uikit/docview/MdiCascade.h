#pragma once
// Window > Cascade as a desktop arranges its windows: every document window restored to a usable size,
// the next one a title bar lower and to the right of the one before, the active one in front.

class QMdiArea;

// Arranges the area's visible, not minimized document windows in a cascade. Each gets the area less
// one title-bar step per other window (but never less than three quarters of the area), so the last
// reaches the area's far corner; windows too many for the area start again at its top-left corner.
void CascadeDocumentWindows(QMdiArea& area);
