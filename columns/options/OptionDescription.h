#pragma once
// The one-line description of an option: its expiration month, strike and type, for example
// "Jun 2004 25.00 Call". The text is the same under every locale of the process: English month
// names and a decimal point.

#include <cstdint>
#include <string>

class CSymbol;

// "<Mon> <yyyy> <strike with two decimals> <Call|Put>" of an expiration (seconds since 1970-01-01,
// its UTC calendar date), a strike and an option type (0 a call, any other value a put).
std::u16string OptionDescriptionText(std::int32_t nExpiration, double dStrike, int nOpType);

// The description of the row from its "Strike", "Expiration Date" and "OpType"; false when a read
// fails.
bool FormatOptionDescription(CSymbol* pRow, int nOwnerKey, std::u16string& text);
