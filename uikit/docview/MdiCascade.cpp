#include "uikit/docview/MdiCascade.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <algorithm>

namespace {

// The height of a window's title bar with its frame above the contents: one cascade step.
int TitleBarStep(QMdiSubWindow& window) {
  if (const QWidget* contents = window.widget(); contents != nullptr && contents->geometry().top() > 0)
    return contents->geometry().top();
  QStyleOptionTitleBar option;
  option.initFrom(&window);
  return window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &window) +
         window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
}

// One side of every window: the area less a step per other window, but not below three quarters.
int CascadedLength(int nArea, int nStep, int nWindows) {
  return std::min(nArea, std::max(nArea - nStep * (nWindows - 1), nArea * 3 / 4));
}

}  // namespace

void CascadeDocumentWindows(QMdiArea& area) {
  QList<QMdiSubWindow*> windows;
  QMdiSubWindow* active = area.activeSubWindow();
  for (QMdiSubWindow* window : area.subWindowList(QMdiArea::CreationOrder)) {
    if (window->isHidden() || window->isMinimized() || window == active) continue;
    windows.push_back(window);
  }
  if (active != nullptr && !active->isHidden() && !active->isMinimized()) windows.push_back(active);
  if (windows.isEmpty()) return;

  for (QMdiSubWindow* window : windows)
    if (window->isMaximized()) window->showNormal();
  const QRect bounds = area.viewport()->rect();
  const int nStep = std::max(1, TitleBarStep(*windows.front()));
  const int nCount = static_cast<int>(windows.size());
  const QSize size(CascadedLength(bounds.width(), nStep, nCount), CascadedLength(bounds.height(), nStep, nCount));
  // How many steps fit before a window would cross the area's edge.
  const int nPlaces = 1 + std::min(bounds.width() - size.width(), bounds.height() - size.height()) / nStep;
  for (int i = 0; i < nCount; ++i) {
    const int nOffset = (i % nPlaces) * nStep;
    windows[i]->setGeometry(QRect(bounds.topLeft() + QPoint(nOffset, nOffset), size));
    windows[i]->raise();
  }
  if (active != nullptr) area.setActiveSubWindow(active);
}
