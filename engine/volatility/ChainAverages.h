#pragma once
// Averages of implied volatilities over the option chain: the mean of each option's bid and ask
// implied volatilities over the chain (optionally only near strikes and series, weighted by the
// strike's distance from the asset price), and the mean of the close implied volatilities of one
// series. Each walks the whole chain; the options' implied volatilities are calculated first where
// they are stale.

class CSymbol;

// How near an option's strike must lie to the asset price to count, and how its weight falls off.
struct CProximity {
  double maxPoints = 20.0;   // "MaxPointProximity": the strike distance at which the weight reaches 0
  double maxPercent = 10.0;  // "MaxPercentProximity": the farthest strike distance, in percent of the price
  bool useWeight = false;    // "UseProximityWeight": without it every qualifying option weighs 1
};

// Over the whole chain: the mean of ("Implied Volatility Bid" + "Implied Volatility Ask") / 2. With
// weights, only the options of the series up to the maxSeries-th (FindSeriesOption) within the
// strike distance count. 0 when nothing qualifies; false when a read of the asset price or of the
// chain fails.
bool ComputeImpliedWeightedAverage(CSymbol* pRow, int nOwnerKey, int maxSeries, const CProximity& proximity,
                                   double& volatility);

// Over the row's own series: the mean of "Implied Volatility Close". With weights, only the options
// within the strike distance count. 0 when nothing qualifies; false when a read fails.
bool SeriesImpliedWeightedAverage(CSymbol* pRow, int nOwnerKey, const CProximity& proximity, double& volatility);
