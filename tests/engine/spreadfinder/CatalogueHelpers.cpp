/*
 * Parses the compiled-in strategy catalogue for the tests, with '|' as the field separator. It
 * renders legs and relations in the compact notation that the golden tables compare against.
 * NormalizedCatalogue runs NormalizeDefinitionLegs on each parsed definition and keys the results
 * by name.
 */
#include "CatalogueHelpers.h"

#include "resources/strategies/StrategyCatalogue.h"

namespace spreadfinder_test {

std::vector<CStrategyDefinition> ParseAll(std::string_view text) {
  std::vector<CStrategyDefinition> definitions;
  ForEachDefinitionLine(text, [&](std::u16string_view line) {
    CStrategyDefinition definition;
    // Lines the parser rejects, such as comments, are dropped without notice.
    if (ParseDefinitionLine(line, u'|', definition)) definitions.push_back(definition);
  });
  return definitions;
}

std::vector<CStrategyDefinition> ParseCatalogue() { return ParseAll(StrategyCatalogueText()); }

std::map<std::u16string, CStrategyDefinition> NormalizedCatalogue() {
  std::map<std::u16string, CStrategyDefinition> byName;
  for (CStrategyDefinition& definition : ParseCatalogue()) {
    NormalizeDefinitionLegs(definition);
    // emplace keeps the first definition if a name appears twice.
    byName.emplace(std::u16string(definition.name.View()), definition);
  }
  return byName;
}

std::string LegsNotation(const std::vector<tagSTRATEGYLEG>& legs) {
  std::string text;
  for (const tagSTRATEGYLEG& leg : legs) {
    if (!text.empty()) text += ' ';
    text += leg.isBuy ? 'b' : 's';
    // A count of 1 is left out, so "bc" is one call and "b2c" is two.
    if (leg.count != 1) text += std::to_string(leg.count);
    text += leg.isUnderlying ? 'u' : leg.isPut ? 'p' : 'c';
    // Only the default kind and op are silent; any other value is spelled out as "#kind" or "#op"
    // plus its number.
    if (leg.quantityKind != kQuantityRatio) text += "#kind" + std::to_string(leg.quantityKind);
    if (leg.quantityOp != kLegEqual) text += "#op" + std::to_string(leg.quantityOp);
  }
  return text;
}

std::string RelationsNotation(const std::vector<tagLEGRELATION>& relations) {
  static const char* const kOps[] = {"=", "<", "<=", ">", ">=", "!="};
  std::string text;
  for (const tagLEGRELATION& r : relations) {
    if (!text.empty()) text += ' ';
    // Leg indices are stored from 0 and printed from 1.
    text += std::to_string(r.left + 1);
    // An op outside the six-entry table prints "?" rather than reading past kOps.
    text += r.op >= 0 && r.op < 6 ? kOps[r.op] : "?";
    text += std::to_string(r.right + 1);
  }
  return text;
}

}  // namespace spreadfinder_test
