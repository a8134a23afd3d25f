// Writes reference_bars.csv: 240 deterministic OHLCV bars and reference indicator columns computed
// by the npm package "technicalindicators" (3.1.0), independently of our library. Run once from a
// scratch directory where that package is installed:
//   npm install technicalindicators@3.1.0 && node make_reference.js > reference_bars.csv
// An empty cell means the reference has no value for that bar yet.
'use strict';
const ti = require('technicalindicators');

const kBars = 240;

// mulberry32: a small seeded generator, so the prices are the same on every run.
function mulberry32(seed) {
  return function () {
    seed |= 0;
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const cents = (x) => Math.round(x * 100) / 100;
const random = mulberry32(20261214);
const open = [], high = [], low = [], close = [], volume = [];
let last = 100;
for (let i = 0; i < kBars; ++i) {
  const o = cents(last + (random() - 0.5) * 0.8);
  const c = cents(Math.max(5, o + (random() - 0.48) * 3));
  const h = cents(Math.max(o, c) + random() * 1.5);
  const l = cents(Math.min(o, c) - random() * 1.5);
  open.push(o); high.push(h); low.push(l); close.push(c);
  volume.push(1000 + Math.floor(random() * 49000));
  last = c;
}

const columns = {};
// Places a result array against the bars it belongs to: the last result is the last bar's.
function put(name, values) {
  const column = new Array(kBars).fill('');
  const start = kBars - values.length;
  values.forEach((v, k) => { column[start + k] = v === undefined ? '' : v; });
  columns[name] = column;
}

const hlc = { high, low, close };
put('sma10', ti.SMA.calculate({ period: 10, values: close }));
put('ema10', ti.EMA.calculate({ period: 10, values: close }));
put('sd20', ti.SD.calculate({ period: 20, values: close }));
const bands = ti.BollingerBands.calculate({ period: 20, stdDev: 2, values: close });
put('bb20_upper', bands.map((b) => b.upper));
put('bb20_lower', bands.map((b) => b.lower));
put('true_range', ti.TrueRange.calculate({ ...hlc }));
put('wilder_atr14', ti.ATR.calculate({ ...hlc, period: 14 }));
// Relative strength from the library's Wilder averages of gains and losses, unrounded.
const gains = ti.AverageGain.calculate({ period: 14, values: close });
const losses = ti.AverageLoss.calculate({ period: 14, values: close });
put('rsi14', gains.map((g, k) => (100 * g) / (g + losses[k])));
put('cci20', ti.CCI.calculate({ ...hlc, period: 20 }));
const stochastic = ti.Stochastic.calculate({ ...hlc, period: 14, signalPeriod: 3 });
put('stoch14_k', stochastic.map((s) => s.k));
put('stoch14_d3', stochastic.map((s) => s.d));
const slowD = ti.SMA.calculate({ period: 3, values: stochastic.map((s) => s.d).filter((d) => d !== undefined) });
put('stoch14_slow_d3', slowD);
const macd = ti.MACD.calculate({
  values: close, fastPeriod: 12, slowPeriod: 26, signalPeriod: 9, SimpleMAOscillator: false, SimpleMASignal: false,
});
put('macd12_26', macd.map((m) => m.MACD));
put('roc10', ti.ROC.calculate({ period: 10, values: close }));
put('momentum10', close.slice(10).map((c, k) => c - close[k]));
const adx = ti.ADX.calculate({ ...hlc, period: 14 });
put('pdi14', adx.map((a) => a.pdi));
put('mdi14', adx.map((a) => a.mdi));
put('adx14', adx.map((a) => a.adx));
put('obv', ti.OBV.calculate({ close, volume }));
// The money flow index on the typical price (High + Low + Close) / 3.
put('mfi14_typical', ti.MFI.calculate({ ...hlc, volume, period: 14 }));

const names = Object.keys(columns);
console.log(['bar', 'open', 'high', 'low', 'close', 'volume', ...names].join(','));
for (let i = 0; i < kBars; ++i) {
  const row = [i, open[i], high[i], low[i], close[i], volume[i], ...names.map((n) => columns[n][i])];
  console.log(row.join(','));
}
