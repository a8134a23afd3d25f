// The "Spreadfinder" dialog: the search's name, strategies and limits exchanged with its criteria.

#include "app/spreadfinder/PositionLookupDlg.h"

#include <QBuffer>
#include <QEvent>
#include <QPixmap>
#include <QStyle>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "uikit/dialog/FixedPointExchange.h"
#include "uikit/dialog/LabelledRow.h"
#include "uikit/dialog/NumberBox.h"
#include "uikit/docview/Application.h"
#include "uikit/docview/MDIFrame.h"
#include "app/spreadfinder/PositionLookupCriteria.h"
#include "engine/spreadfinder/SpreadfinderApi.h"
#include "engine/values/Rounding.h"
#include "platform/text/Strings.h"

namespace {

// Fixed pixel width of every edit made by MakeNumberEdit, so the four step fields line up in one
// grid column whatever their contents.
constexpr int kNumberEditWidth = 90;

// A sunken horizontal line used as a separator; the parent widget takes ownership of it.
QFrame* MakeEtchedLine(QWidget* pParent) {
  auto* pLine = new QFrame(pParent);
  pLine->setFrameShape(QFrame::HLine);
  pLine->setFrameShadow(QFrame::Sunken);
  return pLine;
}

// Word wrap lets a long instruction, such as step 4's, wrap over several lines instead of widening
// the dialog.
QLabel* MakeStepLabel(const char* pszText, QWidget* pParent) {
  auto* pLabel = new QLabel(QString::fromUtf8(pszText), pParent);
  pLabel->setWordWrap(true);
  return pLabel;
}

// The object name lets the edit be found by name; the text is right-aligned as numbers usually
// are.
QLineEdit* MakeNumberEdit(const char* pszName, QWidget* pParent) {
  auto* pEdit = new QLineEdit(pParent);
  pEdit->setObjectName(QString::fromLatin1(pszName));
  pEdit->setAlignment(Qt::AlignRight);
  pEdit->setFixedWidth(kNumberEditWidth);
  return pEdit;
}

// The description of a strategy by the text of its item, as the service gives it.
QString DescriptionOf(const QString& itemText) {
  // The item text is cut to kItemTextLimit (255) UTF-16 units before the lookup, so a 300-unit
  // name is looked up by its first 255 units. It then goes through UTF-8 into the UTF-16 form the
  // service takes, and the returned text is copied into a QString.
  const std::u16string name = plat::Utf8ToUtf16(itemText.left(CPositionLookupDlg::kItemTextLimit).toStdString());
  return QString::fromStdU16String(std::u16string(SpreadfinderGetDescription(name)));
}

// The text with the given decimals after rounding half away from zero; always a decimal point.
QString FixedText(double dValue, int nDecimals) {
  // Used only to fill the volatility and target price edits; for example, 7.5 with 2 decimals
  // gives "7.50".
  return QString::fromStdString(FormatFixed(RoundTo(dValue, nDecimals), nDecimals));
}

}  // namespace

// Every control is built here, so all widget pointers are set before OnInitDialog or
// DoDataExchange can use them.
CPositionLookupDlg::CPositionLookupDlg(QWidget* pParent) : CDialog(pParent) {
  setWindowTitle(QStringLiteral("Spreadfinder"));
  CreateControls();
}

CPositionLookupDlg::~CPositionLookupDlg() = default;

