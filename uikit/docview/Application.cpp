// The application object: the documents' templates, the main window, the profile, the prompt and the
// end of every command route.

#include "uikit/docview/Application.h"

#include <QPageSetupDialog>
#include <QPrinter>
#include <cassert>
#include <filesystem>

#include "uikit/docview/DocTemplate.h"
#include "uikit/docview/Document.h"
#include "uikit/docview/MDIFrame.h"
#include "uikit/prompt/MessageBoxPrompt.h"
#include "platform/system/ProgramVersion.h"
#include "platform/text/Strings.h"

namespace {

// The single live application, set by its constructor and cleared by its destructor only if it
// still points to that object.
CApplication* g_pApplication = nullptr;

// A byte count, not a character count. AfxMessageBox cuts the fallback caption to it.
constexpr std::size_t kMaxCaptionChars = 259;

bool EndsWithNoCase(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && plat::EqualsNoCase(text.substr(text.size() - ending.size()), ending);
}

}  // namespace

// Message boxes and file dialogs are the defaults; SetPrompt and SetFileChooser can replace them.
CApplication::CApplication(std::string appName)
    : m_appName(std::move(appName)),
      m_pPrompt(std::make_unique<prompt::MessageBoxPrompt>()),
      m_pFileChooser(std::make_unique<prompt::DialogFileChooser>()) {
  assert(!g_pApplication && "one application object at a time");
  g_pApplication = this;
}

CApplication::~CApplication() {
  // Documents and windows go before the rest of the application they may still reach.
  for (auto& docTemplate : m_templates) docTemplate->CloseAllDocuments();
  m_pMainWnd.reset();
  if (g_pApplication == this) g_pApplication = nullptr;
}

CApplication* CApplication::Current() { return g_pApplication; }

CAppProfile* AfxGetProfile() { return g_pApplication ? &g_pApplication->Profile() : nullptr; }

int CApplication::ExitInstance() { return 0; }

int CApplication::Shutdown() {
  // A second call returns 0 without running ExitInstance again.
  if (m_bShutDown) return 0;
  m_bShutDown = true;
  for (auto& docTemplate : m_templates) docTemplate->CloseAllDocuments();
  m_pMainWnd.reset();
  return ExitInstance();
}

void CApplication::SetMainWnd(std::unique_ptr<CMDIFrame> pFrame) { m_pMainWnd = std::move(pFrame); }

void CApplication::AddDocTemplate(std::unique_ptr<CMultiDocTemplate> pTemplate) {
  m_templates.push_back(std::move(pTemplate));
}

CDocument* CApplication::OnFileNew() { return OpenDocumentFile({}); }

CDocument* CApplication::OpenDocumentFile(const std::string& path) {
  // Only the first template opens documents. Without a template or a main window nothing opens.
  if (m_templates.empty() || !m_pMainWnd) return nullptr;
  return m_templates.front()->OpenDocumentFile(path, *m_pMainWnd);
}

CDocument* CApplication::OnFileOpen() {
  std::string path;
  // A cancelled chooser opens nothing.
  if (!DoPromptFileName(path, FileDialogMode::open)) return nullptr;
  return OpenDocumentFile(path);
}

bool CApplication::SaveAllModified() {
  for (auto& docTemplate : m_templates)
    for (CDocument* document : docTemplate->GetDocuments())
      if (!document->SaveModified()) return false;
  return true;
}

bool CApplication::DoPromptFileName(std::string& fileName, FileDialogMode mode) {
  const CMultiDocTemplate* docTemplate = m_templates.empty() ? nullptr : m_templates.front().get();
  // The first template's extension and filter serve every document.
  const std::string extension = docTemplate ? docTemplate->GetDocString(CMultiDocTemplate::filterExt) : std::string();
  prompt::FileChooserRequest request;
  request.mode = mode == FileDialogMode::open ? prompt::FileChooserRequest::open : prompt::FileChooserRequest::save;
  request.caption = mode == FileDialogMode::open ? "Open" : "Save As";
  // The chooser gets "<template filter>;;All Files (*)", or only "All Files (*)" without a
  // template.
  if (docTemplate) request.filter = docTemplate->GetDocString(CMultiDocTemplate::filterName) + ";;";
  request.filter += "All Files (*)";
  request.suggestedName = fileName;
  // On save, a suggested name lacking the extension gets it: "report" with ".txt" becomes
  // "report.txt", while "Report.TXT" stays as it is.
  if (mode == FileDialogMode::save && !extension.empty() && !EndsWithNoCase(fileName, extension))
    request.suggestedName += extension;
  const std::optional<std::string> chosen = m_pFileChooser->Choose(request);
  if (!chosen) return false;
  fileName = *chosen;
  // An extension added after the choice yields a name the chooser never confirmed, so replacing an
  // existing file is asked here. Any answer but Yes gives false.
  if (mode == FileDialogMode::save && !extension.empty() && !EndsWithNoCase(fileName, extension)) {
    fileName += extension;
    // The chooser asked about replacing the name it was given, not about the one made here.
    std::error_code error;
    // When the file system cannot be checked, exists returns false through error and nothing is
    // asked.
    if (std::filesystem::exists(fileName, error) &&
        DoMessageBox(fileName + " already exists.\nDo you want to replace it?", prompt::MB_YESNO, 0) != prompt::IDYES)
      return false;
  }
  return true;
}

