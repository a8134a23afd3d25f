#pragma once
// The request texts the adapter sends to the data manager: subscriptions, option series requests,
// strike list requests, and the futures month and year codes of futures series names (root, space,
// month letter, last digit of the year: ES H7).

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The longest text the data library accepts.
inline constexpr std::size_t MAX_REQUEST_TEXT = 255;

inline constexpr char READY_COMMAND[] = "101,59,MUXCOMMAND_DEFAULT,60,22";
inline constexpr char MONITOR_SUBSCRIPTION[] = "MUXCOMMAND_VM";
inline constexpr char SNAPSHOT_PREFIX[] = "LIST_";
inline constexpr char CATEGORY_PREFIX[] = "category_";

// A text the library can take: not empty and not longer than MAX_REQUEST_TEXT.
bool IsSendableText(std::string_view strText);

struct tagSUBSCRIPTION {
  std::u16string strText;
  bool bSnapshotFirst = false;  // a further subscriber first asks the current values again
};
// The subscription text of a symbol and flag (0: the symbol itself; nonzero: its options, or the
// options of a future's root).
tagSUBSCRIPTION MakeSubscription(std::u16string_view strSymbol, int nFlag);

// 1 to 12 for the futures month letters F G H J K M N Q U V X Z, else 0.
int FuturesMonthOfLetter(char cLetter);
char FuturesLetterOfMonth(int nMonth);
// "JAN" to "DEC"; null outside 1 to 12.
const char* MonthName(int nMonth);
// 1 to 12 for a three-letter month name, else 0.
int MonthOfName(std::string_view strName);
// The year ending in the digit that lies nearest to the current year (ties to the later one).
int FuturesYearOfDigit(int nDigit, int nCurrentYear);

struct tagOPTIONSERIESREQUEST {
  std::string strRequest;  // sent as a one-time list
  std::string strPending;  // the text the answer comes under
};
// The option series request of an underlying of a known category.
tagOPTIONSERIESREQUEST MakeOptionSeriesRequest(char cCategory, std::string_view strUnderlying);

struct tagSTRIKEREQUEST {
  std::string strRequest;
  bool bFutures = false;  // the series names a futures contract; its options come as quotes
};
// The strike list request of a series; nothing when a futures series name has no valid month letter
// or year digit.
std::optional<tagSTRIKEREQUEST> MakeStrikeRequest(std::string_view strSeries, double dLowStrike, double dHighStrike,
                                                  int nCurrentYear);

}  // namespace korvane
