// The trade dialog: a position's trades entered, transmitted, listed, edited and removed.

#include "app/trade/NewTradeDlg.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <ctime>

#include "uikit/dialog/FixedPointExchange.h"
#include "uikit/dialog/NumberBox.h"
#include "uikit/dialog/UpDownEdit.h"
#include "uikit/docview/Application.h"
#include "uikit/docview/MDIFrame.h"
#include "app/document/VelmoraDoc.h"
#include "app/trade/TradeTexts.h"
#include "columns/base/ColumnKinds.h"
#include "platform/text/Strings.h"

namespace {

// The part of a two-part template ("first|second").
std::string TemplatePart(const char* pszTemplate, bool bFirst) {
  // With no bar, both parts are the whole text. With "A|B", the first part is "A" and the second
  // is "B".
  const std::string text(pszTemplate);
  const std::size_t bar = text.find('|');
  if (bar == std::string::npos) return text;
  return bFirst ? text.substr(0, bar) : text.substr(bar + 1);
}

// Puts the units in place of the first "%d" and the text in place of the first "%s" that follow.
std::string FormatTemplate(std::string text, const std::int64_t* pUnits, const std::string& value) {
  // Only the first "%d" is replaced, and only when units are given. For example, "Hold %d of %s"
  // with 5 and "XYZ" gives "Hold 5 of XYZ".
  if (pUnits != nullptr) {
    const std::size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(*pUnits));
  }
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

std::string HoldingText(const char* pszTemplate, const CHolding& holding, const std::string& symbol) {
  // Counted in full: a trade the position refuses shows how far past the count it would go.
  const std::int64_t nUnits = holding.CountUnits();
  // The long or short part of the template is chosen by the holding's side, and its unit count
  // fills "%d".
  return FormatTemplate(TemplatePart(pszTemplate, holding.IsLong()), &nUnits, symbol);
}

// Seconds since the epoch, truncated to 32 bits, used to stamp trades.
std::int32_t Now() { return static_cast<std::int32_t>(std::time(nullptr)); }

void ShowWarning(const std::string& text, unsigned nId) {
  AfxMessageBox(text, prompt::MB_OK | prompt::MB_ICONEXCLAMATION, nId);
}

// A drop-down list that asks for its items again each time it opens.
class CRefillingComboBox final : public QComboBox {
 public:
  // Refilling just before the popup opens lets the list show the document's symbols as they are at
  // that moment.
  CRefillingComboBox(QWidget* pParent, std::function<void()> refill) : QComboBox(pParent), m_refill(std::move(refill)) {}
  void showPopup() override {
    m_refill();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> m_refill;
};

}  // namespace

// The trades of the dialog, newest first: item i shows trade count - 1 - i.
class CTradeListModel final : public QAbstractListModel {
 public:
  // The model keeps a reference to the dialog's trade vector, not a copy. Every change to that
  // vector must be followed by Reset, Redraw or RedrawAll, or the view shows stale rows.
  CTradeListModel(const std::vector<tagTRADE>& trades, int nDecimals, QObject* pParent)
      : QAbstractListModel(pParent), m_trades(trades), m_nDecimals(nDecimals) {}

  // With 3 trades, row 0 shows trade 2 and row 2 shows trade 0. The mapping is its own inverse, so
  // RowOf uses the same formula.
  int TradeOf(int nRow) const { return static_cast<int>(m_trades.size()) - 1 - nRow; }
  int RowOf(int nTrade) const { return TradeOf(nTrade); }
  // An empty reset, because the vector has already been changed in place; it only makes views
  // requery every row.
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  void Redraw(int nRow) { emit dataChanged(index(nRow), index(nRow)); }
  void RedrawAll() {
    // With no trades, index(-1) would be invalid, so nothing is signalled.
    if (!m_trades.empty()) emit dataChanged(index(0), index(rowCount() - 1));
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(m_trades.size());
  }
  QVariant data(const QModelIndex& item, int nRole) const override {
    const int nTrade = TradeOf(item.row());
    // nTrade is worked out before the index is checked, but it is only used after both checks
    // pass.
    if (!item.isValid() || nTrade < 0 || nTrade >= static_cast<int>(m_trades.size())) return {};
    const tagTRADE& trade = m_trades[static_cast<std::size_t>(nTrade)];
    if (nRole == Qt::DisplayRole) return QString::fromStdString(Text(trade));
    // A trade with no time has not been written yet; it is drawn in the disabled text colour until
    // Commit stamps it.
    if (nRole == Qt::ForegroundRole && trade.tTime == 0)
      return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    return {};
  }

