#pragma once
// CLookupPositionView: a Spreadfinder search and its results, as a tab of a document (tab kind 8): a
// positions view without the "Summary" row, showing the positions under its own owner key.
// It asks the user for the criteria, offers the underlying and the qualifying options of the
// document's chain to the Spreadfinder service, and turns every combination the service finds into
// a position under the view's own owner key, valued with the criteria's target price, holding period
// and volatility. Its grid shows the 50 proposals with the largest "Theoretical  P&L" in eight fixed
// columns; selected proposals can be copied into the user's positions. A view restored from a saved
// document searches again, without asking, when it is first shown.
//
// The service's worker hands each result to the view through a sink, which copies it and releases
// the worker at once; every handler runs on the Qt thread, and no dialog or question runs inside a
// delivery.

#include <QPointer>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "uikit/docview/RuntimeClass.h"
#include "app/document/OwnerKeys.h"
#include "app/chainscope/PositionsView.h"
#include "app/spreadfinder/LookupResults.h"
#include "app/spreadfinder/PositionLookupCriteria.h"
#include "engine/spreadfinder/SpreadfinderCandidate.h"
#include "engine/spreadfinder/SpreadfinderMatch.h"
#include "platform/messages/Window.h"

class CFlatStopButton;
class CSpreadfinderSink;
class QLabel;
class QProgressBar;
class QTimer;

class CLookupPositionView : public CPositionsView {
 public:
  static constexpr const char* kSectionName = "Lookup Position";
  static constexpr const char* kTitleFormat = "Spreadfinder [%s]";
  static constexpr const char* kNoLastValue = "Spreadfinder cannot run because the symbol has no last value.";
  static constexpr const char* kNoModelVolatility =
      "Spreadfinder cannot run because the symbol has no model volatility.";
  static constexpr const char* kNoOptionsFound =
      "No options found matching your criteria. Please change the search criteria and try again";
  static constexpr const char* kNoPositionsFound =
      "No positions found matching your criteria. Please change the search criteria and try again";
  static constexpr const char* kSelectPositions = "Please select position(s) to send them to Chainscope";
  static constexpr const char* kSendOne = "Would you like to send selected position to Chainscope?";
  static constexpr const char* kSendMany = "Would you like to send selected positions to Chainscope?";
  static constexpr const char* kProcessing = "Processing Spreadfinder...";
  static constexpr const char* kSortColumn = "Theoretical  P&L";
  static constexpr const char* kDescriptionColumn = "Position Description";
  static constexpr const char* kMarginColumn = "Initial Margin";
  static constexpr int kShownProposals = 50;
  static constexpr int kSymbolColumnWidth = 160;
  static constexpr int kLineHeight = 15;
  static constexpr unsigned kProgressBarId = 59394;
  static constexpr unsigned kProgressLabelId = 59395;
  static constexpr unsigned kStopId = 59396;
  // The strip along the bottom while a search runs.
  static constexpr int kStripHeight = 21;
  // How many delivered results at most the view makes positions of before the event loop runs again.
  static constexpr int kSliceResults = 25;

  CLookupPositionView();
  ~CLookupPositionView() override;

  // The next request id after nId: 0xFFFF, the service's end marker, is never used.
  static std::uint16_t NextRequestId(std::uint16_t nId);
  // The tab's title for a search name ('&' doubled, so that it shows as itself).
  static std::string TabTitle(const std::string& name);

  // --- the view in its tab ---
  std::string GetSectionName() override { return kSectionName; }
  void OnInitialUpdate() override;
  // A new tab asks for the criteria first; a cancelled dialog refuses the tab.
  bool OnTabViewInit(tagTABVIEWINIT& init) override;
  // The criteria, the decimal digits and the name; a loaded view searches again when first shown.
  bool SerializeState(CArchive& ar) override;
  void OnUpdate(CView* pSender, long lHint, CObject* pHint) override;
  void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;

