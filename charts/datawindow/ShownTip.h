#pragma once
// CShownTip: a floating tip its owner shows and hides as a whole, as the 2D charts' data window and
// the 3D charts' value bar are.

#include "uikit/floatingtip/FloatingTip.h"

class CShownTip : public CFloatingTip {
 public:
  using CFloatingTip::CFloatingTip;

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

 protected:
  // What the content needs before the window shows.
  virtual void PrepareToShow() {}

 private:
  bool m_bShown = false;
};