 private:
  std::string Text(const tagTRADE& trade) const {
    // A trade with no time begins with just a space where the time would be.
    return (trade.tTime != 0 ? FormatTradeTime(trade.tTime) : std::string()) + " " +
           (trade.bIsBuy != 0 ? "Buy" : "Sell") + " " + std::to_string(trade.nUnits) + " Units of " +
           plat::Utf16ToUtf8(trade.strSymbol) + " at " + FormatFixed(trade.dPrice, m_nDecimals) + " Price";
  }

  const std::vector<tagTRADE>& m_trades;
  int m_nDecimals;
};

CNewTradeDlg::CNewTradeDlg(CVelmoraDoc* pDocument, std::string position, std::string symbol, bool bMainForm,
                           QWidget* pParent)
    : CDialog(pParent),
      m_pDocument(pDocument),
      m_strPosition(std::move(position)),
      m_strSymbol(std::move(symbol)),
      m_bMainForm(bMainForm) {
  // Zero units means no trade is being edited, which HoldingBeforeTrade checks. The price is
  // loaded before the controls exist, from the starting side and symbol.
  m_editedTrade.nUnits = 0;
  LoadDefaultPrice();
  CreateControls();
}

CNewTradeDlg::~CNewTradeDlg() = default;

void CNewTradeDlg::CreateControls() {
  auto* pLayout = new QVBoxLayout(this);
  pLayout->setSpacing(8);

  // The entry row: each field under its label, Transmit beside them.
  auto* pEntry = new QGridLayout;
  pEntry->setHorizontalSpacing(8);
  pEntry->setVerticalSpacing(3);
  auto addField = [&](int nColumn, const char* pszLabel, QWidget* pField) {
    auto* pLabel = new QLabel(QString::fromUtf8(pszLabel), this);
    pLabel->setBuddy(pField);
    pEntry->addWidget(pLabel, 0, nColumn);
    pEntry->addWidget(pField, 1, nColumn);
  };
  m_pQuantity = new CUpDownEdit(this);
  m_pQuantity->setObjectName("quantity");
  m_pQuantity->setMinimumWidth(90);
  // Any count up to the largest, a sale as a negative one.
  FitNumberBox(m_pQuantity, IntegerRangeTexts(-INT_MAX, INT_MAX));
  addField(0, "&Quantity", m_pQuantity);
  // The symbol list is rebuilt from the document each time it drops down.
  m_pSymbol = new CRefillingComboBox(this, [this] { FillSymbolList(); });
  m_pSymbol->setObjectName("symbol");
  m_pSymbol->setMinimumWidth(150);
  m_pSymbol->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  addField(1, "&Symbol", m_pSymbol);
  m_pPrice = new QLineEdit(this);
  m_pPrice->setObjectName("price");
  m_pPrice->setMinimumWidth(90);
  m_pPrice->setAlignment(Qt::AlignRight);
  addField(2, "&Price", m_pPrice);
  m_pSide = new QComboBox(this);
  m_pSide->setObjectName("orderType");
  m_pSide->addItems({QStringLiteral("Buy"), QStringLiteral("Sell")});
  addField(3, "&Order Type", m_pSide);
  m_pTransmit = new QPushButton(QStringLiteral("&Transmit"), this);
  m_pTransmit->setObjectName("transmit");
  pEntry->addWidget(m_pTransmit, 1, 4);
  // The symbol column takes any spare width.
  pEntry->setColumnStretch(1, 1);
  pLayout->addLayout(pEntry);

  // What the position holds of the symbol: engine texts, never markup.
  m_pBefore = new QLabel(this);
  m_pBefore->setObjectName("before");
  m_pAfter = new QLabel(this);
  m_pAfter->setObjectName("after");
  for (QLabel* pLabel : {m_pBefore, m_pAfter}) {
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setWordWrap(true);
    pLayout->addWidget(pLabel);
  }

  m_pTradesLabel = new QLabel(QStringLiteral("E&xisting Trades"), this);
  pLayout->addSpacing(4);
  pLayout->addWidget(m_pTradesLabel);
  auto* pListRow = new QHBoxLayout;
  m_pTrades = new QListView(this);
  m_pTrades->setObjectName("trades");
  m_pTrades->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_pTrades->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_pTrades->setUniformItemSizes(true);
  m_pTrades->setMinimumHeight(150);
  m_pModel = new CTradeListModel(m_vTrades, m_pDocument->GetDecimalDigits(), this);
  m_pTrades->setModel(m_pModel);
  m_pTradesLabel->setBuddy(m_pTrades);
  pListRow->addWidget(m_pTrades, 1);
  auto* pListButtons = new QVBoxLayout;
  m_pEdit = new QPushButton(QStringLiteral("&Edit..."), this);
  m_pEdit->setObjectName("edit");
  m_pRemove = new QPushButton(QStringLiteral("&Remove"), this);
  m_pRemove->setObjectName("remove");
  pListButtons->addWidget(m_pEdit);
  pListButtons->addWidget(m_pRemove);
  pListButtons->addStretch(1);
  pListRow->addLayout(pListButtons);
  pLayout->addLayout(pListRow, 1);

  m_pSeparator = new QFrame(this);
  m_pSeparator->setFrameShape(QFrame::HLine);
  m_pSeparator->setFrameShadow(QFrame::Sunken);
  pLayout->addWidget(m_pSeparator);
  auto* pButtons = new QHBoxLayout;
  pButtons->addStretch(1);
  m_pOk = new QPushButton(QStringLiteral("OK"), this);
  m_pOk->setObjectName("ok");
  m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_pCancel->setObjectName("cancel");
  m_pApply = new QPushButton(QStringLiteral("Apply"), this);
  m_pApply->setObjectName("apply");
  m_pApply->hide();
  for (QPushButton* pButton : {m_pOk, m_pCancel, m_pApply}) pButtons->addWidget(pButton);
  pLayout->addLayout(pButtons);

  // Only the default button answers Enter.
  for (QPushButton* pButton : {m_pTransmit, m_pEdit, m_pRemove, m_pOk, m_pCancel, m_pApply})
    pButton->setAutoDefault(false);

  setTabOrder(m_pQuantity, m_pSymbol);
  setTabOrder(m_pSymbol, m_pPrice);
  setTabOrder(m_pPrice, m_pSide);
  setTabOrder(m_pSide, m_pTransmit);
  setTabOrder(m_pTransmit, m_pTrades);
  setTabOrder(m_pTrades, m_pEdit);
  setTabOrder(m_pEdit, m_pRemove);
  setTabOrder(m_pRemove, m_pOk);
  setTabOrder(m_pOk, m_pCancel);

  // The up-down edit's inner line edit signals on every keystroke, so the before and after texts
  // follow the quantity as it is typed.
  connect(m_pQuantity->findChild<QLineEdit*>(), &QLineEdit::textChanged, this, [this] { OnQuantityChanged(); });
  connect(m_pSymbol, &QComboBox::activated, this, [this] { OnSideOrSymbolChosen(); });
  connect(m_pSide, &QComboBox::activated, this, [this] { OnSideOrSymbolChosen(); });
  connect(m_pTransmit, &QPushButton::clicked, this, [this] { OnTransmit(); });
  connect(m_pEdit, &QPushButton::clicked, this, [this] { OnEdit(); });
  connect(m_pRemove, &QPushButton::clicked, this, [this] { OnRemove(); });
  connect(m_pApply, &QPushButton::clicked, this, [this] { OnApply(); });
  connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  // In the main form Cancel is relabelled Help and opens help instead of closing the dialog.
  connect(m_pCancel, &QPushButton::clicked, this, [this] {
    if (m_bMainForm) {
      OnHelp();
    } else {
      OnCancel();
    }
  });
  connect(m_pTrades, &QAbstractItemView::doubleClicked, this, [this] { OnEdit(); });
  m_pTrades->installEventFilter(this);
  // The Edit and Remove buttons follow the selection count.
  connect(m_pTrades->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateControlsState(); });
}

