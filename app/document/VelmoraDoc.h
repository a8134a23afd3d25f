#pragma once
// CVelmoraDoc: a Velmora document and its engine facade. The document owns one engine instance,
// bound to the application's data source by name, and every view, dialog and chart of the document
// reaches the engine through it: one member per engine operation, UTF-8 texts on this side, UTF-16
// on the engine's. Without an engine instance every operation changes nothing and answers its
// failure value (0, false, or -1 for AddTrade). Edits of positions and trades that the engine takes
// mark the document modified.
//
// The document's event proxy receives the instance's change codes and hands them to the views.
//
// The document also keeps the settings that say what it analyses and how its grids show it (read
// from the profile section "Settings" when it is constructed), the column lists of its three groups
// and their widths, tells its views what changed through view-update hints, and manages the chart
// and Spreadfinder tabs of its main view.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "uikit/docview/Archive.h"
#include "uikit/docview/Document.h"
#include "app/document/CompressionSettings.h"
#include "app/document/DocumentEngine.h"
#include "app/document/QXEventProxy.h"
#include "app/document/VelmoraEvents.h"
#include "app/vmfile/DocumentContents.h"
#include "columns/base/ColumnKinds.h"
#include "platform/files/AtomicFile.h"

class CFieldValue;
class CFieldValueList;
class CHolding;
class CValueRecord;
class ICalcContinuousSink;
class CRuntimeClass;
class CVelmoraTabCtrl;
class CVelmoraView;
class QWidget;
struct tagTRADE;

using StringArray = std::vector<std::string>;

// The pages of the "Format Symbol" sheet (enumFormatSymbolPage).
inline constexpr int FSP_SYMBOL = 0;
inline constexpr int FSP_COMPRESSION = 1;
inline constexpr int FSP_DISPLAY = 2;

class CVelmoraDoc : public CDocument {
 public:
  // The selector columns of the options group, by model number.
  static constexpr const char* kModelColumns[] = {"Model Price", "Model Volatility", "Model Bid-Ask"};
  static constexpr int kOptionChainHorizonSeconds = 31536000;  // 365 days

  // The profile's section and value names, spelt as the profile has always had them.
  static constexpr const char* kSettingsSection = "Settings";
  static constexpr const char* kShowOptionsEntry = "ShowOptions";
  static constexpr const char* kSortOptionsEntry = "SortOptions";
  static constexpr const char* kStrikeEntry = "Strike";
  static constexpr const char* kShowAllStrikesEntry = "Show all stikes";
  static constexpr const char* kMirrorModeEntry = "Mirror Mode";
  static constexpr const char* kPositionColumnsEntry = "Position Columns";
  static constexpr const char* kOwnedOptionsEntry = "Owned Options";
  static constexpr const char* kColumnsSection = "Doc Defaults";
  static constexpr const char* kColumnsEntryFormat = "Columns %d";  // kind - 1

  // Mirror Mode shows every option type, ordered by expiration, strike and type.
  static constexpr int kMirrorShowOptions = 0;
  static constexpr int kMirrorSortOptions = 3;
  static constexpr int kNewDocumentDecimalDigits = 3;
  // Columns a new document shows when the profile has no list for the group.
  static constexpr int kDefaultColumnCounts[] = {13, 17, 10};
  static constexpr const char* kSaveBeforeSymbolChange =
      "Changing the underlying symbol name will cause all positions to be removed.\n"
      "Do you want to save current document?";

  // The most tabs besides the Chainscope that opening a file makes: every tab costs time in the strip
  // (more than its share as the strip grows), and no window is worked with thousands of tabs.
  static constexpr int kMaxOpenedTabs = 1000;

  // A tab state waiting for its view, between loading a file and RestoreTabViews.
  struct PendingTabState {
    const CRuntimeClass* pClass;
    std::unique_ptr<CMemFile> pState;
  };

  // pProvider may be null: the document then never gets an engine. pTimer drives the event proxy
  // (null: a QTimer).
  explicit CVelmoraDoc(std::shared_ptr<IEngineProvider> pProvider, std::unique_ptr<IDrainTimer> pTimer = nullptr);
  ~CVelmoraDoc() override;

  // A new document: the framework's step, its engine instance, the default columns of the three
  // groups, 3 decimal digits, then (unless it is made for another program) the "Format Symbol" sheet
  // on its symbol page, whose cancellation abandons the document.
  bool OnNewDocument() override;
  // Takes the engine instance down (its events stop first).
  void DeleteContents() override;

