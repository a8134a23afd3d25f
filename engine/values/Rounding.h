#pragma once
// The one rounding rule for prices and figures printed or compared at a fixed number of decimals.

// Rounds half away from zero at the given decimal. The decision is taken on the fractional part
// alone, so large integral parts lose no precision. The largest double (the engine's marker of a
// missing value) passes through unchanged, as do infinities and NaN. A negative count of decimals
// rounds like 0; counts beyond what a 32-bit power of ten holds are rounded in double arithmetic.
double RoundTo(double value, int decimals);

// base to the power exponent by square-and-multiply in 32-bit integer arithmetic (wrapping on
// overflow). A negative exponent gives the integer quotient 1 / base^|exponent|: 0 unless that power
// is 1 or -1. A zero base with a negative exponent gives 0.
int IntPower(int base, int exponent);
