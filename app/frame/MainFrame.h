#pragma once
// The application's main window: menu bar, the file and standard toolbars, the status bar with the
// connection pane that shows the data manager connection ten times a second, and help. Toolbar
// positions and visibility persist in the profile's "BarState" section.

#include <QString>
#include <functional>
#include <initializer_list>
#include <vector>

#include "uikit/docview/MDIFrame.h"

class CAppProfile;
class CColorStatic;
class IDataVendor;
class QMenu;
class QTimer;
class QToolBar;

class CMainFrame : public CMDIFrame {
 public:
  // dataSource answers the application's data source (null when there is none); profile keeps the
  // bar state (null: not kept); helpFile is the help file's path.
  CMainFrame(std::function<IDataVendor*()> dataSource, CAppProfile* profile, QString helpFile = {});
  // Stops the status timer and saves the bar state.
  ~CMainFrame() override;

  // Builds the bars and starts the status timer; false when a part cannot be made.
  bool Create();

  // Asks the data source for the data manager connection's status and shows it in the pane.
  void RefreshConnectionState();

  // Shows the application's recent files in the File menu (done whenever the menu opens).
  void UpdateRecentFileItems();

  CColorStatic* ConnectionState() const { return m_pConnectionState; }
  QToolBar* FileToolBar() const { return m_pFileToolBar; }
  QToolBar* StandardToolBar() const { return m_pStandardToolBar; }
  QTimer* StatusTimer() const { return m_pStatusTimer; }

  static constexpr int STATUS_TIMER_MS = 100;

 private:
  void CreateMenus();
  struct ToolbarButton {
    unsigned id;  // 0: a separator
    const char* text;       // the button's full name; null: the command's own text
    const char* themeName;  // the icon theme's standard name, null where none fits
    const char* ownImage;   // our own image in resources/icons
  };
  void CreateToolBars();
  void AddToolbarButtons(QToolBar* bar, std::initializer_list<ToolbarButton> buttons);
  void CreateStatusBar();
  void AddToggleCommand(unsigned id, QWidget* bar);
  void AddRecentFileItems(QMenu* fileMenu);
  void OnHelp();
  void OnTimer();
  void PlaceOnScreen();
  void LoadBarState();
  void SaveBarState();

  std::function<IDataVendor*()> m_dataSource;
  CAppProfile* m_pProfile;
  QString m_helpFile;
  QToolBar* m_pFileToolBar = nullptr;
  QToolBar* m_pStandardToolBar = nullptr;
  CColorStatic* m_pConnectionState = nullptr;
  QTimer* m_pStatusTimer = nullptr;
  std::vector<QAction*> m_recentFileItems;
  QAction* m_pRecentFileSeparator = nullptr;
  bool m_bCreated = false;
};
