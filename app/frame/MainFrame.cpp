// The main window: its menus, toolbars and recent files, the status bar with the connection pane, and
// the bar state kept in the profile.

#include "app/frame/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "uikit/docview/Application.h"
#include "uikit/docview/CmdUI.h"
#include "uikit/docview/MdiCascade.h"
#include "app/frame/ColorStatic.h"
#include "app/document/CommandIds.h"
#include "app/frame/ConnectionState.h"
#include "uikit/images/ProgramImages.h"
#include "uikit/profile/AppProfile.h"
#include "platform/system/ShellExecute.h"

namespace {

// Bar layout and status bar visibility live under this profile section.
constexpr char kBarStateSection[] = "BarState";
constexpr char kBarLayoutEntry[] = "Layout";
constexpr char kStatusBarEntry[] = "StatusBar";
// Passed to saveState and restoreState. Qt ignores a saved layout whose version differs, so
// changing it discards every stored layout.
constexpr int kBarStateVersion = 1;
// Wide enough for the longest status with blanks around it.
constexpr char kConnectionPaneSample[] = "  Try Connect  ";

// An id of 0 with null text marks a separator where menus are built.
struct Command {
  unsigned id;
  const char* text;
};

constexpr int kToolbarImageSize = 16;

}  // namespace

// The source is asked for again on each refresh, so the pane follows whatever it returns at that
// moment. A null callable or a null source shows "Closed".
CMainFrame::CMainFrame(std::function<IDataVendor*()> dataSource, CAppProfile* profile, QString helpFile)
    : m_dataSource(std::move(dataSource)), m_pProfile(profile), m_helpFile(std::move(helpFile)) {}

CMainFrame::~CMainFrame() {
  // A frame whose Create never ran has no timer, and its bars are not saved.
  if (!m_bCreated) return;
  m_pStatusTimer->stop();
  SaveBarState();
}

bool CMainFrame::Create() {
  // A second call changes nothing and reports success.
  if (m_bCreated) return true;
  setWindowTitle(QApplication::applicationDisplayName());
  CreateMenus();
  CreateToolBars();
  CreateStatusBar();

  // The timer polls the connection and refreshes the command states every STATUS_TIMER_MS, the
  // same work a menu does just before it opens.
  m_pStatusTimer = new QTimer(this);
  m_pStatusTimer->setInterval(STATUS_TIMER_MS);
  connect(m_pStatusTimer, &QTimer::timeout, this, [this] { OnTimer(); });
  m_pStatusTimer->start();

  OnCommand(ID_WINDOW_CASCADE, [this] { CascadeDocumentWindows(*MdiArea()); });
  OnCommand(ID_WINDOW_TILE_HORZ, [this] { MdiArea()->tileSubWindows(); });
  OnCommand(ID_WINDOW_TILE_VERT, [this] { MdiArea()->tileSubWindows(); });
  OnCommand(ID_WINDOW_ARRANGE, [this] { MdiArea()->tileSubWindows(); });
  // All four help commands open the same help file through OnHelp.
  for (unsigned id : {ID_HELP_FINDER, ID_CONTEXT_HELP, ID_HELP, ID_DEFAULT_HELP}) OnCommand(id, [this] { OnHelp(); });

  // Set before the layout is loaded, so from here on the destructor saves the bars.
  m_bCreated = true;
  PlaceOnScreen();
  // Runs after placement; restoreState brings back toolbar positions, while the window's size
  // always comes from PlaceOnScreen.
  LoadBarState();
  // The pane shows the current state at once instead of after the first tick.
  RefreshConnectionState();
  UpdateCommandUI();
  return true;
}

// The desktop's default placement for a new main window: three quarters of the screen's free area,
// centred, so the grids of a first document show more than a handful of columns.
void CMainFrame::PlaceOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen the window keeps the size it has.
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // For example, a free area of 1920 by 1040 gives a 1440 by 780 window, centred in that area.
  QRect placed(QPoint(), area.size() * 3 / 4);
  placed.moveCenter(area.center());
  setGeometry(placed);
}

