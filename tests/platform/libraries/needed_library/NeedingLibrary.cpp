// A library that needs another (NeededLibrary.cpp) and names in its DT_RUNPATH where that one is;
// its ordinal 1 answers one more than the needed library does.

#include <iterator>

#include "platform/libraries/OrdinalTable.h"

extern "C" int VelmoraNeededAnswer();

namespace {

int Answer() { return VelmoraNeededAnswer() + 1; }

}  // namespace

extern "C" const plat::OrdinalTable* VelmoraOrdinalTable() {
  static const plat::OrdinalExport exports[] = {plat::ExportOrdinal(1, &Answer)};
  static const plat::OrdinalTable table{plat::kOrdinalTableVersion, std::size(exports), exports};
  return &table;
}
