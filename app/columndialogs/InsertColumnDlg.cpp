// The "Insert Column" dialog: a tab per column group, columns moved between "Available" and "Selected",
// and the chosen lists handed to the document.

#include "app/columndialogs/InsertColumnDlg.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "app/columndialogs/ColumnLists.h"
#include "app/columndialogs/HelpCommand.h"
#include "app/columndialogs/PageInput.h"
#include "app/document/VelmoraDoc.h"
#include "engine/values/FieldValueList.h"

namespace {

// One tab per kind: the tab index plus 1 is the kind, from 1 to 3.
constexpr const char* kTabNames[] = {"Asset", "Options", "Positions"};
// A tip holds at most this many characters of the description.
constexpr int kTipLength = 1023;
// The drag picture hangs this far below and right of the pointer.
const QPoint kDragHotSpot(-16, -16);

bool Contains(const StringArray& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

std::string Name(const QListWidgetItem* pItem) { return pItem->text().toStdString(); }

// All names in list order, or only the highlighted ones.
StringArray Names(const CColumnList* pList, bool bHighlightedOnly) {
  StringArray names;
  for (int nRow = 0; nRow < pList->count(); ++nRow) {
    const QListWidgetItem* pItem = pList->item(nRow);
    if (!bHighlightedOnly || pItem->isSelected()) names.push_back(Name(pItem));
  }
  return names;
}

// Fills the list with the names and highlights those listed; the first highlighted entry gets the focus.
void Fill(CColumnList* pList, const StringArray& names, const StringArray& highlights) {
  pList->clear();
  QListWidgetItem* pFocus = nullptr;
  for (const std::string& name : names) {
    auto* pItem = new QListWidgetItem(Text(name), pList);
    if (!Contains(highlights, name)) continue;
    pItem->setSelected(true);
    if (pFocus == nullptr) pFocus = pItem;
  }
  // NoUpdate makes the entry current without changing the highlights just set.
  if (pFocus != nullptr) pList->setCurrentItem(pFocus, QItemSelectionModel::NoUpdate);
}

void HighlightOnly(CColumnList* pList, int nRow) {
  // A row outside the list leaves nothing highlighted.
  pList->clearSelection();
  if (nRow < 0 || nRow >= pList->count()) return;
  pList->item(nRow)->setSelected(true);
  pList->setCurrentItem(pList->item(nRow), QItemSelectionModel::NoUpdate);
}

QPushButton* SideButton(const char* text, QWidget* pParent) {
  auto* pButton = new QPushButton(QString::fromLatin1(text), pParent);
  // Side buttons never become the default, so Enter still presses OK.
  pButton->setAutoDefault(false);
  pButton->setMinimumWidth(90);
  return pButton;
}

}  // namespace

CInsertColumnDlg::CInsertColumnDlg(int nFirstKind, CVelmoraDoc* pDoc, QWidget* pParent)
    : CDialog(pParent),
      m_pDoc(pDoc),
      m_nKind(nFirstKind >= 1 && nFirstKind <= 3 ? nFirstKind : 1),
      m_dragToken(QByteArray::number(QRandomGenerator::system()->generate64(), 16)) {
  setWindowTitle(QStringLiteral("Insert Column"));
  // The dialog, not the lists, takes the drops and places the insertion mark itself.
  setAcceptDrops(true);
  CreateControls();
}

CInsertColumnDlg::~CInsertColumnDlg() = default;

void CInsertColumnDlg::CreateControls() {
  auto* pLayout = new QVBoxLayout(this);
  pLayout->setContentsMargins(12, 12, 12, 12);
  pLayout->setSpacing(0);

  m_pTabs = new QTabBar(this);
  m_pTabs->setExpanding(false);
  m_pTabs->setDrawBase(false);
  for (const char* name : kTabNames) m_pTabs->addTab(QString::fromLatin1(name));
  pLayout->addWidget(m_pTabs);

  auto* pFrame = new QFrame(this);
  pFrame->setFrameShape(QFrame::StyledPanel);
  auto* pFrameLayout = new QVBoxLayout(pFrame);
  pFrameLayout->setContentsMargins(12, 10, 12, 12);
  pFrameLayout->setSpacing(6);
  auto* pIntro = new QLabel(QStringLiteral("Indicators can be inserted into the columns of the Chainscope window at "
                                           "any time. Indicators may be used \"as is,\" modified by changing their "
                                           "inputs."),
                            pFrame);
  pIntro->setWordWrap(true);
  pFrameLayout->addWidget(pIntro);
  pFrameLayout->addSpacing(4);

  auto* pLists = new QGridLayout;
  pLists->setHorizontalSpacing(10);
  pLists->setVerticalSpacing(3);
  m_pAvailable = new CColumnList(pFrame);
  m_pAvailable->setObjectName(QStringLiteral("Available"));
  m_pAvailable->setDragEnabled(true);
  m_pAvailable->setDragDropMode(QAbstractItemView::DragOnly);
  // Dragging from Available runs BeginDrag rather than the list's own drag.
  m_pAvailable->SetBeginDragHandler([this] { BeginDrag(); });
  m_pSelected = new CSelectedColumnList(pFrame);
  m_pSelected->setObjectName(QStringLiteral("Selected"));
  for (CColumnList* pList : {static_cast<CColumnList*>(m_pAvailable), static_cast<CColumnList*>(m_pSelected)}) {
    pList->setMinimumSize(190, 220);
    // The filter sees focus events on each list and tooltip events on each list's viewport.
    pList->installEventFilter(this);
    pList->viewport()->installEventFilter(this);
  }
  auto* pAvailableLabel = new QLabel(QStringLiteral("Available"), pFrame);
  pAvailableLabel->setBuddy(m_pAvailable);
  auto* pSelectedLabel = new QLabel(QStringLiteral("Selected"), pFrame);
  pSelectedLabel->setBuddy(m_pSelected);
  pLists->addWidget(pAvailableLabel, 0, 0);
  pLists->addWidget(pSelectedLabel, 0, 1);
  pLists->addWidget(m_pAvailable, 1, 0);
  pLists->addWidget(m_pSelected, 1, 1);

  auto* pSide = new QVBoxLayout;
  pSide->setSpacing(6);
  m_pAdd = SideButton("Add", pFrame);
  m_pRemove = SideButton("Remove", pFrame);
  m_pMoveUp = SideButton("Move Up", pFrame);
  m_pMoveDown = SideButton("Move Down", pFrame);
  m_pInputs = SideButton("Inputs...", pFrame);
  for (QPushButton* pButton : {m_pAdd, m_pRemove, m_pMoveUp, m_pMoveDown}) pSide->addWidget(pButton);
  pSide->addStretch(1);
  pSide->addWidget(m_pInputs);
  pLists->addLayout(pSide, 1, 2);
  pLists->setColumnStretch(0, 1);
  pLists->setColumnStretch(1, 1);
  pFrameLayout->addLayout(pLists, 1);

  pFrameLayout->addSpacing(6);
  pFrameLayout->addWidget(new QLabel(QStringLiteral("Indicator Description"), pFrame));
  m_pDescription = new QPlainTextEdit(pFrame);
  m_pDescription->setObjectName(QStringLiteral("Description"));
  m_pDescription->setReadOnly(true);
  // Four text lines tall, plus a small margin.
  m_pDescription->setFixedHeight(fontMetrics().lineSpacing() * 4 + 12);
  pFrameLayout->addWidget(m_pDescription);
  pLayout->addWidget(pFrame, 1);

  pLayout->addSpacing(10);
  auto* pButtons = new QHBoxLayout;
  pButtons->addStretch(1);
  auto* pOk = new QPushButton(QStringLiteral("OK"), this);
  pOk->setDefault(true);
  auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
  pCancel->setAutoDefault(false);
  auto* pHelp = new QPushButton(QStringLiteral("Help"), this);
  pHelp->setAutoDefault(false);
  for (QPushButton* pButton : {pOk, pCancel, pHelp}) {
    pButton->setMinimumWidth(80);
    pButtons->addWidget(pButton);
  }
  pLayout->addLayout(pButtons);

  connect(m_pTabs, &QTabBar::currentChanged, this, [this](int nIndex) { OnTabChanged(nIndex); });
  connect(m_pAdd, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(m_pRemove, &QPushButton::clicked, this, [this] { OnRemove(); });
  connect(m_pMoveUp, &QPushButton::clicked, this, [this] { OnMove(-1); });
  connect(m_pMoveDown, &QPushButton::clicked, this, [this] { OnMove(1); });
  connect(m_pInputs, &QPushButton::clicked, this, [this] { OnInputs(); });
  connect(m_pAvailable, &QListWidget::itemDoubleClicked, this, [this] { OnAdd(); });
  // A double-click adds the column in Available but opens its inputs in Selected.
  connect(m_pSelected, &QListWidget::itemDoubleClicked, this, [this] { OnInputs(); });
  for (CColumnList* pList : {static_cast<CColumnList*>(m_pAvailable), static_cast<CColumnList*>(m_pSelected)}) {
    // Any change of highlight or of the current entry, in either list, refreshes the buttons and
    // the description.
    connect(pList, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtonsAndDescription(); });
    connect(pList, &QListWidget::currentItemChanged, this, [this] { UpdateButtonsAndDescription(); });
  }
  connect(pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  connect(pHelp, &QPushButton::clicked, this, [] { SendHelpCommand(); });
}

bool CInsertColumnDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // All three kinds are loaded at the start, and the tabs then work on these copies until OK.
  for (int nKind = 1; nKind <= 3; ++nKind) {
    StringArray& all = m_all[Slot(nKind)];
    StringArray& selected = m_selected[Slot(nKind)];
    all.clear();
    selected.clear();
    // Without a document every list stays empty.
    if (m_pDoc == nullptr) continue;
    m_pDoc->GetColumnNames(nKind, all, false);
    m_pDoc->LoadDefaultColumns(nKind, selected);
  }
  ShowTab(m_nKind);
  return true;
}

void CInsertColumnDlg::OnOK() {
  // The shown tab's lists exist only in the widgets, so they are stored first; the other tabs are
  // already held in m_selected.
  StoreTab(m_nKind);
  if (m_pDoc != nullptr)
    for (int nKind = 1; nKind <= 3; ++nKind) m_pDoc->SetColumns(nKind, m_selected[Slot(nKind)]);
  CDialog::OnOK();
}

// --- tabs ---

void CInsertColumnDlg::ShowTab(int nKind) {
  m_nKind = nKind;
  {
    // Blocking the tab bar keeps setCurrentIndex from calling OnTabChanged again.
    const QSignalBlocker block(m_pTabs);
    m_pTabs->setCurrentIndex(nKind - 1);
  }
  const StringArray& selected = m_selected[Slot(nKind)];
  StringArray available;
  // Available holds every column that isn't selected, in the document's order, so names removed
  // from Selected return to their place.
  for (const std::string& name : m_all[Slot(nKind)])
    if (!Contains(selected, name)) available.push_back(name);
  {
    // The lists' signals stay blocked while they fill, and the buttons and description are updated
    // once afterwards.
    const QSignalBlocker blockAvailable(m_pAvailable);
    const QSignalBlocker blockSelected(m_pSelected);
    // A mark left over from another tab would point at the wrong entry.
    m_pSelected->SetInsertMark(-1, false);
    Fill(m_pAvailable, available, m_availableHighlights[Slot(nKind)]);
    Fill(m_pSelected, selected, m_selectedHighlights[Slot(nKind)]);
  }
  UpdateButtonsAndDescription();
}

void CInsertColumnDlg::StoreTab(int nKind) {
  // Highlights are stored by name, so ShowTab can restore them after the lists are rebuilt.
  m_selected[Slot(nKind)] = Names(m_pSelected, false);
  m_availableHighlights[Slot(nKind)] = Names(m_pAvailable, true);
  m_selectedHighlights[Slot(nKind)] = Names(m_pSelected, true);
}

void CInsertColumnDlg::OnTabChanged(int nIndex) {
  if (nIndex < 0 || nIndex > 2) return;
  m_pDescription->clear();
  // m_nKind still names the tab being left, so that tab's lists are stored before ShowTab
  // switches.
  StoreTab(m_nKind);
  ShowTab(nIndex + 1);
}

// --- the buttons ---

void CInsertColumnDlg::OnAdd() {
  const std::vector<int> rows = m_pAvailable->HighlightedRows();
  if (rows.empty()) return;
  // The entries go in before the first highlighted entry of Selected, or else at its end.
  const int nInsertAt = m_pSelected->FirstHighlightedRow() >= 0 ? m_pSelected->FirstHighlightedRow() : m_pSelected->count();
  int nLastTaken = -1;
  {
    const QSignalBlocker blockAvailable(m_pAvailable);
    const QSignalBlocker blockSelected(m_pSelected);
    // Each entry leaves "Available" in list order and goes in at the same point, so several moved at
    // once stand in reverse order before it.
    int nRemoved = 0;
    for (const int nRow : rows) {
      // Each earlier take shifts the later rows up by one. Example: highlighted rows 2 and 5 take
      // row 2 and then row 4, and with insertion at row 0 Selected starts with the former row 5,
      // then row 2.
      nLastTaken = nRow - nRemoved++;
      // takeItem gives up the item, which the unique_ptr then deletes; only its text goes into
      // Selected.
      std::unique_ptr<QListWidgetItem> pTaken(m_pAvailable->takeItem(nLastTaken));
      m_pSelected->insertItem(nInsertAt, pTaken->text());
    }
    // The highlight moves to the entry now at the last taken row, or to the last entry when that
    // row was the end; with Available empty nothing stays highlighted.
    const int nNext = std::min(nLastTaken, m_pAvailable->count() - 1);
    HighlightOnly(m_pAvailable, nNext);
  }
  UpdateButtonsAndDescription();
}

void CInsertColumnDlg::OnRemove() {
  const std::vector<int> rows = m_pSelected->HighlightedRows();
  {
    const QSignalBlocker block(m_pSelected);
    // Deleting from the highest row down keeps the lower rows' numbers valid.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) delete m_pSelected->takeItem(*row);
  }
  // Storing the tab and showing it again puts the removed names back into Available.
  StoreTab(m_nKind);
  ShowTab(m_nKind);
}

void CInsertColumnDlg::OnMove(int nDelta) {
  {
    const QSignalBlocker block(m_pSelected);
    // Move Up and Move Down are enabled only with one highlighted entry. A move swaps the texts of
    // the entry and its neighbour, then moves the highlight, so the items themselves stay in
    // place.
    for (const int nRow : m_pSelected->HighlightedRows()) {
      const int nNeighbour = nRow + nDelta;
      // Nothing moves past either end or onto a highlighted neighbour.
      if (nNeighbour < 0 || nNeighbour >= m_pSelected->count() || m_pSelected->item(nNeighbour)->isSelected()) continue;
      QListWidgetItem* pItem = m_pSelected->item(nRow);
      QListWidgetItem* pNeighbour = m_pSelected->item(nNeighbour);
      const QString text = pItem->text();
      pItem->setText(pNeighbour->text());
      pNeighbour->setText(text);
      pItem->setSelected(false);
      pNeighbour->setSelected(true);
      // NoUpdate moves the current entry along without touching the highlights.
      m_pSelected->setCurrentItem(pNeighbour, QItemSelectionModel::NoUpdate);
    }
  }
  UpdateButtonsAndDescription();
}

void CInsertColumnDlg::OnInputs() {
  // The inputs are those of the first highlighted entry of Selected, for the shown tab's kind.
  const int nRow = m_pSelected->FirstHighlightedRow();
  if (nRow < 0 || m_pDoc == nullptr) return;
  const std::string column = Name(m_pSelected->item(nRow));
  RunColumnInputsSheet(QStringLiteral("Format Inputs for %1").arg(Text(column)), column, m_nKind, m_pDoc);
}

void CInsertColumnDlg::UpdateButtonsAndDescription() {
  const std::vector<int> selectedRows = m_pSelected->HighlightedRows();
  m_pAdd->setEnabled(m_pAvailable->FirstHighlightedRow() >= 0);
  m_pRemove->setEnabled(!selectedRows.empty());
  bool bInputs = false;
  bool bUp = false;
  bool bDown = false;
  // Inputs and the two moves need exactly one highlighted entry in Selected.
  if (selectedRows.size() == 1) {
    const int nRow = selectedRows.front();
    CFieldValueList inputs;
    bInputs = m_pDoc != nullptr &&
              m_pDoc->GetColumnInputs(m_nKind, Name(m_pSelected->item(nRow)).c_str(), inputs) && !inputs.IsEmpty();
    // Example: with four entries, row 0 can only go down and row 3 can only go up.
    bUp = nRow > 0;
    bDown = nRow < m_pSelected->count() - 1;
  }
  m_pInputs->setEnabled(bInputs);
  m_pMoveUp->setEnabled(bUp);
  m_pMoveDown->setEnabled(bDown);

  // The description of the first highlighted entry of the list the user works in: the one that has
  // or last had the focus (a button takes it when clicked, and Add moves that list's highlight on),
  // else whichever list has a highlighted entry, "Selected" first. With no entry highlighted the box
  // describes nothing.
  CColumnList* pDescribed = nullptr;
  for (CColumnList* pList : {m_pUsedList, static_cast<CColumnList*>(m_pSelected), m_pAvailable}) {
    if (pList != nullptr && pList->FirstHighlightedRow() >= 0) {
      pDescribed = pList;
      break;
    }
  }
  // Starts empty, so when nothing is described the box is cleared.
  std::string description;
  if (pDescribed != nullptr && m_pDoc != nullptr) {
    const std::string column = Name(pDescribed->item(pDescribed->FirstHighlightedRow()));
    m_pDoc->GetColumnDescription(m_nKind, column.c_str(), description);
  }
  m_pDescription->setPlainText(Text(description));
}

// --- drag and drop ---

QMimeData* CInsertColumnDlg::MakeDragData() const {
  auto* pData = new QMimeData;
  // The data holds only the token; the entries that move are read from Available's highlight at
  // the drop.
  pData->setData(QString::fromLatin1(kDragFormat), m_dragToken);
  return pData;
}

bool CInsertColumnDlg::IsOwnDrag(const QMimeData* pData) const {
  return pData != nullptr && pData->data(QString::fromLatin1(kDragFormat)) == m_dragToken;
}

void CInsertColumnDlg::BeginDrag() {
  const int nRow = m_pAvailable->FirstHighlightedRow();
  if (nRow < 0) return;
  // The drag belongs to Available and shows a picture of its first highlighted entry.
  auto* pDrag = new QDrag(m_pAvailable);
  pDrag->setMimeData(MakeDragData());
  const QRect itemRect = m_pAvailable->visualItemRect(m_pAvailable->item(nRow));
  pDrag->setPixmap(m_pAvailable->viewport()->grab(itemRect));
  pDrag->setHotSpot(kDragHotSpot);
  // exec returns only when the drag ends, whether dropped or not; Copy is the proposed action.
  pDrag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
  // However the drag ends, the mark is cleared.
  m_pSelected->SetInsertMark(-1, false);
}

bool CInsertColumnDlg::TrackInsertMark(const QPoint& point) {
  // point is in the dialog's coordinates, and childAt finds the deepest child under it, so over
  // the list it can be the viewport.
  const QWidget* pChild = childAt(point);
  const bool bOverSelected = pChild != nullptr && (pChild == m_pSelected || m_pSelected->isAncestorOf(pChild));
  if (!bOverSelected) {
    m_pSelected->SetInsertMark(-1, false);
    return false;
  }
  const QPoint inList = m_pSelected->viewport()->mapFrom(this, point);
  const QListWidgetItem* pItem = m_pSelected->itemAt(inList);
  if (pItem == nullptr) {
    m_pSelected->SetInsertMark(-1, false);
    // Over Selected but below its entries there is no mark, yet the drop is still taken and goes
    // in at the end.
    return true;
  }
  const QRect bounds = m_pSelected->visualItemRect(pItem);
  // The mark is after the entry when the pointer is in its lower half. Example: an entry with top
  // 40 and height 20 is marked after from y 50 on.
  m_pSelected->SetInsertMark(m_pSelected->row(pItem), inList.y() >= bounds.top() + bounds.height() / 2);
  return true;
}

void CInsertColumnDlg::dragEnterEvent(QDragEnterEvent* pEvent) {
  // Drags from other sources, other dialogs included, are refused.
  if (!IsOwnDrag(pEvent->mimeData())) {
    pEvent->ignore();
    return;
  }
  pEvent->acceptProposedAction();
}

void CInsertColumnDlg::dragMoveEvent(QDragMoveEvent* pEvent) {
  if (!IsOwnDrag(pEvent->mimeData()) || !TrackInsertMark(pEvent->position().toPoint())) {
    // TrackInsertMark clears the mark itself when the pointer is off Selected, so only a foreign
    // drag needs it cleared here.
    if (!IsOwnDrag(pEvent->mimeData())) m_pSelected->SetInsertMark(-1, false);
    pEvent->ignore();
    return;
  }
  pEvent->setDropAction(Qt::CopyAction);
  pEvent->accept();
}

void CInsertColumnDlg::dragLeaveEvent(QDragLeaveEvent* pEvent) {
  m_pSelected->SetInsertMark(-1, false);
  pEvent->accept();
}

void CInsertColumnDlg::dropEvent(QDropEvent* pEvent) {
  if (!IsOwnDrag(pEvent->mimeData()) || !TrackInsertMark(pEvent->position().toPoint())) {
    m_pSelected->SetInsertMark(-1, false);
    pEvent->ignore();
    return;
  }
  // The entries go in before the entry at the insertion index, or at the end.
  const int nMark = m_pSelected->InsertMarkRow();
  // Example: a mark after row 2 inserts at 3, a mark before row 2 inserts at 2, and no mark
  // inserts at the end.
  const int nInsertAt = nMark >= 0 ? nMark + (m_pSelected->InsertMarkAfter() ? 1 : 0) : m_pSelected->count();
  {
    const QSignalBlocker block(m_pSelected);
    // OnAdd inserts before Selected's first highlighted entry, so only the entry at the insertion
    // index is highlighted; at the end none is, and OnAdd appends.
    HighlightOnly(m_pSelected, nInsertAt);
  }
  m_pSelected->SetInsertMark(-1, false);
  // The entries added are Available's highlighted ones, the same ones the drag started from.
  OnAdd();
  pEvent->setDropAction(Qt::CopyAction);
  pEvent->accept();
}

// --- focus and tips of the lists ---

bool CInsertColumnDlg::eventFilter(QObject* pWatched, QEvent* pEvent) {
  for (CColumnList* pList : {static_cast<CColumnList*>(m_pAvailable), static_cast<CColumnList*>(m_pSelected)}) {
    if (pWatched == pList && pEvent->type() == QEvent::FocusIn) {
      // m_pUsedList decides which list the description follows.
      m_pUsedList = pList;
      // The list has the focus only once the event has been handled.
      QMetaObject::invokeMethod(this, [this] { UpdateButtonsAndDescription(); }, Qt::QueuedConnection);
    } else if (pWatched == pList->viewport() && pEvent->type() == QEvent::ToolTip) {
      // Tooltip events over a list's viewport are always consumed here.
      return ShowTip(pList, pEvent);
    }
  }
  return CDialog::eventFilter(pWatched, pEvent);
}

bool CInsertColumnDlg::ShowTip(CColumnList* pList, QEvent* pEvent) {
  auto* pHelp = static_cast<QHelpEvent*>(pEvent);
  const QListWidgetItem* pItem = pList->itemAt(pHelp->pos());
  std::string description;
  // With no entry, no document or no description, any tip on show is hidden, and the event still
  // counts as handled.
  if (pItem == nullptr || m_pDoc == nullptr || !m_pDoc->GetColumnDescription(m_nKind, Name(pItem).c_str(), description) ||
      description.empty()) {
    QToolTip::hideText();
    return true;
  }
  // The cut text is HTML-escaped because the tip is rich text, so characters such as < and & show
  // as themselves.
  const QString text = Text(description).left(kTipLength);
  const QString tip = QStringLiteral("<p style='white-space:pre-wrap'><b>\u2139 %1</b><br>%2</p>")
                          .arg(QString::fromLatin1(kTipTitle), text.toHtmlEscaped());
  // Passing the entry's rectangle makes the tip go away once the pointer leaves that entry.
  QToolTip::showText(pHelp->globalPos(), tip, pList->viewport(), pList->visualItemRect(pItem), kTipShowMs);
  return true;
}
