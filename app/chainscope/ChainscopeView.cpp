// The Chainscope view: its three sections in the splitter, the commands that show or hide them, and
// the options view swapped between a single list and the mirror.

#include "app/chainscope/ChainscopeView.h"

#include <QResizeEvent>

#include "app/chainscope/AssetView.h"
#include "app/chainscope/MultipleOptionsView.h"
#include "app/chainscope/PositionsView.h"
#include "app/chainscope/SectionActivation.h"
#include "app/chainscope/SingleOptionsView.h"
#include "app/columndialogs/FormatModelDlg.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/CmdUI.h"
#include "uikit/docview/OleCommands.h"
#include "app/document/UpdateHint.h"
#include "app/document/VelmoraDoc.h"
#include "app/document/CommandIds.h"
#include "uikit/splitter/SplitterWndEx.h"

namespace {

// The options section is kind 2 and sits in splitter row 1; rows are always the kind minus one, so
// asset is row 0 and positions row 2.
constexpr int kOptionsRow = 1;

}  // namespace

// A section calls this when it becomes active; the kind is recorded only when the section's parent
// view is a CGridView, and otherwise it is dropped.
void NoteSectionActivated(CView* pSection, int nKind) {
  if (auto* pChainscope = dynamic_cast<CGridView*>(pSection->GetParentView())) pChainscope->SetLastSection(nKind);
}

CGridView::CGridView(QWidget* parent) : CView(parent), m_pSplitter(new CSplitterWndEx(this)) {
  // Three rows in one column; the panes themselves are placed only in OnInitialUpdate, once a
  // Velmora document is attached.
  m_pSplitter->CreateStatic(kSectionCount, 1);
  m_pSplitter->SetFlatStyle(true);
  RegisterCommands();
  // Listing these values lets the document's command route answer them from any section, because
  // that route also asks the views around the active section.
  AddOleCommands({OLECMDID_VM_VIEW_ASSETSECION, OLECMDID_VM_VIEW_OPTIONSECTION, OLECMDID_VM_VIEW_POSITIONSECTION,
                  OLECMDID_VM_VIEW_POSITIONCOLUMNS, OLECMDID_VM_VIEW_OWNEDOPTIONSONLY, OLECMDID_VM_VIEW_MIRRORMODE,
                  OLECMDID_VM_FORMAT_SYMBOL, OLECMDID_VM_FORMAT_MODELS, OLECMDID_VM_INSERT_POSITION});
}

CGridView::~CGridView() = default;

CVelmoraDoc* CGridView::GetDocument() const { return dynamic_cast<CVelmoraDoc*>(CView::GetDocument()); }

void CGridView::RegisterCommands() {
  // The array index is the splitter row, so each command toggles its own section; its update
  // handler checks the item while that row is visible.
  const unsigned sections[kSectionCount] = {ID_VIEW_ASSET_SECTION, ID_VIEW_OPTIONS_SECTION, ID_VIEW_POSITIONS_SECTION};
  for (int row = 0; row < kSectionCount; ++row) {
    OnCommand(sections[row], [this, row] { ToggleSection(row); });
    OnUpdateCommand(sections[row], [this, row](CCmdUI& ui) { ui.SetCheck(m_pSplitter->IsRowHidden(row) ? 0 : 1); });
  }
  OnCommand(ID_VIEW_POSITION_COLUMNS, [this] {
    if (CVelmoraDoc* pDoc = GetDocument()) pDoc->SetDisplayPositionColumns(!pDoc->GetDisplayPositionColumns());
  });
  OnUpdateCommand(ID_VIEW_POSITION_COLUMNS, [this](CCmdUI& ui) {
    CVelmoraDoc* pDoc = GetDocument();
    ui.SetCheck(pDoc != nullptr && pDoc->GetDisplayPositionColumns() ? 1 : 0);
  });
  // The check follows the options view actually shown, not the document's flag.
  OnCommand(ID_VIEW_MIRROR_MODE, [this] {
    // The new flag is the opposite of the pane shown, so it flips what the user sees even while
    // the document's flag still disagrees with the pane.
    if (CVelmoraDoc* pDoc = GetDocument()) pDoc->SetMirrorMode(!IsMirrorPane());
  });
  OnUpdateCommand(ID_VIEW_MIRROR_MODE, [this](CCmdUI& ui) { ui.SetCheck(IsMirrorPane() ? 1 : 0); });
  OnCommand(ID_INSERT_POSITION, [this] {
    if (CVelmoraDoc* pDoc = GetDocument()) pDoc->AddPositionByName(nullptr, 0);
  });
  // Enable(true) is needed because ExecCommand reports a command as disabled when its update
  // handler leaves Enabled unset.
  OnUpdateCommand(ID_INSERT_POSITION, [](CCmdUI& ui) { ui.Enable(true); });
  OnCommand(ID_FORMAT_MODELS, [this] { OnFormatModels(); });
  OnUpdateCommand(ID_FORMAT_MODELS, [](CCmdUI& ui) { ui.Enable(true); });
  OnCommand(ID_FORMAT_SYMBOL, [this] { OnFormatSymbol(); });
  OnUpdateCommand(ID_FORMAT_SYMBOL, [](CCmdUI& ui) { ui.Enable(true); });
}

