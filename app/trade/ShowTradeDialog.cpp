// The document's launcher of the trade dialog.

#include <QApplication>

#include "app/document/VelmoraDoc.h"
#include "app/trade/NewTradeDlg.h"

// Returns -1 without opening anything when the position is null or empty; otherwise returns the
// modal result of the main-form dialog.
int CVelmoraDoc::ShowTradeDialog(const char* pszPosition, const char* pszSymbol) {
  if (pszPosition == nullptr || *pszPosition == '\0') return -1;
  // A null symbol becomes an empty string, because the constructor takes a std::string, and
  // building one from a null pointer is undefined.
  CNewTradeDlg dialog(this, pszPosition, pszSymbol != nullptr ? pszSymbol : "", true, QApplication::activeWindow());
  return dialog.DoModal();
}
