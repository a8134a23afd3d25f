#pragma once
// COptionChainSource: the data source of the option chain chart: one value of every option of the
// month loaded in the chart's own engine instance, against the strike, the puts as one series and
// the calls as another. It reads everything at once when started, through the instance, on the
// view's thread, and then hands itself to the view; an option whose type, strike or value is not
// usable yet is left out and comes in at the next replot. The points of each series are in strike
// order.

#include <memory>
#include <string>
#include <vector>

#include "charts/whatif/ChartDataSource.h"

class IDocumentEngine;

class COptionChainSource final : public IChartDataSource, public std::enable_shared_from_this<COptionChainSource> {
 public:
  static constexpr int kPuts = 0;
  static constexpr int kCalls = 1;
  static constexpr const char* kPutSuffix = " - put";
  static constexpr const char* kCallSuffix = " - call";

  // item is the month text the chart plots; pEngine the view's own instance (not owned).
  COptionChainSource(std::string item, std::string column, IDocumentEngine* pEngine);

  std::string& GetItemName(std::string& out) const override;
  std::string& GetSeriesTitle(std::string& out, int nColumn, bool bDecorate) const override;
  bool IsWhatIf() const override { return false; }
  int GetSeriesClass() const override { return 0; }
  bool GetPoint(int nColumn, int nIndex, double* pX, double* pY) const override;
  bool GetMarker(int, int, double*, double*, int*) const override { return false; }
  int GetMarkerCount(int) const override { return 0; }
  int GetPointCount(int nColumn) const override;
  int GetColumnCount() const override { return 2; }
  // Reads the chain through the instance and posts the source to pWindow; the document is not used.
  bool Start(CVelmoraDoc* pDoc, std::shared_ptr<CChartWindowHandle> pWindow) override;
  void Destroy() override {}
  void Cancel() override {}
  // Each point of a chain curve is marked.
  int GetState() const override { return 1; }

 private:
  struct Series {
    std::vector<double> x;  // strikes
    std::vector<double> y;
  };
  const Series* SeriesOf(int nColumn) const;
  // Reads the options' type, strike and value and files each usable option.
  void ReadChain();

  const std::string m_item;
  const std::string m_column;
  IDocumentEngine* const m_pEngine;
  Series m_series[2];
};
