// The default bar compression and recalculation of new documents, read from and written to the profile.

#include "app/document/CompressionSettings.h"

#include "uikit/docview/Application.h"
#include "uikit/profile/AppProfile.h"

// Uses the running application's profile; when there is none, the built-in defaults remain.
void CCompressionSettings::LoadDefaults() { LoadDefaults(AfxGetProfile()); }

// Resets to the struct's defaults first, so a missing entry or a null profile gives those defaults
// and not the earlier values: with no "Minutes Bar" entry, for example, m_nMinutes is 1.
void CCompressionSettings::LoadDefaults(const CAppProfile* pProfile) {
  *this = CCompressionSettings{};
  if (pProfile == nullptr) return;
  m_nCompression = pProfile->GetProfileInt(kSection, kCompressionEntry, m_nCompression);
  m_nMinutes = pProfile->GetProfileInt(kSection, kMinutesEntry, m_nMinutes);
  m_nCalculate = pProfile->GetProfileInt(kSection, kCalculateEntry, m_nCalculate);
  m_nSeconds = pProfile->GetProfileInt(kSection, kSecondsEntry, m_nSeconds);
}

// Writes to the running application's profile.
void CCompressionSettings::SaveDefaults() const { SaveDefaults(AfxGetProfile()); }

void CCompressionSettings::SaveDefaults(CAppProfile* pProfile) const {
  // With no profile nothing is written, and the stored defaults stay as they were.
  if (pProfile == nullptr) return;
  pProfile->WriteProfileInt(kSection, kSecondsEntry, m_nSeconds);
  pProfile->WriteProfileInt(kSection, kMinutesEntry, m_nMinutes);
  pProfile->WriteProfileInt(kSection, kCalculateEntry, m_nCalculate);
  pProfile->WriteProfileInt(kSection, kCompressionEntry, m_nCompression);
}
