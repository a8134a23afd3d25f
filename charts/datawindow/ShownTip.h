#pragma once
// CShownTip: a floating tip its owner shows and hides as a whole, as the 2D charts' data window and
// the 3D charts' value bar are; both draw in the status-bar font with lines in the button colour.

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>

#include "uikit/floatingtip/FloatingTip.h"

class CShownTip : public CFloatingTip {
 public:
  explicit CShownTip(QWidget* parent = nullptr) : CFloatingTip(parent) { CShownTip::LoadMetrics(); }

  // Hides the window, or readies its content, refits it, places it later while auto placing is on
  // and shows it; nothing when it already is as asked.
  void Show(bool bShown) {
    if (bShown == m_bShown) return;
    m_bShown = bShown;
    if (!bShown) {
      hide();
      return;
    }
    PrepareToShow();
    ShowFitted();
  }
  bool IsShown() const { return m_bShown; }

  void LoadMetrics() override {
    m_font = QApplication::font("QStatusBar");
    m_font.setWeight(QFont::Medium);
    m_crText = QApplication::palette().color(QPalette::ToolTipText);
    m_crLine = QApplication::palette().color(QPalette::Button);
  }

 protected:
  // What the content needs before the window shows.
  virtual void PrepareToShow() {}

  QColor m_crLine;

 private:
  bool m_bShown = false;
};
