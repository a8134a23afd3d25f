#pragma once
// IChartDataSource: a chart view's side of a data source that computes the points of one or more
// series. The view starts it; when the source has its points, the view's window handle receives
// the source (WM_CHART_DATA_READY) on the view's thread, and only then does the view read it.
//
// Sources are shared: the view's list of pending sources holds one reference, the engine's request
// another, so a source lives until both let go. Destroy is the view letting go: nothing is read
// afterwards, and a calculation still running stops at its next step.

#include <memory>
#include <string>

class CChartWindowHandle;
class CVelmoraDoc;

// The message a finished source sends its view, carrying the source.
inline constexpr unsigned WM_CHART_DATA_READY = 0x0400 + 104;

class IChartDataSource {
 public:
  virtual ~IChartDataSource() = default;

  virtual std::string& GetItemName(std::string& out) const = 0;
  // The title of series nColumn; with bDecorate a what-if source says so.
  virtual std::string& GetSeriesTitle(std::string& out, int nColumn, bool bDecorate) const = 0;
  virtual bool IsWhatIf() const = 0;
  // The chart series class to create for the source.
  virtual int GetSeriesClass() const = 0;
  // False outside the computed points.
  virtual bool GetPoint(int nColumn, int nIndex, double* pX, double* pY) const = 0;
  // Markers by increasing index until false; pTag says which kind of value is marked.
  virtual bool GetMarker(int nColumn, int nIndex, double* pX, double* pY, int* pTag) const = 0;
  virtual int GetMarkerCount(int nColumn) const = 0;
  virtual int GetPointCount(int nColumn) const = 0;
  virtual int GetColumnCount() const = 0;
  // Starts the calculation for the document; the result reaches pWindow. False when either is
  // missing or the calculation could not be started.
  virtual bool Start(CVelmoraDoc* pDoc, std::shared_ptr<CChartWindowHandle> pWindow) = 0;
  virtual void Destroy() = 0;
  // Asks a running calculation to stop; any thread, any time.
  virtual void Cancel() = 0;
  // The line flag the view gives the series (1 marks each point).
  virtual int GetState() const = 0;
};