  // --- the document's file (a compound file whose stream "Contents" holds the document) ---
  // Opens a file whole or not at all: the file is read and checked first, and only then does the
  // document take it: its engine, the symbol settings (a new asset), the tabs, the series selection
  // and last the positions (a new asset drops the positions). A file that cannot be taken is
  // refused with a message naming it and what is wrong. The opened document is modified.
  bool OnOpenDocument(const std::string& path) override;
  // Saves the document: its own positions (owner key 0), settings, series selection, widths and the
  // state of every tab that stores one, written whole to a temporary file that then replaces the
  // file. A save that fails leaves the file as it was and tells the user the file and the reason.
  // A save under the name of the document's own file (the file it was opened from or last saved to)
  // keeps the look (bits, group, access list) of that very file only: anything else that stands
  // under the name by then is replaced as another user's file, no more open than the document's was.
  bool OnSaveDocument(const std::string& path) override;
  // Runs just before a save's temporary file replaces the file; tests inject faults through it.
  void SetBeforeReplaceHook(plat::BeforeReplaceHook hook) { m_beforeReplace = std::move(hook); }

  // --- engine instance ---
  // True when it made the instance; false when one exists or none can be made.
  bool CreateEngine();
  bool HasEngine() const { return m_pEngine != nullptr; }
  // The engine instance itself, for the chart sources that call it on the engine thread, where the
  // document must not be touched; null without one. It stays valid while a calculation that the
  // document posted runs: taking the instance down waits for it.
  IDocumentEngine* Engine() const { return m_pEngine.get(); }
  CQXEventProxy& EventProxy() { return m_eventProxy; }
  // What makes the document's engine instance; views that run an instance of their own (the option
  // chain and 3D volatility charts) make theirs with it. Null when the document never gets one.
  std::shared_ptr<IEngineProvider> EngineProvider() const { return m_pProvider; }

  // --- symbol and compression ---
  // Applies a symbol, compression and option-list settings: a new asset for the engine when the
  // symbol, the compression kind or the intraday minutes change (the chart tabs close first; the
  // user may first save a document whose positions have trades, or cancel), the point value and the
  // refresh interval, the events for what changed, then the title; the document is then modified and
  // has no file. False with nothing changed without an engine, without a symbol, when the user
  // cancels or the save fails.
  bool SetSymbolSettings(const char* pszSymbol, const CCompressionSettings& compression, int nShowOptions,
                         int nSortOptions, int nStrike, double dPointValue);
  // Runs the modal "Format Symbol" sheet on a page (FSP_SYMBOL...) and applies what it returns; true
  // when the user confirmed and the document took the settings.
  bool ShowFormatSymbolSheet(int nPage, QWidget* pParent);
  // Runs the modal "Velmora Settings" sheet with its "Grid Style" page; OK and Apply hand the page's
  // decimal digits to the document. The sheet's result (IDOK or IDCANCEL).
  int ShowSettingsSheet(QWidget* pParent);

  const CCompressionSettings& GetCompressionSettings() const { return m_compression; }
  void SetCompressionSettings(const CCompressionSettings& compression) { m_compression = compression; }
  int GetCompression() const { return m_compression.m_nCompression; }
  int GetMinuteBar() const { return m_compression.m_nMinutes; }
  double GetPointValue() const { return m_dPointValue; }
  void SetPointValue(double dPointValue) { m_dPointValue = dPointValue; }
  // The symbol as last saved or loaded (the engine's asset is GetAssetSymbol).
  const std::string& GetDocSymbol() const { return m_strAssetSymbol; }
  void SetDocSymbol(std::string symbol) { m_strAssetSymbol = std::move(symbol); }
  // The option series selection as last saved or loaded (the engine's is GetSeriesSelection).
  const std::vector<tagSERIESSELECTION>& GetDocSeriesSelection() const { return m_vSeriesSelection; }
  void SetDocSeriesSelection(std::vector<tagSERIESSELECTION> selection) { m_vSeriesSelection = std::move(selection); }