bool CNewTradeDlg::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pWatched == m_pTrades && pEvent->type() == QEvent::KeyPress) {
    const int nKey = static_cast<QKeyEvent*>(pEvent)->key();
    // Enter on the list with a current item opens the editor and is consumed. Otherwise it goes on
    // to the default button.
    if ((nKey == Qt::Key_Return || nKey == Qt::Key_Enter) && m_pTrades->currentIndex().isValid()) {
      OnEdit();
      return true;
    }
  }
  return CDialog::eventFilter(pWatched, pEvent);
}

// Loads a trade for editing. m_editedTrade keeps a copy with its side flipped, so that
// HoldingBeforeTrade can apply it to take the original trade back out of the holding.
void CNewTradeDlg::SetTrade(const tagTRADE& trade) {
  m_nQuantity = trade.nUnits;
  m_dPrice = trade.dPrice;
  // Side index 0 is Buy and 1 is Sell, matching the order of m_pSide's items.
  m_nSide = trade.bIsBuy != 0 ? 0 : 1;
  m_tTime = trade.tTime;
  m_strSymbol = plat::Utf16ToUtf8(trade.strSymbol);
  m_editedTrade = trade;
  m_editedTrade.bIsBuy = trade.bIsBuy != 0 ? 0 : 1;
}

