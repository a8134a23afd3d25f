#pragma once
// A document window: 500 pixels high when made, maximized when first shown in the default way.

#include "uikit/docview/ChildFrame.h"

class CChildFrame : public CMDIChildFrame {
 public:
  explicit CChildFrame(QWidget* parent = nullptr);
  void ActivateFrame(int nCmdShow = -1) override;

  static constexpr int kInitialHeight = 500;
};
