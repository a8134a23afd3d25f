#pragma once
// An application with a main frame and one open document whose window shows a view holding a 2D
// chart window: the view is the frame's active view and counts the commands that reach it.

#include <QVBoxLayout>
#include <map>
#include <memory>
#include <vector>

#include "uikit/docview/Application.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/DocTemplate.h"
#include "uikit/docview/Document.h"
#include "uikit/docview/MDIFrame.h"
#include "uikit/docview/View.h"
#include "uikit/prompt/ScriptedPrompt.h"
#include "charts/control/2DChartWnd.h"

class ChartTestView final : public CView {
 public:
  ChartTestView(ChartControlFactory factory, std::vector<unsigned> handled) : m_chart(std::move(factory)) {
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_chart.Create(QStringLiteral("Chart"), QRect(), this, 1013);
    pLayout->addWidget(&m_chart);
    for (const unsigned id : handled) OnCommand(id, [this, id] { ++commands[id]; });
  }
  C2DChartWnd& Chart() { return m_chart; }
  std::map<unsigned, int> commands;

 private:
  C2DChartWnd m_chart;
};

class ChartTestApp final : public CApplication {
 public:
  // The view handles the commands in handled; its chart control comes from factory.
  ChartTestApp(ChartControlFactory factory, std::vector<unsigned> handled) : CApplication("Velmora") {
    SetPrompt(std::make_unique<prompt::ScriptedPrompt>());
    SetMainWnd(std::make_unique<CMDIFrame>());
    DocTemplateClasses classes;
    classes.createDocument = [] { return std::make_unique<CDocument>(); };
    classes.createFrame = [this] { return m_pFrame = new CMDIChildFrame; };
    classes.createView = [this, factory, handled] { return m_pView = new ChartTestView(factory, handled); };
    AddDocTemplate(std::make_unique<CMultiDocTemplate>(129, "\nVelmora\nVelmora", classes));
    OnFileNew();
    GetMainWnd()->resize(900, 700);
    GetMainWnd()->show();
    if (m_pFrame != nullptr) m_pFrame->showMaximized();
  }
  bool InitInstance() override { return true; }
  ChartTestView* View() const { return m_pView; }

 private:
  CMDIChildFrame* m_pFrame = nullptr;
  ChartTestView* m_pView = nullptr;
};
