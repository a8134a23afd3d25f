// The mirror's rows: the calls and puts of an option list paired by expiration and strike.

#include "app/chainscope/MirrorRows.h"

#include <map>
#include <utility>

std::vector<tagMIRRORROW> PairMirrorRows(const std::vector<tagMIRROROPTION>& options) {
  std::vector<tagMIRRORROW> rows;
  // The rows of each expiration and strike that still wait for a call or a put.
  std::map<std::pair<int, double>, std::vector<std::size_t>> open;
  for (const tagMIRROROPTION& option : options) {
    if (!option.bKnown) {
      rows.push_back({option.symbol, {}, 0, false});
      continue;
    }
    std::vector<std::size_t>& candidates = open[{option.nExpiration, option.dStrike}];
    std::size_t nRow = rows.size();
    for (const std::size_t candidate : candidates) {
      const std::string& side = option.bPut ? rows[candidate].put : rows[candidate].call;
      if (side.empty()) {
        nRow = candidate;
        break;
      }
    }
    if (nRow == rows.size()) {
      rows.push_back({{}, {}, option.dStrike, true});
      candidates.push_back(nRow);
    }
    (option.bPut ? rows[nRow].put : rows[nRow].call) = option.symbol;
  }
  return rows;
}
