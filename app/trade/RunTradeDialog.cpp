// The trade dialog as the document's ShowTradeDialog runs it.

#include "app/trade/RunTradeDialog.h"

#include <QApplication>

#include "app/document/VelmoraDoc.h"
#include "app/trade/NewTradeDlg.h"

int RunTradeDialog(CVelmoraDoc& document, const char* pszPosition, const char* pszSymbol) {
  CNewTradeDlg dialog(&document, pszPosition, pszSymbol, true, QApplication::activeWindow());
  return dialog.DoModal();
}