  // --- display settings ---
  int GetShowOptions() const { return m_nShowOptions; }
  int GetSortOptions() const { return m_nSortOptions; }
  int GetStrike() const { return m_nStrike; }
  int GetShowAllStrikes() const { return m_nShowAllStrikes; }
  void SetShowOptions(int nShowOptions) { m_nShowOptions = nShowOptions; }
  void SetSortOptions(int nSortOptions) { m_nSortOptions = nSortOptions; }
  void SetStrike(int nStrike) { m_nStrike = nStrike; }
  void SetShowAllStrikes(int nShowAllStrikes) { m_nShowAllStrikes = nShowAllStrikes; }
  bool GetMirrorMode() const { return m_bMirrorMode; }
  bool GetDisplayPositionColumns() const { return m_bPositionColumns; }
  bool GetDisplayOwnedOptionsOnly() const { return m_bOwnedOptions; }
  int GetDecimalDigits() const { return m_nDecimalDigits; }
  // A change is stored, written to the profile and sent to the views (Mirror Mode: hint 0, and
  // switching it on sets Show options 0 and Sort options 3; Position Columns: hint 1 with
  // ENGINE_EVENT_POSITION_SYMBOLS; Owned Options: hint 1 with ENGINE_EVENT_OPTION_SYMBOLS).
  void SetMirrorMode(bool bMirrorMode);
  int SetDisplayPositionColumns(bool bShow);
  int SetDisplayOwnedOptionsOnly(bool bOwnedOnly);
  // True when the digits changed; the views then get hint 2 with a CVariantHint of the digits.
  bool SetDecimalDigits(int nDigits);

  // --- column lists of the groups (kinds 1 to 3) and their widths ---
  // The kind's list: the document's own, else the profile's ("Doc Defaults", "Columns %d"), which
  // then becomes the document's. False for a kind out of range or when neither has one.
  bool LoadDefaultColumns(int nKind, StringArray& columns);
  // Stores a changed list, writes it to the profile and sends hint 3 with the kind; an equal list
  // changes nothing. False for a kind out of range.
  bool SetColumns(int nKind, const StringArray& columns);
  // Adds (bShow) or removes a column of the kind's list; false when that changes nothing.
  bool ShowColumn(int nKind, const std::string& column, bool bShow);
  // The document's list of the kind, empty for a kind out of range.
  const StringArray& GetColumns(int nKind) const;
  // The width stored for a column (and one of its outputs), else the default width of a few wide
  // columns; false when there is neither.
  bool GetColumnWidth(int nKind, const std::string& column, const std::string& subName, int* pWidth) const;
  void SetColumnWidth(int nKind, const std::string& column, const std::string& subName, int nWidth);
  // Every stored width by its key "##<kind>##<column>##<sub-name>" (saved with the document).
  const std::map<std::string, int>& GetColumnWidths() const { return m_columnWidths; }
  void SetColumnWidths(std::map<std::string, int> widths) { m_columnWidths = std::move(widths); }
  static std::string ColumnWidthKey(int nKind, const std::string& column, const std::string& subName);

  // --- tab views of the document's main view ---
  // A view of the class as a new last tab: made for the document, given its initial update (when
  // asked), its saved state (when given; a state that fails to load leaves the view with what it read
  // before the fault) and its OnTabViewInit, which decides whether it stays. The new view, active and
  // the document modified; null when there is no class, no tab strip, or the view refused.
  CView* CreateTabView(CView* pSourceView, const CRuntimeClass* pClass, CMemFile* pState, bool bInitialUpdate);
  // A chart of a tab kind, from a source view (may be null); null for a kind with no view class.
  CView* InsertChart(CView* pSourceView, int nKind);
  CView* InsertSpreadfinder();
  // Makes the views of the tab states kept by loading, in order, then forgets the states. A state
  // that cannot be read whole costs its view only what it could not read, never the document.
  void RestoreTabViews();
  void AddPendingTabState(const CRuntimeClass* pClass, std::unique_ptr<CMemFile> pState);
  const std::vector<PendingTabState>& GetPendingTabStates() const { return m_pendingTabStates; }
  // Closes every tab but the Chainscope's, and forgets the tabs opening left out; each closed tab
  // marks the document modified.
  void CloseChartTabs();
  // The tabs of the opened file beyond the most a window opens, kept as the file held them.
  const std::vector<tagTABSTATE>& GetLeftOutTabs() const { return m_leftOutTabs; }
  // Takes the view's tab out (destroying the view with bDestroy, else handing it to the caller) and
  // marks the document modified.
  void CloseTabView(CView* pView, bool bDestroy);
  void SetViewTabText(CView* pView, const std::string& text);
  // The tab kinds' view classes (null for a kind with none) and back (0 for a class of no kind).
  static const CRuntimeClass* GetTabViewClass(int nKind);
  static int GetTabViewKind(const CRuntimeClass* pClass);
  // The tab strip of the document's first main view, or null.
  CVelmoraTabCtrl* GetTabCtrl() const;
  // The grid view of a group inside the Chainscope view, or null.
  CView* GetSectionView(int nKind) const;

  // --- events to the programs that drive the document ---
  CVelmoraEventsConnectionPoint& EventsConnectionPoint() { return m_eventsConnectionPoint; }

