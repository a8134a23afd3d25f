// String lists read from and written to the profile in their archive form.

#include "app/formatsymbol/ProfileStringArray.h"

#include "uikit/docview/Archive.h"
#include "uikit/profile/AppProfile.h"

bool ReadProfileStringArray(const CAppProfile& profile, std::string_view section, std::string_view entry,
                            std::vector<std::string>& strings) {
  std::optional<std::vector<std::uint8_t>> value = profile.GetProfileBinary(section, entry);
  if (!value) return false;
  strings.clear();
  CMemFile file(std::move(*value));
  CArchive archive(file, CArchive::load);
  try {
    archive.ReadStringArray(strings);
  } catch (const CArchiveException&) {
    // What was read before the damage stays; a list longer than any this program stores is not read at all.
  }
  return true;
}

bool WriteProfileStringArray(CAppProfile& profile, std::string_view section, std::string_view entry,
                             const std::vector<std::string>& strings) {
  CMemFile file;
  {
    CArchive archive(file, CArchive::store);
    archive.WriteStringArray(strings);
  }
  return profile.WriteProfileBinary(section, entry, file.Bytes());
}
