#pragma once
// Where a document window's close box is, for tests that click it as a user does.

#include <QMdiSubWindow>
#include <QMenuBar>
#include <QRect>
#include <QStyle>
#include <QStyleOptionComplex>
#include <QStyleOptionTitleBar>

// The widget that draws the close box (the window's title bar, or the menu bar's window buttons
// while the document windows are maximized) and the box's rectangle in it; no widget when none shows.
struct DocumentCloseBox {
  QWidget* widget = nullptr;
  QRect rect;
};

inline DocumentCloseBox CloseBoxOf(QMdiSubWindow* window, QMenuBar* menuBar) {
  DocumentCloseBox box;
  if (window->isMaximized()) {
    box.widget = menuBar->cornerWidget(Qt::TopRightCorner);
    if (box.widget == nullptr) return box;
    QStyleOptionComplex option;
    option.initFrom(box.widget);
    option.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
    box.rect = box.widget->style()->subControlRect(QStyle::CC_MdiControls, &option, QStyle::SC_MdiCloseButton, box.widget);
  } else {
    box.widget = window;
    QStyleOptionTitleBar option;
    option.initFrom(window);
    option.titleBarFlags = window->windowFlags();
    option.titleBarState = window->windowState() | Qt::WindowActive;
    option.subControls = QStyle::SC_All;
    option.rect = QRect(0, 0, window->width(), window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window));
    box.rect = window->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, window);
  }
  return box;
}
