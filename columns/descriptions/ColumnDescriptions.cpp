/*
 * Maps a column's kind and id to its description text for the describer's Identify, using one
 * constant table of rows searched front to back. The rows are grouped by kind (asset, then option,
 * then position) and, within a kind, run by ascending id. That layout is only for reading, since
 * the search compares both fields of each row until one matches. Every text is a string literal or
 * the shared constant, so any pointer the lookup answers lives for the whole program and may be
 * kept without copying, as Identify does.
 */
#include "columns/descriptions/ColumnDescriptions.h"

#include "columns/base/ColumnKinds.h"

namespace {

// One table entry, where the pair of kind and id is the key and text is the answer. The same id
// appears under several kinds (id 0 has a row in each of the three kinds), so the kind is part of
// the key and not just a grouping.
struct DescriptionRow {
  // One of the COLUMN_KIND_ values, compared by plain equality; a kind number other than those
  // three matches no row.
  int kind;
  // The column's id within its kind, as passed to Identify. Ids need not be contiguous: the option
  // kind skips 1, so a lookup of COLUMN_KIND_OPTION with id 1 finds no row.
  int id;
  // Static text, never freed. Several rows hold the empty literal, and a lookup of such a row
  // answers empty text just as a lookup of a missing pair does, so a caller cannot tell the two
  // apart. Two rows can point to the same text: asset ids 12 and 13 both hold
  // kDirectionalMovement, so both lookups answer the same pointer.
  const char16_t* text;
};

// DMI Minus and DMI Plus explain the directional movement indicators together.
constexpr const char16_t* kDirectionalMovement =
    u"The Directional Movement indicators, DMI Plus, DMI Minus and the ADX, describe both the "
    u"direction and the strength of a trend. Directional movement compares each bar's range with the "
    u"previous bar's: upward movement is the part of the high above the previous high, downward "
    u"movement the part of the low below the previous low, and only the larger of the two counts for "
    u"the bar. DMI Plus is the smoothed upward movement and DMI Minus the smoothed downward movement, "
    u"each divided by the smoothed true range over Length bars and shown as a percentage. The ADX is "
    u"the smoothed average of the difference between DMI Plus and DMI Minus relative to their sum, "
    u"and so measures how strongly prices trend without regard to direction. Input: Length, the "
    u"number of bars of the smoothing (9 by default). A DMI Plus above DMI Minus points to an uptrend "
    u"and the reverse to a downtrend; crossings of the two lines are read as signals, while a rising "
    u"ADX confirms that the trend is gaining strength and a low ADX points to a market without a "
    u"trend.";

// Symbol (option id 1) has no row. Searched in order; the pairs of kind and id are unique.
constexpr DescriptionRow kDescriptionRows[] = {
    // Last
    {COLUMN_KIND_ASSET, 0,
     u"The closing price of the current bar. The value is displayed in dark green if the current "
     u"bar’s close is greater than the previous bar’s close. The value is displayed in red if the "
     u"current bar’s close is less than the previous bar’s close"},
    // Bid
    {COLUMN_KIND_ASSET, 1,
     u"The highest price a prospective buyer is prepared to pay at a particular time for a trading "
     u"unit of a given symbol."},
    // Ask
    {COLUMN_KIND_ASSET, 2,
     u"Price at which a security, futures, or other financial instrument is offered for sale."},
    // Volume
    {COLUMN_KIND_ASSET, 3,
     u"Volume for current session, or the daily volume if data compression is set to daily. "},
    // Open Interest
    {COLUMN_KIND_ASSET, 4,
     u"The number of contracts outstanding"},
    // Trade Date
    {COLUMN_KIND_ASSET, 5,
     u"Date of the last trade."},
    // Trade Time
    {COLUMN_KIND_ASSET, 6,
     u"Time of the last trade."},
    // Moving Average
    {COLUMN_KIND_ASSET, 7,
     u"The Moving Average indicator plots the simple arithmetic average of a price over a number of "
     u"bars. Every bar's value is the sum of the chosen price over the most recent Length bars "
     u"divided by Length, so each bar in the window carries the same weight. The average smooths out "
     u"short-term fluctuations and shows the direction of the trend: a rising average points to an "
     u"uptrend and a falling one to a downtrend. Inputs: Price, the price to average (Close by "
     u"default), and Length, the number of bars in the average (9 by default). Analysts watch prices "
     u"crossing the average, and the crossing of a short and a long average, as signals of a change "
     u"in trend."},
    // XAverage
    {COLUMN_KIND_ASSET, 8,
     u"The XAverage indicator plots the exponential moving average of a price. Unlike a simple "
     u"average it gives the most recent bars the greatest weight: each bar's value is the previous "
     u"average plus a smoothing factor of 2 / (Length + 1) times the difference between the current "
     u"price and the previous average, so older prices fade away gradually instead of dropping out of "
     u"a fixed window. Inputs: Price, the price to average (Close by default), and Length, which sets "
     u"the smoothing factor (9 by default). Because it reacts faster than a simple average of the "
     u"same length, the exponential average is used to follow the trend closely and as a building "
     u"block of other indicators such as the MACD."},
    // Bollinger Bands
    {COLUMN_KIND_ASSET, 9,
     u"Bollinger Bands plot two bands around a moving average of the price, placed a number of "
     u"standard deviations above and below it. The standard deviation is measured over the same bars "
     u"as the average, so the bands widen when prices become volatile and narrow when the market is "
     u"quiet. Inputs: Price, the price used (Close by default); Length, the number of bars of the "
     u"average and of the standard deviation (9 by default); StdDevUp, the number of standard "
     u"deviations added to the average for the top band (2 by default); and StdDevDn, the number "
     u"added for the bottom band (-2 by default). Prices near the top band are often read as "
     u"overbought and prices near the bottom band as oversold; a tight squeeze of the bands "
     u"frequently comes before a sharp move."},
    // Average True Range
    {COLUMN_KIND_ASSET, 10,
     u"The Average True Range indicator plots the average of the true range over a number of bars. "
     u"The true range of a bar is the distance between the true high (the greater of the bar's high "
     u"and the previous close) and the true low (the lesser of the bar's low and the previous close), "
     u"so gaps between bars are counted as part of the range. Input: Length, the number of bars "
     u"averaged (9 by default). The Average True Range measures volatility, not direction: high "
     u"values show wide, active trading ranges and low values quiet markets. It is often used to size "
     u"stops and positions."},
    // True Range
    {COLUMN_KIND_ASSET, 11,
     u"The highest True High and lowest True Low prices, or the difference between them, for a bar or "
     u"any other given interval. True Range accounts for gaps between bars when calculating range."},
    // DMI Minus
    {COLUMN_KIND_ASSET, 12, kDirectionalMovement},
    // DMI Plus
    {COLUMN_KIND_ASSET, 13, kDirectionalMovement},
    // ADX
    {COLUMN_KIND_ASSET, 14,
     u"The ADX (Average Directional Movement Index) measures the strength of a trend, whichever its "
     u"direction. It is derived from the directional movement indicators: DMI Plus, the smoothed "
     u"upward movement, and DMI Minus, the smoothed downward movement, each relative to the smoothed "
     u"true range. The directional index of a bar is the difference between the two divided by their "
     u"sum, in percent, and the ADX is the smoothed average of that index over Length bars. Input: "
     u"Length, the number of bars of the smoothing (9 by default). The ADX moves between 0 and 100; "
     u"high and rising values show a strong trend, low values a market that moves sideways. The ADX "
     u"does not say whether the trend is up or down; DMI Plus and DMI Minus tell that."},
    // CCI
    {COLUMN_KIND_ASSET, 15,
     u"The CCI (Commodity Channel Index) measures how far the typical price of a bar lies from its "
     u"recent average, in units of the mean deviation. The typical price is the average of the high, "
     u"low and close; the index is the difference between the current typical price and its moving "
     u"average over Length bars, divided by 0.015 times the mean absolute deviation of the typical "
     u"price from that average. Input: Length, the number of bars of the average and of the deviation "
     u"(9 by default). Most values fall between -100 and +100; readings above +100 are read as "
     u"overbought or as the start of a strong rise, readings below -100 as oversold or as the start "
     u"of a strong decline."},
    // MACD
    {COLUMN_KIND_ASSET, 16,
     u"The MACD (Moving Average Convergence Divergence) plots the difference between a fast and a "
     u"slow exponential moving average of the closing price. When the fast average rises above the "
     u"slow one the MACD is positive, and the wider the gap grows the stronger the upward momentum; a "
     u"negative MACD shows downward momentum. Inputs: FastMA, the number of bars of the fast "
     u"exponential average (12 by default), and SlowMA, the number of bars of the slow one (26 by "
     u"default). Traders watch the MACD crossing zero, its crossing with its own moving average (the "
     u"signal line), and divergences between the MACD and the price as signs of a change in trend."},
    // Momentum
    {COLUMN_KIND_ASSET, 17,
     u"The Momentum indicator plots the difference between the current price and the price a number "
     u"of bars ago. It shows the speed at which prices change: positive values mean that prices are "
     u"higher than Length bars ago, negative values that they are lower, and the size of the value "
     u"shows how fast the move is. Inputs: Price, the price used (Close by default), and Length, the "
     u"number of bars looked back (10 by default). Momentum crossing zero is read as a signal of a "
     u"change in direction; momentum that flattens or turns while prices still rise or fall warns "
     u"that the trend is losing strength."},
    // Money Flow
    {COLUMN_KIND_ASSET, 18,
     u"The Money Flow indicator (Money Flow Index) measures the strength of money flowing into and "
     u"out of a security by combining price and volume. The money flow of a bar is its average price "
     u"(of the open, high, low and close) times its volume; it counts as positive when the average "
     u"price rose from the previous bar and as negative when it did not. The indicator relates the "
     u"positive money flow to the total money flow over Length bars and shows it on a scale from 0 to "
     u"100. Input: Length, the number of bars summed (14 by default). Readings above 80 are usually "
     u"read as overbought and below 20 as oversold, and divergences between the Money Flow and the "
     u"price can announce a reversal."},
    // On Balance Volume
    {COLUMN_KIND_ASSET, 19,
     u"The On Balance Volume indicator adds up volume according to the direction of the price. On a "
     u"bar that closes higher than the previous bar its volume is added to the running total; on a "
     u"bar that closes lower its volume is subtracted; on an unchanged close the total stays as it "
     u"was. The indicator has no inputs and runs over the bars held. The idea is that volume precedes "
     u"price: a rising On Balance Volume shows buying pressure and a falling one selling pressure, "
     u"and when the indicator and the price move apart, the price often follows the direction of the "
     u"volume."},
    // Price Oscillator
    {COLUMN_KIND_ASSET, 20,
     u"The Price Oscillator plots the difference between a fast and a slow moving average of a price. "
     u"It is positive when the fast average lies above the slow one, which shows that recent prices "
     u"are higher than those of the longer period, and negative in the opposite case. Inputs: Price, "
     u"the price averaged (Close by default); Fast, the number of bars of the fast average (14 by "
     u"default); and Slow, the number of bars of the slow average (21 by default). Crossings of the "
     u"zero line mark the crossings of the two averages and are read as trend signals; the distance "
     u"from zero shows the strength of the trend."},
    // Rate of change
    {COLUMN_KIND_ASSET, 21,
     u"The Rate of change indicator plots the percentage change of a price over a number of bars: the "
     u"current price divided by the price Length bars ago, less one, times 100. It measures the speed "
     u"of a move in relative terms, so values can be compared between securities of different price "
     u"levels. Inputs: Price, the price used (Close by default), and Length, the number of bars "
     u"looked back (10 by default). Values above zero show a price higher than Length bars ago and "
     u"values below zero a lower one; extreme readings suggest an overbought or oversold market, and "
     u"a rate of change that turns while the price keeps moving points to a weakening trend."},
    // RSI
    {COLUMN_KIND_ASSET, 22,
     u"The RSI (Relative Strength Index) compares the size of recent gains with the size of recent "
     u"losses to measure the speed and change of price moves. The average upward change and the "
     u"average downward change of the price are smoothed over Length bars; the relative strength is "
     u"their ratio, and the index is 100 - 100 / (1 + relative strength), which moves between 0 and "
     u"100. Inputs: Price, the price used (Close by default), and Length, the number of bars of the "
     u"smoothing (14 by default). Values above 70 are commonly read as overbought and values below 30 "
     u"as oversold; divergences between the RSI and the price and failures of the RSI to reach a new "
     u"extreme are watched as signs of a reversal."},
    // Accumulation Distribution
    {COLUMN_KIND_ASSET, 23,
     u"The Accumulation Distribution indicator uses the relationship between the open and the close "
     u"of the bar, and the range of the bar, to weight and characterize the volume as Accumulation "
     u"(buying) or Distribution (selling)."},
    // Stohastic Classic
    {COLUMN_KIND_ASSET, 24,
     u"The Stochastic Classic indicator shows where the close lies within the range of recent bars, "
     u"smoothed in the classic way. The raw stochastic is the close less the lowest low of the last "
     u"KAdjust bars, divided by the range between the highest high and the lowest low of those bars, "
     u"in percent. %K is the average of the last Length raw values; %D is formed from the raw "
     u"stochastic over DAdjust bars, smoothed over three bars and then averaged over Length values "
     u"like %K. Inputs: Length, the number of bars of stochastic values to average (5 by default); "
     u"KAdjust, the number of bars used to calculate %K (3 by default); and DAdjust, the number of "
     u"bars used to calculate %D (3 by default). Values above 80 suggest that the close is near the "
     u"top of its range (overbought) and values below 20 near the bottom (oversold); %K crossing %D "
     u"is read as a buy or sell signal."},
    // Volatility
    {COLUMN_KIND_ASSET, 25,
     u"The Volatility indicator measures how widely prices move from bar to bar as a smoothed true "
     u"range. The true range of a bar is the distance between the greater of its high and the "
     u"previous close and the lesser of its low and the previous close, so gaps count as part of the "
     u"move. Each bar's value is the previous value times (Length - 1), plus the current true range, "
     u"divided by Length, so recent bars weigh more than older ones. Input: Length, the number of "
     u"bars of the smoothing (10 by default). High values show an active market with wide swings, low "
     u"values a quiet one; rising volatility often comes with the start of a new trend or with a "
     u"market top or bottom."},
    // Chaikin Oscillator
    {COLUMN_KIND_ASSET, 26,
     u"The Chaikin Oscillator applies the idea of the MACD to the accumulation distribution line. The "
     u"accumulation distribution line adds up, bar by bar, the volume weighted by the bar's move from "
     u"open to close in relation to its range, so that bars closing well above their open count as "
     u"accumulation and bars closing well below it as distribution. The oscillator is the difference "
     u"between a fast and a slow exponential average of that line. Inputs: MyVol, the volume used in "
     u"the calculation (Volume); Fast, the number of bars of the fast average (3 by default); and "
     u"Slow, the number of bars of the slow average (13 by default). A rising oscillator shows that "
     u"money flows in, a falling one that it flows out; crossings of zero and divergences from the "
     u"price are read as signals of a coming change in trend."},
    // Stohastic Fast
    {COLUMN_KIND_ASSET, 27,
     u"The Stochastic Fast indicator shows where the current price lies within the range of recent "
     u"bars, without the extra smoothing of the classic stochastic. FastK is the current value less "
     u"the lowest low of the last Length bars, divided by the range between the highest high and that "
     u"lowest low, in percent; FastD smooths FastK exponentially, moving halfway from its previous "
     u"value towards the current FastK on every bar. Inputs: HighValue, the price used as the upper "
     u"end of the range (High by default); LowValue, the price used as the lower end of the range "
     u"(Low by default); CloseValue, the value used as the current price (Close by default); and "
     u"Length, the number of bars of the range (14 by default). The fast stochastic reacts quickly "
     u"and gives many signals: values above 80 are read as overbought, values below 20 as oversold, "
     u"and FastK crossing FastD as a turn."},
    // Parabolic
    {COLUMN_KIND_ASSET, 28,
     u"The Parabolic indicator (Parabolic SAR, stop and reverse) plots a trailing stop that follows "
     u"the price and accelerates as the trend goes on. In an uptrend the stop lies below the prices "
     u"and rises each bar by the acceleration factor times the distance to the highest high of the "
     u"trend; in a downtrend it lies above the prices and falls towards the lowest low. The factor "
     u"grows each time the trend makes a new extreme, so the stop closes in on the price. When the "
     u"price crosses the stop, the trend is taken to have reversed and the stop jumps to the other "
     u"side. Input: AF, the acceleration factor used to calculate the Parabolic (0.02 by default). "
     u"Traders use it to set stops and to time exits in trending markets."},
    // Detrended Price Osc
    {COLUMN_KIND_ASSET, 29,
     u"The Detrended Price Oscillator removes the trend from the price so that shorter cycles become "
     u"visible. It compares the price with a moving average of the price over Length bars taken from "
     u"a number of bars back (about half the length plus one), so the average is centred on the "
     u"period it describes rather than lagging it. Inputs: Price, the price used (Close by default), "
     u"and Length, the number of bars of the average (14 by default). Peaks and troughs of the "
     u"oscillator mark the highs and lows of the cycles; the distance between them helps estimate the "
     u"cycle length, and values far from zero show prices stretched away from their average."},
    // TRIX
    {COLUMN_KIND_ASSET, 30,
     u"The TRIX indicator plots the rate of change of a triple exponential moving average of the "
     u"logarithm of the price. Smoothing three times filters out the price moves that are shorter "
     u"than the chosen length, so the indicator follows only the significant trend. Inputs: Price, "
     u"the price used (Close by default), and Length, the number of bars of each of the three "
     u"exponential averages (18 by default). TRIX above zero shows a rising smoothed price and below "
     u"zero a falling one; crossings of zero and of its own moving average are read as trend signals, "
     u"and divergences from the price as warnings of a reversal. The price must be above zero."},
    // Ulcer Index
    {COLUMN_KIND_ASSET, 31,
     u"The Ulcer Index measures the downside risk of a security: the depth and the duration of price "
     u"declines from recent highs. For every bar it takes the percentage by which the price lies "
     u"below the highest price of the last Length bars, squares these drawdowns, averages them over "
     u"Length bars and takes the square root. Inputs: Price, the price used (Close by default), and "
     u"Length, the number of bars of the window (20 by default). Unlike the standard deviation it "
     u"ignores upward moves: a low Ulcer Index means that the price has stayed near its highs, a high "
     u"one that it has suffered deep or long declines."},
    // Accumulation Swing Index
    {COLUMN_KIND_ASSET, 32,
     u"The Accumulation Swing Index adds up the swing index of every bar into a running total. The "
     u"swing index of a bar compares its open, high, low and close with those of the previous bar and "
     u"scales the result by the daily price limit, so that it expresses the real strength of the move "
     u"from one bar to the next. The indicator has no inputs. By summing the swings it draws a line "
     u"that follows the true trend of the market: new highs and lows of the index confirm breakouts "
     u"of the price, and breakouts of the price that the index does not confirm are read as false."},
    // Keltner Channel
    {COLUMN_KIND_ASSET, 33,
     u"The Keltner Channel plots a centre line and two bands around it. The centre line (CentLine) is "
     u"a moving average of the price over Length bars; the upper band (K_Upper) lies above it and the "
     u"lower band (K_Lower) below it by a multiple of the average true range over the same bars. "
     u"Inputs: Price, the price used (Close by default); Length, the number of bars of the average "
     u"and of the average true range (10 by default); and Const, the factor the range is multiplied "
     u"by to plot the upper and lower bands (1.5 by default). Because the width follows the true "
     u"range, the channel widens in volatile markets and narrows in quiet ones. Closes above the "
     u"upper band are read as strength and closes below the lower band as weakness."},
    // Mass Index
    {COLUMN_KIND_ASSET, 34,
     u"The Mass Index looks for reversals in the trend by watching the width of the trading range. It "
     u"smooths the range between the high and the low of every bar with a 9-bar exponential average, "
     u"adds up the last 25 values of that average, and divides the sum by a 25-bar exponential "
     u"average of the same values. The indicator has no inputs; the lengths 9 and 25 are fixed. While "
     u"the range keeps its width the index stays near 25; when the range widens the index rises, and "
     u"when it narrows again the index falls. A rise above 27 followed by a fall below 26.5, the "
     u"reversal bulge, is read as a warning that the current trend is likely to turn, whatever its "
     u"direction."},
    // Ultimate Oscillator
    {COLUMN_KIND_ASSET, 35,
     u"The Ultimate Oscillator combines the buying pressure of three periods of different length into "
     u"one value, so that it is less prone to the false signals of an oscillator of a single period. "
     u"The buying pressure of a bar is the close less the true low; it is summed over each period and "
     u"divided by the sum of the true ranges of that period. The three ratios are weighted 4, 2 and "
     u"1, the shortest period most, and their weighted sum is divided by 7, which gives a value "
     u"between 0 and 1. Inputs: Avg1Len, the number of bars of the short period (7 by default); "
     u"Avg2Len, the number of bars of the intermediate period (14 by default); and Avg3Len, the "
     u"number of bars of the long period (28 by default). Readings below 0.3 are read as oversold and "
     u"above 0.7 as overbought; divergences from the price give the main signals."},
    // 52 Week High-Low
    {COLUMN_KIND_ASSET, 36,
     u"The 52-Week High Low Indicator plots the highest high and lowest low of the past 52 weeks. The "
     u"indicator can only be used with daily data."},
    // Commodity Selection Index
    {COLUMN_KIND_ASSET, 37,
     u"The Commodity Selection Index ranks securities by how attractive they are for short-term "
     u"trading. It multiplies the strength of the trend, measured by the ADXR (the average of the "
     u"current ADX and the ADX Length bars earlier), by the volatility, measured by the average true "
     u"range over Length bars, and sets the product against the cost of trading: it is scaled by 100 "
     u"divided by the square root of the margin and by 150 plus the commission. The result is divided "
     u"by the closing price, so the index can be compared between securities of different price "
     u"levels. Inputs: Mgn, the margin required in dollars (0.1 by default); Comm, the commission "
     u"amount in dollars (30 by default); and Length, the number of bars of the calculation (14 by "
     u"default). The higher the index, the more trending and volatile the security is in relation to "
     u"what it costs to trade it."},
    // Asset
    {COLUMN_KIND_ASSET, 38,
     u"Displays option`s underlying asset"},
    // Ask Size
    {COLUMN_KIND_ASSET, 39,
     u"The number of trading units a prospective seller is prepared to sell for a symbol."},
    // Bid Size
    {COLUMN_KIND_ASSET, 40,
     u"The number of trading units a prospective buyer is prepared to purchase for a symbol."},
    // Option Description
    {COLUMN_KIND_OPTION, 0,
     u"Displays contract information about the option."},
    // Last
    {COLUMN_KIND_OPTION, 2,
     u"The closing price of the current bar. The value is displayed in dark green if the current "
     u"bar’s close is greater than the previous bar’s close. The value is displayed in red if the "
     u"current bar’s close is less than the previous bar’s close"},
    // Bid
    {COLUMN_KIND_OPTION, 3,
     u"The highest price a prospective buyer is prepared to pay at a particular time for a trading "
     u"unit of a given symbol."},
    // Ask
    {COLUMN_KIND_OPTION, 4,
     u"Price at which a security, futures, or other financial instrument is offered for sale. "},
    // Volume
    {COLUMN_KIND_OPTION, 5,
     u"Volume for current session, or the daily volume if data compression is set to daily. "},
    // Open Interest
    {COLUMN_KIND_OPTION, 6,
     u"The number of contracts outstanding"},
    // Theoretical Value
    {COLUMN_KIND_OPTION, 7,
     u"The Theoretical OptValue indicator plots the theoretical value, or model value, of the option "
     u"based on the pricing and volatility models selected in Velmora analysis."},
    // Delta
    {COLUMN_KIND_OPTION, 8,
     u"Expected change in the price of the option contract due to a 1 point change in the price of "
     u"the underlying asset."},
    // Gamma
    {COLUMN_KIND_OPTION, 9,
     u"Expected change in delta due to a 1 point change in the price of the underlying asset."},
    // Theta
    {COLUMN_KIND_OPTION, 10,
     u"Expected change in option price due to a 1 day passage of time. "},
    // Vega
    {COLUMN_KIND_OPTION, 11,
     u"Expected change in volatility for a 1 percent increase in volatility."},
    // Rho
    {COLUMN_KIND_OPTION, 12,
     u""},
    // Days To Expiration
    {COLUMN_KIND_OPTION, 13,
     u"Number of days until the symbol expires."},
    // Trade Date
    {COLUMN_KIND_OPTION, 14,
     u"Date of the last trade."},
    // Trade Time
    {COLUMN_KIND_OPTION, 15,
     u"Time of the last trade."},
    // Volatility Value
    {COLUMN_KIND_OPTION, 16,
     u"Displays volatility value returned by volatility model"},
    // Implied Volatility Bid
    {COLUMN_KIND_OPTION, 17,
     u"The market implied volatility (MIV) for the raw Bid of the option."},
    // Implied Volatility Ask
    {COLUMN_KIND_OPTION, 18,
     u"The market implied volatility (MIV) for the raw Ask of the option."},
    // Implied Volatility Close
    {COLUMN_KIND_OPTION, 19,
     u"The market implied volatility (MIV) for the last price of the option."},
    // Strike
    {COLUMN_KIND_OPTION, 20,
     u"The strike price of the option contract. Represents the fixed price factor of the option "
     u"contract."},
    // Expiration Date
    {COLUMN_KIND_OPTION, 21,
     u"Date option contract expires."},
    // OpType
    {COLUMN_KIND_OPTION, 22,
     u"Option type (put/call)."},
    // Option Type
    {COLUMN_KIND_OPTION, 23,
     u"Displays Option Type: Call or Put"},
    // Model Price
    {COLUMN_KIND_OPTION, 24,
     u""},
    // Model Volatility
    {COLUMN_KIND_OPTION, 25,
     u""},
    // Model Bid-Ask
    {COLUMN_KIND_OPTION, 26,
     u""},
    // Binomial Model
    {COLUMN_KIND_OPTION, 27,
     u"Binomial, also known as the Cox-Ross-Rubenstein model, may be used as an alternative to "
     u"Black-Scholes to more accurately evaluate American style options. The model is computationally "
     u"intense and may cause your computer to slow down dramatically if you are running real-time"},
    // Black-Scholes Model
    {COLUMN_KIND_OPTION, 28,
     u"The Black Scholes Pricing Model is used to calculate theoretical option values for stocks and "
     u"indices"},
    // Bjerksund-Stensland Model
    {COLUMN_KIND_OPTION, 29,
     u"Bjerksund-Stensland model, may be used as an alternative to Black-Scholes to more accurately "
     u"evaluate American style options. The model is computationally intense and may cause your "
     u"computer to slow down dramatically if you are running real-time"},
    // Black Model
    {COLUMN_KIND_OPTION, 30,
     u"The Black Pricing Model is used to calculate theoretical option values for futures"},
    // Implied Weighted Avg
    {COLUMN_KIND_OPTION, 31,
     u"The Implied Weighted Average calculates an average implied volatility number based on an "
     u"average of the implied volatility of the options, both calls and puts, within the specified "
     u"proximity to the asset price and near trading series. You can choose to ignore weighting and "
     u"average all of the options in the analysis. There are two strike proximity controls, Point and "
     u"Percent. A value can be set for both and the volatility model will use the greater of the two "
     u"values. Series proximity allows for the elimination of far trading months in the calculation "
     u"of average implied volatility. 1 = Nearest Trading Month, 2 = Next out trading month, etc"},
    // Series Implied Weighted Avg
    {COLUMN_KIND_OPTION, 32,
     u"The Series Implied Weighted Average calculates an average implied volatility number based on "
     u"an average of the implied volatility of the options, both calls and puts, within the specified "
     u"proximity to the asset price and near trading series. You can choose to ignore weighting and "
     u"average all of the options in the analysis. A different volatility is calculated for each "
     u"trading month. There are two strike proximity controls, Point and Percent.  A value can be set "
     u"for both and the volatility model will use the greater of the two values"},
    // Statistical Extreme Value
    {COLUMN_KIND_OPTION, 33,
     u"The Statistical Volatility Extreme Value Model uses the highest and lowest closing price and "
     u"highest and lowest price of the underlying asset during a set period of time to calculate "
     u"volatility. The period of time is entered as an input to the model"},
    // Statistical Standard Deviation
    {COLUMN_KIND_OPTION, 34,
     u"The Statistical Standard Deviation Volatility Model calculates the volatility measured by the "
     u"annual standard deviation of the daily closing price changes of the underlying asset"},
    // Close Of Option
    {COLUMN_KIND_OPTION, 35,
     u"The Close of Option Model uses the closing price of the option to calculate an approximate "
     u"bid/ask price by subtracting/adding a value plus or minus 2 minimum price movements"},
    // Raw Bid-Ask
    {COLUMN_KIND_OPTION, 36,
     u"The Raw Bid-Ask Model uses the raw bid/ask data as supplied by the data vendor"},
    // Bid-Ask Theoretical Value
    {COLUMN_KIND_OPTION, 37,
     u"The Theoretical Value Model calculates a theoretical bid/ask value, determined by the pricing "
     u"model by subtracting/adding a value plus or minus 2 minimum price movements"},
    // Asset
    {COLUMN_KIND_OPTION, 38,
     u"Displays option`s underlying asset"},
    // Ask Size
    {COLUMN_KIND_OPTION, 39,
     u"The number of trading units a prospective seller is prepared to sell for a symbol."},
    // Bid Size
    {COLUMN_KIND_OPTION, 40,
     u"The number of trading units a prospective buyer is prepared to purchase for a symbol."},
    // Position Status
    {COLUMN_KIND_POSITION, 0,
     u"The indicator shows the current state of the position. If the position includes bought symbols "
     u"that are not presently loaded into Chainscope, the position may not be properly calculated and "
     u"its state is \"Inoperative\". To move the position to the \"Active\" status again, you must add to "
     u"Chainscope all the symbols comprising the given position, use the \"Format Symbol\" setting for "
     u"this. Additional information for the position and the symbols comprising it can be obtained by "
     u"using the \"Position Description\" option."},
    // Position ID
    {COLUMN_KIND_POSITION, 1,
     u"Returns a value for an identifiable position."},
    // Gross In Actual
    {COLUMN_KIND_POSITION, 2,
     u"Gross cost to enter the position."},
    // Gross Out Actual
    {COLUMN_KIND_POSITION, 3,
     u"Gross cost to exit the position."},
    // Gross P&L
    {COLUMN_KIND_POSITION, 4,
     u"Gross profit or loss."},
    // Max Gain-Loss
    {COLUMN_KIND_POSITION, 5,
     u"Plots the maximum gain and loss for a position."},
    // Position Delta$
    {COLUMN_KIND_POSITION, 6,
     u"The expected change in (dollars and cents) of the position value for every 1 point increase in "
     u"the price of the underlying asset."},
    // Position Gamma$
    {COLUMN_KIND_POSITION, 7,
     u"The expected change in (dollars and cents) of the position value for every 1 point increase in "
     u"the delta."},
    // Position Theta$
    {COLUMN_KIND_POSITION, 8,
     u"The expected change in (dollars and cents) of the position value for every 1 day that time "
     u"passes."},
    // Position Vega$
    {COLUMN_KIND_POSITION, 9,
     u"The expected change in (dollars and cents) of the position value for every 1 point increase in "
     u"the volatility."},
    // Days to Near Expiration
    {COLUMN_KIND_POSITION, 10,
     u"Days until the nearest expiration date for any option in the position."},
    // Days to Far Expiration
    {COLUMN_KIND_POSITION, 11,
     u"Days until the farthest expiration date for any option in the position."},
    // Theoretical P&L
    {COLUMN_KIND_POSITION, 12,
     u""},
    // Theoretical  P&L
    {COLUMN_KIND_POSITION, 13,
     u""},
    // Position Description
    {COLUMN_KIND_POSITION, 14,
     u""},
    // Initial Margin
    {COLUMN_KIND_POSITION, 15,
     u""},
    // Gross Out Simple
    {COLUMN_KIND_POSITION, 16,
     u""},
    // Gross Out Complex
    {COLUMN_KIND_POSITION, 17,
     u""},
};

}  // namespace

// Answers the text of the first row whose kind and id both equal the arguments, or else the empty
// literal, so it never answers null and GetDescription needs no null check. For example,
// COLUMN_KIND_ASSET with id 7 stops at the eighth row, while COLUMN_KIND_POSITION with id 18
// compares every row and answers empty text. Each call of Identify makes one such search.
const char16_t* LookupColumnDescription(int nKind, int nId) {
  // A linear search in table order. Because the pairs are unique, the order of the rows changes
  // only how many rows are compared, never which text is found.
  for (const DescriptionRow& row : kDescriptionRows) {
    // Both fields must match; comparing the id alone would answer the asset row for option id 0,
    // since the asset rows come first.
    if (row.kind == nKind && row.id == nId) return row.text;
  }
  // Answering a literal here means a missing row also never yields null; the describer stores this
  // value as the column's description.
  return u"";
}