// HideRow gets the flipped hidden state of the row.
void CGridView::ToggleSection(int nRow) { m_pSplitter->HideRow(nRow, !m_pSplitter->IsRowHidden(nRow), true); }

void CGridView::OnFormatSymbol() {
  CVelmoraDoc* pDoc = GetDocument();
  if (pDoc == nullptr) return;
  // Format mode is switched on only while the modal sheet is open and off again after it returns.
  pDoc->NotifyFormatMode(true);
  pDoc->ShowFormatSymbolSheet(FSP_SYMBOL, this);
  pDoc->NotifyFormatMode(false);
}

void CGridView::OnFormatModels() {
  CVelmoraDoc* pDoc = GetDocument();
  if (pDoc == nullptr) return;
  CFormatModelDlg dialog(pDoc, this);
  dialog.DoModal();
}

// --- the sections ---

CCommonGridView* CGridView::GetSectionView(int nKind) const {
  // Kinds outside 1 to 3 give null; kind 2, for example, reads row 1.
  if (nKind < 1 || nKind > kSectionCount) return nullptr;
  return dynamic_cast<CCommonGridView*>(m_pSplitter->GetPane(nKind - 1, 0));
}

CView* CGridView::GetActiveSectionView() const {
  // m_nLastSection starts at 1, so this is the asset row until another section notes its kind.
  return dynamic_cast<CView*>(m_pSplitter->GetPane(m_nLastSection - 1, 0));
}

bool CGridView::IsMirrorPane() const {
  // The pane's class, not the document's flag, decides this; OnUpdate compares the two to know
  // when to swap.
  return dynamic_cast<CMultipleGridView*>(m_pSplitter->GetPane(kOptionsRow, 0)) != nullptr;
}

CCommonGridView* CGridView::MakeOptionsView(bool bMirror) {
  CCommonGridView* pOptions = bMirror ? static_cast<CCommonGridView*>(new CMultipleOptionsView)
                                      : static_cast<CCommonGridView*>(new CSingleOptionsView);
  // The new pane takes the row's current ideal size, so a swap keeps the options row's height.
  m_pSplitter->SetPane(kOptionsRow, 0, pOptions, 0, m_pSplitter->GetRowInfo(kOptionsRow).nIdealSize);
  // The options view gets its document here, which is why OnInitialUpdate skips the options row
  // when it hands out the document.
  pOptions->SetDocument(CView::GetDocument());
  return pOptions;
}

