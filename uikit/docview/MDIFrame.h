#pragma once
// The application's main window: a QMainWindow whose central widget is the MDI area holding the
// document windows. It keeps one QAction per command id; triggering an action routes the command
// (active document window, then this frame, then the application), and UpdateCommandUI asks the same
// route for every action's state. The framework's file commands carry the desktop's standard keys,
// the Window menu lists the document windows, and the desktop's keys for the next and previous
// window cycle through them. Maximized is a state of the whole MDI area, as in the class library:
// the window that becomes active after the active maximized one closes is maximized too, and a
// document window opened while the active one is maximized opens maximized.

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <map>
#include <vector>

#include "uikit/docview/CmdTarget.h"

class QAction;
class QMdiArea;
class QMenu;
class QMdiSubWindow;
class CCmdUI;
class CMDIChildFrame;
class CView;

// Applies a command's decided state to its action: what the handlers set (enabled, check, text) is
// taken; a checkable action whose check no handler sets is shown unchecked.
void ApplyCommandState(const CCmdUI& ui, QAction& action);

class CMDIFrame : public QMainWindow, public CCmdTarget {
 public:
  explicit CMDIFrame(QWidget* parent = nullptr);
  ~CMDIFrame() override;

  QMdiArea* MdiArea() const { return m_pMdiArea; }
  // The caption: the application's name, and " - " and the active document window's title, which is
  // in brackets while that window is maximized ("Velmora - [IBM]"). Kept as the active window or
  // its title or state changes.
  void UpdateFrameTitle();
  void AddChildFrame(CMDIChildFrame* pFrame);
  // The current document window (also while the main window is not the active window), or null.
  CMDIChildFrame* MDIGetActive() const;
  CView* GetActiveView() const;
  // Whether the document windows are maximized: the active window's state, kept while a closing
  // maximized window hands the area to the next.
  bool IsChildMaximized() const;

  // The action of a command id, made on first use with text; its triggering routes the command. The
  // framework's file commands New, Open, Save and Close get the desktop's standard keys.
  QAction* CommandAction(unsigned id, const QString& text = {});
  QAction* FindCommandAction(unsigned id) const;
  // Gives a command's action the desktop's keys for a standard command (such as the program's own
  // Print); the menus show the first of them.
  void SetStandardKey(unsigned id, QKeySequence::StandardKey key);

  // The Window menu: whenever it opens it ends with the document windows in the order they were
  // made, numbered "&1 title" and on, the active one checked; choosing one activates it.
  void SetWindowMenu(QMenu* pMenu);
  // Refills the window list at the end of the Window menu.
  void UpdateWindowMenu();
  // The desktop's next and previous window keys (Ctrl+Tab, Ctrl+F6 and their shifted forms).
  QAction* NextWindowAction() const { return m_pNextWindow; }
  QAction* PreviousWindowAction() const { return m_pPreviousWindow; }
  // Dropped files are opened as documents.
  void DragAcceptFiles();

  // Asks the route for the state of every command action and applies it; a checkable action whose
  // check no handler on the route sets is shown unchecked.
  void UpdateCommandUI();

  // Active document window's route, this frame, then the application.
  void AppendRoute(std::vector<CCmdTarget*>& route) override;

 protected:
  // Asks about every modified document first (a Cancel, or a save that fails, keeps the frame and
  // every window open), then closes every document window. Asked while a modal loop runs, it closes
  // once the loops have returned (see ModalLoops.h).
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateWindowCycleKeys();
  void OnSubWindowActivated(QMdiSubWindow* pWindow);
  void OnChildStateChanged(QMdiSubWindow* pWindow);

  QMdiArea* m_pMdiArea;
  std::map<unsigned, QAction*> m_actions;
  QPointer<QMenu> m_pWindowMenu;
  std::vector<QAction*> m_windowItems;
  QAction* m_pNextWindow = nullptr;
  QAction* m_pPreviousWindow = nullptr;
  bool m_bChildMaximized = false;
  // A close asked for inside a modal loop waits for the loops to return.
  bool m_bCloseWaiting = false;
};
