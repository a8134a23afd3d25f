#pragma once
// The implied volatility of an option: the volatility at which the European Black-Scholes value
// (T = days / 365) meets a market price, found by bracketing and bisection.

class CSymbol;

// Bracket volatilities and the price tolerance of the search.
inline constexpr double kImpliedVolatilityFloor = 0.0001;
inline constexpr double kImpliedVolatilityFirstBound = 0.3;
inline constexpr double kImpliedVolatilityMaxBound = 1e10;
inline constexpr double kImpliedVolatilityTolerance = 0.00001;
inline constexpr int kImpliedVolatilityMaxHalvings = 100;

// The volatility whose value meets `price` within the tolerance (after 100 halvings, the last
// midpoint). 0 for an expired option, a strike or asset price that is not positive, or a price that
// the lowest volatility already reaches. False, `volatility` untouched, when no volatility up to
// 1e10 values the option at or above the price (a call quoted above the asset price).
bool ImpliedVolatility(int days, bool isPut, double& volatility, double strike, double asset, double rate,
                       double price);

// The asset's "Last" value, through the row's "RawAssetSymbol"; false when either read fails.
bool GetAssetLastPrice(CSymbol* pRow, int nOwnerKey, double& asset);

// The implied volatility of the row's "Bid", "Ask" or "Last" price, at a zero rate. The row's
// "Strike", "OpType", the price and "Days To Expiration" are read, then the asset price; false when
// a read fails or the price has no implied volatility.
bool ComputeImpliedVolatilityBid(CSymbol* pRow, int nOwnerKey, double& volatility);
bool ComputeImpliedVolatilityAsk(CSymbol* pRow, int nOwnerKey, double& volatility);
bool ComputeImpliedVolatilityClose(CSymbol* pRow, int nOwnerKey, double& volatility);
