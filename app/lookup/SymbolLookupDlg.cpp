// The "Symbol Lookup" dialog: a lookup started and stopped through the caller's data source, its
// matches listed as they come, and the chosen symbol handed back.

#include "app/lookup/SymbolLookupDlg.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "uikit/docview/Application.h"
#include "uikit/prompt/Prompt.h"
#include "marketdata/contract/VendorEnums.h"
#include "platform/system/ShellExecute.h"

namespace {

constexpr int SYMBOL_COLUMN_WIDTH = 140;
constexpr int DESCRIPTION_COLUMN_WIDTH = 200;
// Only this much of the search text decides whether Lookup can be pressed.
constexpr int SEARCH_TEXT_PROBE = 100;

// A null field becomes an empty QString, so a missing symbol, link or description shows as an
// empty cell.
QString TextOf(const char16_t* sz) { return sz != nullptr ? QString::fromUtf16(sz) : QString(); }

}  // namespace

// --- the sink: any thread ---

void CSymbolLookupDlg::CSink::OnVendorNotify(int nCode, void* pData) {
  // Only lookup-result notifications that carry data become rows; every other code is dropped
  // here.
  if (nCode != VENDOR_NOTIFY_LOOKUP_RESULT || pData == nullptr) return;
  const auto* pResult = static_cast<const tagLOOKUPRESULT*>(pData);
  tagROW row;
  row.strSymbol = TextOf(pResult->szSymbol);
  row.strLink = TextOf(pResult->szLink);
  row.strDescription = TextOf(pResult->szDescription);
  // TextOf makes a null and an empty description look alike, so this flag keeps whether the
  // pointer existed; on the end row EndLookup reads it as "the lookup failed".
  row.bHasDescription = pResult->szDescription != nullptr;
  row.bEnd = pResult->IsEnd();
  row.nLookupId = pResult->nLookupId;
  // The dialog decides on the Qt thread whether the row is still wanted.
  CSymbolLookupDlg* pDialog = m_pDialog;
  // The row is captured by value, so the source's result memory is not touched after this returns.
  // With pDialog as the context object, Qt discards the queued call if the dialog is destroyed
  // first.
  QMetaObject::invokeMethod(pDialog, [pDialog, row] { pDialog->OnLookupResult(row); }, Qt::QueuedConnection);
}

// --- construction ---

CSymbolLookupDlg::CSymbolLookupDlg(IDataVendor* pSource, QWidget* pParent, IUrlOpener* pOpener)
    : CDialog(pParent), m_pDataVendor(pSource), m_pOpener(pOpener), m_sink(this) {
  // Without a caller's opener the dialog makes its own desktop opener; m_pOwnOpener keeps it alive
  // as long as the dialog.
  if (m_pOpener == nullptr) {
    m_pOwnOpener = std::make_unique<CDesktopUrlOpener>();
    m_pOpener = m_pOwnOpener.get();
  }
  setWindowTitle(QStringLiteral("Symbol Lookup"));
  CreateControls();
}

CSymbolLookupDlg::~CSymbolLookupDlg() {
  // The filter is removed first, so no event reaches eventFilter while the dialog is being torn
  // down.
  qApp->removeEventFilter(this);
  // A lookup still running is cancelled with the source before the sink is unregistered.
  if (m_nState == STATE_RUNNING) StopRunningLookup(STATE_DONE);
  // Waits for a delivery under way; rows it queued die with the dialog.
  if (m_bSinkRegistered && m_pDataVendor != nullptr) m_pDataVendor->RemoveEventObject(&m_sink);
}

