// A property sheet: the tab strip over its pages and the OK, Cancel and Apply buttons.

#include "uikit/dialog/PropertySheet.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QPointer>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "uikit/dialog/PropertyPage.h"
#include "uikit/prompt/Prompt.h"

// The tab strip, the framed stack of pages and the buttons are made here. Tabs and pages enter the
// strip and stack only while DoModal runs, and nSelectPage becomes the page DoModal shows first.
CPropertySheet::CPropertySheet(const QString& caption, QWidget* pParent, int nSelectPage)
    : QDialog(pParent), m_nStartPage(nSelectPage) {
  setWindowTitle(caption);
  auto* pLayout = new QVBoxLayout(this);
  pLayout->setSpacing(0);

  m_pTabBar = new QTabBar(this);
  m_pTabBar->setExpanding(false);
  m_pTabBar->setDrawBase(false);
  pLayout->addWidget(m_pTabBar);

  auto* pFrame = new QFrame(this);
  pFrame->setFrameShape(QFrame::StyledPanel);
  auto* pFrameLayout = new QVBoxLayout(pFrame);
  m_pStack = new QStackedWidget(pFrame);
  pFrameLayout->addWidget(m_pStack);
  pLayout->addWidget(pFrame, 1);

  pLayout->addSpacing(10);
  // Apply is looked up once. DoModal decides whether it shows, and PageModifiedChanged decides
  // whether it is enabled.
  m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  m_pApply = m_pButtons->button(QDialogButtonBox::Apply);
  m_pButtons->button(QDialogButtonBox::Ok)->setDefault(true);
  pLayout->addWidget(m_pButtons);

  // Both signals go to the overrides, so OK runs ApplyPages and may keep the sheet open.
  connect(m_pButtons, &QDialogButtonBox::accepted, this, &CPropertySheet::accept);
  connect(m_pButtons, &QDialogButtonBox::rejected, this, &CPropertySheet::reject);
  connect(m_pApply, &QPushButton::clicked, this, &CPropertySheet::OnApplyClicked);
  // The tab bar has already moved when this signal arrives, so OnTabChanged moves it back if the
  // current page refuses to be left.
  connect(m_pTabBar, &QTabBar::currentChanged, this, &CPropertySheet::OnTabChanged);

  // Ctrl+Tab and Ctrl+PageDown go forward, Ctrl+Shift+Backtab and Ctrl+PageUp go back. Each goes
  // through StepPage and therefore through the same refusal check as a click on a tab.
  const auto step = [this](QKeySequence keys, int nDelta) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, nDelta] { StepPage(nDelta); });
  };
  step(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
  step(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
  step(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
  step(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
}

CPropertySheet::~CPropertySheet() {
  // The pages belong to the caller: they must not go down with the sheet's widgets.
  DetachPages();
  // DetachPages has already unparented the pages. Clearing their back-pointer stops each page's
  // destructor from calling RemovePage on this sheet.
  for (CPropertyPage* pPage : m_vPages) pPage->m_pSheet = nullptr;
}

void CPropertySheet::AddPage(CPropertyPage* pPage) {
  // A null page or one already added is ignored.
  if (pPage == nullptr || GetPageIndex(pPage) >= 0) return;
  m_vPages.push_back(pPage);
  pPage->m_pSheet = this;
  // While the sheet runs, the tab and stack entry are added at once. Signals are blocked so a
  // first tab cannot fire OnTabChanged before the page is active.
  if (m_bRunning) {
    QSignalBlocker block(m_pTabBar);
    m_pTabBar->addTab(pPage->Caption());
    m_pStack->addWidget(pPage);
  }
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  return nPage >= 0 && nPage < GetPageCount() ? m_vPages[static_cast<std::size_t>(nPage)] : nullptr;
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) {
  const int nPage = GetPageIndex(pPage);
  if (nPage < 0) return;
  {
    QSignalBlocker block(m_pTabBar);
    // The tab exists only while running, but the stack entry is removed either way.
    if (m_bRunning) m_pTabBar->removeTab(nPage);
    m_pStack->removeWidget(pPage);
  }
  m_vPages.erase(m_vPages.begin() + nPage);
  pPage->m_pSheet = nullptr;
  // Removing the active page activates the one that slides into its index, or the new last page;
  // with 3 pages and page 2 active, page 1 becomes active. The removed page's OnKillActive is not
  // asked. A removal below the active page shifts m_nActive down so it still names the same page.
  if (m_nActive == nPage) {
    m_nActive = -1;
    if (m_bRunning && !m_vPages.empty()) ActivatePage(std::min(nPage, GetPageCount() - 1));
  } else if (m_nActive > nPage) {
    --m_nActive;
  }
}

int CPropertySheet::GetPageIndex(const CPropertyPage* pPage) const {
  const auto found = std::find(m_vPages.begin(), m_vPages.end(), pPage);
  return found == m_vPages.end() ? -1 : static_cast<int>(found - m_vPages.begin());
}

bool CPropertySheet::SetActivePage(int nPage) {
  if (GetPage(nPage) == nullptr) return false;
  // Reselecting the current page asks nothing of it.
  if (nPage == m_nActive) return true;
  // Before DoModal this only records which page to show first.
  if (!m_bRunning) {
    m_nStartPage = nPage;
    return true;
  }
  if (CPropertyPage* pCurrent = GetActivePage(); pCurrent != nullptr && !pCurrent->OnKillActive()) return false;
  ActivatePage(nPage);
  return true;
}

int CPropertySheet::DoModal() {
  // Without pages the sheet is never shown.
  if (m_vPages.empty()) return prompt::IDCANCEL;
  m_bRunning = true;
  m_pApply->setVisible(m_bHasApply);
  // Apply starts disabled until a page calls SetModified.
  m_pApply->setEnabled(false);
  {
    QSignalBlocker block(m_pTabBar);
    for (CPropertyPage* pPage : m_vPages) {
      m_pTabBar->addTab(pPage->Caption());
      m_pStack->addWidget(pPage);
    }
  }
  // m_nActive is reset so that activating the start page does not take it for the current one; a
  // start page out of range falls back to 0.
  m_nActive = -1;
  ActivatePage(GetPage(m_nStartPage) != nullptr ? m_nStartPage : 0);
  // exec can end with the sheet deleted along with its parent, and the QPointer then turns null.
  // In that case no member is touched.
  const QPointer<CPropertySheet> self(this);
  const int nResult = exec();
  if (self == nullptr) return prompt::IDCANCEL;  // its parent went, and took it along
  // ClosePages destroys the controls of every built page first, so DetachPages finds none built
  // and runs no second OnDestroy. m_bRunning is cleared so a later AddPage adds no tabs.
  ClosePages(nResult == prompt::IDOK);
  DetachPages();
  m_bRunning = false;
  return nResult;
}

bool CPropertySheet::ApplyPages() {
  // The current page is checked first, then OnApply runs for each built page in page order. Pages
  // never shown are skipped.
  if (CPropertyPage* pCurrent = GetActivePage(); pCurrent != nullptr && !pCurrent->OnKillActive()) return false;
  for (int nPage = 0; nPage < GetPageCount(); ++nPage) {
    CPropertyPage* pPage = GetPage(nPage);
    // The first page whose OnApply fails becomes current and gets the focus on its failed control.
    // Pages after it are not applied.
    if (!pPage->IsBuilt() || pPage->OnApply()) continue;
    if (nPage != m_nActive) ActivatePage(nPage);
    pPage->FocusFailedControl();
    return false;
  }
  // The base OnApply clears each page's modified flag, so this usually disables Apply again.
  PageModifiedChanged();
  return true;
}

void CPropertySheet::accept() {
  if (ApplyPages()) done(prompt::IDOK);
}

void CPropertySheet::reject() { done(prompt::IDCANCEL); }

void CPropertySheet::PageModifiedChanged() {
  const bool bAnyModified =
      std::any_of(m_vPages.begin(), m_vPages.end(), [](const CPropertyPage* pPage) { return pPage->IsModified(); });
  m_pApply->setEnabled(m_bHasApply && bAnyModified);
}

void CPropertySheet::OnTabChanged(int nIndex) {
  // An index equal to the active page needs nothing. On a refusal, the tab goes back with signals
  // blocked so this handler does not run again.
  if (nIndex == m_nActive || SetActivePage(nIndex)) return;
  QSignalBlocker block(m_pTabBar);
  m_pTabBar->setCurrentIndex(m_nActive);
  if (CPropertyPage* pCurrent = GetActivePage()) pCurrent->FocusFailedControl();
}

void CPropertySheet::OnApplyClicked() { ApplyPages(); }

// nPage must index a page. m_nActive is set before Build, so the page's hooks already see itself
// as active.
void CPropertySheet::ActivatePage(int nPage) {
  CPropertyPage* pPage = GetPage(nPage);
  m_nActive = nPage;
  {
    QSignalBlocker block(m_pTabBar);
    m_pTabBar->setCurrentIndex(nPage);
  }
  // Build runs CreateControls and OnInitDialog, only on the page's first activation within a run.
  // OnSetActive's answer is not used.
  if (!pPage->IsBuilt()) pPage->Build();
  m_pStack->setCurrentWidget(pPage);
  pPage->OnSetActive();
  FocusFirstControl(pPage);
}

void CPropertySheet::FocusFirstControl(CPropertyPage* pPage) {
  // The page's controls in tab order: the first that takes the focus from the keyboard.
  for (QWidget* pWidget = pPage->nextInFocusChain(); pWidget != nullptr && pWidget != pPage;
       pWidget = pWidget->nextInFocusChain()) {
    // Widgets that are not inside the page are passed over. isVisibleTo judges visibility against
    // the page, so this works before the sheet itself is on screen. When no widget qualifies, the
    // focus stays where it was.
    if (pPage->isAncestorOf(pWidget) && (pWidget->focusPolicy() & Qt::TabFocus) != 0 && pWidget->isEnabled() &&
        pWidget->isVisibleTo(pPage)) {
      pWidget->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void CPropertySheet::StepPage(int nDelta) {
  const int nCount = GetPageCount();
  // With fewer than two pages, or none active, there is nothing to step to.
  if (nCount < 2 || m_nActive < 0) return;
  // The double modulo wraps negative steps; with 3 pages, page 0 and a step of -1 gives ((-1 % 3)
  // + 3) % 3 = 2.
  OnTabChanged(((m_nActive + nDelta) % nCount + nCount) % nCount);
}

void CPropertySheet::ClosePages(bool bConfirmed) {
  for (CPropertyPage* pPage : m_vPages) {
    if (!pPage->IsBuilt()) continue;
    // Pages get OnCancel only when the sheet did not end with IDOK, always before OnDestroy.
    if (!bConfirmed) pPage->OnCancel();
    pPage->OnDestroy();
    pPage->DestroyControls();
  }
}

void CPropertySheet::DetachPages() {
  QSignalBlocker block(m_pTabBar);
  for (CPropertyPage* pPage : m_vPages) {
    if (pPage->IsBuilt()) {
      pPage->OnDestroy();
      pPage->DestroyControls();
    }
    m_pStack->removeWidget(pPage);
    // Unparenting keeps the caller's pages from being deleted with the stack widget.
    pPage->setParent(nullptr);
  }
  while (m_pTabBar->count() > 0) m_pTabBar->removeTab(0);
  m_nActive = -1;
}
