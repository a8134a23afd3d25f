#pragma once
// The "Display" page of the "Format Symbol" sheet: the expiration months of the typed underlying's
// option series, to tick those whose options the Chainscope window shows, and how many strikes,
// which option types and in which order it shows them.
//
// The page asks its own clone of the document's data source for the series of the symbol typed on
// the "Symbol" page whenever that symbol changed since its last request. The answer arrives on the
// source's data thread; the sink copies it and posts it to the Qt thread (the data thread never
// waits on the Qt thread), where it fills the rows. The page's series always belong to the symbol it
// last requested: they start as the document's selection, return to it when the document's symbol is
// requested again, and are emptied for another symbol until its list arrives. A list for another
// underlying, a second answer to one request, or a list arriving after the page closed is dropped.
// When the page closes its series are pruned to the ticked months.

#include <string>
#include <vector>

#include "uikit/dialog/PropertyPage.h"
#include "app/document/OptionChainSeriesSink.h"
#include "marketdata/contract/IDataVendor.h"
#include "marketdata/contract/IDataVendorEvent.h"

class CUpDownEdit;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class CSymbolDisplayPage final : public CPropertyPage {
 public:
  // Sort orders of the option rows, in the order of the sort box; each index is the document's
  // stored value, whose order the engine keeps (index + 1 is the engine's preset).
  static constexpr const char* kSortOrders[] = {"Type, Strike, Series", "Type, Series, Strike", "Series, Type, Strike",
                                                "Series, Strike, Type", "Strike, Type, Series", "Strike, Series, Type"};
  static constexpr int kMinStrikes = 1;
  static constexpr int kMaxStrikes = 1000;
  static constexpr int kMinListHeight = 120;  // pixels: six months show without scrolling
  static constexpr const char* kLoadingText = " loading option root data \n please wait...";

  CSymbolDisplayPage();
  ~CSymbolDisplayPage() override;

  // --- given by the sheet before the page shows ---
  IDataVendor* m_pDataVendor = nullptr;  // the page's clone, not owned; null: no requests
  int m_bShowAllStrikes = 0;
  int m_nStrikes = 1;      // strikes on each side of the underlying price
  int m_bMirrorMode = 0;   // the sort order and the option types cannot be changed
  int m_nShowOptions = 0;  // 0 all, 1 calls, 2 puts
  int m_nSortOptions = 0;  // index into kSortOrders
  // Set: the page's series may replace the document's selection. Cleared when the requested symbol
  // is not the document's; set again when a list for it arrives.
  int m_bSeriesListValid = 0;
  // The document's symbol and selection when the sheet opened; the page's series start as these.
  void SetDocumentSelection(const std::string& symbol, std::vector<tagSERIESSELECTION> series);

  // --- read by the sheet after it closed ---
  std::vector<tagSERIESSELECTION> m_vSeries;
  // The underlying whose series the page last requested, empty when it never did.
  const std::string& RequestedSymbol() const { return m_strRequestedSymbol; }
  // True when a list for the symbol last requested arrived.
  bool ListArrived() const { return m_bListArrived; }
  // Clears the valid flag when the symbol is not the one whose series the page holds (the symbol
  // last requested, or the document's before any request).
  void InvalidateUnlessRequested(const std::string& symbol);

  // --- page hooks ---
  bool OnInitDialog() override;
  bool OnSetActive() override;
  void OnDestroy() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // --- controls, while the page is built ---
  QTreeWidget* ExpirationList() const { return m_lcExpirations; }
  QLabel* LoadingLabel() const { return m_stLoading; }

 protected:
  void CreateControls() override;

 private:
  // The list arriving on the Qt thread (the page's "series list ready"): rows, series and flag.
  void OnSeriesListReady(const tagSERIESLIST& list, int nRequest);
  void RequestSeries(const std::string& symbol);
  void ShowLoadingLabel();
  void HideLoadingLabel();
  void AddMonthRow(const tagEXPIRYMONTH& month, bool bTicked);
  void SetAllTicks(bool bTicked);
  void OnAllStrikesClicked();
  void OnSetDefault();
  void EnableStrikeCount();
  // The ticks turned into the new selection, when the page closes.
  void PruneToTickedMonths();

  COptionChainSeriesSink m_sink{this, [this](int nRequest, const tagSERIESLIST& list) { OnSeriesListReady(list, nRequest); }};
  std::string m_strRequestedSymbol;
  std::string m_strDocSymbol;
  std::vector<tagSERIESSELECTION> m_vDocSeries;
  // Counts requests and page closings: a posted list carries the count it was made under.
  int m_nRequest = 0;
  bool m_bListArrived = false;

  QTreeWidget* m_lcExpirations = nullptr;
  QLabel* m_stLoading = nullptr;
  QCheckBox* m_pAllStrikes = nullptr;
  CUpDownEdit* m_spinStrikes = nullptr;
  QComboBox* m_cbSortBy = nullptr;
  std::vector<QAbstractButton*> m_vShowButtons;
};
