// The print preview's rendered pages, the last few kept.

#include "charts/chart3d/RenderedPageCache.h"

#include <algorithm>

CRenderedPageCache::CRenderedPageCache(std::size_t nMost) : m_nMost(std::max<std::size_t>(nMost, 1)) {}

std::vector<CRenderedPageCache::Kept>::iterator CRenderedPageCache::Find(const Key& key) {
  return std::find_if(m_pages.begin(), m_pages.end(), [&](const Kept& kept) { return kept.key == key; });
}

QImage CRenderedPageCache::Page(const Key& key, const std::function<QImage()>& render) {
  if (auto found = Find(key); found != m_pages.end()) {
    std::rotate(m_pages.begin(), found, found + 1);
    return m_pages.front().image;
  }
  // Nothing of the list is held across the rendering, which may run events that ask for pages too.
  const QImage page = render();
  if (page.isNull()) return page;
  if (auto found = Find(key); found != m_pages.end()) m_pages.erase(found);
  m_pages.insert(m_pages.begin(), Kept{key, page});
  if (m_pages.size() > m_nMost) m_pages.erase(m_pages.begin() + static_cast<std::ptrdiff_t>(m_nMost), m_pages.end());
  return page;
}
