#pragma once
// Reading the symbol search page and writing its form: pure functions of their bytes.

#include <string>
#include <string_view>
#include <vector>

#include "marketdata/contract/IDataVendorEvent.h"

namespace korvane {

// A result row begins with the row marker; its name column with the name marker.
inline constexpr std::string_view LOOKUP_ROW_MARKER = "<TD COLSPAN=15%> <FONT SIZE=2 COLOR=BLUE>";
inline constexpr std::string_view LOOKUP_NAME_MARKER = "<TD COLSPAN=30%><FONT SIZE=2 COLOR=BLUE>";

struct tagLOOKUPROW {
  std::u16string strSymbol;
  std::u16string strLink;
  std::u16string strDescription;
  bool operator==(const tagLOOKUPROW&) const = default;
};

// The rows of a result page, exactly the bytes given. Each row: the row marker; the link between the
// next two double quotes; from the next '>' the symbol up to the next '<'; the name marker and the
// description up to the next '<'. All of a row's parts lie before the next row marker: a row that
// lacks one ends the rows. The texts lose leading and trailing blanks and control characters (those
// inside become blanks), their character references are decoded, and they are read as UTF-8
// (malformed bytes become U+FFFD).
std::vector<tagLOOKUPROW> ParseLookupPage(std::string_view page);

// Decodes &amp; &lt; &gt; &quot; &apos; and numeric references of any number of digits (decimal or
// hexadecimal); anything else stays as it is, and a numeric reference to no character (0, a
// surrogate, or beyond U+10FFFF however large) becomes U+FFFD.
std::string DecodeCharacterReferences(std::string_view text);

// Form encoding of UTF-8 text: ASCII letters and digits as they are, a space as '+', every other
// byte as %XX.
std::string FormEncode(std::string_view text);

// Delivers the rows, then one end row (symbol and link null; the description carries the failure
// reason, or is null when there is none), to the sink with OnVendorNotify.
void DeliverLookupRows(IDataVendorEvent& sink, long nLookupId, const std::vector<tagLOOKUPROW>& rows,
                       const std::u16string* pFailure);

}  // namespace korvane
