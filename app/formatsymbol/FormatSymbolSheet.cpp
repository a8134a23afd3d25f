// The "Format Symbol" sheet as the document runs it: its three pages filled from the document, each
// page that needs market data with a connected clone of the engine's data source of its own, and the
// settings applied to the document when the user confirms.

#include "app/formatsymbol/FormatSymbolSheet.h"

#include <memory>

#include "uikit/dialog/PropertySheet.h"
#include "app/document/VelmoraDoc.h"
#include "app/formatsymbol/DataCompressionPage.h"
#include "app/formatsymbol/SymbolDisplayPage.h"
#include "app/formatsymbol/SymbolPage.h"
#include "uikit/prompt/Prompt.h"
#include "marketdata/contract/VendorEnums.h"

namespace {

// A clone of a data source, connected to the local data manager, given back when it goes.
struct CloneReturner {
  void operator()(IDataVendor* pClone) const { pClone->DestroyClone(); }
};
using SourceClone = std::unique_ptr<IDataVendor, CloneReturner>;

SourceClone ConnectedClone(const std::shared_ptr<IDataVendor>& pSource) {
  SourceClone pClone(pSource != nullptr ? pSource->Clone() : nullptr);
  if (pClone != nullptr) pClone->Connect(TS_DATA_MANAGER);
  return pClone;
}

}  // namespace

bool RunFormatSymbolSheet(CVelmoraDoc& document, int nPage, QWidget* pParent) {
  IDocumentEngine* pEngine = document.Engine();
  if (pEngine == nullptr) return false;
  // The pages outlive the sheet, which gives them back to this routine when it goes.
  CSymbolPage symbolPage;
  CDataCompressionPage compressionPage;
  CSymbolDisplayPage displayPage;

  std::shared_ptr<IDataVendor> pSource;
  pEngine->GetDataSource(pSource);
  SourceClone pSymbolClone = ConnectedClone(pSource);
  SourceClone pDisplayClone = ConnectedClone(pSource);
  pSource.reset();

  symbolPage.m_pDataVendor = pSymbolClone.get();
  symbolPage.m_strSymbol = document.GetAssetSymbol();
  symbolPage.m_dPointValue = document.GetPointValue();
  compressionPage.m_settings = document.GetCompressionSettings();
  displayPage.m_pDataVendor = pDisplayClone.get();
  displayPage.m_nShowOptions = document.GetShowOptions();
  displayPage.m_nSortOptions = document.GetSortOptions();
  displayPage.m_nStrikes = document.GetStrike();
  displayPage.m_bShowAllStrikes = document.GetShowAllStrikes();
  displayPage.m_bMirrorMode = document.GetMirrorMode() ? 1 : 0;
  std::vector<tagSERIESSELECTION> selection;
  document.GetSeriesSelection(selection);
  displayPage.SetDocumentSelection(symbolPage.m_strSymbol, std::move(selection));
  displayPage.m_bSeriesListValid = 1;

  int nResult = prompt::IDCANCEL;
  {
    CPropertySheet sheet(QStringLiteral("Format Symbol"), pParent);
    sheet.AddPage(&symbolPage);
    sheet.AddPage(&compressionPage);
    sheet.AddPage(&displayPage);
    sheet.SetStartPage(nPage >= FSP_SYMBOL && nPage <= FSP_DISPLAY ? nPage : FSP_SYMBOL);
    sheet.RemoveApplyButton();
    nResult = sheet.DoModal();
  }
  pSymbolClone.reset();
  pDisplayClone.reset();
  if (nResult != prompt::IDOK) return false;

  document.SetModifiedFlag();
  document.SetShowAllStrikes(displayPage.m_bShowAllStrikes);
  if (!document.SetSymbolSettings(symbolPage.m_strSymbol.c_str(), compressionPage.m_settings,
                                  displayPage.m_nShowOptions, displayPage.m_nSortOptions, displayPage.m_nStrikes,
                                  symbolPage.m_dPointValue))
    return false;
  // The page's series replace the selection when they belong to the symbol: a list for it arrived,
  // or they are the document's own selection for its own symbol. Otherwise a fresh chain is asked.
  if (displayPage.m_bSeriesListValid && (displayPage.ListArrived() || !displayPage.m_vSeries.empty())) {
    document.SetSeriesSelection(displayPage.m_vSeries);
  } else {
    document.RequestOptionChain();
  }
  return true;
}
