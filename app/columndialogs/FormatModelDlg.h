#pragma once
// The "Format Models" dialog: which pricing, volatility and bid/ask model the document's option
// columns use, chosen from the three model selectors' lists, with the inputs of each chosen model a
// button away. Apply and OK hand the three names to the document; Cancel keeps what Apply applied.

#include <array>
#include <string>

#include "uikit/dialog/Dialog.h"

class CVelmoraDoc;
class QComboBox;
class QPushButton;

class CFormatModelDlg : public CDialog {
 public:
  // The lists by model number: 0 pricing, 1 volatility, 2 bid/ask.
  static constexpr int kModelCount = 3;

  CFormatModelDlg(CVelmoraDoc* pDoc, QWidget* pParent = nullptr);

  void DoDataExchange(CDataExchange* pDX) override;

  QComboBox* ModelList(int nModel) const { return m_lists[static_cast<std::size_t>(nModel)]; }
  QPushButton* InputsButton(int nModel) const { return m_inputButtons[static_cast<std::size_t>(nModel)]; }
  QPushButton* ApplyButton() const { return m_pApply; }
  const std::string& ModelName(int nModel) const { return m_names[static_cast<std::size_t>(nModel)]; }

 protected:
  bool OnInitDialog() override;

 private:
  void CreateControls();
  // A list closed (or the user picked in it): its "Inputs..." follows whether the model has inputs.
  void OnCloseUp(int nModel);
  void OnInputs(int nModel);
  void OnApply();
  void OnHelp();

  CVelmoraDoc* m_pDoc;
  std::array<std::string, kModelCount> m_names;
  std::array<QComboBox*, kModelCount> m_lists{};
  std::array<QPushButton*, kModelCount> m_inputButtons{};
  QPushButton* m_pApply = nullptr;
};
