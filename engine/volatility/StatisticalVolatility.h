#pragma once
// Statistical volatilities of the underlying from its newest daily bars, annualised and held to
// 0 ... 3.99. Both need the row's "RawBarResolution" to be daily (3) and the asset's "RawLastBars"
// to hold numDays bars; false otherwise.

class CSymbol;

// Highest statistical volatility reported (399 %).
inline constexpr double kMaxStatisticalVolatility = 3.99;

// The standard deviation of the numDays - 1 daily log changes of the close (the squared deviations
// divided by numDays), times 15.90957. numDays below 2 fails.
bool StatisticalStdDevVolatility(CSymbol* pRow, int nOwnerKey, int numDays, double& volatility);

// (ln(highest close / lowest close) + ln(highest high / lowest low)) x sqrt(252 / numDays) x 0.3 over
// the numDays bars. numDays below 5 fails.
bool StatisticalExtremeValueVolatility(CSymbol* pRow, int nOwnerKey, int numDays, double& volatility);
