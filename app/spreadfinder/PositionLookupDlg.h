#pragma once
// CPositionLookupDlg: the "Spreadfinder" dialog, in which the user states what a search looks for:
// its name, the capital to allocate, the holding period, the expected volatility, the underlying's
// target price at the end of the holding period, and the strategies of the catalogue to evaluate.
//
// The caller sets the values worked out from the option chain and the criteria object it keeps; on
// opening, what the criteria say the user has set wins over the caller's values, and on OK every
// value the user changed (or had set before) is written back to the criteria and marked set. "Set
// Default" stores the capital and the ticked strategies as the user's defaults in the profile.

#include <string>
#include <vector>

#include "uikit/dialog/Dialog.h"

class CPositionLookupCriteria;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

class CPositionLookupDlg : public CDialog {
 public:
  // The user's messages.
  static constexpr const char* kEmptyName = "Position name must not be empty. Please enter valid value.";
  static constexpr unsigned kEmptyNameId = 106;
  static constexpr const char* kNoStrategies = "No strategies are selected";
  static constexpr const char* kTipTitle = "Strategy Description";
  static constexpr unsigned kHelpCommand = 57670;
  // The longest item text a description is looked up by, and the longest tip shown.
  static constexpr int kItemTextLimit = 255;
  static constexpr int kTipTextLimit = 1023;
  static constexpr int kTipShowMs = 65535;

  explicit CPositionLookupDlg(QWidget* pParent = nullptr);
  ~CPositionLookupDlg() override;

  // In and out: the values the dialog opens with and, after IDOK, what the user confirmed.
  int m_nCapital = 5000;
  int m_nHoldingPeriod = 10;
  double m_dVolatility = 0.0;
  double m_dTargetPrice = 0.0;
  std::vector<std::string> m_vStrategies;
  int m_nDecimalDigits = 2;
  std::string m_strName;
  CPositionLookupCriteria* m_pCriteria = nullptr;  // not owned

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  void CreateControls();
  void LoadFromCriteria();
  void FillStrategyList();
  std::vector<std::string> TickedStrategies() const;
  void UpdateCriteria();
  void SetAllTicks(bool bTicked);
  static void ToggleTick(QListWidgetItem* pItem);
  void ShowDescription(QListWidgetItem* pItem);
  bool ShowTip(const QPoint& position);
  QString InformationIconHtml() const;
  void OnSetDefault();
  void OnHelp();
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

  // The values shown when the dialog opened, to tell what the user changed.
  std::vector<std::string> m_vInitialStrategies;
  int m_nInitialCapital = 5000;
  int m_nInitialHoldingPeriod = 10;
  double m_dInitialTargetPrice = 0.0;
  double m_dInitialVolatility = 0.0;

  QLineEdit* m_pName = nullptr;
  QLineEdit* m_pCapital = nullptr;
  QLineEdit* m_pHoldingPeriod = nullptr;
  QLineEdit* m_pVolatility = nullptr;
  QLineEdit* m_pTargetPrice = nullptr;
  QListWidget* m_pStrategies = nullptr;
  QPlainTextEdit* m_pDescription = nullptr;
  QPushButton* m_pSelectAll = nullptr;
  QPushButton* m_pUnselectAll = nullptr;
  QPushButton* m_pOk = nullptr;
  QPushButton* m_pCancel = nullptr;
  QPushButton* m_pHelp = nullptr;
  QPushButton* m_pSetDefault = nullptr;
};
