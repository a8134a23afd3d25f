#pragma once
// The three engine fields a what-if sweep varies or holds fixed, in the order every step writes
// them: a days write makes the engine work the volatility out again, so the volatility always
// comes after the days, and the price before both.

#include <type_traits>

class CValueRecord;

enum class EWhatIfField { Asset = 0, Days = 1, Volatility = 2 };

// The mask bits of the fixed what-if values of a 2D source.
inline constexpr unsigned WHATIF_ASSET = 1;
inline constexpr unsigned WHATIF_DAYS = 2;
inline constexpr unsigned WHATIF_VOLATILITY = 4;

// The axis type of a field: days are whole numbers.
template <EWhatIfField F>
using WhatIfValue = std::conditional_t<F == EWhatIfField::Days, int, double>;

// "Asset", "Days To Expiration", "Model Volatility".
const char16_t* WhatIfColumn(EWhatIfField eField);
unsigned WhatIfBit(EWhatIfField eField);
// The field a column name stands for (case ignored); false for any other column.
bool FindWhatIfField(const char16_t* pszColumn, EWhatIfField& eField);

// Puts the value into the record's output of the field: the first output, or "Volatility" for the
// volatility; a whole-number output takes it rounded. False when the record has no such output.
bool SetWhatIfOutput(CValueRecord& record, EWhatIfField eField, double dValue);
// The same into the first output, for a field known only by its name.
bool SetFirstOutput(CValueRecord& record, double dValue);

// The output a position's series shows of its column: the complex P&L of "Theoretical P&L" (the
// simple one holds the options at their intrinsic value, flat along days and volatility).
int PositionOutputFor(const char* pszColumn);
