// The "Display" page: the typed underlying's expiration months asked of the data source, and the
// strikes, option types and order the Chainscope shows.

#include "app/formatsymbol/SymbolDisplayPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "uikit/dialog/LabelledRow.h"
#include "uikit/dialog/NumberBox.h"
#include "uikit/dialog/PropertySheet.h"
#include "uikit/dialog/UpDownEdit.h"
#include "uikit/docview/Application.h"
#include "app/formatsymbol/SymbolNames.h"
#include "app/formatsymbol/SymbolPage.h"
#include "engine/chain/OptionRoot.h"
#include "platform/text/Strings.h"

namespace {

// Each expiration row keeps its month's key in this role, so rows map back to months without
// parsing their text.
constexpr int kMonthRole = Qt::UserRole;

// A month with year 0 and month 0 is a placeholder: it never gets a row, and pruning always drops
// it.
bool IsPlaceholder(const tagEXPIRYMONTH& month) { return month.wYear == 0 && month.wMonth == 0; }

// Year Y and month M give Y*100+M; for example, year 12 and month 3 give 1203. The key is unique
// per month because months stay below 100.
int MonthKey(const tagEXPIRYMONTH& month) { return month.wYear * 100 + month.wMonth; }

// The set joins the months of every series, drops repeats and keeps them in tagEXPIRYMONTH order,
// which is the order of the rows.
std::set<tagEXPIRYMONTH> MonthsOf(const std::vector<tagSERIESSELECTION>& series) {
  std::set<tagEXPIRYMONTH> months;
  for (const tagSERIESSELECTION& selection : series)
    months.insert(selection.setMonths.begin(), selection.setMonths.end());
  return months;
}

}  // namespace

CSymbolDisplayPage::CSymbolDisplayPage() : CPropertyPage(QStringLiteral("Display")) {}

CSymbolDisplayPage::~CSymbolDisplayPage() = default;

// The working series start as a copy of the document's. The document's own copy is kept, so that
// typing its symbol back restores that selection.
void CSymbolDisplayPage::SetDocumentSelection(const std::string& symbol, std::vector<tagSERIESSELECTION> series) {
  m_strDocSymbol = symbol;
  m_vDocSeries = std::move(series);
  m_vSeries = m_vDocSeries;
}

// If the symbol does not match, the list is marked invalid. The sheet routine then asks for a
// fresh chain instead of taking the page's series.
void CSymbolDisplayPage::InvalidateUnlessRequested(const std::string& symbol) {
  // Before any request the page's series are the document's own, which belong to its symbol.
  const bool bBelongs =
      m_strRequestedSymbol.empty() ? SameSymbolName(symbol, m_strDocSymbol) : symbol == m_strRequestedSymbol;
  if (!bBelongs) m_bSeriesListValid = 0;
}

// --- the page's controls ---

