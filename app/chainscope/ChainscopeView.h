#pragma once
// CGridView: the Chainscope view, the first tab of every document window. It holds no grid itself:
// its section splitter fills it with three rows, the asset view, the options view (a single list,
// or the mirror of calls and puts in mirror mode) and the positions view. It handles the commands
// that concern the window as a whole (which sections show, the position columns, mirror mode, a new
// position, the models dialog and the "Format Symbol" sheet), swaps the options view when the
// document's mirror mode changes, and, when its tab is chosen again, makes the section that was
// active last the window's active view.

#include "app/gridview/CommonGridView.h"

class CSplitterWndEx;
class CVelmoraDoc;

class CGridView : public CView {
 public:
  static constexpr int kSectionCount = 3;
  static constexpr int kAssetHeight = 100;
  static constexpr int kOptionsHeight = 200;
  static constexpr const char* kSplitterSection = "Splitter";

  explicit CGridView(QWidget* parent = nullptr);
  ~CGridView() override;

  CVelmoraDoc* GetDocument() const;
  CSplitterWndEx& Splitter() const { return *m_pSplitter; }
  // The section view of a kind (1 asset, 2 options, 3 positions), or null before the initial update.
  CCommonGridView* GetSectionView(int nKind) const override;
  // Whether the options section shows the mirror of calls and puts.
  bool IsMirrorPane() const;
  int GetLastSection() const { return m_nLastSection; }
  void SetLastSection(int nKind) { m_nLastSection = nKind; }

  // Makes the three sections for the document (the options view as mirror mode asks), loads the
  // saved section sizes and gives each section its initial update.
  void OnInitialUpdate() override;
  // Swaps the options view when it disagrees with the document's mirror mode; repaints the sections.
  void OnUpdate(CView* pSender, long lHint, CObject* pHint) override;
  // Activated itself, the section that was active last becomes the window's active view.
  void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;

  // The section that was active last: where commands from other programs go while this view is the
  // window's active view.
  CView* GetActiveSectionView() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RegisterCommands();
  void ToggleSection(int nRow);
  // A new options view of the class mirror mode asks for, in the splitter's options row.
  CCommonGridView* MakeOptionsView(bool bMirror);
  void SwapOptionsView();
  // Tells a section the document's decimal digits.
  void GiveDocumentDigits(CView* pSection);
  void OnFormatSymbol();
  void OnFormatModels();

  CSplitterWndEx* m_pSplitter;
  int m_nLastSection = 1;
  bool m_bPanesMade = false;
};
