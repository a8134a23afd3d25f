#pragma once
// The document's tabbed main view in a shown child frame: the window the chart tab tests open their
// charts in.

#include <QSize>
#include <memory>

#include "uikit/docview/ChildFrame.h"
#include "app/mainview/VelmoraView.h"

// Shows the document in a new frame; pMain gets the frame's main view, which the frame owns.
inline std::unique_ptr<CMDIChildFrame> ShowMainView(CVelmoraDoc& doc, CVelmoraView*& pMain,
                                                    QSize size = QSize(1000, 700)) {
  auto pFrame = std::make_unique<CMDIChildFrame>();
  pMain = new CVelmoraView;
  pFrame->SetView(pMain);
  pMain->SetDocument(&doc);
  pMain->OnInitialUpdate();
  pFrame->resize(size);
  pFrame->show();
  return pFrame;
}
