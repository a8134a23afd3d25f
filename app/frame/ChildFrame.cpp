// A document window's first size and how it is first shown.

#include "app/frame/ChildFrame.h"

#include <QMdiArea>

CChildFrame::CChildFrame(QWidget* parent) : CMDIChildFrame(parent) { resize(width(), kInitialHeight); }

void CChildFrame::ActivateFrame(int nCmdShow) {
  if (nCmdShow != -1) {
    CMDIChildFrame::ActivateFrame(nCmdShow);
    return;
  }
  showMaximized();
  if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
}
