#include "platform/libraries/LoaderAudit.h"

#include <algorithm>

#include "platform/libraries/audit/LoaderAuditInterface.h"

// Offered to the auditing library among the program's dynamic symbols (velmora_platform_libraries'
// link options export it), which fills it in before any code of the program runs; read only after.
extern "C" __attribute__((visibility("default"))) VelmoraLoaderAuditTable velmora_loader_audit_table;
VelmoraLoaderAuditTable velmora_loader_audit_table{};

namespace plat {
namespace {

const VelmoraLoaderAuditTable* Table() {
  const VelmoraLoaderAuditTable& table = velmora_loader_audit_table;
  return table.version == kVelmoraLoaderAuditVersion && table.forget && table.passedBy ? &table : nullptr;
}

}  // namespace

std::optional<std::filesystem::path> ActiveLoaderAudit() {
  if (const VelmoraLoaderAuditTable* table = Table()) return std::filesystem::path(table->file);
  return std::nullopt;
}

void ForgetPassedByPaths() {
  if (const VelmoraLoaderAuditTable* table = Table()) table->forget();
}

std::string PassedByPaths() {
  const VelmoraLoaderAuditTable* table = Table();
  if (!table) return {};
  std::string text(1024, '\0');
  std::size_t length = table->passedBy(text.data(), text.size());
  if (length >= text.size()) {
    text.assign(length + 1, '\0');
    length = table->passedBy(text.data(), text.size());
  }
  text.resize(std::min(length, text.size() - 1));
  return text;
}

}  // namespace plat
