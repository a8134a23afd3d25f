#pragma once
// CStrategyDefinition: one strategy of the Spreadfinder catalogue: its legs (underlying, call or put;
// bought or sold; relative size) and the relations between the legs' strikes and expirations.

#include <cstdint>
#include <vector>

#include "engine/values/HashedString.h"

// How a leg's quantity is tested against the base quantity of a position.
enum LegQuantityKind : std::int32_t {
  kQuantityUntested = 0,
  kQuantityRatio = 1,     // the leg's quantity divided by its count, against the base
  kQuantityAbsolute = 2,  // the leg's quantity against its count
};

// Leg operator codes; the default, written as nothing at all, is "equal".
enum LegQuantityOp : std::int32_t {
  kLegNotEqual = 0,
  kLegAtMost = 1,
  kLegAtLeast = 2,
  kLegEqual = 3,
  kLegLess = 4,
  kLegGreater = 5,
};

// Relation operator codes between two legs' strikes or expirations.
enum LegRelationOp : std::int32_t {
  kRelEqual = 0,
  kRelLess = 1,
  kRelLessEqual = 2,
  kRelGreater = 3,
  kRelGreaterEqual = 4,
  kRelNotEqual = 5,
};

struct tagSTRATEGYLEG {
  std::int32_t isUnderlying = 0;
  std::int32_t isBuy = 0;
  std::int32_t isPut = 0;
  std::int32_t quantityKind = kQuantityRatio;
  std::int32_t count = 1;  // multiple of the base quantity; also the leg's size in a proposal
  std::int32_t quantityOp = kLegEqual;

  bool operator==(const tagSTRATEGYLEG&) const = default;
};

struct tagLEGRELATION {
  std::int32_t left = 0;   // leg numbers from 0
  std::int32_t right = 0;
  std::int32_t op = kRelEqual;

  bool operator==(const tagLEGRELATION&) const = default;
};

class CStrategyDefinition {
 public:
  virtual ~CStrategyDefinition() = default;

  // True when every leg's quantity must equal its count times the base.
  bool IsExact() const;

  CHashedString name;
  CHashedString description;
  std::vector<tagSTRATEGYLEG> legs;
  std::vector<tagLEGRELATION> strikeRelations;
  std::vector<tagLEGRELATION> expirationRelations;
};

// Whether the values a and b stand to each other as the relation operator says. Unknown codes fail.
template <typename T>
bool RelationHolds(std::int32_t op, const T& a, const T& b) {
  switch (op) {
    case kRelEqual: return a == b;
    case kRelLess: return a < b;
    case kRelLessEqual: return a <= b;
    case kRelGreater: return a > b;
    case kRelGreaterEqual: return a >= b;
    case kRelNotEqual: return a != b;
    default: return false;
  }
}

// Puts the legs in the order the search assigns them (underlying legs, then calls, then puts) by the
// catalogue's exchange rule, which is not stable; every relation follows its legs.
void NormalizeDefinitionLegs(CStrategyDefinition& definition);

// True when p is to be tried before q when a position is identified: q's largest quantity kind or
// largest leg operator is smaller than p's.
bool CompareDefinitionOrder(const CStrategyDefinition& p, const CStrategyDefinition& q);
