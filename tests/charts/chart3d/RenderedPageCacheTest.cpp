// The print preview's page cache on its own (no display, no OpenGL): it keeps the pages of the last
// sizes asked for and no more, renders again what it let go, hands back the page of the size asked
// and never another's, and stays sound when pages are asked for while one renders.

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "charts/chart3d/RenderedPageCache.h"

namespace {

using Key = CRenderedPageCache::Key;

// A small page whose every pixel tells the size it was rendered for.
QImage PageFor(const Key& key) {
  QImage page(8, 8, QImage::Format_RGB32);
  page.fill(qRgb(key.nPixels % 256, static_cast<int>(key.dPixelsPerPoint * 10) % 256, 7));
  return page;
}

bool IsPageFor(const QImage& page, const Key& key) { return !page.isNull() && page == PageFor(key); }

// Asks the cache for the page of key; counts the renderings.
struct Asker {
  CRenderedPageCache& cache;
  int nRendered = 0;
  QImage Ask(const Key& key) {
    return cache.Page(key, [&] {
      ++nRendered;
      return PageFor(key);
    });
  }
};

const Key kA4{2480, 3.28}, kLetter{2480, 3.19}, kA5{2480, 4.65}, kA7{1228, 3.5};

// Sequences of sizes asked for from a cache of two, with the renderings each ask makes (1: rendered,
// 0: the kept page), the page used longest ago going first.
TEST(RenderedPageCache, RendersOnlyWhatItNoLongerKeeps) {
  const struct {
    const char* name;
    std::vector<Key> asked;
    std::vector<int> rendered;
  } cases[] = {
      {"the same size again", {kA4, kA4, kA4}, {1, 0, 0}},
      {"two sizes in turn", {kA4, kLetter, kA4, kLetter, kA4}, {1, 1, 0, 0, 0}},
      {"a third size lets the one used longest ago go", {kA4, kLetter, kA5, kLetter, kA4}, {1, 1, 1, 0, 1}},
      {"asking keeps a page", {kA4, kLetter, kA4, kA5, kA4, kLetter}, {1, 1, 0, 1, 0, 1}},
      {"sizes that differ in their labels only", {kA4, {2480, 3.2800001}, kA4}, {1, 1, 0}},
      {"sizes that differ in pixels only", {kA7, {1229, 3.5}, kA7}, {1, 1, 0}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    CRenderedPageCache cache(2);
    Asker asker{cache};
    for (std::size_t i = 0; i < each.asked.size(); ++i) {
      const int nBefore = asker.nRendered;
      const QImage page = asker.Ask(each.asked[i]);
      EXPECT_EQ(asker.nRendered - nBefore, each.rendered[i]) << "ask " << i;
      EXPECT_TRUE(IsPageFor(page, each.asked[i])) << "ask " << i;
      EXPECT_LE(cache.Count(), 2u);
    }
  }
}

// Hundreds of sizes asked for, each twice and some back and forth: the cache never holds more than
// its bound, the pages it handed out stay whole after it let them go, and cleared it holds none.
TEST(RenderedPageCache, NeverKeepsMoreThanItsBound) {
  for (const std::size_t nMost : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
    SCOPED_TRACE("at most " + std::to_string(nMost));
    CRenderedPageCache cache(nMost);
    EXPECT_EQ(cache.Most(), nMost);
    Asker asker{cache};
    std::vector<std::pair<Key, QImage>> handedOut;
    for (int i = 0; i < 400; ++i) {
      const Key key{1000 + i, 1.0 + i % 7};
      handedOut.emplace_back(key, asker.Ask(key));
      asker.Ask(key);
      asker.Ask(Key{1000 + i / 2, 1.0 + (i / 2) % 7});
      ASSERT_LE(cache.Count(), nMost) << "after size " << i;
    }
    EXPECT_EQ(cache.Count(), nMost);
    for (const auto& [key, page] : handedOut) EXPECT_TRUE(IsPageFor(page, key)) << key.nPixels;
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
  }
}

// A bound of none keeps one page all the same; a page that could not be rendered is not kept.
TEST(RenderedPageCache, KeepsOnePageAtLeastAndNoNullPage) {
  CRenderedPageCache none(0);
  EXPECT_EQ(none.Most(), 1u);
  Asker asker{none};
  asker.Ask(kA4);
  asker.Ask(kA4);
  EXPECT_EQ(asker.nRendered, 1);

  CRenderedPageCache cache;
  int nFailed = 0;
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(cache.Page(kA4, [&] {
                       ++nFailed;
                       return QImage();
                     }).isNull());
  EXPECT_EQ(nFailed, 2) << "a failed page is tried again";
  EXPECT_EQ(cache.Count(), 0u);
}

// The preview may paint again while a page renders (the rendering runs events): pages asked for
// meanwhile, the one rendering included, leave the cache within its bound and each ask with its page.
TEST(RenderedPageCache, StaysSoundWhenAskedWhileItRenders) {
  CRenderedPageCache cache(2);
  Asker inner{cache};
  QImage innerSame, innerOther1, innerOther2;
  const QImage outer = cache.Page(kA4, [&] {
    innerOther1 = inner.Ask(kLetter);
    innerSame = inner.Ask(kA4);
    innerOther2 = inner.Ask(kA5);
    return PageFor(kA4);
  });
  EXPECT_TRUE(IsPageFor(outer, kA4));
  EXPECT_TRUE(IsPageFor(innerSame, kA4));
  EXPECT_TRUE(IsPageFor(innerOther1, kLetter));
  EXPECT_TRUE(IsPageFor(innerOther2, kA5));
  EXPECT_EQ(cache.Count(), 2u);
  // The page rendered last by the outer ask is the one used last: kept, beside the one before it.
  const int nBefore = inner.nRendered;
  EXPECT_TRUE(IsPageFor(inner.Ask(kA4), kA4));
  EXPECT_TRUE(IsPageFor(inner.Ask(kA5), kA5));
  EXPECT_EQ(inner.nRendered, nBefore);
}

}  // namespace
