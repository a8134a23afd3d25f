#pragma once
// How a shared library of ours offers its functions by ordinal, the way callers of a DLL reach them
// with GetProcAddress(module, ordinal). The library defines one extern "C" function,
//
//   extern "C" const plat::OrdinalTable* VelmoraOrdinalTable();
//
// returning a table that lives as long as the library is loaded:
//
//   extern "C" const plat::OrdinalTable* VelmoraOrdinalTable() {
//     static const plat::OrdinalExport exports[] = {
//         plat::ExportOrdinal(3, &KvtOpenConnection),
//         plat::ExportOrdinal(4, &KvtCloseConnection),
//     };
//     static const plat::OrdinalTable table{plat::kOrdinalTableVersion, std::size(exports), exports};
//     return &table;
//   }
//
// The caller casts the function it gets back to the function's real type before calling it.

#include <cstddef>
#include <cstdint>

namespace plat {

using OrdinalFunction = void (*)();

struct OrdinalExport {
  std::uint16_t ordinal;
  OrdinalFunction function;
};

struct OrdinalTable {
  std::uint32_t version;  // kOrdinalTableVersion
  std::size_t count;
  const OrdinalExport* exports;
};

inline constexpr std::uint32_t kOrdinalTableVersion = 1;
inline constexpr char kOrdinalTableSymbol[] = "VelmoraOrdinalTable";

template <typename Function>
OrdinalExport ExportOrdinal(std::uint16_t ordinal, Function* function) {
  return {ordinal, reinterpret_cast<OrdinalFunction>(function)};
}

}  // namespace plat

extern "C" const plat::OrdinalTable* VelmoraOrdinalTable();
