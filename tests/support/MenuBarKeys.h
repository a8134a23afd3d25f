#pragma once
// Opens a menu of a window's menu bar as a user does, with Alt and the menu's underlined letter.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

// The menu that opened; null (a failure) when none did within two seconds.
inline QMenu* OpenMenuWithAlt(QWidget* pWindow, Qt::Key letter) {
  QTest::keyClick(pWindow, letter, Qt::AltModifier);
  QMenu* pMenu = nullptr;
  for (int i = 0; i < 100 && pMenu == nullptr; ++i) {
    QTest::qWait(20);
    pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }
  EXPECT_NE(pMenu, nullptr) << "the menu did not open";
  return pMenu;
}
