#pragma once
// The legs of a position as trade legs (CTradeLeg), one per leg in leg order: for the text that
// describes the position, and for identifying the strategy it forms. The side is carried by the buy
// flag alone (a long holding, or one without lots, is a buy) and the quantity is the holding's open
// units without a sign. Option legs take the option's "OpType", "Strike" and "Expiration Date";
// stock legs keep a put flag of 1, a strike of 0.0 and no expiration (-1). A value that cannot be
// read keeps its initial one. Engine thread only.

#include <vector>

#include "engine/spreadfinder/TradeLeg.h"

class CPositionSymbol;

enum class enumTradeLegUse {
  // Every leg named and priced at its "Last".
  Description,
  // Legs without names; option quantities in units of the underlying (100 per contract), and only
  // option legs priced.
  Identification,
};

std::vector<CTradeLeg> MakePositionTradeLegs(CPositionSymbol& position, enumTradeLegUse use, int nOwnerKey);
