#pragma once
// CCompressionSettings: the bar compression of a document's underlying and how often its engine
// recalculates. The defaults of new documents live in the application's profile, section "Settings".

#include <cstdint>

class CAppProfile;

// enumCompression
inline constexpr int INTRA_DAY = 0;
inline constexpr int VMDAILY = 1;
inline constexpr int WEEKLY = 2;

struct CCompressionSettings {
  static constexpr const char* kSection = "Settings";
  // The profile's own spelling.
  static constexpr const char* kCompressionEntry = "Commpression";
  static constexpr const char* kMinutesEntry = "Minutes Bar";
  static constexpr const char* kCalculateEntry = "Calculate";
  static constexpr const char* kSecondsEntry = "Calculate seconds";

  std::int32_t m_nCompression = VMDAILY;  // 0 intraday, 1 daily, 2 weekly
  std::int32_t m_nMinutes = 1;            // minutes per intraday bar
  std::int32_t m_nCalculate = 1;          // 1 real time, 0 every m_nSeconds seconds
  std::int32_t m_nSeconds = 15;

  // Reads the four defaults from the running application's profile (missing values: the ones above).
  void LoadDefaults();
  void LoadDefaults(const CAppProfile* pProfile);
  // Writes them as the defaults of new documents: seconds, minutes, calculate, compression.
  void SaveDefaults() const;
  void SaveDefaults(CAppProfile* pProfile) const;

  friend bool operator==(const CCompressionSettings&, const CCompressionSettings&) = default;
};
