// The "Format Symbol" sheet as the document runs it: its three pages filled from the document, each
// page that needs market data with a connected clone of the engine's data source of its own, and the
// settings applied to the document when the user confirms.

#include <memory>

#include "app/dialog/PropertySheet.h"
#include "app/document/VelmoraDoc.h"
#include "app/formatsymbol/DataCompressionPage.h"
#include "app/formatsymbol/SymbolDisplayPage.h"
#include "app/formatsymbol/SymbolPage.h"
#include "app/prompt/Prompt.h"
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

bool CVelmoraDoc::ShowFormatSymbolSheet(int nPage, QWidget* pParent) {
  if (!m_pEngine) return false;
  // The pages outlive the sheet, which gives them back to this routine when it goes.
  CSymbolPage symbolPage;
  CDataCompressionPage compressionPage;
  CSymbolDisplayPage displayPage;

  std::shared_ptr<IDataVendor> pSource;
  m_pEngine->GetDataSource(pSource);
  SourceClone pSymbolClone = ConnectedClone(pSource);
  SourceClone pDisplayClone = ConnectedClone(pSource);
  pSource.reset();

  symbolPage.m_pDataVendor = pSymbolClone.get();
  symbolPage.m_strSymbol = GetAssetSymbol();
  symbolPage.m_dPointValue = m_dPointValue;
  compressionPage.m_settings = m_compression;
  displayPage.m_pDataVendor = pDisplayClone.get();
  displayPage.m_nShowOptions = m_nShowOptions;
  displayPage.m_nSortOptions = m_nSortOptions;
  displayPage.m_nStrikes = m_nStrike;
  displayPage.m_bShowAllStrikes = m_nShowAllStrikes;
  displayPage.m_bMirrorMode = m_bMirrorMode ? 1 : 0;
  std::vector<tagSERIESSELECTION> selection;
  GetSeriesSelection(selection);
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

  SetModifiedFlag();
  m_nShowAllStrikes = displayPage.m_bShowAllStrikes;
  if (!SetSymbolSettings(symbolPage.m_strSymbol.c_str(), compressionPage.m_settings, displayPage.m_nShowOptions,
                         displayPage.m_nSortOptions, displayPage.m_nStrikes, symbolPage.m_dPointValue))
    return false;
  // The page's series replace the selection when they belong to the symbol: a list for it arrived,
  // or they are the document's own selection for its own symbol. Otherwise a fresh chain is asked.
  if (displayPage.m_bSeriesListValid && (displayPage.ListArrived() || !displayPage.m_vSeries.empty())) {
    SetSeriesSelection(displayPage.m_vSeries);
  } else {
    RequestOptionChain();
  }
  return true;
}
