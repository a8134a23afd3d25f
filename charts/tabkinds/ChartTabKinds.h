#pragma once
// Enters the chart views in the document's tab kind table, so that the chart commands open them and
// saved chart tabs come back. Called once at start-up.

void Register2DChartViews();
