/*
 * Derives an option's series root from its symbol, and matches a prefix against an underlying's
 * name.
 */
#include "engine/chain/OptionRoot.h"

#include "platform/text/Strings.h"

bool OptionRootOf(std::u16string_view strSymbol, std::u16string& strRoot) {
  const std::size_t nSpace = strSymbol.find(u' ');
  if (nSpace == std::u16string_view::npos) return false;
  const std::size_t nAfter = strSymbol.size() - nSpace - 1;
  // For "CL F6P80", nSpace = 2 and nAfter = 5, so the root is "CL F6". For "IBM X", nAfter = 1,
  // giving "IBM".
  strRoot = strSymbol.substr(0, nAfter >= 3 ? nSpace + 3 : nSpace);
  return true;
}

bool IsOfUnderlying(std::u16string_view strUnderlying, std::u16string_view strPrefix) {
  return strUnderlying.size() >= strPrefix.size() &&
         plat::EqualsNoCase(strUnderlying.substr(0, strPrefix.size()), strPrefix);
}
