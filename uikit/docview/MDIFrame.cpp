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

#include "uikit/docview/Application.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/CmdUI.h"

CMDIFrame::CMDIFrame(QWidget* parent) : QMainWindow(parent), m_pMdiArea(new QMdiArea(this)) {
  setCentralWidget(m_pMdiArea);
  connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this] { UpdateFrameTitle(); });
}

void CMDIFrame::UpdateFrameTitle() {
  QString title = QApplication::applicationDisplayName();
  if (CMDIChildFrame* active = MDIGetActive()) title += QStringLiteral(" - ") + active->windowTitle();
  setWindowTitle(title);
}

CMDIFrame::~CMDIFrame() = default;

void CMDIFrame::AddChildFrame(CMDIChildFrame* pFrame) {
  m_pMdiArea->addSubWindow(pFrame);
  connect(pFrame, &QWidget::windowTitleChanged, this, [this] { UpdateFrameTitle(); });
}

CMDIChildFrame* CMDIFrame::MDIGetActive() const {
  return dynamic_cast<CMDIChildFrame*>(m_pMdiArea->currentSubWindow());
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
  return action;
}

void CMDIFrame::UpdateCommandUI() {
  for (const auto& [id, action] : m_actions) {
    CCmdUI ui(id);
    RouteUpdate(ui);
    if (ui.Enabled()) action->setEnabled(*ui.Enabled());
    if (ui.Checked()) {
      action->setCheckable(true);
      action->setChecked(*ui.Checked() != 0);
    }
    if (ui.Text()) action->setText(QString::fromStdString(*ui.Text()));
  }
}

void CMDIFrame::AppendRoute(std::vector<CCmdTarget*>& route) {
  if (CMDIChildFrame* frame = MDIGetActive()) frame->AppendRoute(route);
  route.push_back(this);
  if (CApplication* app = CApplication::Current()) route.push_back(app);
}

void CMDIFrame::closeEvent(QCloseEvent* event) {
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
