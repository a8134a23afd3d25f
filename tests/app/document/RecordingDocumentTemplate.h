#pragma once
// The document template of tests that open real document windows: Velmora documents over a
// recording engine (and a drain timer that never ticks), in the program's own child frame and
// tabbed view.

#include <memory>

#include "uikit/docview/Application.h"
#include "uikit/docview/DocTemplate.h"
#include "app/document/VelmoraDoc.h"
#include "app/frame/ChildFrame.h"
#include "app/mainview/VelmoraView.h"
#include "tests/app/document/DocumentTestApp.h"
#include "tests/app/document/RecordingEngine.h"

inline void AddRecordingDocumentTemplate(CApplication& app, std::shared_ptr<EngineScript> script) {
  DocTemplateClasses classes;
  classes.createDocument = [script] {
    return std::make_unique<CVelmoraDoc>(std::make_shared<RecordingEngineProvider>(script), std::make_unique<StillTimer>());
  };
  classes.createFrame = [] { return new CChildFrame; };
  classes.createView = [] { return new CVelmoraView; };
  app.AddDocTemplate(std::make_unique<CMultiDocTemplate>(129, "\nVelmora\nVelmora", std::move(classes)));
}
