// The process's runner of the "Symbol" page's lookup, entered by the program.

#include "app/formatsymbol/SymbolLookupRunner.h"

namespace {

// Set at start-up and by tests, read on the Qt thread when a page starts.
std::shared_ptr<ISymbolLookupRunner>& RegisteredRunner() {
  static std::shared_ptr<ISymbolLookupRunner> pRunner;
  return pRunner;
}

}  // namespace

void SetSymbolLookupRunner(std::shared_ptr<ISymbolLookupRunner> pRunner) { RegisteredRunner() = std::move(pRunner); }

std::shared_ptr<ISymbolLookupRunner> GetSymbolLookupRunner() { return RegisteredRunner(); }