void CSymbolLookupDlg::CreateControls() {
  auto* pIntro = new QLabel(QStringLiteral("Type any part of the company name or mutual fund you want to look up and "
                                           "then click Lookup."),
                            this);
  pIntro->setWordWrap(true);

  auto* pSearchLabel = new QLabel(QStringLiteral("Search:"), this);
  m_pSearch = new QLineEdit(this);
  m_pSearch->setObjectName(QStringLiteral("Search"));
  pSearchLabel->setBuddy(m_pSearch);
  m_pLookup = new QPushButton(QStringLiteral("Lookup"), this);
  m_pLookup->setObjectName(QStringLiteral("Lookup"));
  // Lookup never takes Enter as an auto-default button; Enter in the search box is routed by
  // eventFilter, and OK is the default button otherwise.
  m_pLookup->setAutoDefault(false);

  m_pResults = new QLabel(QStringLiteral("Results:"), this);
  m_pResults->setObjectName(QStringLiteral("Results"));
  // Plain text keeps a failure description from being read as rich text.
  m_pResults->setTextFormat(Qt::PlainText);  // it may carry a failure text from the server's side

  m_pList = new QTreeWidget(this);
  m_pList->setObjectName(QStringLiteral("ResultList"));
  m_pList->setColumnCount(2);
  m_pList->setHeaderLabels({QStringLiteral("Symbol"), QStringLiteral("Description")});
  m_pList->setRootIsDecorated(false);
  m_pList->setItemsExpandable(false);
  m_pList->setUniformRowHeights(true);
  m_pList->setAllColumnsShowFocus(true);
  m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_pList->setColumnWidth(0, SYMBOL_COLUMN_WIDTH);
  m_pList->setColumnWidth(1, DESCRIPTION_COLUMN_WIDTH);
  m_pList->setMinimumHeight(160);

  m_pInformation = new QPushButton(QStringLiteral("Information"), this);
  m_pInformation->setObjectName(QStringLiteral("Information"));
  m_pInformation->setEnabled(false);
  m_pOK = new QPushButton(QStringLiteral("OK"), this);
  m_pOK->setObjectName(QStringLiteral("OK"));
  m_pOK->setDefault(true);
  m_pOK->setEnabled(false);
  m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_pCancel->setObjectName(QStringLiteral("Cancel"));

  auto* pSearchRow = new QHBoxLayout;
  pSearchRow->addWidget(pSearchLabel);
  pSearchRow->addWidget(m_pSearch, 1);
  pSearchRow->addWidget(m_pLookup);
  auto* pButtons = new QHBoxLayout;
  pButtons->addWidget(m_pInformation);
  pButtons->addStretch(1);
  pButtons->addWidget(m_pOK);
  pButtons->addWidget(m_pCancel);
  auto* pLayout = new QVBoxLayout(this);
  pLayout->addWidget(pIntro);
  pLayout->addLayout(pSearchRow);
  pLayout->addWidget(m_pResults);
  pLayout->addWidget(m_pList, 1);
  pLayout->addLayout(pButtons);
  resize(440, 360);

  connect(m_pLookup, &QPushButton::clicked, this, [this] { OnLookupOrStop(); });
  connect(m_pInformation, &QPushButton::clicked, this, [this] { OnInformation(); });
  connect(m_pOK, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  // Activating a row (double-click or Enter on it) goes through OnItemActivated, which still needs
  // a selected row.
  connect(m_pList, &QTreeWidget::itemActivated, this, [this] { OnItemActivated(); });
  // Typing or changing the selection recomputes which buttons are enabled.
  connect(m_pSearch, &QLineEdit::textChanged, this, [this] { UpdateControlStates(); });
  connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateControlStates(); });
}

bool CSymbolLookupDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The state is reset on each show, and PostLookupState applies the idle look once the event loop
  // runs.
  m_nState = STATE_IDLE;
  PostLookupState();
  // The sink is added at most once; m_bSinkRegistered also decides whether the destructor removes
  // it.
  if (m_pDataVendor != nullptr && !m_bSinkRegistered) {
    m_pDataVendor->AddEventObject(&m_sink);
    m_bSinkRegistered = true;
  }
  // Stands for the check before every message: enabling and the Enter key.
  qApp->installEventFilter(this);
  UpdateControlStates();
  return true;
}

// --- commands ---

void CSymbolLookupDlg::OnLookupOrStop() {
  if (m_nState == STATE_RUNNING) {
    StopRunningLookup(STATE_IDLE);
    return;
  }
  // The old id is cleared even when no new lookup starts, so stray rows of an earlier lookup stay
  // ignored.
  m_nLookupId = 0;
  const QString strText = m_pSearch->text();
  // With empty text or no source nothing happens and the state stays as it was.
  if (strText.isEmpty() || m_pDataVendor == nullptr) return;
  // Emptied before the lookup starts: a row that arrives at once is never cleared away.
  m_pList->clear();
  // A zero id means the source refused. The state then stays idle or done, and only the caption
  // reports the failure. Rows are queued to this thread, so none is handled before m_nLookupId and
  // the state are set below.
  const long nId = m_pDataVendor->LookupSymbol(reinterpret_cast<const char16_t*>(strText.utf16()));
  if (nId == 0) {
    m_pResults->setText(QStringLiteral("Lookup could not be started"));
    return;
  }
  m_nLookupId = nId;
  m_nState = STATE_RUNNING;
  PostLookupState();
}

