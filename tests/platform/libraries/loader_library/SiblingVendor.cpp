// A vendor's library that needs two siblings beside it ($ORIGIN): ordinal 1 answers through the one
// that uses the other's function.

#include <iterator>

#include "platform/libraries/OrdinalTable.h"

extern "C" int VelmoraSiblingB();
extern "C" int VelmoraSiblingC();

namespace {

int Answer() { return VelmoraSiblingB(); }
int SiblingAnswer() { return VelmoraSiblingC(); }

}  // namespace

extern "C" const plat::OrdinalTable* VelmoraOrdinalTable() {
  static const plat::OrdinalExport exports[] = {plat::ExportOrdinal(1, &Answer), plat::ExportOrdinal(2, &SiblingAnswer)};
  static const plat::OrdinalTable table{plat::kOrdinalTableVersion, std::size(exports), exports};
  return &table;
}
