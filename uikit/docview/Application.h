#pragma once
// The application object: the end of every command route, owner of the main window, the document
// templates, the profile and the prompt through which every message box goes. One exists at a time;
// Current() finds it.

#include <memory>
#include <string>
#include <vector>

#include "uikit/docview/CmdTarget.h"
#include "uikit/profile/AppProfile.h"
#include "uikit/prompt/FileChooser.h"
#include "uikit/prompt/Prompt.h"

class CMDIFrame;
class QPrinter;

// The commands of the recent files, from the most recent one on.
inline constexpr unsigned ID_FILE_MRU_FILE1 = 57616;
class CMultiDocTemplate;
class CDocument;

class CApplication : public CCmdTarget {
 public:
  explicit CApplication(std::string appName);
  ~CApplication() override;

  static CApplication* Current();

  // Start-up: false ends the program. Shut-down: the exit code.
  virtual bool InitInstance() = 0;
  virtual int ExitInstance();
  // Closes every document and the main window, then ExitInstance. Runs once.
  int Shutdown();

  const std::string& AppName() const { return m_appName; }

  CMDIFrame* GetMainWnd() const { return m_pMainWnd.get(); }
  void SetMainWnd(std::unique_ptr<CMDIFrame> pFrame);

  void AddDocTemplate(std::unique_ptr<CMultiDocTemplate> pTemplate);
  const std::vector<std::unique_ptr<CMultiDocTemplate>>& DocTemplates() const { return m_templates; }
  // A new document of the first template; null when it was refused or nothing can hold it.
  CDocument* OnFileNew();
  CDocument* OpenDocumentFile(const std::string& path);
  // Open: a document file the user chooses.
  CDocument* OnFileOpen();
  // Asks every modified document whether to save it; false as soon as one answers Cancel or fails.
  bool SaveAllModified();

  // Asks the user for a document file through the file chooser, starting from fileName; false when
  // cancelled. A file to save to gets the first template's extension (".vm") when its name does not
  // end in it; when a file of the name so made exists, the user is asked whether to replace it.
  enum class FileDialogMode { open, save };
  bool DoPromptFileName(std::string& fileName, FileDialogMode mode);
  void SetFileChooser(std::unique_ptr<prompt::IFileChooser> pChooser);
  prompt::IFileChooser& FileChooser() { return *m_pFileChooser; }

  // The profile under HKEY_CURRENT_USER\Software\<company>\<application name>.
  void SetRegistryKey(const std::string& company);
  CAppProfile& Profile() { return m_profile; }
  // Reads the recent files list (at most maxRecentFiles) from the profile.
  void LoadStdProfileSettings(std::size_t maxRecentFiles);
  const CRecentFileList* RecentFileList() const { return m_pRecentFiles.get(); }
  // Puts the file first in the recent files list and saves the list (nothing without a list).
  void AddToRecentFileList(const std::string& path);
  // Opens the recent file at index (0 is the most recent); a file that cannot be opened leaves the list.
  CDocument* OpenRecentFile(std::size_t index);

  // The printer every document prints on, with the settings the user chose last.
  QPrinter& Printer();
  // The page and printer settings dialog for Printer().
  void OnFilePrintSetup();

  // Every message box of the program: the prompt gets the box with this program's caption and icon.
  virtual int DoMessageBox(const std::string& prompt, unsigned type, unsigned promptId);
  void SetPrompt(std::unique_ptr<prompt::IPrompt> pPrompt);
  prompt::IPrompt& Prompt() { return *m_pPrompt; }

  // The box DoMessageBox shows: caption the application name, and when the type names no icon the
  // exclamation icon for OK, OK/Cancel, Yes/No and Yes/No/Cancel boxes (none for the retry kinds).
  static prompt::PromptRequest MessageBoxRequest(const std::string& caption, const std::string& text, unsigned type,
                                                 unsigned promptId);

 private:
  std::string m_appName;
  std::unique_ptr<CMDIFrame> m_pMainWnd;
  std::vector<std::unique_ptr<CMultiDocTemplate>> m_templates;
  CAppProfile m_profile;
  std::unique_ptr<CRecentFileList> m_pRecentFiles;
  std::unique_ptr<prompt::IPrompt> m_pPrompt;
  std::unique_ptr<prompt::IFileChooser> m_pFileChooser;
  std::unique_ptr<QPrinter> m_pPrinter;
  bool m_bShutDown = false;
};

// The running application's profile, or null without an application object (reads then give their
// defaults and writes are dropped).
CAppProfile* AfxGetProfile();

// A message box through the application's prompt; without an application object the caption is the
// program file's name and the box goes to an interactive prompt.
int AfxMessageBox(const std::string& text, unsigned type = prompt::MB_OK, unsigned promptId = 0);
