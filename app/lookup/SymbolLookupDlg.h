#pragma once
// CSymbolLookupDlg, the modal "Symbol Lookup" dialog: the user types part of a company or fund name,
// starts a lookup through the caller's data source, watches the matching symbols fill the list, and
// takes one with OK or opens a result's description page with "Information". The caller then reads
// the chosen symbol and every symbol the list held.
//
// States: idle (0) -> Lookup -> running (1) -> end row -> done (2) -> Lookup -> running ...;
// running -> Stop -> idle. Rows of an older lookup, or rows that arrive when not running, are ignored.
//
// The source's rows arrive on its threads; the sink copies each one and queues it to the dialog (the
// queued calls die with the dialog), so the delivering thread never waits for the user interface.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "uikit/dialog/Dialog.h"
#include "app/lookup/UrlOpener.h"
#include "marketdata/contract/IDataVendor.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CSymbolLookupDlg : public CDialog {
 public:
  // Control ids (also the controls' object names: "Search", "Lookup", "Results", "ResultList",
  // "Information", "OK", "Cancel").
  static constexpr int IDC_SEARCH = 1012;
  static constexpr int IDC_LOOKUP = 1023;
  static constexpr int IDC_RESULTS = 1006;
  static constexpr int IDC_RESULT_LIST = 1005;
  static constexpr int IDC_INFORMATION = 4;

  static constexpr int STATE_IDLE = 0;
  static constexpr int STATE_RUNNING = 1;
  static constexpr int STATE_DONE = 2;

  // Item data roles of a result row: its symbol, link and description.
  static constexpr int ROLE_SYMBOL = Qt::UserRole;
  static constexpr int ROLE_LINK = Qt::UserRole + 1;
  static constexpr int ROLE_DESCRIPTION = Qt::UserRole + 2;

  // pSource is the caller's data source (never null, not owned); pOpener opens "Information" pages
  // (null: the desktop's browser).
  explicit CSymbolLookupDlg(IDataVendor* pSource, QWidget* pParent = nullptr, IUrlOpener* pOpener = nullptr);
  ~CSymbolLookupDlg() override;

  // After OK: the symbol chosen, and the symbol of every row of the list, in list order.
  const std::string& ChosenSymbol() const { return m_strChosenSymbol; }
  const std::vector<std::string>& FoundSymbols() const { return m_saFoundSymbols; }
  int State() const { return m_nState; }
  long LookupId() const { return m_nLookupId; }

  void DoDataExchange(CDataExchange* pDX) override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  // A lookup row as it reaches the dialog: a copy, with an explicit end flag.
  struct tagROW {
    QString strSymbol, strLink, strDescription;
    bool bHasDescription = false;
    bool bEnd = false;
    long nLookupId = 0;
  };

  // The sink registered with the data source: forwards copies of lookup rows, nothing else.
  class CSink final : public IDataVendorEvent {
   public:
    explicit CSink(CSymbolLookupDlg* pDialog) : m_pDialog(pDialog) {}
    ~CSink() override = default;
    void OnVendorData(const tagsFundamentalData*) override {}
    void OnVendorLastBars(const char16_t*, const tagBAR*, int) override {}
    void OnVendorEndData() override {}
    void OnVendorNotify(int nCode, void* pData) override;
    void OnVendorSeriesInfo(const tagSERIESLIST*) override {}
    void OnVendorOptionSymbols(const tagOPTIONSYMBOL*, int) override {}

   private:
    CSymbolLookupDlg* const m_pDialog;
  };

  void CreateControls();
  void OnLookupOrStop();
  void OnInformation();
  void OnItemActivated();
  // WM_LOOKUP_STATE and WM_LOOKUP_RESULT, handled on the Qt thread.
  void PostLookupState();
  void OnLookupState();
  void OnLookupResult(const tagROW& row);
  void EndLookup(const tagROW& row);
  // Leaves a running lookup: idle, and the source cancels it.
  void StopRunningLookup(int nNewState);
  void UpdateControlStates();
  void FocusControl(QWidget* pControl);
  QTreeWidgetItem* SelectedRow() const;

  IDataVendor* const m_pDataVendor;
  IUrlOpener* m_pOpener;
  std::unique_ptr<IUrlOpener> m_pOwnOpener;
  CSink m_sink;
  bool m_bSinkRegistered = false;

  std::string m_strChosenSymbol;
  int m_nState = STATE_IDLE;
  long m_nLookupId = 0;
  std::vector<std::string> m_saFoundSymbols;

  QLineEdit* m_pSearch = nullptr;
  QPushButton* m_pLookup = nullptr;
  QLabel* m_pResults = nullptr;
  QTreeWidget* m_pList = nullptr;
  QPushButton* m_pInformation = nullptr;
  QPushButton* m_pOK = nullptr;
  QPushButton* m_pCancel = nullptr;
};
