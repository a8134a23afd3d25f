// The "Data Source" page: a check box per item the chart could plot, as its site lists them.

#include "charts/pages/ChartSymbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "charts/whatif/ChartWindowHandle.h"

// Shows the list's viewport events to the page first.
class CChartSymbols::CHookFilter final : public QObject {
 public:
  // nHookId is passed back with each event, so the page can tell which control it came from.
  CHookFilter(QObject* pParent, IWndMessageHook* pHook, int nHookId)
      : QObject(pParent), m_pHook(pHook), m_nHookId(nHookId) {}

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
    // Returning true swallows the event, so the viewport does not handle it itself.
    return m_pHook->OnHookMessage(pWatched, m_nHookId, pEvent);
  }

 private:
  IWndMessageHook* m_pHook;
  int m_nHookId;
};

// bMarkModified decides whether ticking a box marks the page modified.
CChartSymbols::CChartSymbols(IChartSymbolsSite* pSite, bool bMarkModified)
    : CPropertyPage(QStringLiteral("Data Source")), m_pSite(pSite), m_bMarkModified(bMarkModified) {}

CChartSymbols::~CChartSymbols() {
  // Detaching the window means anything the site posts to it after the page is gone is dropped.
  if (m_pWindow) m_pWindow->Detach();
}

void CChartSymbols::CreateControls() {
  auto* pLayout = new QVBoxLayout(this);
  m_pPrompt = new QLabel(QString::fromLatin1(kDefaultPrompt), this);
  m_pList = new QListWidget(this);
  m_pList->setObjectName(QStringLiteral("1066"));
  m_pList->setMinimumSize(300, 180);
  m_pRefresh = new QPushButton(QStringLiteral("Refresh"), this);
  auto* pButtons = new QHBoxLayout;
  pButtons->addStretch(1);
  pButtons->addWidget(m_pRefresh);
  pLayout->addWidget(m_pPrompt);
  pLayout->addWidget(m_pList, 1);
  pLayout->addLayout(pButtons);
  // The filter is parented to the page; each viewport event reaches OnHookMessage before the list
  // handles it.
  m_pHook = new CHookFilter(this, this, kListHookId);
  m_pList->viewport()->installEventFilter(m_pHook);
  QObject::connect(m_pRefresh, &QPushButton::clicked, this, [this] { OnRefresh(); });
  QObject::connect(m_pList, &QListWidget::itemChanged, this, [this](QListWidgetItem* pItem) { OnItemChanged(pItem); });
}

bool CChartSymbols::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_pList->setSelectionMode(m_pSite->IsSingleSelect() ? QAbstractItemView::SingleSelection
                                                      : QAbstractItemView::ExtendedSelection);
  std::string prompt;
  // The site's prompt replaces the default text only when GetPrompt returns true.
  if (m_pSite->GetPrompt(prompt)) m_pPrompt->setText(QString::fromStdString(prompt));
  // A fresh window for each build of the page: what a site posted to an earlier one is dropped.
  if (m_pWindow) m_pWindow->Detach();
  // Runs when the site posts data ready. After OnDestroy the list pointer is null and nothing
  // happens; otherwise the list is reloaded without restarting the site.
  m_pWindow = CChartWindowHandle::Make(this, [this](const std::shared_ptr<IChartDataSource>&, int) {
    if (m_pList != nullptr) LoadList(false);
  });
  // The first load passes the new window, so the site starts afresh.
  LoadList(true);
  return true;
}

void CChartSymbols::OnDestroy() {
  if (m_pWindow) m_pWindow->Detach();
  m_pWindow.reset();
  m_pList = nullptr;
  m_pPrompt = nullptr;
  m_pRefresh = nullptr;
  m_pHook = nullptr;
  m_checked.clear();
}