// The state is set first, then the id is cleared before cancelling. Rows of this lookup still in
// the queue then fail OnLookupResult's id check.
void CSymbolLookupDlg::StopRunningLookup(int nNewState) {
  m_nState = nNewState;
  PostLookupState();
  const long nId = m_nLookupId;
  m_nLookupId = 0;
  if (nId != 0 && m_pDataVendor != nullptr) m_pDataVendor->CancelLookupSymbol(nId);
}

void CSymbolLookupDlg::OnInformation() {
  QTreeWidgetItem* pRow = SelectedRow();
  // Information works only after a lookup has finished and only on a selected row.
  if (m_nState != STATE_DONE || pRow == nullptr) return;
  const QString strLink = pRow->data(0, ROLE_LINK).toString();
  const QUrl url(strLink, QUrl::StrictMode);
  // A link that fails the web-page check is reported with its text and is not handed to the
  // opener.
  if (!IsWebPageUrl(url)) {
    AfxMessageBox("The description page of " + pRow->text(0).toStdString() + " is not a web page address and is not opened:\n" +
                      strLink.toStdString(),
                  prompt::MB_OK | prompt::MB_ICONEXCLAMATION);
    return;
  }
  // A false return from the opener is reported to the user together with the link.
  if (!m_pOpener->OpenUrl(url))
    AfxMessageBox("The description page of " + pRow->text(0).toStdString() +
                      " cannot be shown: " + plat::kNoDesktopOpener + ":\n" +
                      strLink.toStdString(),
                  prompt::MB_OK | prompt::MB_ICONEXCLAMATION);
}

void CSymbolLookupDlg::OnItemActivated() {
  // OnOK is queued, so the activation signal finishes before the dialog can close.
  if (SelectedRow() != nullptr) QMetaObject::invokeMethod(this, [this] { OnOK(); }, Qt::QueuedConnection);
}

void CSymbolLookupDlg::OnOK() {
  QTreeWidgetItem* pRow = SelectedRow();
  // The visibility check covers an OnOK posted by OnItemActivated that runs after the dialog was
  // already hidden.
  if (m_nState != STATE_DONE || pRow == nullptr || !isVisible()) return;
  m_strChosenSymbol = pRow->data(0, ROLE_SYMBOL).toString().toStdString();
  CDialog::OnOK();
}

void CSymbolLookupDlg::OnCancel() {
  if (m_nState == STATE_RUNNING) StopRunningLookup(STATE_DONE);
  CDialog::OnCancel();
}

void CSymbolLookupDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // Only when data is saved are the list's symbols copied, in list order, for FoundSymbols; a
  // cancel leaves the previous copy.
  if (!pDX->m_bSaveAndValidate) return;
  m_saFoundSymbols.clear();
  for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
    m_saFoundSymbols.push_back(m_pList->topLevelItem(i)->data(0, ROLE_SYMBOL).toString().toStdString());
  }
}

// --- the state and the rows ---

void CSymbolLookupDlg::PostLookupState() {
  // Queued, so the controls take the new state only after the current handler returns.
  QMetaObject::invokeMethod(this, [this] { OnLookupState(); }, Qt::QueuedConnection);
}

void CSymbolLookupDlg::OnLookupState() {
  switch (m_nState) {
    case STATE_IDLE:
      m_pLookup->setEnabled(true);
      m_pLookup->setText(QStringLiteral("Lookup"));
      m_pSearch->setEnabled(true);
      m_pResults->setText(QStringLiteral("Results:"));
      FocusControl(m_pSearch);
      break;
    case STATE_RUNNING:
      m_pLookup->setText(QStringLiteral("Stop"));
      m_pSearch->setEnabled(false);
      FocusControl(m_pLookup);
      break;
    case STATE_DONE: {
      m_pLookup->setText(QStringLiteral("Lookup"));
      m_pLookup->setEnabled(true);
      m_pSearch->setEnabled(true);
      const int nRows = m_pList->topLevelItemCount();
      // Focus goes by row count: 0 rows puts it on Search, 1 row on OK, 3 rows on the list.
      FocusControl(nRows == 0 ? static_cast<QWidget*>(m_pSearch) : nRows == 1 ? static_cast<QWidget*>(m_pOK) : m_pList);
      break;
    }
  }
  // The enabling set above can be overridden here; Lookup, for example, is disabled again in idle
  // when the search text is empty.
  UpdateControlStates();
}

