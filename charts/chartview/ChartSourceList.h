#pragma once
// CChartSourceList: the data sources a chart view has started and not yet plotted, in the order
// they started, and the window handle through which they deliver. Each source may carry the Z value
// of the surface row it computes. Closing (or destroying) the list cancels what still runs and
// detaches the handle, so that a source finishing after its view is gone is let go with the handle.

#include <functional>
#include <memory>
#include <vector>

class CAxisValue;
class CChartWindowHandle;
class CVelmoraDoc;
class IChartDataSource;
class QObject;

class CChartSourceList {
 public:
  struct Entry {
    std::shared_ptr<IChartDataSource> pSource;
    const CAxisValue* pZ = nullptr;
  };
  using Delivery = std::function<void(const std::shared_ptr<IChartDataSource>& pSource)>;

  CChartSourceList() = default;
  CChartSourceList(const CChartSourceList&) = delete;
  CChartSourceList& operator=(const CChartSourceList&) = delete;
  ~CChartSourceList();

  // Makes the window handle on pView; each finished source reaches onReady on the Qt thread.
  void Open(QObject* pView, Delivery onReady);
  // Cancels what runs and detaches the handle; nothing is delivered afterwards.
  void Close();
  const std::shared_ptr<CChartWindowHandle>& Window() const { return m_pWindow; }

  // Starts the source on the document through the window and lists it; false, and nothing listed,
  // when it does not start.
  bool Start(const std::shared_ptr<IChartDataSource>& pSource, CVelmoraDoc* pDoc, const CAxisValue* pZ = nullptr);
  bool Contains(const std::shared_ptr<IChartDataSource>& pSource) const;
  // Takes the source off the list; false when it was not on it.
  bool Remove(const std::shared_ptr<IChartDataSource>& pSource);
  // Cancels every source and empties the list; each is let go when its delivery arrives.
  void CancelAll();
  // Lets go of every source at once and empties the list.
  void DestroyAll();

  bool empty() const { return m_entries.empty(); }
  std::size_t size() const { return m_entries.size(); }
  const Entry& front() const { return m_entries.front(); }
  std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
  std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

 private:
  std::vector<Entry> m_entries;
  std::shared_ptr<CChartWindowHandle> m_pWindow;
};