void CMainFrame::CreateMenus() {
  QMenuBar* bar = menuBar();
  const auto addMenu = [this, bar](const char* title, std::initializer_list<Command> commands) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(title));
    for (const Command& command : commands) {
      if (command.id == 0)
        menu->addSeparator();
      else
        menu->addAction(CommandAction(command.id, QString::fromUtf8(command.text)));
    }
    // Enabled and checked marks are brought up to date each time a menu opens, not only on timer
    // ticks.
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });
    return menu;
  };
  QMenu* fileMenu = addMenu("&File", {{ID_FILE_NEW, "&New"},
                    {ID_FILE_OPEN, "&Open..."},
                    {ID_FILE_CLOSE, "&Close"},
                    {ID_FILE_SAVE, "&Save"},
                    {ID_FILE_SAVE_AS, "Save &As..."},
                    {0, nullptr},
                    {ID_FILE_PRINT, "&Print..."},
                    {ID_FILE_PRINT_SETUP, "P&rint Setup..."},
                    {0, nullptr},
                    {ID_APP_EXIT, "E&xit"}});
  SetStandardKey(ID_FILE_PRINT, QKeySequence::Print);
  // The recent files go into the File menu, just above Exit.
  AddRecentFileItems(fileMenu);
  addMenu("&View", {{ID_VIEW_TOOLBAR, "&File Toolbar"},
                    {ID_VIEW_STANDARD_TOOLBAR, "S&tandard Toolbar"},
                    {ID_VIEW_STATUS_BAR, "&Status Bar"},
                    {0, nullptr},
                    {ID_VIEW_ASSET_SECTION, "Asset Section"},
                    {ID_VIEW_OPTIONS_SECTION, "Options Section"},
                    {ID_VIEW_POSITIONS_SECTION, "Positions Section"},
                    {ID_VIEW_POSITION_COLUMNS, "Position Columns"},
                    {ID_VIEW_MIRROR_MODE, "Mirror Mode"},
                    {0, nullptr},
                    {ID_DISPLAY_OWNED_OPTIONS, "Display &Owned Options Only"},
                    {ID_POSITION_DESCRIPTION, "Position &Description"}});
  addMenu("&Insert", {{ID_INSERT_POSITION, "&Position"},
                      {ID_INSERT_TRADE, "&Trade..."},
                      {ID_INSERT_SPREADFINDER, "&Spreadfinder..."}});
  addMenu("F&ormat", {{ID_FORMAT_SYMBOL, "&Symbol..."},
                      {ID_FORMAT_INDICATOR_COLUMNS, "&Indicator Columns..."},
                      {ID_FORMAT_MODELS, "Models..."},
                      {0, nullptr},
                      {ID_DELETE_POSITION, "&Delete Position"},
                      {ID_CLOSE_POSITION, "&Close Position"},
                      {0, nullptr},
                      {ID_FORMAT_SETTINGS, "S&ettings..."}});
  SetWindowMenu(addMenu("&Window", {{ID_WINDOW_CASCADE, "&Cascade"}, {ID_WINDOW_TILE_HORZ, "&Tile"}}));
  addMenu("&Help", {{ID_HELP_FINDER, "&Help Topics"}, {0, nullptr}, {ID_APP_ABOUT, "&About Velmora..."}});
  SetStandardKey(ID_HELP_FINDER, QKeySequence::HelpContents);
}

void CMainFrame::AddRecentFileItems(QMenu* fileMenu) {
  const CApplication* app = CApplication::Current();
  const CRecentFileList* recent = app ? app->RecentFileList() : nullptr;
  if (!recent) return;
  QAction* exit = CommandAction(ID_APP_EXIT);
  // One item is made for each slot the list can hold; UpdateRecentFileItems hides the slots that
  // hold no file.
  for (std::size_t i = 0; i < recent->MaxFiles(); ++i) {
    QAction* item = CommandAction(ID_FILE_MRU_FILE1 + static_cast<unsigned>(i));
    fileMenu->insertAction(exit, item);
    m_recentFileItems.push_back(item);
  }
  m_pRecentFileSeparator = fileMenu->insertSeparator(exit);
  connect(fileMenu, &QMenu::aboutToShow, this, [this] { UpdateRecentFileItems(); });
  UpdateRecentFileItems();
}

void CMainFrame::UpdateRecentFileItems() {
  const CApplication* app = CApplication::Current();
  const CRecentFileList* recent = app ? app->RecentFileList() : nullptr;
  // With no application or no list the count is 0, which hides every item and the separator.
  const std::size_t count = recent ? recent->Files().size() : 0;
  for (std::size_t i = 0; i < m_recentFileItems.size(); ++i) {
    QAction* item = m_recentFileItems[i];
    item->setVisible(i < count);
    if (i >= count) continue;
    QString path = QString::fromStdString(recent->Files()[i]);
    path.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a file name's '&' is no shortcut mark
    // For example, the first file "R&D.pos" becomes "&1 R&&D.pos": it shows as "1 R&D.pos", with 1
    // as the shortcut key.
    item->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
  }
  if (m_pRecentFileSeparator) m_pRecentFileSeparator->setVisible(count > 0);
}

