// The expiration months a chart offers, asked of a clone of the document's data source: the page
// waits until the series arrive, the months are listed once each, ascending; "Refresh" drops the
// clone and asks again; choosing a month narrows the series; the saved state comes back as stored,
// and a damaged one is refused without reading past its end.

#include <gtest/gtest.h>

#include <QLocale>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "uikit/docview/Archive.h"
#include "charts/owninstance/ExpirationLoader.h"
#include "charts/whatif/ChartWindowHandle.h"
#include "tests/charts/support/ChainDocument.h"

namespace {

// Strikes, values and marker are non-zero so the selection test can see which of them a chosen
// month resets; the months may be given in any order.
tagSERIESSELECTION Series(const std::u16string& name, std::set<tagEXPIRYMONTH> months) {
  tagSERIESSELECTION series;
  series.strName = name;
  series.nStrikes = 8;
  series.nElMarker = 1;
  series.fFirstValue = 1.5f;
  series.fSecondValue = 2.5f;
  series.setMonths = std::move(months);
  return series;
}

// Two roots: QQ trades January and March 2027, QR January and February.
tagSERIESLIST TwoRoots() {
  tagSERIESLIST list;
  list.strSymbol = u"XYZ";
  // January is listed by both roots and the months are given out of order, so the loader must sort
  // them and drop the repeat to offer three.
  list.Add(Series(u"XYZ QQ", {{2027, 3}, {2027, 1}}));
  list.Add(Series(u"XYZ QR", {{2027, 2}, {2027, 1}}));
  return list;
}

class ExpirationLoader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Month names are formatted by the default locale; US English is fixed so that "January 2027"
    // matches, and the system locale is restored in teardown.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // One chain document is built for the whole suite and reports why it failed through Error().
    s_pChain = std::make_unique<CChainDocument>(std::vector<int>{100});
    ASSERT_TRUE(s_pChain->Build()) << s_pChain->Error();
  }
  static void TearDownTestSuite() {
    s_pChain.reset();
    QLocale::setDefault(QLocale::system());
  }
  CChainDocument& Chain() { return *s_pChain; }

  // Asks with the page's window; the clone the loader made.
  FakeDataVendor* Ask() {
    // With the page's window and no data yet, LoadItems answers false and starts a request on a
    // new clone of the document's source.
    EXPECT_FALSE(m_loader.LoadItems(&Chain().Doc(), m_pPage));
    return Chain().Source().LastClone();
  }
  bool WaitForPage(int nPosts) {
    // True once the page callback has run at least nPosts times.
    return CSweepRunner::WaitUntil([&] { return m_nPagePosts >= nPosts; });
  }

  QObject m_view;
  QObject m_pageObject;
  int m_nPagePosts = 0;
  std::shared_ptr<CChartWindowHandle> m_pPage =
      CChartWindowHandle::Make(&m_pageObject, [this](const std::shared_ptr<IChartDataSource>&, int nCode) {
        // Each notice to the page must carry code 1; the count lets the tests wait for it.
        EXPECT_EQ(nCode, 1);
        ++m_nPagePosts;
      });
  CExpirationLoader m_loader{&m_view};

  static std::unique_ptr<CChainDocument> s_pChain;
};
std::unique_ptr<CChainDocument> ExpirationLoader::s_pChain;

