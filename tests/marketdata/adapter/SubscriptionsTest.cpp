// Subscriptions and their shared counts, and option series requests with their category step, over
// the fake data library with an open data manager connection.

#include <gtest/gtest.h>

#include "marketdata/adapter/KorvaneDV.h"
#include "platform/kvtapi/wire/RecordCodec.h"
#include "tests/marketdata/adapter/AdapterFixture.h"

using adaptertest::CallsSince;
using adaptertest::Client;
using adaptertest::CountCalls;
using adaptertest::Drain;
using adaptertest::Mark;
using adaptertest::PushBatch;
using adaptertest::RecordingSink;
using adaptertest::RunAsRequest;

namespace {

// Initialising a namespace-scope variable registers the environment before any test runs, so every
// test in this file shares it; gtest takes ownership of the object and deletes it.
const auto* const g_pEnvironment =
    testing::AddGlobalTestEnvironment(new adaptertest::AdapterEnvironment(1, adaptertest::OpenDataManager));

// Asks IsAdviseSymbol through RunAsRequest rather than calling it directly. The -1 start means a
// request that never ran reads as not subscribed, with the EXPECT recording the failure.
bool Subscribed(CKorvaneDV& dv, const std::u16string& strText) {
  int nSubscribed = -1;
  EXPECT_TRUE(RunAsRequest(dv, [&](CKorvaneDV& self) { nSubscribed = self.IsAdviseSymbol(strText); }));
  return nSubscribed == 1;
}

// Builds a 'Z' record with the request text in field 13 and, when any texts are given, a string
// list under nListField: 128 for option roots and 117 for futures contracts in the tests below. An
// empty vTexts leaves the list field out.
std::vector<unsigned char> InfoRecord(const std::string& strRequest, std::uint16_t nListField,
                                      const std::vector<std::string>& vTexts) {
  plat::kvt::RecordBuilder record('Z');
  record.Text(13, strRequest);
  if (!vTexts.empty()) record.StringList(nListField, vTexts);
  record.Empty(0);
  return record.Bytes();
}

// Only bit 31 is set, which the quote reader maps to FD_LAST, so the quotes pushed here carry just
// a last price.
constexpr std::uint32_t kLastOnly = 1u << 31;

}  // namespace

// Every AdviseSymbol goes to the data manager as its own SendRequest, but cancels are counted. An
// object's UnadviseSymbol only drops its own subscription, a repeated one does nothing, and
// CancelRequest goes out once, when the last subscriber leaves.
TEST(Subscriptions, TheDataManagerSeesEverySubscribeButOnlyTheLastUnsubscribe) {
  Client first, second;
  const std::size_t nMark = Mark();
  EXPECT_GT(first->AdviseSymbol(u"IBM", 0), 0);
  EXPECT_GT(second->AdviseSymbol(u"IBM", 0), 0);
  ASSERT_TRUE(Drain(*second.pDV));
  EXPECT_EQ(CallsSince(nMark), (std::vector<std::string>{"SendRequest 1 IBM", "SendRequest 1 IBM"}));
  EXPECT_TRUE(Subscribed(*first.pDV, u"IBM"));
  EXPECT_TRUE(Subscribed(*second.pDV, u"IBM"));

  ASSERT_TRUE(PushBatch({{23, 0, "IBM", adaptertest::QuoteBytes('E', kLastOnly)}}));
  EXPECT_EQ(first.sink.Count("Data"), 1);
  EXPECT_EQ(second.sink.Count("Data"), 1);

  const std::size_t nBeforeUnadvise = Mark();
  first->UnadviseSymbol(u"IBM");
  ASSERT_TRUE(Drain(*first.pDV));
  EXPECT_TRUE(CallsSince(nBeforeUnadvise).empty()) << "cancelled while another object still subscribes";
  EXPECT_FALSE(Subscribed(*first.pDV, u"IBM"));
  EXPECT_TRUE(Subscribed(*second.pDV, u"IBM"));
  first->UnadviseSymbol(u"IBM");  // not subscribed any more: nothing happens
  second->UnadviseSymbol(u"IBM");
  ASSERT_TRUE(Drain(*second.pDV));
  EXPECT_EQ(CallsSince(nBeforeUnadvise), (std::vector<std::string>{"CancelRequest IBM"}));

  ASSERT_TRUE(PushBatch({{23, 0, "IBM", adaptertest::QuoteBytes('E', kLastOnly)}}));
  // Each sink still holds only the one quote from before the cancel.
  EXPECT_EQ(first.sink.Count("Data") + second.sink.Count("Data"), 2) << "a quote reached an unsubscribed object";
}