void CChartSymbols::LoadList(bool bRestart) {
  // A window makes the site start afresh, while null only asks whether its items are ready. False
  // leaves the list untouched and makes the viewport paint the notice.
  m_bNotReady = !m_pSite->LoadItems(bRestart ? m_pWindow : nullptr);
  if (!m_bNotReady) {
    // m_bFilling keeps the itemChanged signals raised while filling from reaching OnItemChanged as
    // user edits.
    m_bFilling = true;
    m_checked.clear();
    m_pList->clear();
    const int nCount = m_pSite->GetItemCount();
    for (int i = 0; i < nCount; ++i) {
      std::string text;
      m_pSite->GetItemText(i, text);
      auto* pItem = new QListWidgetItem(QStringLiteral("  ") + QString::fromStdString(text), m_pList);
      pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
      const bool bSelected = m_pSite->IsItemSelected(i);
      pItem->setCheckState(bSelected ? Qt::Checked : Qt::Unchecked);
      // m_checked mirrors the ticked rows, so OnItemChanged can tell which row the user has just
      // ticked.
      if (bSelected) m_checked.insert(i);
    }
    m_bFilling = false;
  }
  // Repainting shows the notice or removes it, according to m_bNotReady.
  m_pList->viewport()->update();
}

void CChartSymbols::OnRefresh() {
  // The list is cleared first, so a site that is not ready shows an empty list under the notice.
  m_pList->clear();
  m_checked.clear();
  LoadList(true);
}

void CChartSymbols::OnItemChanged(QListWidgetItem*) {
  if (m_bFilling) return;
  int nNewlyChecked = -1;
  std::set<int> checked;
  for (int i = 0; i < m_pList->count(); ++i) {
    if (m_pList->item(i)->checkState() != Qt::Checked) continue;
    // For example, with {2} ticked, ticking 5 gives {2, 5} and newly ticked 5; single-select then
    // clears 2, leaving {5}.
    if (m_checked.count(i) == 0) nNewlyChecked = i;
    checked.insert(i);
  }
  m_checked = std::move(checked);
  if (m_pSite->IsSingleSelect() && nNewlyChecked >= 0) {
    m_bFilling = true;
    // The loop walks a copy because it erases from m_checked.
    for (int i : std::set<int>(m_checked)) {
      if (i == nNewlyChecked) continue;
      // setCheckState raises itemChanged again; m_bFilling makes that call return at once.
      m_pList->item(i)->setCheckState(Qt::Unchecked);
      m_checked.erase(i);
    }
    m_bFilling = false;
  }
  // Unticking a row marks the page modified too.
  if (m_bMarkModified) SetModified(true);
}

bool CChartSymbols::OnApply() {
  std::vector<int> indices;
  for (int i = 0; i < m_pList->count(); ++i) {
    if (m_pList->item(i)->checkState() == Qt::Checked) indices.push_back(i);
  }
  const bool bTaken = indices.empty() ? m_pSite->ApplySelection(nullptr, 0)
                                      : m_pSite->ApplySelection(indices.data(), static_cast<unsigned>(indices.size()));
  // When the site refuses the selection, the page does not apply.
  if (!bTaken) return false;
  return CPropertyPage::OnApply();
}

bool CChartSymbols::OnHookMessage(QObject* pWindow, int nHookId, QEvent* pEvent) {
  // The notice is painted only while the site is not ready; every other event passes through to
  // the viewport.
  if (nHookId != kListHookId || !m_bNotReady || pEvent->type() != QEvent::Paint) return false;
  PaintNotice(static_cast<QWidget*>(pWindow));
  return true;
}

void CChartSymbols::PaintNotice(QWidget* pViewport) {
  QPainter painter(pViewport);
  const QPalette& palette = pViewport->palette();
  painter.fillRect(pViewport->rect(), palette.color(QPalette::Base));
  painter.setFont(m_pList->font());
  const QString notice = QString::fromLatin1(kLoadingNotice);
  // The text's box is measured, centred in the viewport and then grown by 6 px on each side and 4
  // px above and below.
  QRect box = painter.fontMetrics().boundingRect(pViewport->rect(), Qt::AlignLeft | Qt::TextSingleLine, notice);
  box.moveCenter(pViewport->rect().center());
  box.adjust(-6, -4, 6, 4);
  // A flat raised edge around the button-coloured box.
  painter.fillRect(box, palette.color(QPalette::Button));
  painter.setPen(palette.color(QPalette::Light));
  painter.drawLine(box.topLeft(), box.topRight());
  painter.drawLine(box.topLeft(), box.bottomLeft());
  painter.setPen(palette.color(QPalette::Dark));
  painter.drawLine(box.bottomLeft(), box.bottomRight());
  painter.drawLine(box.topRight(), box.bottomRight());
  painter.setPen(palette.color(QPalette::ButtonText));
  painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, notice);
}
