#pragma once
// Opens a menu of a window's menu bar as a user does, with Alt and the menu's underlined letter.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

// The menu that opened; null (a failure) when none did within half a minute.
inline QMenu* OpenMenuWithAlt(QWidget* pWindow, Qt::Key letter) {
  QTest::keyClick(pWindow, letter, Qt::AltModifier);
  QMenu* pMenu = nullptr;
  (void)QTest::qWaitFor([&] {
    pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return pMenu != nullptr;
  }, 30000);
  EXPECT_NE(pMenu, nullptr) << "the menu did not open";
  return pMenu;
}
