#pragma once
// How an option record is tied to its underlying and its series. The data manager names an option
// "<root> <rest>"; for futures options the root carries the contract's month letter and year digit
// ("ES Z5C1500" is of the series "ES Z5"), so two characters after the space belong to the root when
// more follow them.

#include <string>
#include <string_view>

// The root of an option symbol: the text before the first space, or that text, the space and the
// next two characters when at least three characters follow the space. False (root untouched) for a
// symbol without a space, which belongs to no series.
bool OptionRootOf(std::u16string_view strSymbol, std::u16string& strRoot);

// True when the underlying's name begins with the prefix, ignoring case. A series list and an option
// record name their underlying by such a prefix.
bool IsOfUnderlying(std::u16string_view strUnderlying, std::u16string_view strPrefix);