  // --- symbols, columns and values (texts may be null where the engine takes null) ---
  int GetSymbolKind(const char* pszSymbol);
  int NotifyFormatMode(bool bOn);
  bool GetColumnInputs(int nKind, const char* pszColumn, CFieldValueList& inputs);
  int SetIndicatorInput(int nKind, const char* pszColumn, const CFieldValueList& inputs);
  bool GetFieldValue(int nKind, const char* pszSymbol, const char* pszColumn, CValueRecord& record, int nOwnerKey,
                     bool bFlag);
  // Many (symbol, column) pairs of a kind in one engine round trip: records and found get one entry
  // per pair, each as GetFieldValue answers that pair alone. False (both untouched) without engine.
  struct FieldKey {
    std::string symbol;  // empty: the group's first symbol
    std::string column;
  };
  bool GetFieldValues(int nKind, const std::vector<FieldKey>& keys, std::vector<CValueRecord>& records,
                      std::vector<bool>& found, int nOwnerKey, bool bFlag);
  // The same with the keys as the engine names them (a null symbol: the group's first symbol), for
  // callers that convert each symbol and column once for many pairs.
  bool GetFieldValues(int nKind, const std::vector<tagFIELDVALUEKEY>& keys, std::vector<CValueRecord>& records,
                      std::vector<bool>& found, int nOwnerKey, bool bFlag);
  int SetFieldValue(int nKind, const char* pszSymbol, const char* pszColumn, const CValueRecord& record,
                    int nOwnerKey);
  // Many writes of a kind in one engine round trip, in order, each as SetFieldValue does it alone;
  // done gets one entry per write. False (done untouched) without engine.
  struct FieldWrite {
    std::string symbol;
    std::string column;
    CValueRecord record;
  };
  bool SetFieldValues(int nKind, const std::vector<FieldWrite>& writes, std::vector<bool>& done, int nOwnerKey);
  bool AggregateColumn(int nKind, const char* pszColumn, CValueRecord& record, int nOwnerKey);
  bool GetSymbolList(int nKind, StringArray& names, int nOwnerKey, const char* pszSortColumns);
  bool GetColumnNames(int nKind, StringArray& names, bool bById);
  bool GetColumnDescription(int nKind, const char* pszColumn, std::string& description);
  bool GetModelChoices(int nModel, StringArray& choices, std::string& current);
  int SetModels(const char* pszPricing, const char* pszVolatility, const char* pszBidAsk);
  int SetActiveSymbols(int nKind, const StringArray& names);
  int SetActiveIndicators(int nKind, const StringArray& names);
  int CalculateContinuous(int nKind, const char* pszSymbol, const char* pszColumn,
                          std::shared_ptr<ICalcContinuousSink> pSink, int nOwnerKey);
  int RemoveOwnerKey(int nOwnerKey);
  bool GetBarResolution(int* pResolution, int* pInterval);
  std::string GetAssetSymbol();
  // The engine's series selection; while the engine holds back one the document handed it (until the
  // asset's first price), the handed one, which is what the user chose.
  bool GetSeriesSelection(std::vector<tagSERIESSELECTION>& selection);
  // Keeps the selection as the document's and hands it to the engine, one series per root name (the
  // first of a repeated name kept).
  void SetSeriesSelection(std::vector<tagSERIESSELECTION> selection);
  void RequestOptionChain();

  // One named output of a column (case ignored). Strict: only a current value counts.
  bool GetOutputValue(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                      CFieldValue& value, int nOwnerKey, bool bStrict);
  bool GetOutputDouble(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                       double* pValue, int nOwnerKey, bool bStrict);
  bool GetOutputInt(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput, int* pValue,
                    int nOwnerKey, bool bStrict);
  bool GetOutputString(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                       std::string& value, int nOwnerKey, bool bStrict);

  // --- positions and trades ---
  bool AddPositionByName(const char* pszPosition, int nOwnerKey);
  bool RemovePositionByName(const char* pszPosition);
  bool ClosePositionByName(const char* pszPosition);
  bool GetHolding(const char* pszPosition, const char* pszSymbol, CHolding& holding);
  bool GetPositionTrades(const char* pszPosition, std::vector<tagTRADE>& trades);
  bool SetPositionTrades(const char* pszPosition, const std::vector<tagTRADE>& trades);
  // Many new positions in one engine round trip, in order: each added as AddPositionByName adds it
  // and then given its trades as SetPositionTrades gives them; results gets a NEW_POSITION_ code per
  // position. False (results untouched) without engine.
  // An inactive position is calculated only when its values are asked for or it is shown.
  struct NewPosition {
    std::string name;
    int nOwnerKey = 0;
    std::vector<tagTRADE> trades;
    bool bActive = true;
  };
  bool AddPositions(const std::vector<NewPosition>& positions, std::vector<int>& results);
  // The new trade's index, or -1.
  int AddTrade(const char* pszPosition, const char* pszSymbol, int nUnits, double dPrice, bool bBuy,
               std::int32_t tTime);
  bool GetPositionSymbols(const char* pszPosition, StringArray& symbols);
  bool HasPositionTrades();