// With flag 0, the first subscriber to a futures contract sends just the contract. A further
// subscriber sends the type-3 "LIST_" request and then the contract again. Flag 1 turns the texts
// into "ES *FO" and "IBM *".
TEST(Subscriptions, FlagsChooseTheTextAndAFurtherFuturesSubscriberAsksTheValuesAgain) {
  Client first, second;
  const std::size_t nMark = Mark();
  first->AdviseSymbol(u"ES H4", 0);
  second->AdviseSymbol(u"ES H4", 0);
  first->AdviseSymbol(u"ES H4", 1);
  first->AdviseSymbol(u"IBM", 1);
  ASSERT_TRUE(Drain(*first.pDV));
  EXPECT_EQ(CallsSince(nMark), (std::vector<std::string>{"SendRequest 1 ES H4", "SendRequest 3 LIST_ES H4",
                                                         "SendRequest 1 ES H4", "SendRequest 1 ES *FO",
                                                         "SendRequest 1 IBM *"}));
  // A subscription ends under its own text only.
  const std::size_t nBeforeUnadvise = Mark();
  // "ES H4" is still held by second and "ES H7" was never subscribed, so neither sends a cancel,
  // and the "ES *FO" subscription made with flag 1 survives both.
  first->UnadviseSymbol(u"ES H4");
  first->UnadviseSymbol(u"ES H7");
  ASSERT_TRUE(Drain(*first.pDV));
  EXPECT_TRUE(Subscribed(*first.pDV, u"ES *FO"));
  first->UnadviseSymbol(u"ES *FO");
  ASSERT_TRUE(Drain(*first.pDV));
  EXPECT_EQ(CallsSince(nBeforeUnadvise), (std::vector<std::string>{"CancelRequest ES *FO"}));
  second->UnadviseSymbol(u"ES H4");
  first->UnadviseSymbol(u"IBM *");
  ASSERT_TRUE(Drain(*first.pDV));
}

// pLeaving is made with new rather than through Client, so its end comes from DestroyClone. That
// call cancels MSFT at once because no one else holds it, while "MSQ *", still held by keeper, is
// cancelled only after keeper unsubscribes.
TEST(Subscriptions, ADestroyedObjectEndsItsSubscriptionsAndLeavesOthersIntact) {
  Client keeper;
  auto* pLeaving = new CKorvaneDV();
  pLeaving->AdviseSymbol(u"MSFT", 0);
  pLeaving->AdviseSymbol(u"MSQ *", 0);
  keeper->AdviseSymbol(u"MSQ *", 0);
  ASSERT_TRUE(Drain(*keeper.pDV));
  const std::size_t nMark = Mark();
  pLeaving->DestroyClone();
  EXPECT_EQ(CallsSince(nMark), (std::vector<std::string>{"CancelRequest MSFT"}));
  EXPECT_TRUE(Subscribed(*keeper.pDV, u"MSQ *"));
  keeper->UnadviseSymbol(u"MSQ *");
  ASSERT_TRUE(Drain(*keeper.pDV));
  EXPECT_EQ(CountCalls("CancelRequest MSQ *", nMark), 1);
}

