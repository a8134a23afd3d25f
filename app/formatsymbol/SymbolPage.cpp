// The "Symbol" page: the underlying symbol and point value, the recently applied symbols and the lookup.

#include "app/formatsymbol/SymbolPage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <map>

#include "uikit/dialog/DataExchange.h"
#include "uikit/dialog/NumberBox.h"
#include "uikit/dialog/PropertySheet.h"
#include "uikit/docview/Application.h"
#include "app/formatsymbol/ProfileStringArray.h"
#include "app/formatsymbol/SymbolDisplayPage.h"
#include "app/formatsymbol/SymbolNames.h"
#include "engine/values/HashedString.h"

namespace {

// Null when there is no current application, and every profile step on this page then does
// nothing: the history is not read, written or merged.
CAppProfile* Profile() {
  CApplication* pApp = CApplication::Current();
  return pApp != nullptr ? &pApp->Profile() : nullptr;
}

}  // namespace

// The runner is taken once, when the page is made. A runner registered later reaches this page
// only through SetLookupRunner.
CSymbolPage::CSymbolPage() : CPropertyPage(QStringLiteral("Symbol")), m_pLookupRunner(GetSymbolLookupRunner()) {}

CSymbolPage::~CSymbolPage() = default;

void CSymbolPage::CreateControls() {
  auto* pLayout = new QVBoxLayout(this);
  pLayout->addWidget(
      new QLabel(QStringLiteral("Select the underlying asset you want to include in your position search."), this));

  auto* pGroup = new QGroupBox(QStringLiteral("Symbols"), this);
  auto* pGroupLayout = new QHBoxLayout(pGroup);
  m_cbSymbol = new QComboBox(pGroup);
  m_cbSymbol->setObjectName(QStringLiteral("Symbol"));
  m_cbSymbol->setEditable(true);
  // With no completer and no insertion, typing neither completes from the history nor adds the
  // typed text to the list, so the list holds only the profile's entries.
  m_cbSymbol->setCompleter(nullptr);
  m_cbSymbol->setInsertPolicy(QComboBox::NoInsert);
  m_cbSymbol->setMinimumWidth(120);
  m_pLookup = new QPushButton(QStringLiteral("Lookup"), pGroup);
  m_pLookup->setObjectName(QStringLiteral("Lookup"));
  m_pLookup->setAutoDefault(false);
  pGroupLayout->addWidget(m_cbSymbol);
  pGroupLayout->addWidget(m_pLookup);
  auto* pGroupRow = new QHBoxLayout;
  pGroupRow->addWidget(pGroup);
  pGroupRow->addStretch(1);
  pLayout->addLayout(pGroupRow);
  pLayout->addSpacing(8);

  m_pExplanation = new QLabel(this);
  m_pExplanation->setWordWrap(true);
  pLayout->addWidget(m_pExplanation);

  auto* pPointRow = new QHBoxLayout;
  auto* pPointLabel = new QLabel(QStringLiteral("Point Value"), this);
  m_pPointValue = new QLineEdit(this);
  m_pPointValue->setObjectName(QStringLiteral("PointValue"));
  m_pPointValue->setFixedWidth(90);
  FitNumberBox(m_pPointValue, {QString::fromStdString(FormatNumber(kMinPointValue)),
                               QString::fromStdString(FormatNumber(kMaxPointValue))});
  pPointLabel->setBuddy(m_pPointValue);
  pPointRow->addWidget(pPointLabel);
  pPointRow->addWidget(m_pPointValue);
  pPointRow->addStretch(1);
  pLayout->addLayout(pPointRow);
  pLayout->addStretch(1);
  pLayout->addWidget(
      new QLabel(QStringLiteral("Note: Only one underlying asset may be entered into a Chainscope window"), this));

  connect(m_pLookup, &QPushButton::clicked, this, [this] { OnLookup(); });
}

bool CSymbolPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The sink is registered only when there is a source; OnDestroy removes it under the same test.
  if (m_pDataVendor != nullptr) m_pDataVendor->AddEventObject(&m_sink);
  // The lookup needs both the source and the runner; OnLookup checks the same pair again.
  m_pLookup->setEnabled(m_pDataVendor != nullptr && m_pLookupRunner != nullptr);

  // The profile's history replaces the sheet's list only when the read succeeds. The last applied
  // symbol fills in only when the sheet gave no symbol.
  if (const CAppProfile* pProfile = Profile()) {
    std::vector<std::string> history;
    if (ReadProfileStringArray(*pProfile, kSection, kLastSymbolsEntry, history)) m_saLastSymbols = std::move(history);
    if (m_strSymbol.empty()) m_strSymbol = pProfile->GetProfileString(kSection, kLastSymbolEntry);
  }
  // Inserting at each index keeps the history's order, newest first, at the top of the list.
  for (int nIndex = 0; nIndex < static_cast<int>(m_saLastSymbols.size()); ++nIndex)
    m_cbSymbol->insertItem(nIndex, QString::fromStdString(m_saLastSymbols[static_cast<std::size_t>(nIndex)]));
  // Filling the list picks no entry: the box shows the page's symbol, or nothing.
  m_cbSymbol->setCurrentIndex(-1);
  m_cbSymbol->setEditText(QString::fromStdString(m_strSymbol));
  m_pExplanation->setText(QString::fromLatin1(kPointValueExplanation));
  return true;
}

void CSymbolPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, m_cbSymbol, m_strSymbol);
  if (pDX->m_bSaveAndValidate) {
    // The empty check runs before upper-casing, on the text as typed.
    if (m_strSymbol.empty()) {
      AfxMessageBox(kEmptySymbolMessage, prompt::MB_OK | prompt::MB_ICONASTERISK);
      pDX->Fail();
    }
    // Stored upper-cased, so typing "ibm" applies and records "IBM".
    m_strSymbol = QString::fromStdString(m_strSymbol).toUpper().toStdString();
  }
  DDX_Text(pDX, m_pPointValue, m_dPointValue);
  // Point values outside 1 to 10000 fail the exchange.
  DDV_MinMaxDouble(pDX, m_dPointValue, kMinPointValue, kMaxPointValue);
}

bool CSymbolPage::OnKillActive() {
  if (!UpdateData(true)) return false;
  // The blank check runs after a successful exchange. A symbol such as "SP X" keeps the user on
  // the page with focus back in the box.
  if (m_strSymbol.find(' ') != std::string::npos) {
    AfxMessageBox(kBlankSymbolMessage, prompt::MB_OK | prompt::MB_ICONASTERISK);
    m_cbSymbol->setFocus();
    return false;
  }
  return true;
}

bool CSymbolPage::OnApply() {
  if (!UpdateData(true)) return false;
  // The last symbol is written first. AddToHistory then updates the stored history, and the
  // re-read leaves the member matching the profile, entries of other documents included.
  if (CAppProfile* pProfile = Profile()) pProfile->WriteProfileString(kSection, kLastSymbolEntry, m_strSymbol);
  AddToHistory(m_strSymbol);
  if (const CAppProfile* pProfile = Profile())
    ReadProfileStringArray(*pProfile, kSection, kLastSymbolsEntry, m_saLastSymbols);
  // Only when the sheet's page at index 2 is a display page is it told the applied symbol, so that
  // its series stop counting as valid unless they belong to that symbol.
  if (GetSheet() != nullptr) {
    if (auto* pDisplay = dynamic_cast<CSymbolDisplayPage*>(GetSheet()->GetPage(2)))
      pDisplay->InvalidateUnlessRequested(m_strSymbol);
  }
  return CPropertyPage::OnApply();
}

void CSymbolPage::OnDestroy() {
  if (m_pDataVendor != nullptr) m_pDataVendor->RemoveEventObject(&m_sink);
  CPropertyPage::OnDestroy();
}

void CSymbolPage::AddToHistory(const std::string& symbol) {
  CAppProfile* pProfile = Profile();
  if (pProfile == nullptr) return;
  // Read afresh: symbols other documents added meanwhile stay.
  std::vector<std::string> history;
  ReadProfileStringArray(*pProfile, kSection, kLastSymbolsEntry, history);
  // The comparison ignores case. Applying "ibm" while "IBM" is stored leaves the history as it
  // was, and the entry is not moved to the front.
  const bool bKnown = std::any_of(history.begin(), history.end(),
                                  [&symbol](const std::string& entry) { return SameSymbolName(entry, symbol); });
  if (bKnown) return;
  history.insert(history.begin(), symbol);
  // The newest symbol goes in front. With 15 entries already stored, the oldest, last one is
  // dropped to keep 15.
  if (history.size() > kMaxHistory) history.resize(kMaxHistory);
  WriteProfileStringArray(*pProfile, kSection, kLastSymbolsEntry, history);
}

void CSymbolPage::OnLookup() {
  if (m_pLookupRunner == nullptr || m_pDataVendor == nullptr) return;
  // The call returns once the lookup dialog has closed.
  const SymbolLookupOutcome outcome = m_pLookupRunner->RunLookup(m_pDataVendor, this);
  // Only OK changes the box's text. The found symbols are merged either way; with an empty list
  // the stored symbols are still rewritten, deduplicated and sorted by hash.
  if (outcome.bOk) m_cbSymbol->setEditText(QString::fromStdString(outcome.strChosen));
  MergeLookupSymbols(outcome.vFound);
}

void CSymbolPage::MergeLookupSymbols(const std::vector<std::string>& found) {
  CAppProfile* pProfile = Profile();
  if (pProfile == nullptr) return;
  std::map<std::int32_t, std::string> byHash;
  const auto insert = [&byHash](const std::string& symbol) {
    // emplace keeps the first symbol for each hash. Stored symbols go in before found ones, so a
    // stored entry wins, and two different texts with the same hash keep only one.
    byHash.emplace(static_cast<std::int32_t>(JenkinsHashBytes(symbol)), symbol);
  };
  std::vector<std::string> stored;
  ReadProfileStringArray(*pProfile, kSection, kLookupSymbolsEntry, stored);
  std::for_each(stored.begin(), stored.end(), insert);
  std::for_each(found.begin(), found.end(), insert);
  std::vector<std::string> merged;
  // The map iterates in ascending signed hash order, which becomes the stored order.
  for (auto& [hash, symbol] : byHash) merged.push_back(std::move(symbol));
  WriteProfileStringArray(*pProfile, kSection, kLookupSymbolsEntry, merged);
}