void CSymbolDisplayPage::CreateControls() {
  // The show buttons are cleared for a rebuild; their indices 0, 1 and 2 (all, calls, puts) are
  // the values of m_nShowOptions.
  m_vShowButtons.clear();
  auto* pLayout = new QGridLayout(this);
  auto* pIntro =
      new QLabel(QStringLiteral("In this tab you can choose settings for displaying the option list. According "
                                "to the chosen criteria of (expiration date and strike price) the option list "
                                "will be formed."),
                 this);
  pIntro->setWordWrap(true);
  pLayout->addWidget(pIntro, 0, 0, 1, 2);

  auto* pLeft = new QVBoxLayout;
  auto* pExpirationLabel = new QLabel(QStringLiteral("Expiration"), this);
  m_lcExpirations = new QTreeWidget(this);
  m_lcExpirations->setObjectName(QStringLiteral("Expirations"));
  m_lcExpirations->setColumnCount(1);
  m_lcExpirations->setHeaderLabels({QStringLiteral("Expiration")});
  m_lcExpirations->header()->resizeSection(0, 140);
  m_lcExpirations->setRootIsDecorated(false);
  m_lcExpirations->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The list takes the height its row has beside the strike settings. A minimum above what the row
  // gets (the wrapped introduction above takes a line more than the sheet allowed for) squeezed the
  // buttons below it over the list's bottom.
  m_lcExpirations->setMinimumSize(220, kMinListHeight);
  pExpirationLabel->setBuddy(m_lcExpirations);
  auto* pSelectAll = new QPushButton(QStringLiteral("Select all"), this);
  auto* pDeselectAll = new QPushButton(QStringLiteral("Deselect all"), this);
  auto* pListButtons = new QHBoxLayout;
  pListButtons->addStretch(1);
  pListButtons->addWidget(pSelectAll);
  pListButtons->addWidget(pDeselectAll);
  pLeft->addWidget(pExpirationLabel);
  pLeft->addWidget(m_lcExpirations, 1);
  pLeft->addLayout(pListButtons);
  pLayout->addLayout(pLeft, 1, 0);

  auto* pRight = new QVBoxLayout;
  pRight->addWidget(new QLabel(QStringLiteral("Strike price"), this));
  m_pAllStrikes = new QCheckBox(QStringLiteral("All strikes"), this);
  pRight->addWidget(m_pAllStrikes);
  auto* pStrikes = new QHBoxLayout;
  m_spinStrikes = new CUpDownEdit(this);
  m_spinStrikes->setObjectName(QStringLiteral("Strikes"));
  m_spinStrikes->SetRange(kMinStrikes, kMaxStrikes);
  m_spinStrikes->setFixedWidth(70);
  FitNumberBox(m_spinStrikes, IntegerRangeTexts());  // a typed count is taken as it stands
  pStrikes->addWidget(m_spinStrikes);
  pStrikes->addWidget(new QLabel(QStringLiteral("strike(s)  +/- underlying price"), this), 1);
  pRight->addLayout(pStrikes);
  pRight->addSpacing(8);
  m_cbSortBy = new QComboBox(this);
  m_cbSortBy->setObjectName(QStringLiteral("SortBy"));
  AddLabelledRow(pRight, QStringLiteral("Sort by"), m_cbSortBy);
  pRight->addSpacing(8);
  for (const char* text : {"Show all", "Show calls", "Show puts"}) {
    auto* pButton = new QRadioButton(QString::fromLatin1(text), this);
    m_vShowButtons.push_back(pButton);
    pRight->addWidget(pButton);
  }
  pRight->addStretch(1);
  pLayout->addLayout(pRight, 1, 1);

  auto* pSetDefault = new QPushButton(QStringLiteral("Set default"), this);
  auto* pBottom = new QHBoxLayout;
  pBottom->addStretch(1);
  pBottom->addWidget(pSetDefault);
  pLayout->addLayout(pBottom, 2, 0, 1, 2);
  pLayout->setColumnStretch(0, 1);

  // Select all and Deselect all change only the ticks on the rows. The series are cut to the
  // ticked months when the page is destroyed.
  connect(pSelectAll, &QPushButton::clicked, this, [this] { SetAllTicks(true); });
  connect(pDeselectAll, &QPushButton::clicked, this, [this] { SetAllTicks(false); });
  connect(m_pAllStrikes, &QCheckBox::clicked, this, [this] { OnAllStrikesClicked(); });
  connect(pSetDefault, &QPushButton::clicked, this, [this] { OnSetDefault(); });
}

bool CSymbolDisplayPage::OnInitDialog() {
  // The sort orders are added before the base call, which runs the exchange, so the combo already
  // has items when m_nSortOptions picks one by index.
  for (const char* text : kSortOrders) m_cbSortBy->addItem(QString::fromLatin1(text));
  CPropertyPage::OnInitDialog();
  // The sink stays registered until OnDestroy removes it; series lists from the data source arrive
  // through it.
  if (m_pDataVendor != nullptr) m_pDataVendor->AddEventObject(&m_sink);
  // This runs after the exchange, so the strike count follows the loaded "All strikes" tick.
  EnableStrikeCount();
  return true;
}

void CSymbolDisplayPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, m_spinStrikes, m_nStrikes);
  DDX_Check(pDX, m_pAllStrikes, m_bShowAllStrikes);
  DDX_Radio(pDX, m_vShowButtons, m_nShowOptions);
  DDX_CBIndex(pDX, m_cbSortBy, m_nSortOptions);
  // In mirror mode the sort and show controls are disabled when loading, but their values are
  // still exchanged both ways.
  if (!pDX->m_bSaveAndValidate && m_bMirrorMode) {
    m_cbSortBy->setEnabled(false);
    for (QAbstractButton* pButton : m_vShowButtons) pButton->setEnabled(false);
  }
}

// The strike count can be edited only while "All strikes" is unticked.
void CSymbolDisplayPage::EnableStrikeCount() { m_spinStrikes->setEnabled(!m_pAllStrikes->isChecked()); }

void CSymbolDisplayPage::OnAllStrikesClicked() { EnableStrikeCount(); }

void CSymbolDisplayPage::SetAllTicks(bool bTicked) {
  for (int nRow = 0; nRow < m_lcExpirations->topLevelItemCount(); ++nRow)
    m_lcExpirations->topLevelItem(nRow)->setCheckState(0, bTicked ? Qt::Checked : Qt::Unchecked);
}

void CSymbolDisplayPage::OnSetDefault() {
  // Only the strike and display settings go to the profile; the series selection is not stored.
  UpdateData(true);  // a refused value has been reported; the values held are stored all the same
  CApplication* pApp = CApplication::Current();
  if (pApp == nullptr) return;
  CAppProfile& profile = pApp->Profile();
  profile.WriteProfileInt("Settings", "Show all stikes", m_bShowAllStrikes);
  profile.WriteProfileInt("Settings", "Strike", m_nStrikes);
  profile.WriteProfileInt("Settings", "ShowOptions", m_nShowOptions);
  profile.WriteProfileInt("Settings", "SortOptions", m_nSortOptions);
}

// --- the series list ---

bool CSymbolDisplayPage::OnSetActive() {
  // The symbol is read from the sheet's first page. Without a sheet or a symbol page there, the
  // last requested symbol stands and nothing is asked.
  const CSymbolPage* pSymbolPage = GetSheet() != nullptr ? dynamic_cast<CSymbolPage*>(GetSheet()->GetPage(0)) : nullptr;
  const std::string symbol = pSymbolPage != nullptr ? pSymbolPage->m_strSymbol : m_strRequestedSymbol;
  // A request is made only when the symbol differs from the last one asked, so switching pages
  // back and forth does not ask again. An empty symbol before any request asks nothing.
  if (m_pDataVendor != nullptr && symbol != m_strRequestedSymbol) RequestSeries(symbol);
  return CPropertyPage::OnSetActive();
}

void CSymbolDisplayPage::RequestSeries(const std::string& symbol) {
  // Each request gets a new number and the sink is armed with it; OnSeriesListReady drops lists
  // that carry an older number.
  m_sink.Arm(++m_nRequest);
  // Clearing this lets the first matching list for the new request be taken.
  m_bListArrived = false;
  m_pDataVendor->RequestOptions(plat::Utf8ToUtf16(symbol).c_str());
  m_strRequestedSymbol = symbol;
  // If the user confirms before the list arrives, the document's symbol keeps its selection, which
  // stays valid. Any other symbol leaves the series empty and invalid, so a fresh chain is asked
  // instead.
  if (SameSymbolName(m_strRequestedSymbol, m_strDocSymbol)) {
    // The document's own symbol again: its selection holds until the list arrives.
    m_vSeries = m_vDocSeries;
    m_bSeriesListValid = 1;
  } else {
    m_bSeriesListValid = 0;
    m_vSeries.clear();
  }
  // The old rows go, and the loading label covers the list until the new one arrives.
  m_lcExpirations->clear();
  ShowLoadingLabel();
}

void CSymbolDisplayPage::ShowLoadingLabel() {
  // There is at most one label: a new request while one is already loading keeps it.
  if (m_stLoading != nullptr) return;
  m_stLoading = new QLabel(QString::fromLatin1(kLoadingText), m_lcExpirations->viewport());
  m_stLoading->setObjectName(QStringLiteral("Loading"));
  m_stLoading->setFrameShape(QFrame::Box);
  m_stLoading->setAlignment(Qt::AlignCenter);
  m_stLoading->setAutoFillBackground(true);
  m_stLoading->setGeometry(40, 50, 130, 30);
  m_stLoading->show();
}