void CNewTradeDlg::LoadDefaultPrice() {
  // A buy is priced from Ask and a sale from Bid, with Last as the fallback. The first value that
  // is finite and not DBL_MAX wins; otherwise the price is 0.
  const char* pszSide = m_nSide == 0 ? "Ask" : "Bid";
  for (const char* pszColumn : {pszSide, "Last"}) {
    double dValue = 0.0;
    if (m_pDocument->GetOutputDouble(0, m_strSymbol.c_str(), pszColumn, pszColumn, &dValue, 0, true) &&
        std::isfinite(dValue) && dValue != DBL_MAX) {
      m_dPrice = dValue;
      return;
    }
  }
  m_dPrice = 0.0;
}

tagTRADE CNewTradeDlg::GetTrade() const {
  tagTRADE trade;
  trade.nUnits = m_nQuantity < 0 ? -m_nQuantity : m_nQuantity;  // never INT_MIN: the exchange refuses it
  trade.dPrice = m_dPrice;
  const bool bBuy = m_nSide == 0;
  // A negative quantity turns the chosen side around: -5 with Buy chosen gives a Sell of 5 units.
  trade.bIsBuy = (m_nQuantity < 0 ? !bBuy : bBuy) ? 1 : 0;
  trade.tTime = m_tTime;
  trade.strSymbol = plat::Utf8ToUtf16(m_strSymbol);
  return trade;
}

bool CNewTradeDlg::OnInitDialog() {
  m_pQuantity->SetRange(0, INT_MAX);
  FillSymbolList();
  // m_bLoading keeps the text change from the load out of OnQuantityChanged, and m_bInitialized
  // stays false until the first load is done.
  m_bLoading = true;
  UpdateData(false);
  m_bLoading = false;
  m_bInitialized = true;

  const QString position = QString::fromStdString(CVelmoraDoc::GetItemName(m_strPosition));
  // The caption part is chosen by m_bMainForm, and every "%s" in it becomes the position's item
  // name.
  setWindowTitle(QString::fromStdString(TemplatePart(kCaptionTemplate, m_bMainForm)).replace("%s", position));

  if (m_bMainForm) {
    m_pCancel->setText(QStringLiteral("Help"));
    m_pTransmit->setDefault(true);
    ReloadTrades();
  } else {
    // The edit form keeps only the entry row, the holding texts and OK and Cancel. Its height is
    // then fixed to what those need.
    for (QWidget* pWidget : std::initializer_list<QWidget*>{m_pApply, m_pTrades, m_pTradesLabel, m_pEdit,
                                                           m_pTransmit, m_pRemove})
      pWidget->hide();
    m_pOk->setDefault(true);
  }
  UpdateControlsState();
  adjustSize();
  if (!m_bMainForm) setFixedHeight(sizeHint().height());
  m_pQuantity->setFocus(Qt::OtherFocusReason);
  m_pQuantity->SelectAllText();
  // False because focus is set here, on the quantity with its text selected.
  return false;
}

