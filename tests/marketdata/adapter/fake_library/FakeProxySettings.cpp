// A stand-in for the system's proxy settings library. The tests configure it through the
// environment: FAKE_PROXY_HOST, when set, is the configured SOCKS proxy host.

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/libraries/OrdinalTable.h"

namespace {

void CopyBounded(char* buffer, int size, const char* text) {
  if (buffer == nullptr || size <= 0) return;
  std::strncpy(buffer, text, static_cast<std::size_t>(size - 1));
  buffer[size - 1] = '\0';
}

int ProxySettings(char* host, int hostSize, int* number, char* text1, int text1Size, char* text2, int text2Size) {
  const char* configured = std::getenv("FAKE_PROXY_HOST");
  CopyBounded(host, hostSize, configured ? configured : "");
  if (number) *number = 0;
  CopyBounded(text1, text1Size, "");
  CopyBounded(text2, text2Size, "");
  return configured != nullptr && *configured != '\0';
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const plat::OrdinalTable* VelmoraOrdinalTable() {
  static const plat::OrdinalExport exports[] = {plat::ExportOrdinal(1, &ProxySettings)};
  static const plat::OrdinalTable table{plat::kOrdinalTableVersion, std::size(exports), exports};
  return &table;
}