void CMainFrame::CreateToolBars() {
  m_pFileToolBar = addToolBar(QStringLiteral("File Toolbar"));
  // saveState and restoreState match toolbars by object name, so renaming one loses its saved
  // position.
  m_pFileToolBar->setObjectName(QStringLiteral("FileToolbar"));
  const std::initializer_list<ToolbarButton> files = {
      {ID_FILE_NEW, nullptr, "document-new", "new.svg"},
      {ID_FILE_OPEN, nullptr, "document-open", "open.svg"},
      {ID_FILE_SAVE, nullptr, "document-save", "save.svg"},
      {ID_FILE_PRINT, nullptr, "document-print", "print.svg"},
  };
  AddToolbarButtons(m_pFileToolBar, files);

  m_pStandardToolBar = addToolBar(QStringLiteral("Standard Toolbar"));
  m_pStandardToolBar->setObjectName(QStringLiteral("StandardToolbar"));
  // Standard names where the icon theme has one that fits; the program's own images otherwise.
  const std::initializer_list<ToolbarButton> buttons = {
      {ID_FORMAT_SYMBOL, "Format Symbol", nullptr, "symbol.svg"},
      {ID_FORMAT_INDICATOR_COLUMNS, "Format Indicator Columns", nullptr, "columns.svg"},
      {ID_INSERT_CHART, "Insert Chart", nullptr, "chart.svg"},
      {ID_INSERT_POSITION, "Insert Position", "list-add", "position-add.svg"},
      {ID_INSERT_TRADE, "Insert Trade", nullptr, "trade.svg"},
      {ID_DELETE_POSITION, "Delete Position", "edit-delete", "position-delete.svg"},
      {ID_POSITION_DESCRIPTION, "Position Description", "document-properties", "description.svg"},
      {ID_INSERT_SPREADFINDER, "Insert Spreadfinder", "edit-find", "spreadfinder.svg"},
      {0, nullptr, nullptr, nullptr},
      {ID_ZOOM_IN, "Zoom In", "zoom-in", "zoom-in.svg"},
      {ID_ZOOM_OUT, "Zoom Out", "zoom-out", "zoom-out.svg"},
      {ID_CHART_DATA_WINDOW, "Chart Data Window", nullptr, "data-window.svg"},
      {ID_ZOOM_RESET, "Zoom Reset", "zoom-original", "zoom-reset.svg"},
      {ID_CHART_PROPERTIES, "Chart Properties", nullptr, "chart-properties.svg"},
      {0, nullptr, nullptr, nullptr},
      {ID_SEND_POSITION_TO_CHAINSCOPE, "Send Position To Chainscope", nullptr, "send-to-chainscope.svg"},
  };
  AddToolbarButtons(m_pStandardToolBar, buttons);
  // Insert Chart: the whole button opens the menu of chart kinds.
  auto* charts = new QMenu(this);
  const std::initializer_list<Command> kinds = {
      {ID_INSERT_CHART_OPTION_PERFORMANCE, "Option Performance"},
      {ID_INSERT_CHART_OPTION_CHAIN, "Option Chain"},
      {ID_INSERT_CHART_POSITION_PERFORMANCE, "Position Performance"},
      {ID_INSERT_CHART_3D_POSITION_PERFORMANCE, "3D Position Performance"},
      {ID_INSERT_CHART_3D_VOLATILITY, "3D Volatility"},
  };
  for (const Command& kind : kinds) charts->addAction(CommandAction(kind.id, QString::fromUtf8(kind.text)));
  connect(charts, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });
  CommandAction(ID_INSERT_CHART)->setMenu(charts);
  // The button opens the menu of chart kinds on any click instead of triggering the command. If
  // the widget is no tool button, the mode stays Qt's default.
  if (auto* button = qobject_cast<QToolButton*>(m_pStandardToolBar->widgetForAction(CommandAction(ID_INSERT_CHART))))
    button->setPopupMode(QToolButton::InstantPopup);

  AddToggleCommand(ID_VIEW_TOOLBAR, m_pFileToolBar);
  AddToggleCommand(ID_VIEW_STANDARD_TOOLBAR, m_pStandardToolBar);
}

