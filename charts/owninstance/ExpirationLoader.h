#pragma once
// CExpirationLoader: the expiration months a chart view offers on its "Data Source" page, asked of a
// clone of the document's data source, and the series selection that loads one of them into the
// view's own engine instance.
//
// LoadItems with the page's window clones the source, registers the series sink and asks for the
// underlying's option series; the answer reaches the view's thread as a copy, and the page is then
// told through its window that the months are ready. The months are listed once each, ascending, as
// "MMMM yyyy" in the user's locale. Choosing a month keeps only the option roots that trade it, each
// with that month alone and all its strikes. The clone lives only while the months are fetched.
//
// The saved state is the underlying, its bar resolution and interval and the series selection; every
// count read is bounded by the bytes left, and a damaged state leaves what was read before the fault.

#include <QObject>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/document/OptionChainSeriesSink.h"
#include "marketdata/contract/VendorRecords.h"

class CArchive;
class CChartWindowHandle;
class CVelmoraDoc;
class IDataVendor;

class CExpirationLoader {
 public:
  // pView is the view's object: the series lists are handed to its thread.
  explicit CExpirationLoader(QObject* pView);
  ~CExpirationLoader();
  CExpirationLoader(const CExpirationLoader&) = delete;
  CExpirationLoader& operator=(const CExpirationLoader&) = delete;

  // The site's LoadItems: true when the months can be read now. A window starts afresh (the clone
  // is dropped and asked again); null only asks whether the months have arrived.
  bool LoadItems(CVelmoraDoc* pDoc, std::shared_ptr<CChartWindowHandle> pWindow);
  int ItemCount() const { return static_cast<int>(m_texts.size()); }
  // Throws std::invalid_argument outside 0 to ItemCount() - 1.
  const std::string& ItemText(int nIndex) const;
  // The selection becomes the series received narrowed to the month at nIndex; false outside the
  // months offered.
  bool SelectMonth(int nIndex);
  // Unregisters the sink and gives the clone back; nothing without one.
  void ReleaseClone();
  bool HasClone() const { return m_pClone != nullptr; }
  bool HasSeries() const { return m_bArrived; }

  const std::string& Asset() const { return m_asset; }
  int BarResolution() const { return m_nBarResolution; }
  int BarInterval() const { return m_nBarInterval; }
  const SeriesSelectionMap& Selection() const { return m_selection; }
  const SeriesSelectionMap& SeriesReceived() const { return m_received; }
  const std::set<tagEXPIRYMONTH>& Months() const { return m_months; }

  // Stores or loads the underlying, its compression and the series selection.
  void Serialize(CArchive& ar);

  // A month as the page lists it: "MMMM yyyy" in the user's locale.
  static std::string MonthText(const tagEXPIRYMONTH& month);
  // The roots of series that trade month, each with that month alone, every strike and both of the
  // data manager's values cleared.
  static SeriesSelectionMap SelectionForMonth(const SeriesSelectionMap& series, const tagEXPIRYMONTH& month);

 private:
  void OnSeriesArrived(int nRequest, const tagSERIESLIST& list);
  void RebuildMonths();

  COptionChainSeriesSink m_sink;
  std::shared_ptr<IDataVendor> m_pSource;  // the document's, while the clone made of it lives
  IDataVendor* m_pClone = nullptr;
  int m_nRequest = 0;  // counts the clones made, so a list from an earlier one is dropped
  bool m_bArrived = false;
  std::shared_ptr<CChartWindowHandle> m_pWindow;
  std::string m_asset;
  int m_nBarResolution = 0;
  int m_nBarInterval = 0;
  SeriesSelectionMap m_received;
  SeriesSelectionMap m_selection;
  std::set<tagEXPIRYMONTH> m_months;
  std::vector<std::string> m_texts;
};