void CNewTradeDlg::FillSymbolList() {
  // The choice made so far is kept: the current text once the list has items, the dialog's symbol
  // before that.
  const QString current = m_pSymbol->count() > 0 ? m_pSymbol->currentText() : QString::fromStdString(m_strSymbol);
  StringArray symbols;
  m_pDocument->GetSymbolList(COLUMN_KIND_ASSET, symbols, 0, nullptr);
  m_pDocument->GetSymbolList(COLUMN_KIND_OPTION, symbols, 0, nullptr);
  // A symbol the document no longer lists stays choosable, so editing a trade never loses it.
  if (!current.isEmpty() && std::find(symbols.begin(), symbols.end(), current.toStdString()) == symbols.end())
    symbols.push_back(current.toStdString());
  m_pSymbol->clear();
  for (const std::string& symbol : symbols) m_pSymbol->addItem(QString::fromStdString(symbol));
  // When the text is not found, the index is -1 and nothing is selected.
  m_pSymbol->setCurrentIndex(m_pSymbol->findText(current, Qt::MatchExactly));
}

void CNewTradeDlg::DoDataExchange(CDataExchange* pDX) {
  // The symbol: the list's exact item.
  pDX->PrepareCtrl(m_pSymbol);
  if (pDX->m_bSaveAndValidate) {
    m_strSymbol = m_pSymbol->currentText().toStdString();
  } else {
    if (m_pSymbol->findText(QString::fromStdString(m_strSymbol), Qt::MatchExactly) < 0 && !m_strSymbol.empty())
      m_pSymbol->addItem(QString::fromStdString(m_strSymbol));
    m_pSymbol->setCurrentIndex(m_pSymbol->findText(QString::fromStdString(m_strSymbol), Qt::MatchExactly));
  }
  // The quantity passes through a local, so INT_MIN is refused before it is ever stored in
  // m_nQuantity, which GetTrade negates.
  int nQuantity = m_nQuantity;
  DDX_Text(pDX, m_pQuantity, nQuantity);
  // The one int whose opposite is no 32-bit size is refused before it becomes the dialog's.
  if (pDX->m_bSaveAndValidate && nQuantity == INT_MIN) {
    AfxMessageBox(kParseIntMessage, prompt::MB_OK | prompt::MB_ICONEXCLAMATION);
    pDX->Fail();
  }
  m_nQuantity = nQuantity;
  DDX_CBIndex(pDX, m_pSide, m_nSide);
  DDX_TextFixed(pDX, m_pPrice, m_dPrice, m_pDocument->GetDecimalDigits());
  // Every exchange, in either direction, refreshes the holding texts and the button states.
  UpdateControlsState();
}

std::string CNewTradeDlg::TooManyUnitsMessage() {
  return "A position can hold at most " + std::to_string(CHolding::kMaxUnits) +
         " units of one symbol. Please enter fewer units.";
}

// The document's holding of this symbol in the position. In the edit form, applying the flipped
// copy of the edited trade takes that trade back out, but only when it is of the same symbol.
CHolding CNewTradeDlg::HoldingBeforeTrade() const {
  CHolding holding;
  m_pDocument->GetHolding(m_strPosition.c_str(), m_strSymbol.c_str(), holding);
  // The trade being edited is not part of what was held before it, when it is of this symbol.
  if (!m_bMainForm && m_editedTrade.nUnits > 0 && plat::Utf16ToUtf8(m_editedTrade.strSymbol) == m_strSymbol)
    holding.ApplyTrade(m_editedTrade);
  return holding;
}

void CNewTradeDlg::UpdateControlsState() {
  CHolding holding = HoldingBeforeTrade();
  m_pBefore->setText(QString::fromStdString(HoldingText(kBeforeTemplate, holding, m_strSymbol)));
  // The after text is the holding before, with the trade now entered applied to it.
  holding.ApplyTrade(GetTrade());
  m_pAfter->setText(QString::fromStdString(HoldingText(kAfterTemplate, holding, m_strSymbol)));

  // In the main form OK reads Close and is always enabled; in the edit form it needs a nonzero
  // quantity.
  m_pOk->setEnabled(m_bMainForm || m_nQuantity != 0);
  m_pOk->setText(m_bMainForm ? QStringLiteral("Close") : QStringLiteral("OK"));
  m_pTransmit->setEnabled(m_nQuantity != 0);
  const int nSelected = SelectedCount();
  m_pEdit->setEnabled(nSelected == 1);
  m_pRemove->setEnabled(nSelected >= 1);
  // Apply is enabled only in the main form, and only while there are trades not yet written.
  m_pApply->setEnabled(m_bMainForm && m_bTradesChanged);
}

