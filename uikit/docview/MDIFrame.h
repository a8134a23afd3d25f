#pragma once
// The application's main window: a QMainWindow whose central widget is the MDI area holding the
// document windows. It keeps one QAction per command id; triggering an action routes the command
// (active document window, then this frame, then the application), and UpdateCommandUI asks the same
// route for every action's state.

#include <QMainWindow>
#include <map>

#include "uikit/docview/CmdTarget.h"

class QAction;
class QMdiArea;
class CMDIChildFrame;
class CView;

class CMDIFrame : public QMainWindow, public CCmdTarget {
 public:
  explicit CMDIFrame(QWidget* parent = nullptr);
  ~CMDIFrame() override;

  QMdiArea* MdiArea() const { return m_pMdiArea; }
  // The caption: the application's name, and " - " and the active document window's title.
  void UpdateFrameTitle();
  void AddChildFrame(CMDIChildFrame* pFrame);
  // The current document window (also while the main window is not the active window), or null.
  CMDIChildFrame* MDIGetActive() const;
  CView* GetActiveView() const;

  // The action of a command id, made on first use with text; its triggering routes the command.
  QAction* CommandAction(unsigned id, const QString& text = {});
  QAction* FindCommandAction(unsigned id) const;
  // Dropped files are opened as documents.
  void DragAcceptFiles();

  // Asks the route for the state of every command action and applies it.
  void UpdateCommandUI();

  // Active document window's route, this frame, then the application.
  void AppendRoute(std::vector<CCmdTarget*>& route) override;

 protected:
  // Asks about every modified document first (a Cancel, or a save that fails, keeps the frame and
  // every window open), then closes every document window.
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QMdiArea* m_pMdiArea;
  std::map<unsigned, QAction*> m_actions;
};