// While every SendRequest fails with not-connected, the fake logs "Refused" and the adapter
// retries after a pause. Had the abandoned subscription still counted, keeper would be a further
// futures subscriber and send "LIST_ES M5", and its unsubscribe would send no cancel.
TEST(Subscriptions, ARefusedSubscriptionIsSentAgainUntilAcceptedAndForgottenWhenItsObjectGoes) {
  Client keeper;
  const std::size_t nMark = Mark();
  adaptertest::FakeSetResult(KVT_ORD_SEND_REQUEST, KVT_ERR_NOT_CONNECTED);
  auto* pLeaving = new CKorvaneDV();
  pLeaving->AdviseSymbol(u"ES M5", 0);
  ASSERT_TRUE(adaptertest::WaitForCall("Refused 1 ES M5", nMark));
  pLeaving->DestroyClone();  // gives the retry up at its next pause
  adaptertest::FakeSetResult(KVT_ORD_SEND_REQUEST, KVT_OK);
  keeper->AdviseSymbol(u"ES M5", 0);
  ASSERT_TRUE(Drain(*keeper.pDV));
  EXPECT_EQ(CountCalls("SendRequest 3 LIST_ES M5", nMark), 0) << "the object that gave up still counted";
  EXPECT_EQ(CountCalls("SendRequest 1 ES M5", nMark), 1);
  const std::size_t nBeforeUnadvise = Mark();
  keeper->UnadviseSymbol(u"ES M5");
  ASSERT_TRUE(Drain(*keeper.pDV));
  EXPECT_EQ(CallsSince(nBeforeUnadvise), (std::vector<std::string>{"CancelRequest ES M5"}))
      << "the object that gave up still counted";

  // A refusal that passes: the same request goes through after a pause.
  const std::size_t nRetry = Mark();
  adaptertest::FakeSetResult(KVT_ORD_SEND_REQUEST, KVT_ERR_NOT_CONNECTED);
  keeper->AdviseSymbol(u"MSFT", 0);
  ASSERT_TRUE(adaptertest::WaitForCall("Refused 1 MSFT", nRetry));
  adaptertest::FakeSetResult(KVT_ORD_SEND_REQUEST, KVT_OK);
  ASSERT_TRUE(adaptertest::WaitForCall("SendRequest 1 MSFT", nRetry));
  keeper->UnadviseSymbol(u"MSFT");
  ASSERT_TRUE(Drain(*keeper.pDV));
}

// Requesters of a symbol whose category is not yet known share one type-3 category request. The
// quote's category 'E' then sends one MUXCOMMAND_OPT request per waiting requester, and one info
// answer completes both, keyed by root name.
TEST(OptionSeries, TheCategoryDecidesTheRequestAndEveryEarlyRequesterGetsItsAnswer) {
  Client first, second;
  const std::size_t nMark = Mark();
  first->RequestOptions(u"IBM");
  second->RequestOptions(u"IBM");
  ASSERT_TRUE(Drain(*second.pDV));
  EXPECT_EQ(CallsSince(nMark), (std::vector<std::string>{"SendRequest 3 IBM"})) << "the category is asked once";

  // The quote brings the category; both waiting requests then ask the series.
  ASSERT_TRUE(PushBatch({{23, 0, "IBM", adaptertest::QuoteBytes('E', kLastOnly)}}));
  ASSERT_TRUE(Drain(*second.pDV));
  EXPECT_EQ(CountCalls("SendRequest 3 MUXCOMMAND_OPT(IBM)", nMark), 2);

  ASSERT_TRUE(PushBatch({{28, 0, "MUXCOMMAND_OPT(IBM)",
                          InfoRecord("MUXCOMMAND_OPT(IBM)", 128,
                                     {"IBM EL 5 100 2 202604 202605", "VIB EL 10 100 1 202701"})}}));
  for (const Client* pClient : {&first, &second}) {
    const auto vLists = pClient->sink.SeriesLists();
    ASSERT_EQ(vLists.size(), 1u);
    EXPECT_EQ(vLists[0].strSymbol, u"IBM");
    ASSERT_EQ(vLists[0].mSeries.size(), 2u);
    EXPECT_EQ(vLists[0].mSeries.at(u"IBM").setMonths, (std::set<tagEXPIRYMONTH>{{2026, 4}, {2026, 5}}));
    EXPECT_EQ(vLists[0].mSeries.at(u"VIB").nElMarker, 1);
  }
  // The second answer reaches nobody; a later request skips the category step.
  ASSERT_TRUE(PushBatch({{28, 0, "MUXCOMMAND_OPT(IBM)", InfoRecord("MUXCOMMAND_OPT(IBM)", 128, {"IBM EL 5 100 0"})}}));
  // A total of 2 means each sink got only the first answer, since no request was still waiting for
  // the second.
  EXPECT_EQ(first.sink.Count("SeriesInfo") + second.sink.Count("SeriesInfo"), 2);
  const std::size_t nLater = Mark();
  first->RequestOptions(u"IBM");
  ASSERT_TRUE(Drain(*first.pDV));
  EXPECT_EQ(CallsSince(nLater), (std::vector<std::string>{"SendRequest 3 MUXCOMMAND_OPT(IBM)"}));
}

