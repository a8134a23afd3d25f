/*
 * Reads and sets the group's default-name counter through the names the group hands out: a number
 * is parsed from the next name, and setting the counter resets it to 1 and walks it up.
 */
#include "engine/positions/PositionCounter.h"

#include <string>

#include "engine/groups/IndicatorsGroup.h"

namespace {

// The number of a default name "Pos<n>".
int NumberOfName(const std::u16string& strName) {
  int nNumber = 0;
  // Reads the digits after the three-character prefix: "Pos42" gives 4 * 10 + 2 = 42.
  for (std::size_t i = 3; i < strName.size(); ++i) nNumber = nNumber * 10 + (strName[i] - u'0');
  return nNumber;
}

}  // namespace

int ReadPositionCounter(CQXIndicatorsGroup& group) {
  const int nCounter = NumberOfName(group.NextPositionName());
  // Taking the name used its number up, so the counter is walked back to it: for "Pos7", the reset
  // and six more names leave Pos7 next.
  SetPositionCounter(group, nCounter);
  return nCounter;
}

bool CanSetPositionCounter(int nCounter) { return nCounter >= 1 && nCounter <= MAX_WALKED_POSITION_COUNTER; }

bool SetPositionCounter(CQXIndicatorsGroup& group, int nCounter) {
  if (!CanSetPositionCounter(nCounter)) return false;
  group.ResetPositionCounter();
  for (int n = 1; n < nCounter; ++n) group.NextPositionName();
  return true;
}
