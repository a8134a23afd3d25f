#pragma once
// The symbol lookup page over HTTP: a POST of "CompName=<text>&REQUESTTYPE=POST" to the search page
// is answered with an HTML page with one table row per name of the universe that contains the text
// (ignoring case). Each row carries the markers the lookup parser looks for: the row marker, the
// link in double quotes, the symbol up to the next '<', then the name marker and the name.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dalmux {

inline constexpr char kLookupPath[] = "/zvr/kvt_trading/Default.asp";
inline constexpr char kDescriptionPath[] = "/quote";
inline constexpr char kRowMarker[] = "<TD COLSPAN=15%> <FONT SIZE=2 COLOR=BLUE>";
inline constexpr char kNameMarker[] = "<TD COLSPAN=30%><FONT SIZE=2 COLOR=BLUE>";

// Collects one HTTP request from the bytes of a connection, within fixed limits.
class HttpRequestReader {
 public:
  static constexpr std::size_t kMaxHead = 16 * 1024;
  static constexpr std::size_t kMaxBody = 64 * 1024;
  enum class State { Incomplete, Complete, Bad };

  State Feed(std::string_view bytes);
  const std::string& Method() const { return method_; }
  const std::string& Target() const { return target_; }
  const std::string& Body() const { return body_; }
  const std::string& Error() const { return error_; }

 private:
  State ParseHead();

  std::string buffer_;
  bool headDone_ = false;
  std::size_t bodyLength_ = 0;
  std::string method_, target_, body_, error_;
  State state_ = State::Incomplete;
};

// The value of one field of a form-encoded body ('+' is a space, %XX a byte); empty when absent.
std::string FormField(std::string_view body, std::string_view name);

// The whole HTTP response to a request: the search page, or (GET /quote?symbol=X) the page a result
// row links to. Result rows link to origin ("http://host:port") followed by that page's path, so a
// reader of the page can open the link as it stands.
std::string LookupResponse(const std::string& method, const std::string& target, const std::string& body,
                           const std::vector<std::pair<std::string, std::string>>& names,
                           const std::string& origin = {});

}  // namespace dalmux