// Lays out, from top to bottom: the name row, a separator, the grid for steps 1 to 4, the strategy
// list with its description pane, another separator and the button row. It then wires each button
// and list signal to its handler.
void CPositionLookupDlg::CreateControls() {
  auto* pLayout = new QVBoxLayout(this);
  pLayout->setSpacing(6);

  m_pName = new QLineEdit(this);
  m_pName->setObjectName(QStringLiteral("name"));
  AddLabelledRow(pLayout, QStringLiteral("Spreadfinder &Name"), m_pName);
  pLayout->addWidget(MakeEtchedLine(this));

  // Steps 1 to 4: each instruction over its field, the fields' labels in one column.
  auto* pSteps = new QGridLayout;
  // Column 0 is a 12-pixel indent that only the instructions span. Columns 1 to 3 hold the label,
  // the edit and the unit, and column 4 stretches to take any spare width.
  pSteps->setHorizontalSpacing(6);
  pSteps->setVerticalSpacing(4);
  pSteps->setColumnMinimumWidth(0, 12);
  pSteps->setColumnStretch(4, 1);
  int nRow = 0;
  // Each step takes three grid rows: the instruction across all five columns, then the label, edit
  // and unit, then a 4-pixel spacer row. Step 1 takes rows 0 to 2 and step 2 rows 3 to 5, so after
  // four steps nRow is 12.
  auto addStep = [&](const char* pszStep, const char* pszLabel, QLineEdit* pEdit, const char* pszUnit) {
    pSteps->addWidget(MakeStepLabel(pszStep, this), nRow++, 0, 1, 5);
    auto* pLabel = new QLabel(QString::fromUtf8(pszLabel), this);
    // The buddy makes the label's mnemonic, such as Alt+C for "Available &Capital", move focus
    // into the edit.
    pLabel->setBuddy(pEdit);
    pSteps->addWidget(pLabel, nRow, 1);
    pSteps->addWidget(pEdit, nRow, 2);
    // Step 4 passes nullptr, so the target price has no unit label.
    if (pszUnit != nullptr) pSteps->addWidget(new QLabel(QString::fromUtf8(pszUnit), this), nRow, 3);
    ++nRow;
    pSteps->setRowMinimumHeight(nRow++, 4);
  };
  m_pCapital = MakeNumberEdit("capital", this);
  m_pHoldingPeriod = MakeNumberEdit("holdingPeriod", this);
  // Only capital and holding period are integers. Volatility and target price are plain edits,
  // filled with fixed-point text and read back as doubles.
  FitNumberBox(m_pCapital, IntegerRangeTexts());
  FitNumberBox(m_pHoldingPeriod, IntegerRangeTexts());
  m_pVolatility = MakeNumberEdit("volatility", this);
  m_pTargetPrice = MakeNumberEdit("targetPrice", this);
  addStep("1. Enter the amount of money you want to allocate to the position", "Available &Capital", m_pCapital,
          "$");
  addStep("2. Specify the amount of time that you want to hold your option position", "Holding &Period",
          m_pHoldingPeriod, "days");
  addStep("3. Specify an estimate of the future volatility level of the options", "&Volatility", m_pVolatility, "%");
  addStep("4. Enter the underlying asset target at which the underlying asset will settle at the time the position "
          "is closed (end of the holding period)",
          "Asset &Target Price", m_pTargetPrice, nullptr);
  pLayout->addLayout(pSteps);

  // Step 5: the strategies with their ticks, the selected one's description beside them.
  auto* pStrategiesLabel = MakeStepLabel("5. Select one or more &strategies you want Spreadfinder to evaluate", this);
  pLayout->addWidget(pStrategiesLabel);
  auto* pListRow = new QHBoxLayout;
  auto* pListColumn = new QVBoxLayout;
  m_pStrategies = new QListWidget(this);
  m_pStrategies->setObjectName(QStringLiteral("strategies"));
  // Selection only chooses which description is shown. Ticks are check states, independent of the
  // selection.
  m_pStrategies->setSelectionMode(QAbstractItemView::SingleSelection);
  // With sorting on, items appear in text order whatever order the service gives them.
  m_pStrategies->setSortingEnabled(true);
  m_pStrategies->setMinimumSize(220, 160);
  // Tooltip events reach the viewport, not the list, so both are filtered: the viewport for tips
  // and the list for key presses.
  m_pStrategies->viewport()->installEventFilter(this);
  m_pStrategies->installEventFilter(this);
  pStrategiesLabel->setBuddy(m_pStrategies);
  pListColumn->addWidget(m_pStrategies, 1);
  auto* pTickButtons = new QHBoxLayout;
  m_pSelectAll = new QPushButton(QStringLiteral("Select &All"), this);
  m_pSelectAll->setObjectName(QStringLiteral("selectAll"));
  m_pUnselectAll = new QPushButton(QStringLiteral("&Unselect All"), this);
  m_pUnselectAll->setObjectName(QStringLiteral("unselectAll"));
  pTickButtons->addWidget(m_pSelectAll);
  pTickButtons->addWidget(m_pUnselectAll);
  pTickButtons->addStretch(1);
  pListColumn->addLayout(pTickButtons);
  pListRow->addLayout(pListColumn, 3);
  m_pDescription = new QPlainTextEdit(this);
  m_pDescription->setObjectName(QStringLiteral("description"));
  m_pDescription->setReadOnly(true);
  m_pDescription->setMinimumWidth(200);
  pListRow->addWidget(m_pDescription, 2);
  pLayout->addLayout(pListRow, 1);

  pLayout->addWidget(MakeEtchedLine(this));
  auto* pButtons = new QHBoxLayout;
  m_pSetDefault = new QPushButton(QStringLiteral("Set Default"), this);
  m_pSetDefault->setObjectName(QStringLiteral("setDefault"));
  m_pOk = new QPushButton(QStringLiteral("OK"), this);
  m_pOk->setObjectName(QStringLiteral("ok"));
  m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_pCancel->setObjectName(QStringLiteral("cancel"));
  m_pHelp = new QPushButton(QStringLiteral("Help"), this);
  m_pHelp->setObjectName(QStringLiteral("help"));
  pButtons->addWidget(m_pSetDefault);
  pButtons->addStretch(1);
  for (QPushButton* pButton : {m_pOk, m_pCancel, m_pHelp}) pButtons->addWidget(pButton);
  pLayout->addLayout(pButtons);

  // Only OK answers Enter as the default button, except while the strategy list has focus, where
  // eventFilter takes Enter for itself.
  for (QPushButton* pButton : {m_pSelectAll, m_pUnselectAll, m_pSetDefault, m_pCancel, m_pHelp})
    pButton->setAutoDefault(false);
  m_pOk->setDefault(true);

  connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  connect(m_pHelp, &QPushButton::clicked, this, [this] { OnHelp(); });
  connect(m_pSetDefault, &QPushButton::clicked, this, [this] { OnSetDefault(); });
  connect(m_pSelectAll, &QPushButton::clicked, this, [this] { SetAllTicks(true); });
  connect(m_pUnselectAll, &QPushButton::clicked, this, [this] { SetAllTicks(false); });
  // With nothing selected, the description pane keeps its last text.
  connect(m_pStrategies, &QListWidget::itemSelectionChanged, this, [this] {
    const QList<QListWidgetItem*> selected = m_pStrategies->selectedItems();
    if (!selected.isEmpty()) ShowDescription(selected.front());
  });
  // Activation, such as a double click, toggles the item's tick rather than closing the dialog.
  connect(m_pStrategies, &QListWidget::itemActivated, this, [this](QListWidgetItem* pItem) { ToggleTick(pItem); });
}

