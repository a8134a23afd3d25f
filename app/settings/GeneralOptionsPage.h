#pragma once
// The "Grid Style" page of the settings sheet: how many digits after the decimal point the
// document's grids show, from 0 to 12. The edit takes digits only; its arrows stop at the ends of
// the range; a typed value outside it is refused with the standard message. Editing enables the
// sheet's Apply; OK and Apply hand the digits to the document, which tells its views when they
// changed.

#include <QPointer>

#include "uikit/dialog/PropertyPage.h"
#include "app/vmfile/DocumentContents.h"
#include "uikit/dialog/UpDownEdit.h"

class CVelmoraDoc;

class CGeneralOptionsPage : public CPropertyPage {
 public:
  static constexpr int kMinDigits = kMinDecimalDigits;
  static constexpr int kMaxDigits = kMaxDecimalDigits;

  // The digits come from the document.
  explicit CGeneralOptionsPage(CVelmoraDoc* pDoc);

  void DoDataExchange(CDataExchange* pDX) override;
  bool OnInitDialog() override;
  bool OnApply() override;

  CUpDownEdit* DigitsEdit() const { return m_pDigits; }

  int m_nDigits;

 protected:
  void CreateControls() override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  CVelmoraDoc* m_pDoc;
  QPointer<CUpDownEdit> m_pDigits;
  bool m_bLoading = false;
};