void CApplication::SetFileChooser(std::unique_ptr<prompt::IFileChooser> pChooser) {
  // A null chooser is ignored and the current one stays.
  if (pChooser) m_pFileChooser = std::move(pChooser);
}

void CApplication::SetRegistryKey(const std::string& company) { m_profile.SetRegistryKey(company, m_appName); }

void CApplication::LoadStdProfileSettings(std::size_t maxRecentFiles) {
  // Each call replaces the list, loads it from the profile and binds one command per slot, from
  // ID_FILE_MRU_FILE1 up.
  m_pRecentFiles = std::make_unique<CRecentFileList>(maxRecentFiles);
  m_pRecentFiles->Load(m_profile);
  for (std::size_t i = 0; i < maxRecentFiles; ++i)
    OnCommand(ID_FILE_MRU_FILE1 + static_cast<unsigned>(i), [this, i] { OpenRecentFile(i); });
}

QPrinter& CApplication::Printer() {
  // Made on first use and then kept, so page setup choices last until the application goes.
  if (!m_pPrinter) m_pPrinter = std::make_unique<QPrinter>();
  return *m_pPrinter;
}

void CApplication::OnFilePrintSetup() {
  QPageSetupDialog dialog(&Printer(), m_pMainWnd.get());
  dialog.exec();
}

void CApplication::AddToRecentFileList(const std::string& path) {
  // Without LoadStdProfileSettings there is no list and nothing is recorded. Each addition is
  // saved to the profile at once.
  if (!m_pRecentFiles || path.empty()) return;
  m_pRecentFiles->Add(path);
  m_pRecentFiles->Save(m_profile);
}

CDocument* CApplication::OpenRecentFile(std::size_t index) {
  if (!m_pRecentFiles || index >= m_pRecentFiles->Files().size()) return nullptr;
  // The path is copied because Remove may change the list it came from.
  const std::string path = m_pRecentFiles->Files()[index];
  CDocument* document = OpenDocumentFile(path);
  // A recent file that no longer opens is dropped from the list and the profile.
  if (!document) {
    m_pRecentFiles->Remove(path);
    m_pRecentFiles->Save(m_profile);
  }
  return document;
}

prompt::PromptRequest CApplication::MessageBoxRequest(const std::string& caption, const std::string& text,
                                                      unsigned type, unsigned promptId) {
  using namespace prompt;
  // Only when no icon is given, OK, OK/Cancel, Yes/No and Yes/No/Cancel boxes get the exclamation
  // icon; MB_YESNO becomes MB_YESNO | MB_ICONEXCLAMATION. Other types pass unchanged.
  if ((type & MB_ICONMASK) == 0) {
    switch (type & MB_TYPEMASK) {
      case MB_OK:
      case MB_OKCANCEL:
      case MB_YESNO:
      case MB_YESNOCANCEL: type |= MB_ICONEXCLAMATION; break;
      default: break;
    }
  }
  return PromptRequest{text, caption, type, promptId};
}

int CApplication::DoMessageBox(const std::string& text, unsigned type, unsigned promptId) {
  // The application's name is the caption.
  return m_pPrompt->Ask(MessageBoxRequest(m_appName, text, type, promptId));
}

void CApplication::SetPrompt(std::unique_ptr<prompt::IPrompt> pPrompt) {
  if (pPrompt) m_pPrompt = std::move(pPrompt);
}

int AfxMessageBox(const std::string& text, unsigned type, unsigned promptId) {
  // With an application its prompt answers. Otherwise the caption is the program's path and a
  // message box prompt made for this call asks.
  if (CApplication* app = CApplication::Current()) return app->DoMessageBox(text, type, promptId);
  std::string caption = plat::ProgramFilePath().string();
  // UTF-8 continuation bytes have the form 10xxxxxx. Moving end back over them puts it on a
  // character's first byte, so the cut drops whole characters only.
  if (caption.size() > kMaxCaptionChars) {
    std::size_t end = kMaxCaptionChars;
    while (end > 0 && (static_cast<unsigned char>(caption[end]) & 0xC0) == 0x80) --end;  // never inside a character
    caption.resize(end);
  }
  prompt::MessageBoxPrompt interactive;
  return interactive.Ask(CApplication::MessageBoxRequest(caption, text, type, promptId));
}