bool CPositionLookupDlg::OnInitDialog() {
  const bool bDefaultFocus = CDialog::OnInitDialog();
  // Making row 0 current in a single-selection list also selects it, which raises
  // itemSelectionChanged and fills the description pane.
  if (m_pStrategies->count() > 0) m_pStrategies->setCurrentRow(0);
  // Grows the dialog to at least 560 by 520, never shrinking it below its size hint.
  resize(sizeHint().expandedTo(QSize(560, 520)));
  return bDefaultFocus;
}

// Caller values go into the criteria only for capital and strategies, and only where the criteria
// have none set. LoadDefaults then runs, and the dialog takes whatever capital and strategies the
// criteria end with. The other three values come from the criteria only when set there; otherwise
// the caller's values stay. With no criteria, nothing changes.
void CPositionLookupDlg::LoadFromCriteria() {
  if (m_pCriteria == nullptr) return;
  CPositionLookupCriteria& criteria = *m_pCriteria;
  if (!criteria.IsSet(CPositionLookupCriteria::kCapitalSet)) criteria.m_nCapital = m_nCapital;
  if (!criteria.IsSet(CPositionLookupCriteria::kStrategiesSet)) criteria.m_vStrategies = m_vStrategies;
  criteria.LoadDefaults();
  m_nCapital = criteria.m_nCapital;
  m_vStrategies = criteria.m_vStrategies;
  if (criteria.IsSet(CPositionLookupCriteria::kHoldingPeriodSet)) m_nHoldingPeriod = criteria.m_nHoldingPeriod;
  if (criteria.IsSet(CPositionLookupCriteria::kVolatilitySet)) m_dVolatility = criteria.m_dVolatility;
  if (criteria.IsSet(CPositionLookupCriteria::kTargetPriceSet)) m_dTargetPrice = criteria.m_dTargetPrice;
}

// Adds one checkable, non-editable item per name the service lists, ticked when the name is in
// m_vStrategies. A name in m_vStrategies that the service does not list gets no item, so
// TickedStrategies can never return it.
void CPositionLookupDlg::FillStrategyList() {
  m_pStrategies->clear();
  for (const std::string& name : SpreadfinderStrategyNames()) {
    auto* pItem = new QListWidgetItem(QString::fromStdString(name));
    pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    const bool bTicked = std::find(m_vStrategies.begin(), m_vStrategies.end(), name) != m_vStrategies.end();
    pItem->setCheckState(bTicked ? Qt::Checked : Qt::Unchecked);
    m_pStrategies->addItem(pItem);
  }
}

