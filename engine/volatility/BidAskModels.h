#pragma once
// The bid-ask models: three ways of quoting a bid and an ask for an option row. None is below 0.

class CSymbol;

struct CBidAsk {
  double bid = 0.0;
  double ask = 0.0;
};

// The row's own "Bid" and "Ask", the ask raised to the bid when lower; false when either read fails.
bool ComputeRawBidAsk(CSymbol* pRow, int nOwnerKey, CBidAsk& out);
// Half the spread either side of the row's "Last"; false when the read fails or "Last" is not positive.
bool ComputeCloseOfOptionBidAsk(CSymbol* pRow, int nOwnerKey, double spread, CBidAsk& out);
// Half the spread either side of the "Theoretical Value" of the chosen pricing model ("Model
// Price"); false when the read fails.
bool ComputeTheoreticalBidAsk(CSymbol* pRow, int nOwnerKey, double spread, CBidAsk& out);