void CSymbolLookupDlg::OnLookupResult(const tagROW& row) {
  // A row counts only while running, for the current lookup, and when a current lookup exists at
  // all.
  if (m_nState != STATE_RUNNING || row.nLookupId != m_nLookupId || m_nLookupId == 0) return;
  // The end row adds no list item; it only closes the lookup.
  if (row.bEnd) {
    EndLookup(row);
    return;
  }
  // Each row is appended at the end of the list, and the raw values are kept in the item's data
  // roles as well.
  auto* pItem = new QTreeWidgetItem(m_pList, {row.strSymbol, row.strDescription});
  pItem->setData(0, ROLE_SYMBOL, row.strSymbol);
  pItem->setData(0, ROLE_LINK, row.strLink);
  pItem->setData(0, ROLE_DESCRIPTION, row.strDescription);
}

void CSymbolLookupDlg::EndLookup(const tagROW& row) {
  // Setting done at once makes any later row with this id fail the check in OnLookupResult.
  m_nState = STATE_DONE;
  const int nRows = m_pList->topLevelItemCount();
  const bool bFailed = row.bHasDescription;
  if (nRows > 0) {
    const QString noun = nRows == 1 ? QStringLiteral("item") : QStringLiteral("items");
    // For example, 3 rows without failure give "Found 3 items:", and 1 row with failure text X
    // gives "Found 1 item before the lookup failed: X".
    const QString found = QStringLiteral("Found %1 %2").arg(nRows).arg(noun);
    QString strCaption = found + QStringLiteral(":");
    if (bFailed) strCaption = found + QStringLiteral(" before the lookup failed: ") + row.strDescription;
    m_pResults->setText(strCaption);
    // The first row is selected, so OK and Information can be used at once.
    m_pList->setCurrentItem(m_pList->topLevelItem(0));
    m_pList->topLevelItem(0)->setSelected(true);
  } else {
    m_pResults->setText(bFailed ? QStringLiteral("Lookup failed: ") + row.strDescription
                                : QStringLiteral("No symbols found"));
  }
  // The dialog is raised because a lookup can end while the user is in another window.
  raise();
  activateWindow();
  PostLookupState();
  // Focus goes to the list now; the queued OnLookupState then moves it by row count.
  FocusControl(m_pList);
}

// --- enabling, focus and the Enter key ---

QTreeWidgetItem* CSymbolLookupDlg::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
  // The list allows a single selection only, so the front item is the only one.
  return selected.isEmpty() ? nullptr : selected.front();
}

void CSymbolLookupDlg::FocusControl(QWidget* pControl) {
  // A disabled control is skipped, so focus stays where it was.
  if (pControl->isEnabled()) pControl->setFocus(Qt::OtherFocusReason);
}

void CSymbolLookupDlg::UpdateControlStates() {
  const bool bSelected = SelectedRow() != nullptr;
  m_pOK->setEnabled(bSelected);
  m_pInformation->setEnabled(bSelected);
  // Lookup stays enabled while running, where it acts as Stop, and otherwise only when the search
  // text is not empty.
  m_pLookup->setEnabled(m_nState == STATE_RUNNING || !m_pSearch->text().left(SEARCH_TEXT_PROBE).isEmpty());
}

bool CSymbolLookupDlg::eventFilter(QObject* pWatched, QEvent* pEvent) {
  auto* pWidget = qobject_cast<QWidget*>(pWatched);
  // Events for widgets outside this dialog pass through without touching its controls.
  if (pWidget == nullptr || (pWidget != this && !isAncestorOf(pWidget))) return CDialog::eventFilter(pWatched, pEvent);
  UpdateControlStates();
  if (pEvent->type() == QEvent::KeyPress) {
    const int nKey = static_cast<QKeyEvent*>(pEvent)->key();
    const bool bEnter = nKey == Qt::Key_Return || nKey == Qt::Key_Enter;
    // Enter anywhere stops a running lookup. When idle or done, Enter starts a lookup only with
    // the focus in a non-empty search box.
    const bool bInSearch = QApplication::focusWidget() == m_pSearch && !m_pSearch->text().isEmpty();
    if (bEnter && (m_nState == STATE_RUNNING || bInSearch)) {
      // The key is consumed and the lookup is queued, so the default OK button never sees this
      // Enter.
      QMetaObject::invokeMethod(this, [this] { OnLookupOrStop(); }, Qt::QueuedConnection);
      return true;
    }
  }
  return CDialog::eventFilter(pWatched, pEvent);
}
