// The adapter's symbol lookup against the running data manager's search page on loopback, found
// through "LookupAddress" of the settings file: rows then one end row, all with the lookup's id, for
// a non-ASCII and an ampersand name; and the calls that start or cancel nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "DalmuxProcess.h"
#include "marketdata/adapter/KorvaneDV.h"
#include "tests/marketdata/adapter/AdapterTestSupport.h"
#include "tests/marketdata/lookup/LookupRowSink.h"

using lookuptest::DeliveredRow;
using lookuptest::LookupRowSink;

namespace {

// The universe the data manager process is started with, one entry per line. The first two tests
// each expect exactly one found row, so "générale" and "at&t" must each match one line here and no
// other.
constexpr char kUniverse[] = R"(underlying IBM equity 152.40 0.28 International Business Machines Corp
root IBM 5 17 1-6
unknown SOCG Société Générale
unknown ATT AT&T Inc
unknown XYZ Xylon Zinc Holdings
)";

// One data manager process and one initialized source are shared by the whole suite. Each test
// gets a fresh clone with its own sink attached.
class AdapterLookup : public testing::Test {
 protected:
  // Order matters here. The process must run before WriteSettings, because the settings name its
  // address, instance and lookup port. The settings must then be written before the source is
  // made, as the shared settings helpers require.
  static void SetUpTestSuite() {
    dalmux_test::DalmuxOptions options;
    options.universe = kUniverse;
    s_pDalmux = new dalmux_test::DalmuxProcess(options);
    // On failure, the process output is printed to show why it did not start.
    ASSERT_TRUE(s_pDalmux->Start()) << s_pDalmux->Output();
    WriteSettings(true);
    s_pSource = new CKorvaneDV();
    ASSERT_EQ(s_pSource->Initialize("Velmora", 1, 0), 1);
  }
  // Shuts down in reverse order: the source is uninitialized and deleted before the process it
  // talks to is stopped.
  static void TearDownTestSuite() {
    s_pSource->Uninitialize();
    delete s_pSource;
    s_pDalmux->Stop();
    delete s_pDalmux;
  }
  // StartPath is the folder of the kvtapi library with a trailing '/', e.g. "/x/lib/libkvtapi.so"
  // gives "/x/lib/". Passing false leaves out the LookupAddress line, which the third test uses.
  static void WriteSettings(bool bWithLookup) {
    const std::string strBin = std::filesystem::path(dalmux_test::KvtapiPath()).parent_path().string() + "/";
    const auto& options = s_pDalmux->Options();
    adaptertest::WriteSettings("[dalmux]\nStartPath=" + strBin + "\nInternetAddress=" + s_pDalmux->BarAddress() +
                               "\nInternetUserName=" + options.user + "\nInternetPassword=" + options.password +
                               "\nInstance=" + s_pDalmux->Instance() + "\n" +
                               (bWithLookup ? "LookupAddress=127.0.0.1:" + std::to_string(s_pDalmux->LookupPort()) + "\n"
                                            : std::string()));
  }
  void SetUp() override {
    m_pClone = s_pSource->Clone();
    // The sink is a member and outlives the clone's registration, because TearDown detaches it
    // before destroying the clone.
    m_pClone->AddEventObject(&m_sink);
  }
  void TearDown() override {
    m_pClone->RemoveEventObject(&m_sink);
    m_pClone->DestroyClone();
    // Restores the lookup address, since the third test rewrites the settings without it or with a
    // bad one.
    WriteSettings(true);
  }
  std::string Link(const std::string& strSymbol) const {
    return "http://127.0.0.1:" + std::to_string(s_pDalmux->LookupPort()) + "/quote?symbol=" + strSymbol;
  }

  static dalmux_test::DalmuxProcess* s_pDalmux;
  static CKorvaneDV* s_pSource;
  IDataVendor* m_pClone = nullptr;
  LookupRowSink m_sink;
};

dalmux_test::DalmuxProcess* AdapterLookup::s_pDalmux = nullptr;
CKorvaneDV* AdapterLookup::s_pSource = nullptr;

}  // namespace

TEST_F(AdapterLookup, ANonAsciiSearchFindsItsNameThenTheLookupEnds) {
  // The search text is UTF-16, and the description comes back as UTF-8. Each é arrives as the two
  // bytes C3 A9.
  const long nId = m_pClone->LookupSymbol(u"g\u00E9n\u00E9rale");
  ASSERT_NE(nId, 0);
  // Reads the rows once one end row has arrived. A started lookup has a nonzero id, and both the
  // found row and the end row (description "-") must carry it.
  const auto rows = m_sink.WaitEnds(1);
  ASSERT_EQ(rows.size(), 2u) << s_pDalmux->Output();
  EXPECT_EQ(rows[0].symbol, "SOCG");
  EXPECT_EQ(rows[0].description, "Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale");
  EXPECT_EQ(rows[0].link, Link("SOCG"));
  EXPECT_FALSE(rows[0].bEnd);
  EXPECT_TRUE(rows[1].bEnd);
  EXPECT_EQ(rows[1].description, "-");
  for (const DeliveredRow& row : rows) EXPECT_EQ(row.nId, nId);
}

TEST_F(AdapterLookup, AnAmpersandNameIsSentAndReadBack) {
  // The '&' must survive the trip to the search page and back. Lowercase "at&t" still finds "ATT".
  const long nId = m_pClone->LookupSymbol(u"at&t");
  ASSERT_NE(nId, 0);
  const auto rows = m_sink.WaitEnds(1);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].symbol, "ATT");
  EXPECT_EQ(rows[0].description, "AT&T Inc");
  EXPECT_TRUE(rows[1].bEnd);
  EXPECT_EQ(rows[1].nId, nId);
}

TEST_F(AdapterLookup, ASecondCancelAnEmptyTextAndAMissingAddressStartOrCancelNothing) {
  const long nId = m_pClone->LookupSymbol(u"Zinc");
  ASSERT_NE(nId, 0);
  // Whatever the first cancel did, a second cancel of the same id returns 0, and exactly one end
  // row still arrives.
  m_pClone->CancelLookupSymbol(nId);  // 1, or 0 when the page was already read
  EXPECT_EQ(m_pClone->CancelLookupSymbol(nId), 0);
  const auto rows = m_sink.WaitEnds(1);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const DeliveredRow& row) { return row.bEnd; }), 1);
  // An empty search text starts nothing and returns 0.
  EXPECT_EQ(m_pClone->LookupSymbol(u""), 0);

  // Without LookupAddress, and then with an unparsable one, LookupSymbol returns 0.
  WriteSettings(false);
  EXPECT_EQ(m_pClone->LookupSymbol(u"Zinc"), 0) << "no search page without its address";
  adaptertest::WriteSettings("[dalmux]\nLookupAddress=not an address\n");
  EXPECT_EQ(m_pClone->LookupSymbol(u"Zinc"), 0);
  WriteSettings(true);
  // A new lookup after restoring gets a fresh id, different from the first.
  const long nNext = m_pClone->LookupSymbol(u"Zinc");
  EXPECT_NE(nNext, 0) << "the address is read at each lookup";
  EXPECT_NE(nNext, nId);
  // Two end rows in all: the first lookup's and this one's. This waits for the second before
  // TearDown destroys the clone.
  m_sink.WaitEnds(2);
}