void CNewTradeDlg::ReloadTrades() {
  m_vTrades.clear();
  m_pDocument->GetPositionTrades(m_strPosition.c_str(), m_vTrades);
  m_pModel->Reset();
}

int CNewTradeDlg::SelectedCount() const {
  // Zero when the view has no selection model.
  return m_pTrades->selectionModel() != nullptr ? static_cast<int>(m_pTrades->selectionModel()->selectedRows().size())
                                                : 0;
}

std::vector<int> CNewTradeDlg::SelectedTrades() const {
  // Rows are sorted ascending, so the trade indices come out descending. With 4 trades, rows 0 and
  // 2 give trades 3 and 1.
  std::vector<int> rows;
  for (const QModelIndex& item : m_pTrades->selectionModel()->selectedRows()) rows.push_back(item.row());
  std::sort(rows.begin(), rows.end());
  std::vector<int> trades;
  for (const int nRow : rows) trades.push_back(m_pModel->TradeOf(nRow));
  return trades;
}

bool CNewTradeDlg::CheckTrade(bool bShowMessages) {
  std::string message;
  unsigned nId = 0;
  QWidget* pControl = nullptr;
  // The first failing check decides the message and the control. The price test written as !(price
  // > 0) also refuses NaN. The symbol and too-many-units messages carry id 0.
  if (m_nQuantity == 0) {
    message = kUnitsZero, nId = kUnitsZeroId, pControl = m_pQuantity;
  } else if (!(m_dPrice > 0.0)) {
    message = kPriceNotPositive, nId = kPriceNotPositiveId, pControl = m_pPrice;
  } else if (m_strSymbol.empty()) {
    message = kNoSymbol, pControl = m_pSymbol;
  } else if (!HoldingBeforeTrade().CanApplyTrade(GetTrade())) {
    message = TooManyUnitsMessage(), pControl = m_pQuantity;
  }
  if (pControl == nullptr) return true;
  if (bShowMessages) ShowWarning(message, nId);
  // Focus moves to the faulty control even when no message is shown.
  pControl->setFocus(Qt::OtherFocusReason);
  if (pControl == m_pQuantity) m_pQuantity->SelectAllText();
  if (pControl == m_pPrice) m_pPrice->selectAll();
  return false;
}

bool CNewTradeDlg::Commit(bool bShowMessages) {
  // The main form stamps any unstamped trade with the current time and writes the whole list. If
  // the write is refused, the list is reloaded from the document, and MayReplaceTrades, comparing
  // the reloaded list with the refused one, picks which warning is shown.
  if (m_bMainForm) {
    for (tagTRADE& trade : m_vTrades)
      if (trade.tTime == 0) trade.tTime = Now();
    if (!m_pDocument->SetPositionTrades(m_strPosition.c_str(), m_vTrades)) {
      const std::vector<tagTRADE> refused = m_vTrades;
      // The list shows what the engine holds, so one refused trade never blocks later writes.
      ReloadTrades();
      if (bShowMessages) {
        if (MayReplaceTrades(m_vTrades, refused))
          ShowWarning(kInsertFailed, kInsertFailedId);
        else
          ShowWarning(TooManyUnitsMessage(), 0);
      }
      // The pending changes are dropped along with the refused list, so Apply goes back to
      // disabled.
      m_bTradesChanged = false;
      UpdateControlsState();
      return false;
    }
    m_pModel->RedrawAll();  // the stamped times; the selection stays
  } else {
    if (!CheckTrade(bShowMessages)) return false;
    // The edit form writes one trade only when m_bNoWrite is not set. The editor opened from
    // OnEdit has it set, leaving the parent to write the result.
    if (!m_bNoWrite) {
      const tagTRADE trade = GetTrade();
      if (m_pDocument->AddTrade(m_strPosition.c_str(), m_strSymbol.c_str(), trade.nUnits, trade.dPrice,
                                trade.bIsBuy != 0, trade.tTime) == -1) {
        if (bShowMessages) ShowWarning(kInsertFailed, kInsertFailedId);
        return false;
      }
    }
  }
  UpdateControlsState();
  m_bTradesChanged = false;
  return true;
}

void CNewTradeDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (!Commit(true)) return;
  // OK closes only after both the exchange and the commit have succeeded.
  EndDialog(prompt::IDOK);
}

void CNewTradeDlg::OnQuantityChanged() {
  // Skipped while the dialog is starting or reloading its controls, so setting text never starts a
  // save.
  if (!m_bInitialized || m_bLoading) return;
  UpdateData(true);
}

void CNewTradeDlg::OnSideOrSymbolChosen() {
  // Choosing a side or symbol replaces the typed price with the default price for the new choice.
  if (!UpdateData(true)) return;
  LoadDefaultPrice();
  m_bLoading = true;
  UpdateData(false);
  m_bLoading = false;
}

void CNewTradeDlg::TradesChanged() {
  m_bTradesChanged = true;
  UpdateControlsState();
}

void CNewTradeDlg::OnTransmit() {
  if (!UpdateData(true) || !CheckTrade(true)) return;
  // The new trade is appended at the end of the vector, so it shows in the top row. It is written
  // at once; if that fails, Commit reloads the document's list.
  m_vTrades.push_back(GetTrade());
  m_pModel->Reset();
  TradesChanged();
  Commit(true);
}

void CNewTradeDlg::OnEdit() {
  const std::vector<int> selected = SelectedTrades();
  if (selected.size() != 1) return;
  const int nTrade = selected.front();
  // Copied by value, because m_vTrades is changed after the editor returns.
  const tagTRADE original = m_vTrades[static_cast<std::size_t>(nTrade)];
  CNewTradeDlg editor(m_pDocument, m_strPosition, plat::Utf16ToUtf8(original.strSymbol), false, this);
  editor.SetTrade(original);
  editor.SetNoWrite(true);
  if (editor.DoModal() == prompt::IDOK) {
    tagTRADE edited = editor.GetTrade();
    // An edited trade that had been written gets a new time; one never written keeps 0, so that
    // Commit stamps it.
    edited.tTime = original.tTime != 0 ? Now() : 0;
    m_vTrades[static_cast<std::size_t>(nTrade)] = edited;
    m_pModel->Redraw(m_pModel->RowOf(nTrade));
    TradesChanged();
  }
  // Commit runs even when the editor was cancelled.
  Commit(true);
}

void CNewTradeDlg::OnRemove() {
  std::vector<int> trades = SelectedTrades();
  if (trades.empty()) return;
  // The first removed item's place in the list, which shows the newest trade first.
  const int nFirstRow = m_pModel->RowOf(trades.front());
  // Erasing in descending order keeps each remaining index valid. With trades 3 and 1 of 4, trade
  // 3 is erased first and then trade 1.
  std::sort(trades.rbegin(), trades.rend());
  for (const int nTrade : trades) m_vTrades.erase(m_vTrades.begin() + nTrade);
  m_pModel->Reset();
  m_pTrades->clearSelection();
  const int nRows = m_pModel->rowCount();
  if (nRows > 0) {
    // Selects the row where the first removed item was, or the last row if the list got shorter.
    // Removing the only trade leaves nothing to select.
    const QModelIndex item = m_pModel->index(std::min(nFirstRow, nRows - 1));
    m_pTrades->selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    m_pTrades->setFocus(Qt::OtherFocusReason);
  }
  TradesChanged();
  Commit(true);
}

void CNewTradeDlg::OnApply() {
  if (!UpdateData(true) || !Commit(true)) return;
  // Reloads so the list shows what the document now holds.
  ReloadTrades();
  UpdateControlsState();
}

void CNewTradeDlg::OnHelp() {
  CApplication* pApp = CApplication::Current();
  // Routes kHelpCommand to the main window; without an application or a main window nothing
  // happens.
  if (pApp != nullptr && pApp->GetMainWnd() != nullptr) pApp->GetMainWnd()->RouteCommand(kHelpCommand);
}
