// The main window with its MDI area: one action per command and the route from the active window.

#include "uikit/docview/MDIFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <algorithm>
#include <utility>

#include "uikit/docview/Application.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/CmdUI.h"
#include "uikit/docview/FileCommands.h"
#include "uikit/docview/ModalLoops.h"

namespace {

struct StandardCommandKey {
  unsigned id;
  QKeySequence::StandardKey key;
};

constexpr StandardCommandKey kFileCommandKeys[] = {
    {ID_FILE_NEW, QKeySequence::New},
    {ID_FILE_OPEN, QKeySequence::Open},
    {ID_FILE_SAVE, QKeySequence::Save},
    {ID_FILE_CLOSE, QKeySequence::Close},
};

// The numbered menu text of a document window; its title is shown as written, so an '&' in a file
// name or symbol is no mnemonic.
QString WindowItemText(int number, QString title) {
  title.replace(QLatin1Char('&'), QStringLiteral("&&"));
  const QString mark = number < 10 ? QStringLiteral("&%1").arg(number) : QString::number(number);
  return mark + QLatin1Char(' ') + title;
}

}  // namespace

CMDIFrame::CMDIFrame(QWidget* parent) : QMainWindow(parent), m_pMdiArea(new QMdiArea(this)) {
  setCentralWidget(m_pMdiArea);
  connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* pWindow) {
    OnSubWindowActivated(pWindow);
    UpdateFrameTitle();
    // Commands follow the active window, its keys included, before the next idle update.
    UpdateCommandUI();
  });
  CreateWindowCycleKeys();
}

void CMDIFrame::CreateWindowCycleKeys() {
  m_pNextWindow = new QAction(this);
  m_pNextWindow->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_F6)});
  connect(m_pNextWindow, &QAction::triggered, m_pMdiArea, &QMdiArea::activateNextSubWindow);
  m_pPreviousWindow = new QAction(this);
  m_pPreviousWindow->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6)});
  connect(m_pPreviousWindow, &QAction::triggered, m_pMdiArea, &QMdiArea::activatePreviousSubWindow);
  addAction(m_pNextWindow);
  addAction(m_pPreviousWindow);
}

void CMDIFrame::UpdateFrameTitle() {
  QString title = QApplication::applicationDisplayName();
  if (CMDIChildFrame* active = MDIGetActive()) {
    // A maximized document window has no title bar of its own: its title shows in brackets. The MDI
    // area puts " - [title]" behind the main window's title by itself, unless the title holds it
    // already; written here, it shows once, and the document's title not twice.
    const QString document = active->windowTitle();
    title += active->isMaximized() ? QStringLiteral(" - [%1]").arg(document) : QStringLiteral(" - ") + document;
  }
  setWindowTitle(title);
}

CMDIFrame::~CMDIFrame() = default;

void CMDIFrame::AddChildFrame(CMDIChildFrame* pFrame) {
  m_pMdiArea->addSubWindow(pFrame);
  connect(pFrame, &QWidget::windowTitleChanged, this, [this] { UpdateFrameTitle(); });
  // Read from the window: the signal's new state leaves out the maximized flag when only the
  // activation changed.
  connect(pFrame, &QMdiSubWindow::windowStateChanged, this, [this, pFrame] {
    OnChildStateChanged(pFrame);
    UpdateFrameTitle();
  });
}

void CMDIFrame::OnChildStateChanged(QMdiSubWindow* pWindow) {
  // Only the active window's own changes (the user's restore, minimize or maximize) set the area's
  // state; a window being closed or left behind keeps it for the one that follows.
  if (pWindow != m_pMdiArea->currentSubWindow() || !pWindow->isVisible()) return;
  m_bChildMaximized = pWindow->isMaximized();
}

void CMDIFrame::OnSubWindowActivated(QMdiSubWindow* pWindow) {
  // None active while a closing window hands over: the state waits for the next one.
  if (pWindow == nullptr) return;
  // The area leaves a window it activates after a maximized one closed at its own size.
  if (m_bChildMaximized && !pWindow->isMaximized() && !pWindow->isMinimized()) pWindow->showMaximized();
  m_bChildMaximized = pWindow->isMaximized();
}

CMDIChildFrame* CMDIFrame::MDIGetActive() const {
  return dynamic_cast<CMDIChildFrame*>(m_pMdiArea->currentSubWindow());
}

bool CMDIFrame::IsChildMaximized() const {
  const QMdiSubWindow* active = m_pMdiArea->currentSubWindow();
  return active != nullptr ? active->isMaximized() : m_bChildMaximized;
}

CView* CMDIFrame::GetActiveView() const {
  CMDIChildFrame* frame = MDIGetActive();
  return frame ? frame->GetActiveView() : nullptr;
}

