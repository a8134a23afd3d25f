#pragma once
// One page of a property sheet. Its caller owns it (usually on the stack) and gives it to a sheet;
// the page's controls exist only while a sheet runs, from the page's first activation until the sheet
// closes, so one page object can serve a later sheet again.
//
// Hooks, in the order a sheet calls them: CreateControls and OnInitDialog on the first activation,
// then OnSetActive on every activation; OnKillActive before the page is left (a tab change, OK or
// Apply; false keeps the page); OnApply on OK and Apply for every page shown so far; OnCancel when the
// sheet is cancelled; OnDestroy before the controls go.

#include <QString>
#include <QWidget>

#include "uikit/dialog/DataExchange.h"

class CPropertySheet;

class CPropertyPage : public QWidget, public CExchangeHost {
 public:
  explicit CPropertyPage(QString caption);
  ~CPropertyPage() override;

  const QString& Caption() const { return m_caption; }
  // The sheet the page was added to, or null.
  CPropertySheet* GetSheet() const { return m_pSheet; }
  // True while the page's controls exist.
  bool IsBuilt() const { return m_bBuilt; }

  // Marks the page changed, which enables the sheet's Apply button (or unmarks it).
  void SetModified(bool bChanged = true);
  bool IsModified() const { return m_bModified; }

  // --- hooks ---
  virtual bool OnInitDialog();  // loads the controls (UpdateData(false))
  virtual bool OnSetActive();   // true
  virtual bool OnKillActive();  // saves the controls (UpdateData(true))
  virtual bool OnApply();       // true; the page is no longer modified
  virtual void OnCancel() {}
  virtual void OnDestroy() {}

 protected:
  // Creates the page's controls as children of the page, laid out; called once per build.
  virtual void CreateControls() = 0;

 private:
  friend class CPropertySheet;
  // The sheet's side of the page's life.
  void Build();
  void DestroyControls();

  QString m_caption;
  CPropertySheet* m_pSheet = nullptr;
  bool m_bBuilt = false;
  bool m_bModified = false;
};