  // --- dialogs of a position ---
  // The modal trade dialog recording trades of the position, the symbol preselected: its result
  // (IDOK, IDCANCEL); -1 without a position.
  int ShowTradeDialog(const char* pszPosition, const char* pszSymbol);
  // The modal sheet "Position Description for '<name>'" with the position's "General" and "History"
  // pages: its result; 2 when the engine knows no symbol of that name.
  int ShowPositionDescription(const char* pszPosition, QWidget* pParent);

  // --- item names: a position name may carry a second line ---
  static std::string GetItemName(const std::string& text);
  static StringArray GetItemNames(const StringArray& texts);

 private:
  // The named output of the column's record (read into record), or null.
  const CFieldValue* FindOutput(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                                int nOwnerKey, bool bStrict, CValueRecord& record);
  // Hands the named output to read when the column has a value for it; false when it has none.
  template <typename Read>
  bool ReadOutput(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput, int nOwnerKey,
                  bool bStrict, Read read);
  // Marks the document modified when the engine took the edit; answers the engine's result.
  int Modifying(int nResult);
  // Reads the settings a new document object starts from.
  void LoadProfileSettings();
  // Writes one BOOL setting to the profile.
  static void WriteProfileFlag(const char* pszEntry, bool bValue);
  // Changes a flag that decides which rows a list shows: stored, the views told with the engine
  // event of that list, the profile written.
  void SetListFlag(bool& bFlag, bool bValue, int nListEvent, const char* pszEntry);
  // The first main view of the document, or null.
  CVelmoraView* GetVelmoraView() const;
  // The archive of the document as it is now; false with why when something cannot be stored.
  bool MakeContents(tagDOCUMENTCONTENTS& contents, std::string& why);
  // Opening's steps after the file was read and checked; false with why when the document cannot
  // take it.
  bool ApplyContents(tagDOCUMENTCONTENTS& contents, std::string& why);
  // The stored states of the tab views that keep one, in the document's view order, then the tabs
  // opening left out.
  bool StoreTabStates(tagDOCUMENTCONTENTS& contents, std::string& why);
  // Keeps the file's tabs of known kinds for RestoreTabViews, up to the most a window opens; answers
  // those beyond.
  std::vector<tagTABSTATE> KeepTabStates(std::vector<tagTABSTATE>& tabs);
  // Tells the user how many of the file's tabs were left out, if any.
  void TellLeftOutTabs() const;
  // Asks whether to save before a symbol change drops the positions; false when the change must
  // not go on (cancelled, or the save failed).
  bool ConfirmSymbolChange();
  void FireSymbolEvents(const std::string& symbol, bool bSymbol, bool bCompression, bool bMinutes);

  // Declared first: it outlives the engine instance whose events it receives.
  CQXEventProxy m_eventProxy;
  std::shared_ptr<IEngineProvider> m_pProvider;
  std::unique_ptr<IDocumentEngine> m_pEngine;
  StringArray m_columns[3];  // kinds 1, 2, 3
  CCompressionSettings m_compression;
  std::string m_strAssetSymbol;
  std::vector<tagSERIESSELECTION> m_vSeriesSelection;
  // m_vSeriesSelection went to the engine, which answers none until it applies it.
  bool m_bSeriesSelectionHeldBack = false;
  std::map<std::string, int> m_columnWidths;
  std::int32_t m_nReserved[3] = {0, 0, 0};
  double m_dPointValue = 1.0;
  int m_nShowOptions = 0;
  int m_nSortOptions = 0;
  int m_nStrike = 1;
  int m_nShowAllStrikes = 0;
  int m_nDecimalDigits = -1;
  std::vector<PendingTabState> m_pendingTabStates;
  std::vector<tagTABSTATE> m_leftOutTabs;
  bool m_bOwnedOptions = false;
  bool m_bPositionColumns = true;
  bool m_bMirrorMode = false;
  CVelmoraEventsConnectionPoint m_eventsConnectionPoint;
  plat::BeforeReplaceHook m_beforeReplace;
  // The file the document was opened from or last saved to, and its name then.
  std::string m_ownFileName;
  plat::FileIdentity m_ownFile;
};