void CSymbolDisplayPage::HideLoadingLabel() {
  // Deleting null does nothing, so hiding the label twice, from here and from OnDestroy, is
  // harmless.
  delete m_stLoading;
  m_stLoading = nullptr;
}

void CSymbolDisplayPage::OnSeriesListReady(const tagSERIESLIST& list, int nRequest) {
  // This drops lists that come before the controls exist, lists from superseded requests, and any
  // second list for the same request.
  if (!IsBuilt() || nRequest != m_nRequest || m_bListArrived) return;
  // A list is also dropped when there is no requested symbol or when its symbol is not of the
  // requested underlying.
  if (m_strRequestedSymbol.empty() || !IsOfUnderlying(plat::Utf8ToUtf16(m_strRequestedSymbol), list.strSymbol)) return;
  m_bListArrived = true;

  const std::set<tagEXPIRYMONTH> docMonths = MonthsOf(m_vDocSeries);
  m_vSeries.clear();
  for (const auto& [name, selection] : list.mSeries) m_vSeries.push_back(selection);
  bool bFirstRow = true;
  for (const tagEXPIRYMONTH& month : MonthsOf(m_vSeries)) {
    if (IsPlaceholder(month)) continue;
    // While the list is valid, which means the document's own symbol, the months the document had
    // are ticked. For example, document months {A, B} against listed {A, B, C} tick A and B. For
    // any other symbol, only the first non-placeholder month is ticked.
    AddMonthRow(month, m_bSeriesListValid ? docMonths.count(month) != 0 : bFirstRow);
    bFirstRow = false;
  }
  // The list now belongs to the requested symbol, whatever its validity was before.
  m_bSeriesListValid = 1;
  HideLoadingLabel();
}

void CSymbolDisplayPage::AddMonthRow(const tagEXPIRYMONTH& month, bool bTicked) {
  // Day 1 is used only to format the month's name and year in the user's locale.
  const QDate firstDay(month.wYear, month.wMonth, 1);
  auto* pItem = new QTreeWidgetItem(m_lcExpirations, {QLocale().toString(firstDay, QStringLiteral("MMMM yyyy"))});
  pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
  pItem->setCheckState(0, bTicked ? Qt::Checked : Qt::Unchecked);
  pItem->setData(0, kMonthRole, MonthKey(month));
}

// --- closing ---

void CSymbolDisplayPage::OnDestroy() {
  if (m_pDataVendor != nullptr) m_pDataVendor->RemoveEventObject(&m_sink);
  // The list's own rows are gone by then, so the cut to ticked months happens here, before the
  // sheet routine reads m_vSeries.
  ++m_nRequest;  // a list posted before the sink went is dropped
  PruneToTickedMonths();
  HideLoadingLabel();
  CPropertyPage::OnDestroy();
}

void CSymbolDisplayPage::PruneToTickedMonths() {
  std::set<int> unticked;
  // Only rows that exist count as unticked. If no list arrived, there are no rows, and the
  // document's series keep all their months except placeholders.
  for (int nRow = 0; nRow < m_lcExpirations->topLevelItemCount(); ++nRow) {
    const QTreeWidgetItem* pItem = m_lcExpirations->topLevelItem(nRow);
    if (pItem->checkState(0) != Qt::Checked) unticked.insert(pItem->data(0, kMonthRole).toInt());
  }
  for (auto it = m_vSeries.begin(); it != m_vSeries.end();) {
    std::erase_if(it->setMonths, [&unticked](const tagEXPIRYMONTH& month) {
      return IsPlaceholder(month) || unticked.count(MonthKey(month)) != 0;
    });
    // A series left with no months is dropped entirely.
    if (it->setMonths.empty()) {
      it = m_vSeries.erase(it);
      continue;
    }
    // Each kept series takes the page's strike count, or SERIES_ALL_STRIKES when "All strikes" is
    // ticked.
    it->nStrikes = m_bShowAllStrikes ? SERIES_ALL_STRIKES : m_nStrikes;
    ++it;
  }
}