// Category 'A' drops the first character, "$", from the series request, yet the list is delivered
// under the symbol as it was requested.
TEST(OptionSeries, AnIndexIsAskedWithoutItsMarkAndAnsweredWithIt) {
  Client client;
  const std::size_t nMark = Mark();
  client->RequestOptions(u"$SPX");
  ASSERT_TRUE(Drain(*client.pDV));
  ASSERT_TRUE(PushBatch({{23, 0, "$SPX", adaptertest::QuoteBytes('A', kLastOnly)}}));
  ASSERT_TRUE(Drain(*client.pDV));
  EXPECT_EQ(CallsSince(nMark), (std::vector<std::string>{"SendRequest 3 $SPX", "SendRequest 3 MUXCOMMAND_OPT(SPX)"}));
  ASSERT_TRUE(PushBatch({{28, 0, "MUXCOMMAND_OPT(SPX)",
                          InfoRecord("MUXCOMMAND_OPT(SPX)", 128, {"SPX EU 25 100 1 202606"})}}));
  const auto vLists = client.sink.SeriesLists();
  ASSERT_EQ(vLists.size(), 1u);
  EXPECT_EQ(vLists[0].strSymbol, u"$SPX");
  EXPECT_EQ(vLists[0].mSeries.count(u"SPX"), 1u);
}

// Category 'H' sends the long request naming "ES *FO", and the answer is matched by that text.
// Contract texts come in field 117: the repeated MAR2027 merges and XYZ2027 is dropped, leaving
// two series. The list is delivered under the root "ES", not "ES H7".
TEST(OptionSeries, AFutureListsItsContracts) {
  Client client;
  const std::size_t nMark = Mark();
  client->RequestOptions(u"ES H7");
  ASSERT_TRUE(Drain(*client.pDV));
  ASSERT_TRUE(PushBatch({{23, 0, "ES H7", adaptertest::QuoteBytes('H', kLastOnly)}}));
  ASSERT_TRUE(Drain(*client.pDV));
  EXPECT_EQ(CallsSince(nMark), (std::vector<std::string>{"SendRequest 3 ES H7",
                                                         "SendRequest 3 101,59,MUXCOMMAND_OPT,13,ES *FO,7,9"}));
  ASSERT_TRUE(PushBatch({{28, 0, "ES *FO", InfoRecord("ES *FO", 117, {"MAR2027", "JUN2027", "MAR2027", "XYZ2027"})}}));
  const auto vLists = client.sink.SeriesLists();
  ASSERT_EQ(vLists.size(), 1u);
  EXPECT_EQ(vLists[0].strSymbol, u"ES");
  ASSERT_EQ(vLists[0].mSeries.size(), 2u);
  EXPECT_EQ(vLists[0].mSeries.at(u"ES H7").setMonths, (std::set<tagEXPIRYMONTH>{{2027, 3}}));
  EXPECT_EQ(vLists[0].mSeries.at(u"ES M7").setMonths, (std::set<tagEXPIRYMONTH>{{2027, 6}}));
}

// The first status record, whose text carries the braced error, only notes it. The second status
// record ends both waiting requests with an empty list, reaches no bystander and leaves the
// category unknown.
TEST(OptionSeries, AnUnknownUnderlyingEndsEveryRequestWithAnEmptyListAndIsAskedAgainLater) {
  Client first, second, bystander;
  const std::size_t nMark = Mark();
  first->RequestOptions(u"XYZ");
  second->RequestOptions(u"XYZ");
  ASSERT_TRUE(Drain(*second.pDV));
  // The data manager's answers for a symbol it does not know: an error mark, then the end.
  ASSERT_TRUE(PushBatch({{29, 0, "XYZ", adaptertest::StatusBytes("XYZ{unknown symbol}", 2)}}));
  EXPECT_EQ(first.sink.Count("SeriesInfo"), 0) << "the first answer only notes the mark";
  ASSERT_TRUE(PushBatch({{29, 0, "XYZ", adaptertest::StatusBytes("XYZ", 3)}}));
  for (const Client* pClient : {&first, &second}) {
    const auto vLists = pClient->sink.SeriesLists();
    ASSERT_EQ(vLists.size(), 1u);
    EXPECT_EQ(vLists[0].strSymbol, u"XYZ");
    EXPECT_TRUE(vLists[0].mSeries.empty());
  }
  EXPECT_EQ(bystander.sink.Count("SeriesInfo"), 0);

  // Forgotten: the next request asks the category again.
  first->RequestOptions(u"XYZ");
  ASSERT_TRUE(Drain(*first.pDV));
  EXPECT_EQ(CountCalls("SendRequest 3 XYZ", nMark), 2);
  // A category answer without a mark for a known symbol changes nothing.
  ASSERT_TRUE(PushBatch({{29, 0, "XYZ", adaptertest::StatusBytes("XYZ", 3)}}));
  // The count stays at the one empty list from before, so the new request is not ended by this
  // record.
  EXPECT_EQ(first.sink.Count("SeriesInfo"), 1);
}

