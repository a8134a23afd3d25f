#pragma once
// The "Symbol" page of the "Format Symbol" sheet: the underlying symbol of the document, picked from
// the user's recently applied symbols or typed, and its point value. The page keeps the history in
// the profile, refuses symbols with a blank, and looks symbols up by company name through the
// registered lookup runner.

#include <memory>
#include <string>
#include <vector>

#include "uikit/dialog/PropertyPage.h"
#include "app/formatsymbol/SymbolLookupRunner.h"
#include "marketdata/contract/IDataVendor.h"
#include "marketdata/contract/IDataVendorEvent.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CSymbolPage final : public CPropertyPage {
 public:
  static constexpr std::size_t kMaxHistory = 15;
  static constexpr double kMinPointValue = 1.0;
  static constexpr double kMaxPointValue = 10000.0;
  static constexpr const char* kSection = "Settings";
  static constexpr const char* kLastSymbolEntry = "LastSymbol";
  static constexpr const char* kLastSymbolsEntry = "LastSymbols";
  static constexpr const char* kLookupSymbolsEntry = "Symbols";
  static constexpr const char* kEmptySymbolMessage = "Fill symbol name first";
  static constexpr const char* kBlankSymbolMessage = "Futures data is temporarily unavailable.";
  static constexpr const char* kPointValueExplanation =
      "The dollar value represented by a full point of price movement. In the case of stocks, the Point Value is "
      "usually 1, in that one point of movement represents one dollar. However, it can vary. For example, the Point "
      "Value for the S&P futures is 250, where 1 point of price movement represents 250 dollars.";

  CSymbolPage();
  ~CSymbolPage() override;

  // --- given by the sheet before the page shows ---
  IDataVendor* m_pDataVendor = nullptr;  // the page's clone, not owned; null: no lookup
  std::string m_strSymbol;               // the document's symbol; the exchange upper-cases it
  double m_dPointValue = 1.0;
  // The history as last read from the profile, newest first.
  std::vector<std::string> m_saLastSymbols;
  // The lookup "Lookup" opens; the process's registered runner unless set otherwise.
  void SetLookupRunner(std::shared_ptr<ISymbolLookupRunner> pRunner) { m_pLookupRunner = std::move(pRunner); }

  // --- page hooks ---
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  bool OnKillActive() override;
  bool OnApply() override;
  void OnDestroy() override;

  // The symbols a lookup listed merged into the profile's "Symbols": one per lookup2 hash of the
  // text (the first kept), ordered by the hash as a signed number.
  static void MergeLookupSymbols(const std::vector<std::string>& found);
  // Puts a symbol applied on the page into the profile's history, unless it is there already.
  static void AddToHistory(const std::string& symbol);

 protected:
  void CreateControls() override;

 private:
  // The page is registered on its clone while it is shown; it wants nothing delivered.
  class CQuietSink final : public IDataVendorEvent {
   public:
    void OnVendorData(const tagsFundamentalData*) override {}
    void OnVendorLastBars(const char16_t*, const tagBAR*, int) override {}
    void OnVendorEndData() override {}
    void OnVendorNotify(int, void*) override {}
    void OnVendorSeriesInfo(const tagSERIESLIST*) override {}
    void OnVendorOptionSymbols(const tagOPTIONSYMBOL*, int) override {}
  };

  void OnLookup();

  CQuietSink m_sink;
  std::shared_ptr<ISymbolLookupRunner> m_pLookupRunner;
  QComboBox* m_cbSymbol = nullptr;
  QLineEdit* m_pPointValue = nullptr;
  QPushButton* m_pLookup = nullptr;
  QLabel* m_pExplanation = nullptr;
};