QAction* CMDIFrame::FindCommandAction(unsigned id) const {
  const auto found = m_actions.find(id);
  return found == m_actions.end() ? nullptr : found->second;
}

QAction* CMDIFrame::CommandAction(unsigned id, const QString& text) {
  if (QAction* action = FindCommandAction(id)) return action;
  auto* action = new QAction(text, this);
  action->setData(id);
  connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
  m_actions[id] = action;
  for (const StandardCommandKey& standard : kFileCommandKeys)
    if (standard.id == id) action->setShortcuts(standard.key);
  return action;
}

void CMDIFrame::SetStandardKey(unsigned id, QKeySequence::StandardKey key) { CommandAction(id)->setShortcuts(key); }

void CMDIFrame::SetWindowMenu(QMenu* pMenu) {
  if (m_pWindowMenu) disconnect(m_pWindowMenu, &QMenu::aboutToShow, this, &CMDIFrame::UpdateWindowMenu);
  m_pWindowMenu = pMenu;
  m_windowItems.clear();
  if (pMenu) connect(pMenu, &QMenu::aboutToShow, this, &CMDIFrame::UpdateWindowMenu);
}

void CMDIFrame::UpdateWindowMenu() {
  if (!m_pWindowMenu) return;
  for (QAction* item : m_windowItems) {
    m_pWindowMenu->removeAction(item);
    item->deleteLater();  // one may be the item being chosen right now
  }
  m_windowItems.clear();
  const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList(QMdiArea::CreationOrder);
  if (std::all_of(windows.begin(), windows.end(), [](const QMdiSubWindow* window) { return window->isHidden(); }))
    return;
  m_windowItems.push_back(m_pWindowMenu->addSeparator());
  const QMdiSubWindow* active = m_pMdiArea->currentSubWindow();
  int number = 0;
  for (QMdiSubWindow* window : windows) {
    if (window->isHidden()) continue;  // a document made for another program shows no window
    QAction* item = m_pWindowMenu->addAction(WindowItemText(++number, window->windowTitle()));
    // Only the active window's item carries a mark; the others show no empty box.
    item->setCheckable(window == active);
    item->setChecked(window == active);
    connect(item, &QAction::triggered, this, [this, guarded = QPointer<QMdiSubWindow>(window)] {
      if (guarded) m_pMdiArea->setActiveSubWindow(guarded);
    });
    m_windowItems.push_back(item);
  }
}

void CMDIFrame::UpdateCommandUI() {
  for (const auto& [id, action] : m_actions) {
    CCmdUI ui(id);
    RouteUpdate(ui);
    ApplyCommandState(ui, *action);
  }
}

void ApplyCommandState(const CCmdUI& ui, QAction& action) {
  if (ui.Enabled()) action.setEnabled(*ui.Enabled());
  if (ui.Checked()) {
    action.setCheckable(true);
    action.setChecked(*ui.Checked() != 0);
  } else if (action.isCheckable()) {
    // No handler on the route checks it now (no view that shows the state, or no document at all):
    // a toolbar button is not left pressed for a state nobody has.
    action.setChecked(false);
  }
  if (ui.Text()) action.setText(QString::fromStdString(*ui.Text()));
}

void CMDIFrame::AppendRoute(std::vector<CCmdTarget*>& route) {
  if (CMDIChildFrame* frame = MDIGetActive()) frame->AppendRoute(route);
  route.push_back(this);
  if (CApplication* app = CApplication::Current()) route.push_back(app);
}

void CMDIFrame::closeEvent(QCloseEvent* event) {
  // Asked from inside a dialog's loop (the program quitting), the documents would close under the
  // dialog's caller, which goes on with its document once the dialog returns: the window closes
  // once every such caller has returned.
  if (InModalLoop()) {
    event->ignore();
    if (!m_bCloseWaiting) {
      m_bCloseWaiting = true;
      WhenNoModalLoop(this, [this] {
        m_bCloseWaiting = false;
        close();
      });
    }
    return;
  }
  // Every modified document is asked about before any window goes, so a Cancel keeps them all.
  CApplication* app = CApplication::Current();
  if (app && !app->SaveAllModified()) {
    event->ignore();
    return;
  }
  for (QMdiSubWindow* window : m_pMdiArea->subWindowList()) {
    auto* frame = dynamic_cast<CMDIChildFrame*>(window);
    if (!(frame ? frame->CloseWithoutAsking() : window->close())) {
      event->ignore();
      return;
    }
  }
  QMainWindow::closeEvent(event);
}

void CMDIFrame::DragAcceptFiles() { setAcceptDrops(true); }

void CMDIFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMDIFrame::dropEvent(QDropEvent* event) {
  CApplication* app = CApplication::Current();
  if (!app) return;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) app->OpenDocumentFile(url.toLocalFile().toStdString());
  event->acceptProposedAction();
}