// Collects the names of ticked items in the list's displayed order, which is sorted order.
std::vector<std::string> CPositionLookupDlg::TickedStrategies() const {
  std::vector<std::string> ticked;
  for (int i = 0; i < m_pStrategies->count(); ++i) {
    const QListWidgetItem* pItem = m_pStrategies->item(i);
    if (pItem->checkState() == Qt::Checked) ticked.push_back(pItem->text().toStdString());
  }
  return ticked;
}

void CPositionLookupDlg::DoDataExchange(CDataExchange* pDX) {
  // Load direction: pull in the criteria, fill every control, rebuild the list, and record the
  // values shown so UpdateCriteria can tell later which ones the user changed.
  if (!pDX->m_bSaveAndValidate) {
    // An empty name is filled in like any other value; it is refused only when the dialog closes.
    LoadFromCriteria();
    DDX_Text(pDX, m_pCapital, m_nCapital);
    DDX_Text(pDX, m_pHoldingPeriod, m_nHoldingPeriod);
    DDX_Text(pDX, m_pName, m_strName);
    m_pVolatility->setText(FixedText(m_dVolatility, m_nDecimalDigits));
    m_pTargetPrice->setText(FixedText(m_dTargetPrice, m_nDecimalDigits));
    FillStrategyList();
    // Taken after LoadFromCriteria, so a value that came from the criteria counts as unchanged
    // unless the user edits it.
    m_vInitialStrategies = m_vStrategies;
    m_nInitialCapital = m_nCapital;
    m_nInitialHoldingPeriod = m_nHoldingPeriod;
    m_dInitialTargetPrice = m_dTargetPrice;
    m_dInitialVolatility = m_dVolatility;
    return;
  }
  // Save direction: the name is checked before volatility and target price are read, and the ticks
  // are checked last, just before the criteria are written.
  DDX_Text(pDX, m_pCapital, m_nCapital);
  DDX_Text(pDX, m_pHoldingPeriod, m_nHoldingPeriod);
  DDX_Text(pDX, m_pName, m_strName);
  if (m_strName.empty()) {
    AfxMessageBox(kEmptyName, prompt::MB_OK | prompt::MB_ICONEXCLAMATION, kEmptyNameId);
    pDX->Fail();
  }
  DDX_Text(pDX, m_pVolatility, m_dVolatility);
  DDX_Text(pDX, m_pTargetPrice, m_dTargetPrice);
  pDX->PrepareCtrl(m_pStrategies);
  m_vStrategies = TickedStrategies();
  if (m_vStrategies.empty()) {
    AfxMessageBox(kNoStrategies, prompt::MB_OK | prompt::MB_ICONEXCLAMATION);
    pDX->Fail();
  }
  UpdateCriteria();
}

// A value is written back when the criteria already had it set or when it differs from the value
// recorded at opening; it is then marked set. For example, capital opened at 5000 and unset: left
// at 5000, the criteria stay untouched with the flag clear; changed to 8000, the criteria get 8000
// and kCapitalSet. With no criteria, nothing is written.
void CPositionLookupDlg::UpdateCriteria() {
  if (m_pCriteria == nullptr) return;
  CPositionLookupCriteria& criteria = *m_pCriteria;
  auto update = [&criteria](int nFlag, auto& target, const auto& value, bool bChanged) {
    if (!criteria.IsSet(nFlag) && !bChanged) return;
    target = value;
    criteria.MarkSet(nFlag);
  };
  update(CPositionLookupCriteria::kStrategiesSet, criteria.m_vStrategies, m_vStrategies,
         m_vStrategies != m_vInitialStrategies);
  update(CPositionLookupCriteria::kTargetPriceSet, criteria.m_dTargetPrice, m_dTargetPrice,
         m_dTargetPrice != m_dInitialTargetPrice);
  update(CPositionLookupCriteria::kVolatilitySet, criteria.m_dVolatility, m_dVolatility,
         m_dVolatility != m_dInitialVolatility);
  update(CPositionLookupCriteria::kCapitalSet, criteria.m_nCapital, m_nCapital, m_nCapital != m_nInitialCapital);
  update(CPositionLookupCriteria::kHoldingPeriodSet, criteria.m_nHoldingPeriod, m_nHoldingPeriod,
         m_nHoldingPeriod != m_nInitialHoldingPeriod);
}

