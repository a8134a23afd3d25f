#pragma once
// Enters the views that open as tabs beside the Chainscope in the document's tab kind table, so that
// their commands open them and saved tabs come back. Each is called once at start-up.

// The 2D chart views (kinds 1, 2 and 4).
void Register2DChartViews();
// The 3D chart views (kinds 5 and 7).
void Register3DChartViews();
// The Spreadfinder's result view (kind 8).
void RegisterLookupPositionView();
