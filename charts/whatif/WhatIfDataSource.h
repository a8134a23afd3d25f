#pragma once
// CWhatIfDataSource: the common machinery of the chart sources that sweep one engine column over
// what-if values. The engine calls the source back on its own thread (Begin, OnValue after every
// calculation of the column, End); inside those calls the source writes the varied field and its
// fixed what-if values under its own owner key and collects each calculated value as a point.
// End removes everything stored under the key and posts the source to its view.
//
// The points, markers and axis are written only on the engine thread before End and read only on
// the view's thread after the view received the source; the queued delivery orders the two. The
// cancel counter is the one member both threads touch meanwhile.
//
// CWhatIfDataSourceBase holds everything that does not depend on the axis type;
// CWhatIfDataSource<T> adds the axis of values of type T (double: price, volatility; int: days).

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/document/OwnerKeys.h"
#include "charts/whatif/AxisIterator.h"
#include "charts/whatif/ChartDataSource.h"
#include "engine/events/CalcContinuousSink.h"
#include "engine/values/ValueRecord.h"

class IDocumentEngine;

// Marker tags: the item's real value of the varied field, and the what-if value the user entered.
inline constexpr int WHATIF_TAG_REAL = 0;
inline constexpr int WHATIF_TAG_WHATIF = 1;

class CWhatIfDataSourceBase : public IChartDataSource,
                              public ICalcContinuousSink,
                              public std::enable_shared_from_this<CWhatIfDataSourceBase> {
 public:
  // nKind is the group of the item the engine calculates (option or position).
  CWhatIfDataSourceBase(std::string itemName, std::string seriesTitle, std::string columnName, bool bWhatIf,
                        int nSeriesClass, int nOutput, int nKind);
  ~CWhatIfDataSourceBase() override;

  // A fixed marker, after the sweep's own ones.
  void AddMarker(double dX, double dY, int nTag);
  int OwnerKey() const { return m_ownerKey.Value(); }

  // --- IChartDataSource ---
  std::string& GetItemName(std::string& out) const override;
  std::string& GetSeriesTitle(std::string& out, int nColumn, bool bDecorate) const override;
  bool IsWhatIf() const override { return m_bWhatIf; }
  int GetSeriesClass() const override { return m_nSeriesClass; }
  bool GetPoint(int nColumn, int nIndex, double* pX, double* pY) const override;
  bool GetMarker(int nColumn, int nIndex, double* pX, double* pY, int* pTag) const override;
  int GetMarkerCount(int nColumn) const override;
  int GetPointCount(int nColumn) const override;
  int GetColumnCount() const override { return static_cast<int>(m_vOutputs.size()); }
  bool Start(CVelmoraDoc* pDoc, std::shared_ptr<CChartWindowHandle> pWindow) override;
  // The view lets go: a calculation still running stops at its next step.
  void Destroy() override { Cancel(); }
  void Cancel() override { m_nCancel.fetch_add(1); }
  int GetState() const override { return m_nState; }

  // --- ICalcContinuousSink (engine thread) ---
  bool Begin(int nOwnerKey) override;
  bool OnValue(int nOwnerKey, CValueRecord* pRecord, bool bOk) override;
  void End(int nOwnerKey) override;

 protected:
  // The two steps of each member of the family: read the records the sweep will change (false
  // stops the sweep), and write the current axis value and the fixed values.
  virtual bool ReadWhatIfValues() = 0;
  virtual void ApplyCurrentValue() = 0;

  // The axis, as the typed variant holds it.
  virtual void ResetAxis() = 0;
  virtual bool HasZeroStep() const = 0;
  virtual bool NextAxisValue() = 0;
  virtual double CurrentAxisValue() const = 0;
  virtual bool CurrentIsExtra() const = 0;
  virtual int CurrentTag() const = 0;

  // Engine access under the source's key (engine thread). A null symbol reads the group's first
  // symbol and writes every symbol of the group. A record without values is never written.
  bool ReadField(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn, CValueRecord& record, int nFlag);
  void WriteField(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn, const CValueRecord& record);
  const char16_t* ItemSymbol() const { return m_item.c_str(); }
  // The option symbols the item holds (a position's option legs), engine thread; empty when none.
  std::vector<std::u16string> ItemOptionLegs();
  // A sweep that writes days (along its axis or fixed) and no volatility holds each option at the
  // volatility it has when the sweep starts: a days write makes the engine work the volatility out
  // again, and a model that implies it from the option's market price would price the option back
  // towards that price at the new days, so that no time would pass. Reads each option's (none: the
  // group's first symbol's, then written for every option of the group); the write comes after the
  // days at every value, and writes nothing when the sweep holds nothing.
  void HoldVolatilities(const std::vector<std::u16string>& options);
  void WriteHeldVolatilities();

 private:
  bool IsCancelled() const { return m_nCancel.load() != 0; }
  void StorePoint(const CValueRecord& record);

  const std::string m_itemName;
  const std::u16string m_item;
  const std::string m_columnName;
  std::vector<std::string> m_vTitles;
  std::vector<int> m_vOutputs;
  const bool m_bWhatIf;
  const int m_nSeriesClass;
  const int m_nState = 0;
  const int m_nKind;

  // Element 0 the X values, element 1 + i the values of output i.
  std::vector<std::vector<double>> m_vSeries;
  std::vector<int> m_vSweepMarkerAt;
  std::vector<int> m_vSweepMarkerTag;
  std::vector<double> m_vFixedX;
  std::vector<double> m_vFixedY;
  std::vector<int> m_vFixedTag;

  IDocumentEngine* m_pEngine = nullptr;
  std::shared_ptr<CChartWindowHandle> m_pWindow;
  bool m_bStarted = false;  // the view's thread only
  bool m_bBegun = false;    // the engine thread only
  std::atomic<int> m_nCancel{0};
  const COwnerKey m_ownerKey;
  std::vector<std::pair<std::u16string, CValueRecord>> m_heldVolatilities;  // an empty symbol: the whole group
};

template <typename T>
class CWhatIfDataSource : public CWhatIfDataSourceBase {
 public:
  CWhatIfDataSource(std::string itemName, std::string seriesTitle, std::string columnName, bool bWhatIf, T start, T end,
                    T step, int nSeriesClass, int nOutput, int nKind)
      : CWhatIfDataSourceBase(std::move(itemName), std::move(seriesTitle), std::move(columnName), bWhatIf,
                              nSeriesClass, nOutput, nKind),
        m_axis(start, end, step) {}

  CAxisIterator<T>& Axis() { return m_axis; }

 protected:
  // Writes x for the varied field and the fixed values.
  virtual void ApplyWhatIfValues(T x) = 0;

  void ApplyCurrentValue() final { ApplyWhatIfValues(m_axis.Current()); }
  void ResetAxis() final { m_axis.Reset(); }
  bool HasZeroStep() const final { return m_axis.HasZeroStep(); }
  bool NextAxisValue() final { return m_axis.Next(); }
  double CurrentAxisValue() const final { return static_cast<double>(m_axis.Current()); }
  bool CurrentIsExtra() const final { return m_axis.IsExtra(); }
  int CurrentTag() const final { return m_axis.CurrentTag(); }

 private:
  CAxisIterator<T> m_axis;
};