void CPositionLookupDlg::SetAllTicks(bool bTicked) {
  for (int i = 0; i < m_pStrategies->count(); ++i)
    m_pStrategies->item(i)->setCheckState(bTicked ? Qt::Checked : Qt::Unchecked);
}

void CPositionLookupDlg::ToggleTick(QListWidgetItem* pItem) {
  // Static because it only flips the check state of the given item between checked and unchecked.
  pItem->setCheckState(pItem->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void CPositionLookupDlg::ShowDescription(QListWidgetItem* pItem) {
  m_pDescription->setPlainText(DescriptionOf(pItem->text()));
}

// The information icon of the style, inline in the tip's markup.
QString CPositionLookupDlg::InformationIconHtml() const {
  // Renders the style's information icon at 16 by 16 and encodes it as PNG into memory, to be
  // embedded as a base64 data URI. If the icon is null or the encoding fails, an empty string is
  // returned and the tip's first cell stays empty.
  const QPixmap icon = style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (icon.isNull() || !icon.save(&buffer, "PNG")) return {};
  return QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"16\" height=\"16\">")
      .arg(QString::fromLatin1(png.toBase64()));
}

// Always returns true, so the default tooltip handling never runs for the list's viewport.
bool CPositionLookupDlg::ShowTip(const QPoint& position) {
  QListWidgetItem* pItem = m_pStrategies->itemAt(position);
  // Over empty space, any tip still showing is hidden.
  if (pItem == nullptr) {
    QToolTip::hideText();
    return true;
  }
  // Engine texts are shown as they are: escaped, never read as markup.
  const QString tip = QStringLiteral("<table><tr><td>%1</td><td valign=\"middle\"><b>%2</b></td></tr></table>"
                                     "<p style=\"white-space:pre-wrap\">%3</p>")
                          .arg(InformationIconHtml(), QString::fromLatin1(kTipTitle).toHtmlEscaped(),
                               DescriptionOf(pItem->text()).left(kTipTextLimit).toHtmlEscaped());
  // Bound to the item's rectangle, so the tip goes away once the pointer leaves the item.
  // kTipShowMs, 65535 ms, is how long the tip stays shown.
  QToolTip::showText(m_pStrategies->viewport()->mapToGlobal(position), tip, m_pStrategies->viewport(),
                     m_pStrategies->visualItemRect(pItem), kTipShowMs);
  return true;
}

bool CPositionLookupDlg::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pWatched == m_pStrategies->viewport() && pEvent->type() == QEvent::ToolTip)
    return ShowTip(static_cast<QHelpEvent*>(pEvent)->pos());
  // Enter in the list toggles the current item's tick, as a double click does, and leaves the
  // dialog open.
  if (pWatched == m_pStrategies && pEvent->type() == QEvent::KeyPress) {
    const int nKey = static_cast<QKeyEvent*>(pEvent)->key();
    if (nKey == Qt::Key_Return || nKey == Qt::Key_Enter) {
      if (QListWidgetItem* pItem = m_pStrategies->currentItem()) ToggleTick(pItem);
      // Enter is consumed even when there is no current item, so it never reaches OK while the
      // list has focus.
      return true;
    }
  }
  return CDialog::eventFilter(pWatched, pEvent);
}

// Marks strategies and capital as set for a moment, so the saving exchange's UpdateCriteria writes
// both even if they are unchanged. If validation fails, the saved flags are put back. On success
// the flags stay marked and SaveDefaults stores the criteria.
void CPositionLookupDlg::OnSetDefault() {
  if (m_pCriteria == nullptr) return;
  const int nFlags = m_pCriteria->m_nFlags;
  m_pCriteria->MarkSet(CPositionLookupCriteria::kStrategiesSet | CPositionLookupCriteria::kCapitalSet);
  if (!UpdateData(true)) {
    m_pCriteria->m_nFlags = nFlags;
    return;
  }
  m_pCriteria->SaveDefaults();
}

// Routes kHelpCommand to the main window; without an application or a main window nothing happens.
void CPositionLookupDlg::OnHelp() {
  CApplication* pApp = CApplication::Current();
  if (pApp != nullptr && pApp->GetMainWnd() != nullptr) pApp->GetMainWnd()->RouteCommand(kHelpCommand);
}
