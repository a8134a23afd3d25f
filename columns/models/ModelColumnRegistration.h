#pragma once
// Registration of the option analytics: the three model selectors, the eleven pricing, volatility
// and bid-ask model columns, and the twelve option output columns that present their results.

class CColumnPrototypeRegistry;

void RegisterModelColumns(CColumnPrototypeRegistry& registry);