TEST_F(ExpirationLoader, ThePageWaitsForTheSeriesThenListsEachMonthOnceAscending) {
  const int nClones = Chain().Source().LiveClones();
  FakeDataVendor* pClone = Ask();
  ASSERT_NE(pClone, nullptr);
  EXPECT_EQ(Chain().Source().LiveClones(), nClones + 1);
  // The clone registers for events first, then asks for the options of the document's symbol.
  EXPECT_EQ(pClone->Calls(), (std::vector<std::string>{"AddEventObject()", "RequestOptions(XYZ)"}));
  EXPECT_FALSE(m_loader.LoadItems(&Chain().Doc(), nullptr)) << "nothing has arrived";

  pClone->RaiseSeriesInfo(TwoRoots());
  ASSERT_TRUE(WaitForPage(1));
  ASSERT_TRUE(m_loader.LoadItems(&Chain().Doc(), nullptr));
  // QQ gives January and March, QR February and January; with January kept once, there are three
  // months.
  ASSERT_EQ(m_loader.ItemCount(), 3);
  EXPECT_EQ(m_loader.ItemText(0), "January 2027");
  EXPECT_EQ(m_loader.ItemText(1), "February 2027");
  EXPECT_EQ(m_loader.ItemText(2), "March 2027");
  // An index past either end throws rather than returning an empty text.
  EXPECT_THROW(m_loader.ItemText(3), std::invalid_argument);
  EXPECT_THROW(m_loader.ItemText(-1), std::invalid_argument);
  EXPECT_EQ(m_loader.Asset(), "XYZ");
  EXPECT_EQ(m_loader.BarResolution(), RES_DAILY);
  EXPECT_EQ(Chain().Source().LiveClones(), nClones + 1) << "the clone lives until a month is chosen";

  // Until a month is chosen, only ReleaseClone gives the clone back.
  m_loader.ReleaseClone();
  EXPECT_EQ(Chain().Source().LiveClones(), nClones);
}

TEST_F(ExpirationLoader, RefreshDropsTheCloneAndAsksAgainIgnoringTheOldAnswer) {
  const int nClones = Chain().Source().LiveClones();
  FakeDataVendor* pFirst = Ask();
  const int nFirst = pFirst->Id();
  // A second Ask while the first clone is still waiting acts as Refresh.
  FakeDataVendor* pSecond = Ask();
  ASSERT_NE(pSecond, nullptr);
  EXPECT_NE(pSecond->Id(), nFirst);
  // The live count stays one above the start: the first clone was destroyed, not kept beside the
  // second.
  EXPECT_EQ(Chain().Source().LiveClones(), nClones + 1) << "the first clone was given back";
  const std::vector<std::string> firstCalls = Chain().Source().CallsOf(nFirst);
  ASSERT_FALSE(firstCalls.empty());
  EXPECT_EQ(firstCalls.back(), "DestroyClone()");
  EXPECT_EQ(pSecond->CountCalls("RequestOptions"), 1);
  // The second clone has not answered, and whatever the first one had is not used.
  EXPECT_FALSE(m_loader.LoadItems(&Chain().Doc(), nullptr));

  tagSERIESLIST list;
  list.strSymbol = u"XYZ";
  list.Add(Series(u"XYZ QQ", {{2028, 6}}));
  pSecond->RaiseSeriesInfo(list);
  ASSERT_TRUE(WaitForPage(1));
  ASSERT_TRUE(m_loader.LoadItems(&Chain().Doc(), nullptr));
  ASSERT_EQ(m_loader.ItemCount(), 1);
  EXPECT_EQ(m_loader.ItemText(0), "June 2028");
}

TEST_F(ExpirationLoader, ChoosingAMonthKeepsTheRootsThatTradeItWithThatMonthAloneAndEveryStrike) {
  FakeDataVendor* pClone = Ask();
  pClone->RaiseSeriesInfo(TwoRoots());
  ASSERT_TRUE(WaitForPage(1));
  ASSERT_TRUE(m_loader.LoadItems(&Chain().Doc(), nullptr));

  // After the ascending sort, index 1 is February, which only QR trades.
  ASSERT_TRUE(m_loader.SelectMonth(1));  // February: QR only
  ASSERT_EQ(m_loader.Selection().size(), 1u);
  const tagSERIESSELECTION& kept = m_loader.Selection().at(u"XYZ QR");
  // The chosen root is reset to every strike (-1) with no values, while its months narrow to the
  // one chosen.
  EXPECT_EQ(kept.nStrikes, -1);
  EXPECT_EQ(kept.fFirstValue, 0.0f);
  EXPECT_EQ(kept.fSecondValue, 0.0f);
  EXPECT_EQ(kept.nElMarker, 1) << "the marker is the data manager's and stays";
  EXPECT_EQ(kept.setMonths, (std::set<tagEXPIRYMONTH>{{2027, 2}}));

  ASSERT_TRUE(m_loader.SelectMonth(0));  // January: both
  EXPECT_EQ(m_loader.Selection().size(), 2u);
  // Index 3 is past the three months, so the call fails and the January selection stays.
  EXPECT_FALSE(m_loader.SelectMonth(3));
  EXPECT_EQ(m_loader.Selection().size(), 2u) << "a month not offered changes nothing";
}

