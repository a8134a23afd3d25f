#pragma once
// The rows of the mirror: each row pairs the call and the put of one expiration and strike. An
// option whose partner is not in the list (a chain missing one side, or only the owned options
// shown) gets a row of its own with an empty other side, so no option is dropped or shown beside
// another strike's partner.

#include <string>
#include <vector>

struct tagMIRROROPTION {
  std::string symbol;
  bool bKnown = false;  // the engine answered the option's expiration, strike and type
  int nExpiration = 0;
  double dStrike = 0;
  bool bPut = false;
};

struct tagMIRRORROW {
  std::string call;  // empty: no call in this row
  std::string put;   // empty: no put in this row
  double dStrike = 0;
  bool bHasStrike = false;
};

// The rows in the order their first option comes in the list. An option the engine could not
// describe gets a row of its own, on the calls side.
std::vector<tagMIRRORROW> PairMirrorRows(const std::vector<tagMIRROROPTION>& options);