// "OPTIONS OF MSFT" matches neither MUXCOMMAND_OPT(...) nor a " *FO" ending, so no underlying is
// found and nothing is delivered, even though the record arrives under MSFT.
TEST(OptionSeries, AnInfoRecordAnsweringNoKnownFormOfRequestDeliversNothing) {
  Client client;
  client->RequestOptions(u"MSFT");
  ASSERT_TRUE(Drain(*client.pDV));
  ASSERT_TRUE(PushBatch({{23, 0, "MSFT", adaptertest::QuoteBytes('E', kLastOnly)}}));
  ASSERT_TRUE(Drain(*client.pDV));
  ASSERT_TRUE(PushBatch({{28, 0, "MSFT", InfoRecord("OPTIONS OF MSFT", 128, {"MSQ EL 10 100 0"})}}));
  EXPECT_EQ(client.sink.Count("SeriesInfo"), 0);
}

// A data manager that is ready again on a new login lost what was asked over the old one: every list
// request still awaited is asked again, once per login, and nothing already answered.
TEST(OptionSeries, RequestsLostWithTheDataManagersLoginAreAskedAgainWhenItIsReady) {
  // ReadyOnLogin marks the data manager connected under login number nLogins and pushes an empty
  // batch so the adapter sees the change. Only a new login number resends, and only the step still
  // awaited.
  Client client;
  const std::size_t nMark = Mark();
  const auto ReadyOnLogin = [](int nLogins) {
    EXPECT_EQ(adaptertest::FakeSetStatus(KVT_CONN_DATA_MANAGER, KVT_STATUS_CONNECTED, nLogins), 0);
    return PushBatch({{0, 0, "", {}}});
  };
  client->RequestOptions(u"AAPL");
  ASSERT_TRUE(Drain(*client.pDV));
  ASSERT_TRUE(ReadyOnLogin(1)) << "ready on the login it was asked on";
  EXPECT_EQ(CountCalls("SendRequest 3 AAPL", nMark), 1);
  ASSERT_TRUE(ReadyOnLogin(2));
  EXPECT_EQ(CountCalls("SendRequest 3 AAPL", nMark), 2) << "the category asked again";

  ASSERT_TRUE(PushBatch({{23, 0, "AAPL", adaptertest::QuoteBytes('E', kLastOnly)}}));
  ASSERT_TRUE(Drain(*client.pDV));
  EXPECT_EQ(CountCalls("SendRequest 3 MUXCOMMAND_OPT(AAPL)", nMark), 1);
  ASSERT_TRUE(ReadyOnLogin(3));
  EXPECT_EQ(CountCalls("SendRequest 3 MUXCOMMAND_OPT(AAPL)", nMark), 2) << "the series asked again";
  EXPECT_EQ(CountCalls("SendRequest 3 AAPL", nMark), 2) << "the answered category is not";

  ASSERT_TRUE(PushBatch({{28, 0, "MUXCOMMAND_OPT(AAPL)", InfoRecord("MUXCOMMAND_OPT(AAPL)", 128, {"AAPL EL 5 100 2 202606"})}}));
  EXPECT_EQ(client.sink.Count("SeriesInfo"), 1);
  ASSERT_TRUE(ReadyOnLogin(4));
  EXPECT_EQ(CountCalls("SendRequest 3 MUXCOMMAND_OPT(AAPL)", nMark), 2) << "nothing answered is asked again";
  EXPECT_EQ(client.sink.Count("SeriesInfo"), 1);
  // Puts the data manager's status back at login 1 without pushing a batch.
  adaptertest::FakeSetStatus(KVT_CONN_DATA_MANAGER, KVT_STATUS_CONNECTED, 1);
}