TEST_F(ExpirationLoader, TheSavedStateComesBackAsStored) {
  FakeDataVendor* pClone = Ask();
  pClone->RaiseSeriesInfo(TwoRoots());
  ASSERT_TRUE(WaitForPage(1));
  ASSERT_TRUE(m_loader.LoadItems(&Chain().Doc(), nullptr));
  ASSERT_TRUE(m_loader.SelectMonth(0));

  // The storing archive sits in its own scope so it is finished before the file is rewound and
  // read.
  CMemFile file;
  {
    CArchive ar(file, CArchive::store);
    m_loader.Serialize(ar);
  }
  file.Seek(0, plat::SeekOrigin::Begin);
  QObject otherView;
  // A fresh loader on another view, so everything it shows can only have come from the archive.
  CExpirationLoader loaded(&otherView);
  CArchive ar(file, CArchive::load);
  loaded.Serialize(ar);
  EXPECT_EQ(loaded.Asset(), "XYZ");
  EXPECT_EQ(loaded.BarResolution(), m_loader.BarResolution());
  EXPECT_EQ(loaded.BarInterval(), m_loader.BarInterval());
  EXPECT_EQ(loaded.Selection(), m_loader.Selection());
}

TEST(ExpirationLoaderState, ADamagedStateIsRefusedKeepingWhatWasReadBeforeTheFault) {
  struct Case {
    const char* what;
    std::int32_t nEntries;
    std::int32_t nMonths;
    bool bCut;
  };
  for (const Case& damage : {Case{"an entry count beyond the bytes", 1000000, 1, false},
                             Case{"a negative entry count", -1, 1, false},
                             Case{"a month count beyond the bytes", 2, 70000, false},
                             Case{"a state cut in the second entry", 2, 1, true}}) {
    CMemFile file;
    {
      CArchive ar(file, CArchive::store);
      // The first fields are the asset string and two int32 values, then the entry count under
      // test.
      ar << std::string("XYZ") << std::int32_t{3} << std::int32_t{1} << damage.nEntries;
      for (const char* root : {"XYZ QQ", "XYZ QR"}) {
        // Each entry holds the root name, the numeric series fields, an int32 zero and the month
        // count, then one year and month as uint16.
        ar << std::string(root) << std::int32_t{-1} << std::int32_t{0} << 0.0f << 0.0f << std::int32_t{0};
        ar << std::int32_t{0} << damage.nMonths << std::uint16_t{2027} << std::uint16_t{1};
        // In the cut case only the first entry is written here; the second is written below
        // without its month.
        if (damage.bCut) break;
      }
      // The second entry whole but for its month.
      if (damage.bCut) {
        ar << std::string("XYZ QR") << std::int32_t{-1} << std::int32_t{0} << 0.0f << 0.0f << std::int32_t{0};
        // The second entry ends at its month count of 1 with no month after it, so reading runs
        // off the end of the file.
        ar << std::int32_t{0} << std::int32_t{1};
      }
    }
    file.Seek(0, plat::SeekOrigin::Begin);
    QObject view;
    CExpirationLoader loader(&view);
    CArchive ar(file, CArchive::load);
    // Every kind of damage must end in CArchiveException rather than a huge allocation or a read
    // past the end.
    EXPECT_THROW(loader.Serialize(ar), CArchiveException) << damage.what;
    EXPECT_EQ(loader.Asset(), "XYZ") << damage.what;
    // Only the cut case has a whole entry before the fault; in the others the bad count stops
    // reading before any entry is kept.
    EXPECT_EQ(loader.Selection().size(), damage.bCut ? 1u : 0u) << damage.what;
  }
}

}  // namespace
