#pragma once
// Test helpers: the compiled-in catalogue parsed line by line, and a compact notation of legs and
// relations ("b2c" = buy, count 2, call; "su" = sell underlying; "1<2" = leg 1 below leg 2, from 1).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/spreadfinder/DefinitionParser.h"
#include "engine/spreadfinder/StrategyDefinition.h"

namespace spreadfinder_test {

// Every accepted line of the text, in text order, as parsed (before reordering).
std::vector<CStrategyDefinition> ParseAll(std::string_view text);
std::vector<CStrategyDefinition> ParseCatalogue();
// The catalogue's definitions by name, reordered as the service keeps them.
std::map<std::u16string, CStrategyDefinition> NormalizedCatalogue();

std::string LegsNotation(const std::vector<tagSTRATEGYLEG>& legs);
std::string RelationsNotation(const std::vector<tagLEGRELATION>& relations);

}  // namespace spreadfinder_test