void CMainFrame::AddToolbarButtons(QToolBar* bar, std::initializer_list<ToolbarButton> buttons) {
  // Toolbar icons are 16 by 16 pixels.
  bar->setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
  for (const ToolbarButton& button : buttons) {
    if (button.id == 0) {
      bar->addSeparator();
      continue;
    }
    QAction* action = CommandAction(button.id);
    if (button.text != nullptr) {
      // The toolbar names the command in full where the menu item is shorter.
      if (action->text().isEmpty()) action->setText(QString::fromUtf8(button.text));
      action->setIconText(QString::fromUtf8(button.text));
      action->setToolTip(QString::fromUtf8(button.text));
    }
    action->setIcon(ThemedImage(button.themeName, button.ownImage));
    bar->addAction(action);
  }
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  m_pConnectionState = new CColorStatic(bar);
  m_pConnectionState->setObjectName(QStringLiteral("ConnectionState"));
  // The width is measured in the pane's own font, so the font is set first. The fixed width keeps
  // the pane from resizing as the state text changes.
  m_pConnectionState->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  m_pConnectionState->setFixedWidth(
      QFontMetrics(m_pConnectionState->font()).horizontalAdvance(QString::fromUtf8(kConnectionPaneSample)));
  bar->addPermanentWidget(m_pConnectionState);
  AddToggleCommand(ID_VIEW_STATUS_BAR, bar);
}

void CMainFrame::AddToggleCommand(unsigned id, QWidget* bar) {
  // Each call inverts the bar's visibility. The command's check mark is shown while the bar is
  // visible.
  OnCommand(id, [bar] { bar->setVisible(bar->isHidden()); });
  OnUpdateCommand(id, [bar](CCmdUI& ui) { ui.SetCheck(bar->isHidden() ? 0 : 1); });
}

void CMainFrame::OnTimer() {
  RefreshConnectionState();
  UpdateCommandUI();
}

void CMainFrame::RefreshConnectionState() {
  if (!m_pConnectionState) return;
  // The source's data manager status is mapped to the text and colour shown in the pane.
  const ConnectionLook look = ConnectionLookOf(DataManagerStatus(m_dataSource ? m_dataSource() : nullptr));
  // Each setter runs only when something changed, so an unchanged state touches neither palette
  // nor text on each tick.
  if (m_pConnectionState->TextColor() != kConnectionText) m_pConnectionState->SetTextColor(kConnectionText);
  if (m_pConnectionState->BackgroundColor() != look.background) m_pConnectionState->SetBackgroundColor(look.background);
  const QString text = QString::fromUtf8(look.text);
  if (m_pConnectionState->text() != text) m_pConnectionState->setText(text);
}

void CMainFrame::OnHelp() {
  if (m_helpFile.isEmpty()) {
    AfxMessageBox("The help cannot be shown: the program cannot tell where its help file is.",
                  prompt::MB_OK | prompt::MB_ICONEXCLAMATION);
    return;
  }
  const std::string file = m_helpFile.toStdString();
  if (!QFileInfo(m_helpFile).isFile()) {
    AfxMessageBox("The help cannot be shown: the help file " + file + " does not exist.",
                  prompt::MB_OK | prompt::MB_ICONEXCLAMATION);
    return;
  }
  // The wait cursor covers only the desktop open call and is restored whether or not the file
  // opened.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The path is passed as a fully encoded file URL, so blanks and other special characters in it
  // survive.
  const bool opened = plat::OpenWithDesktop(QUrl::fromLocalFile(m_helpFile).toString(QUrl::FullyEncoded).toStdString());
  QApplication::restoreOverrideCursor();
  if (!opened)
    AfxMessageBox("The help file " + file + " cannot be shown: " + plat::kNoDesktopOpener + ".",
                  prompt::MB_OK | prompt::MB_ICONEXCLAMATION);
}

void CMainFrame::LoadBarState() {
  if (!m_pProfile) return;
  // The layout is restored only when an entry exists; a layout saved under another version is
  // ignored.
  if (const auto layout = m_pProfile->GetProfileBinary(kBarStateSection, kBarLayoutEntry))
    restoreState(QByteArray(reinterpret_cast<const char*>(layout->data()), static_cast<qsizetype>(layout->size())),
                 kBarStateVersion);
  // With no stored entry the default is 1, so the status bar starts out shown.
  statusBar()->setVisible(m_pProfile->GetProfileInt(kBarStateSection, kStatusBarEntry, 1) != 0);
}

void CMainFrame::SaveBarState() {
  if (!m_pProfile) return;
  // The layout blob holds the toolbars. The status bar's visibility is stored apart from it, as 0
  // or 1.
  const QByteArray layout = saveState(kBarStateVersion);
  m_pProfile->WriteProfileBinary(kBarStateSection, kBarLayoutEntry,
                                 std::vector<std::uint8_t>(layout.begin(), layout.end()));
  m_pProfile->WriteProfileInt(kBarStateSection, kStatusBarEntry, statusBar()->isHidden() ? 0 : 1);
}
