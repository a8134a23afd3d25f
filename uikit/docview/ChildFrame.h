#pragma once
// A document window inside the main frame's MDI area. It holds one view (its widget), which is also
// its first active view; commands reach the active view first, then the frame. Closing the frame
// takes its views out of their document, and a document left without views closes; before the last
// window of a modified document closes, the document asks whether to save it; the window used last
// before a closing active one becomes active.

#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>

#include "uikit/docview/CmdTarget.h"
#include "uikit/docview/View.h"

class CDocument;

class CMDIChildFrame : public QMdiSubWindow, public CCmdTarget {
 public:
  explicit CMDIChildFrame(QWidget* parent = nullptr);
  ~CMDIChildFrame() override;

  // Makes view the frame's widget and its active view.
  void SetView(CView* pView);
  CView* GetActiveView() const { return m_pActiveView; }
  // The view that gets commands first (a view inside the frame's view, such as a tab's view). A
  // change tells the view deactivated and then the one activated (OnActivateView), naming both, and
  // brings the main window's commands up to date when this is its active window. Focus moving into
  // a view of the frame makes that view active.
  void SetActiveView(CView* pView);
  CDocument* GetActiveDocument() const;
  // Shows the frame; nCmdShow -1 is the default show state.
  virtual void ActivateFrame(int nCmdShow = -1);
  // Once, when the frame's document is ready: its views get their initial update; made visible, the
  // frame is shown and activated and its active view is told it was activated, so that a view made
  // of views hands the commands to one inside it as a click into it would.
  void InitialUpdateFrame(bool bMakeVisible);

  // Active view's route, then this frame.
  void AppendRoute(std::vector<CCmdTarget*>& route) override;

  // Closes the frame without asking its document (the question was put already); true when closed.
  bool CloseWithoutAsking();

 protected:
  // Whether the frame may close: its document's answer (CDocument::CanCloseFrame).
  virtual bool CanClose();
  void closeEvent(QCloseEvent* event) override;

 private:
  // When this is the active window and goes: the window used last before it becomes active.
  void HandActivationBack();
  void LeaveDocument();
  void OnFocusChanged(QWidget* pNow);

  QPointer<CView> m_pActiveView;
  QMetaObject::Connection m_focusConnection;
  bool m_bLeftDocument = false;
  bool m_bAsked = false;
};
