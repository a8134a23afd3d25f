#pragma once
// The dialog base: a modal dialog whose controls are exchanged with its members. OnInitDialog runs
// once, before the dialog is first shown, and loads the controls; OK saves and validates them and
// closes only when every value was taken; Cancel closes without saving.

#include <QDialog>

#include "uikit/dialog/DataExchange.h"

class CDialog : public QDialog, public CExchangeHost {
 public:
  explicit CDialog(QWidget* pParent = nullptr);

  // Runs the dialog modally; the answer is the result it ended with (IDOK, IDCANCEL, ...).
  int DoModal();
  void EndDialog(int nResult) { done(nResult); }

  void setVisible(bool bVisible) override;
  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }

 protected:
  // Loads the controls (UpdateData(false)); true lets the dialog take its default focus.
  virtual bool OnInitDialog();
  // Saves the controls; ends with IDOK when they were all taken.
  virtual void OnOK();
  virtual void OnCancel();

 private:
  bool m_bInitialized = false;
};