  // --- grid view operations ---
  int GetOwnerKey() override { return m_ownerKey.Value(); }
  int GetSymbolColumnWidth() override { return kSymbolColumnWidth; }
  bool GetColumnList(StringArray& columns) override;
  bool GetSymbolList(int nKind, StringArray& symbols, const char* pszSortColumns) override;
  bool GetCellKeys(CGridWnd* pGrid, int nRow, int nCol, std::string& symbol, std::string& column,
                   std::string& output) override;
  bool GetCellValues(int nKind, const std::string& symbol, const std::string& column, CValueRecord& record,
                     int nOwnerKey) override;
  void SetSymbolRowCount(int nSymbols) override;
  bool OnGridCellDblClk(CGridWnd* pGrid, int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point) override;
  bool OnGridContextMenu(CGridWnd* pGrid, int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point) override;
  bool OnGridKeyDown(int nKey) override;
  void OnDeferredUpdate() override { RerunLookup(); }
  void OnDeferredLayout() override { FitRowHeights(); }

  // --- the search ---
  // The user's search: the criteria dialog, then the submission; false when the user cancelled or
  // the search cannot run.
  bool RunLookup();
  // The search again with values taken afresh from the chain, when a restore left it pending and the
  // view is shown.
  void RerunLookup();
  // Cancels the search and removes every proposal's position.
  void ClearResults();
  void OnStop();
  void OnSendPosition();
  void FitRowHeights();

  const std::string& SearchName() const { return m_strName; }
  const CPositionLookupCriteria& Criteria() const { return m_criteria; }
  const CLookupResults& Results() const { return m_results; }
  std::uint16_t RequestId() const { return m_nRequestId; }
  bool IsSearching() const { return m_bSearching; }
  bool IsRerunPending() const { return m_bRerunPending; }

 protected:
  void resizeEvent(QResizeEvent* pEvent) override;
  void OnEngineEvent(int nCode) override;
  // A row's symbol key is its full position name.
  std::string RowSymbol(CGridWnd* pGrid, int nRow) override;
  // The margin a proposal needs is what its legs cost.
  void AdjustCellRecord(const std::string& symbol, const std::string& column, CValueRecord& record) override;

 private:
  void CreateStrip();
  void RegisterLookupCommands();
  void LayOut();
  void ShowProgress(bool bShow);
  void UpdateTabTitle();
  plat::LRESULT OnDelivery(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
  void OnLookupResult(plat::WPARAM wParam, const tagSPREADFINDERMATCH* pMatch);
  void OnLookupProgress(plat::WPARAM wParam, plat::LPARAM lParam);
  void ShowProgressValue();
  // Makes positions of the combinations copied so far, and ends the search at its end marker.
  void HandlePending();
  void OnSearchEnd();
  void ShowLargestProposals();
  void ActivateShownRows();
  // After a user's search found nothing: run again, or close a tab that never found anything.
  void AskAfterEmptySearch();
  // Starts a search with the criteria's strategies and capital.
  void Submit(const SpreadfinderCandidateList& candidates, const tagLOOKUPWHATIF& whatIf);
  void InsertChartFromOptions(int nKind);
  bool HasFocusWithin() const;
  void PostDeferredLayout();

  COwnerKey m_ownerKey;
  CLookupResults m_results;
  std::uint16_t m_nRequestId = 0;
  CPositionLookupCriteria m_criteria;
  bool m_bSearching = false;
  bool m_bCloseOnCancel = true;
  std::string m_strName = "Untitled";
  bool m_bRerunPending = false;
  bool m_bAutomaticRun = false;
  std::shared_ptr<CSpreadfinderSink> m_pSink;
  // What the service delivered and the view has yet to handle, in order.
  struct PendingResult {
    std::uint16_t nRequestId;
    bool bEnd;
    tagSPREADFINDERMATCH match;
  };
  std::deque<PendingResult> m_pending;
  QTimer* m_pHandleTimer = nullptr;
  // Results are being made positions slice by slice.
  bool m_bHandlingPending = false;
  // Proposals were made since the rows on screen were last named active.
  bool m_bProposalsMade = false;
  // The search's last progress report, shown once per turn of the event loop.
  struct Progress {
    int nMaximum = 100;
    int nValue = 0;
  };
  Progress m_progress;
  bool m_bProgressQueued = false;
  QProgressBar* m_pProgress = nullptr;
  QLabel* m_pProgressLabel = nullptr;
  CFlatStopButton* m_pStop = nullptr;
};

// The class of the view, for tab kind 8's row of the tab kind table.
CRuntimeClass LookupPositionViewClass();
