#pragma once
// The "Data Compression" page of the "Format Symbol" sheet: the bar compression of the underlying's
// history (intraday bars of some minutes, daily or weekly bars) that indicators and models are
// calculated on, and how often the document's engine recalculates (in real time or every N seconds).
// It edits one CCompressionSettings; "Set default" stores it as the defaults of new documents.
// Intraday minutes and calculation seconds below 1 are refused with a message.

#include <vector>

#include "uikit/dialog/PropertyPage.h"
#include "app/document/CompressionSettings.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;

class CDataCompressionPage final : public CPropertyPage {
 public:
  static constexpr const char* kMinutesMessage = "Please enter a number of minutes of at least 1 per intra-day bar.";
  static constexpr const char* kSecondsMessage = "Please enter a number of seconds of at least 1 between calculations.";

  // Starts from the profile's defaults.
  CDataCompressionPage();

  CCompressionSettings m_settings;

  void DoDataExchange(CDataExchange* pDX) override;

 protected:
  void CreateControls() override;

 private:
  void EnableMinutesAndSeconds();
  void OnSetDefault();

  std::vector<QAbstractButton*> m_vCompressionButtons;
  std::vector<QAbstractButton*> m_vCalculateButtons;
  QComboBox* m_cbMinutes = nullptr;
  QLineEdit* m_pSeconds = nullptr;
};
