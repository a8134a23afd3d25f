// The commands other programs send to a document: which view answers them and whether it supports them.

#include "app/automation/DocumentCommandTarget.h"

#include "app/automation/AutomationNames.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/CmdUI.h"
#include "uikit/docview/Document.h"
#include "uikit/docview/OleCommands.h"
#include "uikit/docview/View.h"

namespace {

// The command's state as the view's route decides it; unset when the view does not list the value.
bool RouteState(const CDocument& document, unsigned nValue, CView*& pView, CCmdUI& ui) {
  pView = CommandViewOf(document);
  // The command reaches the views around the command view too (a section's Chainscope view).
  bool bListed = false;
  for (const CView* pListing = pView; pListing != nullptr && !bListed; pListing = pListing->GetParentView())
    bListed = pListing->ListsOleCommand(nValue);
  if (!bListed) return false;
  pView->RouteUpdate(ui);
  return true;
}

}  // namespace

CView* CommandViewOf(const CDocument& document) {
  if (document.GetViews().empty()) return nullptr;
  CView* pView = document.GetViews().front();
  if (CMDIChildFrame* frame = pView->GetParentFrame(); frame != nullptr && frame->GetActiveView() != nullptr)
    pView = frame->GetActiveView();
  for (CView* pSection = pView->GetActiveSectionView(); pSection != nullptr; pSection = pSection->GetActiveSectionView())
    pView = pSection;
  return pView;
}

unsigned QueryCommandStatus(const CDocument& document, unsigned nValue) {
  const OleCommandInfo* info = FindOleCommand(nValue);
  if (info == nullptr) return 0;
  CView* pView = nullptr;
  CCmdUI ui(info->nCommandId);
  if (!RouteState(document, nValue, pView, ui)) return 0;
  unsigned flags = OLECMDF_SUPPORTED;
  if (ui.Enabled().value_or(false)) flags |= OLECMDF_ENABLED;
  if (ui.Checked().value_or(0) != 0) flags |= OLECMDF_LATCHED;
  return flags;
}

CommandExecResult ExecCommand(const CDocument& document, unsigned nValue) {
  const OleCommandInfo* info = FindOleCommand(nValue);
  if (info == nullptr) return CommandExecResult::notSupported;
  CView* pView = nullptr;
  CCmdUI ui(info->nCommandId);
  if (!RouteState(document, nValue, pView, ui)) return CommandExecResult::notSupported;
  if (!ui.Enabled().value_or(false)) return CommandExecResult::disabled;
  return pView->RouteCommand(info->nCommandId) ? CommandExecResult::done : CommandExecResult::notSupported;
}
