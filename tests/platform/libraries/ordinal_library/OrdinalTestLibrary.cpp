// A small library reached by ordinal, for the tests of DynamicLibrary.

#include <iterator>

#include "platform/libraries/OrdinalTable.h"

namespace {

int Add(int a, int b) { return a + b; }
const char* Name() { return "ordinal test library"; }
double Half(double x) { return x / 2; }
int Shadowed() { return -1; }

}  // namespace

extern "C" const plat::OrdinalTable* VelmoraOrdinalTable() {
  static const plat::OrdinalExport exports[] = {
      plat::ExportOrdinal(3, &Add),
      plat::ExportOrdinal(72, &Name),
      plat::ExportOrdinal(65, &Half),
      plat::ExportOrdinal(3, &Shadowed),  // a repeated ordinal: the first entry holds
  };
  static const plat::OrdinalTable table{plat::kOrdinalTableVersion, std::size(exports), exports};
  return &table;
}
