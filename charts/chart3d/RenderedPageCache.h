#pragma once
// The pages a print preview rendered, kept for the last few sizes it asked for. The preview asks for
// its page again at every change of its page setup or zoom, and a 3D page takes the interface thread
// a second or more to render; but a page at print resolution is tens of megabytes, so only the pages
// used last are kept (a change of the paper and back finds its page), and any other is rendered again.

#include <QImage>
#include <cstddef>
#include <functional>
#include <vector>

class CRenderedPageCache {
 public:
  // What a page was rendered for: its side in pixels, and how many of them make a point of its labels.
  struct Key {
    int nPixels = 0;
    double dPixelsPerPoint = 0.0;
    bool operator==(const Key&) const = default;
  };

  static constexpr std::size_t kDefaultMost = 2;

  // Keeps at most nMost pages (at least one).
  explicit CRenderedPageCache(std::size_t nMost = kDefaultMost);

  // The page for key: the one kept, or the one render makes, which is kept in place of the page used
  // longest ago. A null page is not kept. The image returned stays valid whatever the cache does after.
  QImage Page(const Key& key, const std::function<QImage()>& render);

  std::size_t Count() const { return m_pages.size(); }
  std::size_t Most() const { return m_nMost; }
  // Lets every page go.
  void Clear() { m_pages.clear(); }

 private:
  struct Kept {
    Key key;
    QImage image;
  };
  std::vector<Kept>::iterator Find(const Key& key);

  std::size_t m_nMost;
  std::vector<Kept> m_pages;  // the page used last first
};
