#pragma once
// CNewTradeDlg: records the trades of one position. The main form ("Insert Trade for <position>")
// takes a quantity, a symbol of the document, a price and Buy or Sell, transmits the trade, and lists
// the position's trades newest first for editing and removal; every change is written to the engine
// at once, so the engine's trades always equal the list. The compact form ("Edit Trade for
// <position>") edits one trade of that list. Both show what the position holds of the chosen symbol
// before the trade and what it will hold after it.
//
// A negative quantity means the opposite side: -5 with "Buy" is a sale of 5.

#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

#include "uikit/dialog/Dialog.h"
#include "engine/positions/Holding.h"
#include "engine/positions/Trade.h"

class CTradeListModel;
class CUpDownEdit;
class CVelmoraDoc;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

class CNewTradeDlg : public CDialog {
 public:
  // The user's messages, by string id.
  static constexpr const char* kInsertFailed = "Failed to insert new trade(s).";  // 101
  static constexpr const char* kPriceNotPositive = "Price must be more than zero. Please enter valid price.";  // 103
  static constexpr const char* kUnitsZero =
      "Units can't be zero. Please enter number of units you want to trade.";  // 104
  static constexpr const char* kNoSymbol = "Please select a symbol.";
  // A change that would take a holding past the largest count a holding keeps.
  static std::string TooManyUnitsMessage();
  static constexpr unsigned kInsertFailedId = 101;
  static constexpr unsigned kPriceNotPositiveId = 103;
  static constexpr unsigned kUnitsZeroId = 104;
  static constexpr unsigned kHelpCommand = 57670;

  static constexpr const char* kCaptionTemplate = "Insert Trade for %s|Edit Trade for %s";
  static constexpr const char* kBeforeTemplate =
      "Before this trade %d units of %s were bought.|Before this trade %d units of %s were sold.";
  static constexpr const char* kAfterTemplate =
      "After this trade %d units of %s will be bought.|After this trade %d units of %s will be sold.";

  // The price starts at the symbol's default price, the side at Buy, the quantity at 0.
  CNewTradeDlg(CVelmoraDoc* pDocument, std::string position, std::string symbol, bool bMainForm,
               QWidget* pParent = nullptr);
  ~CNewTradeDlg() override;

  // Fills the (compact) dialog with a trade to edit; the "before" holding leaves that trade out.
  void SetTrade(const tagTRADE& trade);
  // With no write the compact form's OK only checks and returns the values.
  void SetNoWrite(bool bNoWrite) { m_bNoWrite = bNoWrite; }

  // The symbol's "Ask" when buying, "Bid" when selling, else its "Last"; 0 when none is current.
  void LoadDefaultPrice();
  // The trade the dialog describes: the absolute quantity, the side reversed for a negative one.
  tagTRADE GetTrade() const;
  // Writes: the main form every trade of its list (untimed ones stamped now), the compact form its
  // trade (unless it writes nothing). False, with the message shown when asked, when refused.
  bool Commit(bool bShowMessages);

  // The position's trades as the dialog holds them, oldest first.
  const std::vector<tagTRADE>& Trades() const { return m_vTrades; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // Enter on a trade of the list edits it and goes no further (it would transmit too).
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  void CreateControls();
  void FillSymbolList();
  void UpdateControlsState();
  // What the position holds of the dialog's symbol before its trade: the compact form leaves out the
  // trade it edits.
  CHolding HoldingBeforeTrade() const;
  void ReloadTrades();
  // Quantity, price and symbol of a trade to be written; false with the message shown.
  bool CheckTrade(bool bShowMessages);
  // Reads the controls back after the user changed the quantity text.
  void OnQuantityChanged();
  // Reads the controls, then shows the default price of the chosen side or symbol.
  void OnSideOrSymbolChosen();
  void OnTransmit();
  void OnEdit();
  void OnRemove();
  void OnApply();
  void OnHelp();
  void TradesChanged();
  // The trade indices of the selected list items, in the list's order.
  std::vector<int> SelectedTrades() const;
  int SelectedCount() const;

  CVelmoraDoc* m_pDocument;
  std::string m_strPosition;
  int m_nQuantity = 0;
  double m_dPrice = 0.0;
  int m_nSide = 0;  // 0 Buy, 1 Sell
  std::int32_t m_tTime = 0;
  tagTRADE m_editedTrade;  // with its side reversed; no units when no trade is edited
  std::string m_strSymbol;
  bool m_bMainForm;
  bool m_bInitialized = false;
  bool m_bLoading = false;
  bool m_bTradesChanged = false;
  bool m_bNoWrite = false;
  std::vector<tagTRADE> m_vTrades;

  CUpDownEdit* m_pQuantity = nullptr;
  QComboBox* m_pSymbol = nullptr;
  QLineEdit* m_pPrice = nullptr;
  QComboBox* m_pSide = nullptr;
  QPushButton* m_pTransmit = nullptr;
  QLabel* m_pBefore = nullptr;
  QLabel* m_pAfter = nullptr;
  QLabel* m_pTradesLabel = nullptr;
  QListView* m_pTrades = nullptr;
  CTradeListModel* m_pModel = nullptr;
  QPushButton* m_pEdit = nullptr;
  QPushButton* m_pRemove = nullptr;
  QFrame* m_pSeparator = nullptr;
  QPushButton* m_pOk = nullptr;
  QPushButton* m_pCancel = nullptr;
  QPushButton* m_pApply = nullptr;
};
