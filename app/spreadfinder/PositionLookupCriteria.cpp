// What a Spreadfinder search looks for, which parts the user set, and how they are kept.

#include "app/spreadfinder/PositionLookupCriteria.h"

#include "uikit/docview/Application.h"
#include "uikit/docview/Archive.h"
#include "engine/spreadfinder/SpreadfinderApi.h"
#include "engine/values/HashedString.h"
#include "platform/text/Strings.h"

namespace {

// Each strategy's hash takes four bytes in stored data, both in the profile value and in a
// document's view state.
constexpr std::size_t kHashBytes = 4;

// Reads the lowest byte first, the same order HashBytes writes, so bytes 04 03 02 01 give
// 0x01020304.
std::uint32_t ReadLittleEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

std::vector<std::string> SpreadfinderStrategyNames() {
  std::vector<std::string> names;
  // The catalogue call advances this cursor itself; the loop ends when it returns null.
  int nPosition = 0;
  while (const char16_t* pszName = SpreadfinderNextStrategy(&nPosition)) names.push_back(plat::Utf16ToUtf8(pszName));
  return names;
}

std::uint32_t CPositionLookupCriteria::StrategyHash(const std::string& name) { return JenkinsHashBytes(name); }

std::vector<std::uint8_t> CPositionLookupCriteria::HashBytes(const std::vector<std::string>& names) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(names.size() * kHashBytes);
  for (const std::string& name : names) {
    const std::uint32_t nHash = StrategyHash(name);
    // Shifts 0, 8, 16 and 24 emit the hash low byte first: 0x01020304 becomes 04 03 02 01.
    for (int nShift = 0; nShift < 32; nShift += 8) bytes.push_back(static_cast<std::uint8_t>(nHash >> nShift));
  }
  return bytes;
}

std::map<std::uint32_t, std::string> CPositionLookupCriteria::CatalogueByHash() {
  std::map<std::uint32_t, std::string> catalogue;
  // When two names share a hash, the later one in catalogue order overwrites the earlier.
  for (std::string& name : SpreadfinderStrategyNames()) catalogue[StrategyHash(name)] = std::move(name);
  return catalogue;
}

std::vector<std::string> CPositionLookupCriteria::NamesOfHashes(const std::vector<std::uint32_t>& hashes) {
  const std::map<std::uint32_t, std::string> catalogue = CatalogueByHash();
  std::vector<std::string> names;
  for (const std::uint32_t nHash : hashes) {
    const auto found = catalogue.find(nHash);
    // A hash the catalogue no longer knows is skipped, so the result can be shorter than the
    // input.
    if (found != catalogue.end()) names.push_back(found->second);
  }
  return names;
}

void CPositionLookupCriteria::LoadDefaults() {
  const CAppProfile* pProfile = AfxGetProfile();
  // Only a capital the user has not set is replaced; with no profile it falls back to 5000.
  if (!IsSet(kCapitalSet))
    m_nCapital = pProfile != nullptr ? pProfile->GetProfileInt(kDefaultsSection, kCapitalEntry, kDefaultCapital)
                                     : kDefaultCapital;
  if (IsSet(kStrategiesSet) || pProfile == nullptr) return;
  const auto stored = pProfile->GetProfileBinary(kDefaultsSection, kStrategyHashesEntry);
  // A stored value of, say, 6 bytes is not a whole number of hashes, so the strategies stay as
  // they were.
  if (!stored || stored->empty() || stored->size() % kHashBytes != 0) return;
  std::vector<std::uint32_t> hashes;
  for (std::size_t i = 0; i < stored->size(); i += kHashBytes) hashes.push_back(ReadLittleEndian32(stored->data() + i));
  m_vStrategies = NamesOfHashes(hashes);
}

void CPositionLookupCriteria::SaveDefaults() const {
  CAppProfile* pProfile = AfxGetProfile();
  if (pProfile == nullptr) return;
  pProfile->WriteProfileBinary(kDefaultsSection, kStrategyHashesEntry, HashBytes(m_vStrategies));
  pProfile->WriteProfileInt(kDefaultsSection, kCapitalEntry, m_nCapital);
}

void CPositionLookupCriteria::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<std::int32_t>(m_vStrategies.size());
    // Names go out as hashes only; the load below reads the count, then the hashes, then the
    // numbers in this same order.
    for (const std::string& name : m_vStrategies) ar << StrategyHash(name);
    ar << static_cast<std::int32_t>(m_nFlags) << static_cast<std::int32_t>(m_nCapital)
       << static_cast<std::int32_t>(m_nHoldingPeriod) << m_dTargetPrice << m_dVolatility;
    return;
  }
  std::int32_t nCount = 0;
  ar >> nCount;
  // A negative count is rejected before it is turned into a byte length.
  if (nCount < 0) throw CArchiveException(CArchiveException::generic, "a negative count of strategies");
  // ReadBytes checks the length against what is left before it allocates anything.
  const std::vector<std::uint8_t> bytes = ar.ReadBytes(static_cast<std::size_t>(nCount) * kHashBytes);
  std::vector<std::uint32_t> hashes;
  for (std::size_t i = 0; i < bytes.size(); i += kHashBytes) hashes.push_back(ReadLittleEndian32(bytes.data() + i));
  // Everything is read into a separate object first, so an exception midway leaves this object
  // untouched.
  CPositionLookupCriteria loaded;
  std::int32_t nFlags = 0, nCapital = 0, nHoldingPeriod = 0;
  ar >> nFlags >> nCapital >> nHoldingPeriod >> loaded.m_dTargetPrice >> loaded.m_dVolatility;
  loaded.m_vStrategies = NamesOfHashes(hashes);
  // Marking strategies and capital as set keeps a later LoadDefaults from replacing the loaded
  // values with the profile's.
  loaded.m_nFlags = nFlags | kStrategiesSet | kCapitalSet;
  loaded.m_nCapital = nCapital;
  loaded.m_nHoldingPeriod = nHoldingPeriod;
  *this = std::move(loaded);
}