void CGridView::OnInitialUpdate() {
  CVelmoraDoc* pDoc = GetDocument();
  // m_bPanesMade keeps a repeated initial update from making the panes twice; without a Velmora
  // document nothing is made, so a later call can still make them.
  if (m_bPanesMade || pDoc == nullptr) return;
  m_bPanesMade = true;
  m_pSplitter->SetPane(0, 0, new CAssetView, 0, kAssetHeight);
  // The options row's height (200) is set before MakeOptionsView, which reads that row's ideal
  // size.
  m_pSplitter->SetRowInfo(kOptionsRow, kOptionsHeight, 0);
  MakeOptionsView(pDoc->GetMirrorMode());
  m_pSplitter->SetPane(2, 0, new CPositionsView, 0, 0);
  for (int row = 0; row < kSectionCount; ++row)
    if (auto* pView = dynamic_cast<CView*>(m_pSplitter->GetPane(row, 0)); row != kOptionsRow)
      pView->SetDocument(pDoc);
  m_pSplitter->LockRow(0, true);
  m_pSplitter->EnableAutoSave(true, kSplitterSection);
  // Saved sizes load only after all three panes exist and before the layout is calculated.
  m_pSplitter->LoadState({}, false);
  m_pSplitter->RecalcLayout();
  for (int row = 0; row < kSectionCount; ++row) {
    auto* pView = dynamic_cast<CView*>(m_pSplitter->GetPane(row, 0));
    if (pView == nullptr) continue;
    // Digits are given before each section's own initial update, the same order SwapOptionsView
    // follows.
    GiveDocumentDigits(pView);
    pView->OnInitialUpdate();
  }
}

void CGridView::GiveDocumentDigits(CView* pSection) {
  // A section made after the document set its digits would show the grids' own default otherwise.
  CVelmoraDoc* pDoc = GetDocument();
  // A negative count means the document set no digits, so the section keeps the grid's default.
  if (pDoc == nullptr || pDoc->GetDecimalDigits() < 0) return;
  CVariantHint digits(CVariantHint::kDecimalDigits, pDoc->GetDecimalDigits());
  pSection->OnUpdate(this, HINT_SETTING_CHANGED, &digits);
}

void CGridView::SwapOptionsView() {
  CVelmoraDoc* pDoc = GetDocument();
  CMDIChildFrame* pFrame = GetParentFrame();
  QWidget* pOld = m_pSplitter->GetPane(kOptionsRow, 0);
  // An active old pane is deactivated before SetPane replaces it; the new pane is made active
  // afterwards, so commands still reach the options section.
  const bool bWasActive = pFrame != nullptr && pFrame->GetActiveView() == pOld;
  if (bWasActive) pFrame->SetActiveView(nullptr);
  CCommonGridView* pOptions = MakeOptionsView(pDoc->GetMirrorMode());
  m_pSplitter->RecalcLayout();
  GiveDocumentDigits(pOptions);
  pOptions->OnInitialUpdate();
  if (bWasActive) pFrame->SetActiveView(pOptions);
}

void CGridView::OnUpdate(CView*, long, CObject*) {
  CVelmoraDoc* pDoc = GetDocument();
  if (!m_bPanesMade || pDoc == nullptr) return;
  // For example, mirror mode turned on while a single list shows: false differs from true, so the
  // view is swapped.
  if (IsMirrorPane() != pDoc->GetMirrorMode()) SwapOptionsView();
  // The sections repaint on their own updates: an asset tick must not repaint the option grids.
  m_pSplitter->UpdateOwnArea();
}

void CGridView::OnActivateView(bool bActivate, CView* pActivateView, CView*) {
  // Only this view's own activation counts; sections that are activated directly note themselves
  // through NoteSectionActivated.
  if (!bActivate || pActivateView != this) return;
  CMDIChildFrame* pFrame = GetParentFrame();
  auto* pSection = dynamic_cast<CView*>(m_pSplitter->GetPane(m_nLastSection - 1, 0));
  // If positions (kind 3) was active last, row 2 becomes the window's active view.
  if (pFrame != nullptr && pSection != nullptr) pFrame->SetActiveView(pSection);
}


void CGridView::resizeEvent(QResizeEvent* event) {
  CView::resizeEvent(event);
  // The splitter fills this view, so its geometry follows every resize.
  m_pSplitter->setGeometry(0, 0, event->size().width(), event->size().height());
}
