// What one peer can make the data manager hold or do: frames before the login are at most a login,
// connections not yet logged in are bounded, a client that stops reading is dropped (never the
// server), running out of descriptors does not make it spin, and a peer that half-closes still gets
// its answers. After each, the program serves a normal client and its memory is back near the start.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

#include "DalmuxProcess.h"
#include "KvtClient.h"
#include "RawClient.h"
#include "platform/kvtapi/wire/MessageLayout.h"
#include "platform/kvtapi/wire/Payloads.h"
#include "tests/platform/kvtapi/HeaderBytes.h"
#include "tools/dalmux/Server.h"

using dalmux_test::DalmuxOptions;
using dalmux_test::DalmuxProcess;
using dalmux_test::ExpectStillServing;
using dalmux_test::HasFrame;
using dalmux_test::RawClient;
namespace kvt = plat::kvt;

namespace {

// Memory the program may hold above its start once an attack is over: far below what any of the
// attacks below would make it keep (32 x 16 MiB, or tens of MiB of answers).
constexpr long kMemorySlackKiB = 16 * 1024;

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The program after it served one normal client, so its memory has settled.
std::unique_ptr<DalmuxProcess> StartedServer(DalmuxOptions options = {}) {
  auto server = std::make_unique<DalmuxProcess>(options);
  if (!server->Start()) {
    ADD_FAILURE() << server->Output();
    return nullptr;
  }
  ExpectStillServing(*server);
  return server;
}

}  // namespace

TEST(DalmuxLimits, FramesBeforeTheLoginAreRefusedAtTheirHeaderAndPendingConnectionsAreBounded) {
  auto server = StartedServer();
  ASSERT_TRUE(server);
  const long startKiB = server->ResidentKiB();

  // Peers that announce 16 MiB before logging in and send a little of it.
  std::vector<RawClient> announcers;
  for (int i = 0; i < 32; ++i) {
    announcers.push_back(RawClient::Local(server->Instance()));
    auto bytes = Header(kvt::kFrameMagic, kvt::kProtocolVersion, static_cast<std::uint16_t>(kvt::FrameType::Hello), 16u << 20);
    bytes.resize(bytes.size() + 64 * 1024, 'x');
    announcers.back().Send(bytes);
  }
  for (const auto& peer : announcers) {
    bool closed = false;
    EXPECT_TRUE(HasFrame(peer.Frames(2000, &closed), kvt::FrameType::Refused, kvt::ErrorCode::MalformedFrame));
    EXPECT_TRUE(closed);
  }
  EXPECT_LT(server->ResidentKiB(), startKiB + kMemorySlackKiB);

  // Silent connections beyond the bound are closed at once, and the server says so once.
  const int extra = 16;
  std::vector<RawClient> silent;
  for (int i = 0; i < dalmux::Server::kMaxPendingLogins + extra; ++i) silent.push_back(RawClient::Local(server->Instance()));
  int closedAtOnce = 0;
  for (const auto& peer : silent) {
    bool closed = false;
    peer.Receive(20, &closed);
    closedAtOnce += closed ? 1 : 0;
  }
  EXPECT_EQ(closedAtOnce, extra);
  EXPECT_EQ(Occurrences(server->Output(), "have not logged in yet"), 1u) << server->Output();

  // A library client that logs in is served once the silent ones have gone.
  silent.clear();
  ExpectStillServing(*server);
  EXPECT_LT(server->ResidentKiB(), startKiB + kMemorySlackKiB);
  EXPECT_EQ(server->Stop(), 0);
}

TEST(DalmuxLimits, AClientThatStopsReadingIsDroppedNotTheServer) {
  auto server = StartedServer();
  ASSERT_TRUE(server);
  const long startKiB = server->ResidentKiB();

  // Each request asks sixty days of minute bars (about 5 MiB); the client reads none of them.
  auto greedy = RawClient::Tcp(server->BarPort());
  greedy.LogIn(server->Options(), kvt::kConnInternet);
  const auto now = static_cast<std::int32_t>(std::time(nullptr));
  for (int i = 0; i < 12; ++i) {
    greedy.SendFrame(kvt::FrameType::IntradayBars,
                     kvt::Encode(kvt::BarRequestPayload{"IBM", now - 61 * 86400, now, 1, i + 1}));
  }
  // The server drops it: reading now finds the end of the connection after what was sent before.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  bool closed = false;
  const std::string received = greedy.Receive(10000, &closed);
  EXPECT_TRUE(closed) << server->Output();
  EXPECT_LT(received.size(), 12u * 86400 * 56) << "not every answer was held for it";
  EXPECT_NE(server->Output().find("dropped a client that stopped reading"), std::string::npos) << server->Output();

  ExpectStillServing(*server);
  EXPECT_LT(server->ResidentKiB(), startKiB + kMemorySlackKiB);
  EXPECT_EQ(server->Stop(), 0);
}

TEST(DalmuxLimits, RunningOutOfDescriptorsNeitherSpinsNorStopsServing) {
  auto server = StartedServer();
  ASSERT_TRUE(server);
  // Room for three more connections, once the first client's connection has closed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  rlimit old{};
  ASSERT_EQ(::prlimit(server->Pid(), RLIMIT_NOFILE, nullptr, &old), 0);
  const rlimit few{static_cast<rlim_t>(server->LowestFreeDescriptor() + 3), old.rlim_max};
  ASSERT_EQ(::prlimit(server->Pid(), RLIMIT_NOFILE, &few, nullptr), 0);

  std::vector<std::unique_ptr<RawClient>> peers;
  for (int i = 0; i < 8; ++i) {
    peers.push_back(std::make_unique<RawClient>(RawClient::Local(server->Instance())));
    ASSERT_TRUE(peers.back()->Connected());
    peers.back()->LogIn(server->Options());
  }
  std::vector<bool> welcomed;
  for (const auto& peer : peers) {
    const auto frames = peer->Frames(200);
    welcomed.push_back(!frames.empty() && frames[0].type == kvt::FrameType::Welcome);
  }
  EXPECT_EQ(std::count(welcomed.begin(), welcomed.end(), true), 3);

  // The connections left waiting cost no processor time.
  const double before = server->ProcessorSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(server->ProcessorSeconds() - before, 0.2) << "the server spins while it cannot accept";
  EXPECT_EQ(Occurrences(server->Output(), "out of file descriptors"), 1u) << server->Output();

  // Once the three served ones hang up, three of the waiting ones are taken in and logged in.
  for (std::size_t i = 0; i < peers.size(); ++i) {
    if (welcomed[i]) peers[i].reset();
  }
  int welcomedLater = 0;
  for (std::size_t i = 0; i < peers.size(); ++i) {
    if (welcomed[i]) continue;
    const auto frames = peers[i]->Frames(300);
    welcomedLater += !frames.empty() && frames[0].type == kvt::FrameType::Welcome ? 1 : 0;
  }
  EXPECT_EQ(welcomedLater, 3);
  peers.clear();
  ASSERT_EQ(::prlimit(server->Pid(), RLIMIT_NOFILE, &old, nullptr), 0);
  ExpectStillServing(*server);
  EXPECT_EQ(server->Stop(), 0);
}

TEST(DalmuxLimits, APeerThatHalfClosesStillGetsItsAnswers) {
  auto server = StartedServer();
  ASSERT_TRUE(server);

  auto lister = RawClient::Local(server->Instance());
  lister.LogIn(server->Options());
  lister.SendFrame(kvt::FrameType::Request, kvt::Encode(kvt::TextPayload{kvt::kKindList, "LIST_IBM *"}));
  lister.ShutdownWrite();
  bool closed = false;
  bool listEnded = false;
  for (const auto& frame : lister.Frames(5000, &closed)) {
    kvt::MessagePayload message;
    listEnded |= frame.type == kvt::FrameType::Message && kvt::Decode(frame.payload, message) &&
                 message.type == kvt::kMsgStatus && message.symbol == "LIST_IBM *";
  }
  EXPECT_TRUE(listEnded) << "the strike list's end arrived before the connection closed";
  EXPECT_TRUE(closed);

  const std::string body = "CompName=business&REQUESTTYPE=POST";
  auto http = RawClient::Tcp(server->LookupPort());
  http.SendLookup(body);
  http.ShutdownWrite();
  closed = false;
  const std::string page = http.Receive(5000, &closed);
  EXPECT_EQ(page.rfind("HTTP/1.0 200", 0), 0u);
  EXPECT_NE(page.find("International Business Machines Corp"), std::string::npos);
  EXPECT_TRUE(closed);
  ExpectStillServing(*server);
}

// After months of running, a window of minute bars over the whole history is larger than one frame
// may be: it arrives in parts, each within the limit, the newest part first and only the last one
// marked complete, every bar once.
TEST(DalmuxLimits, AWindowLargerThanAFrameArrivesInPartsWithinTheLimit) {
  DalmuxOptions options;
  options.universe = "underlying IBM equity 150 0.25 International Business Machines Corp\n";
  options.extraArguments = {"--minute-days", "240"};
  auto server = StartedServer(options);
  ASSERT_TRUE(server);
  auto client = RawClient::Tcp(server->BarPort());
  client.LogIn(server->Options(), kvt::kConnInternet);
  const auto now = static_cast<std::int32_t>(std::time(nullptr));
  client.SendFrame(kvt::FrameType::IntradayBars, kvt::Encode(kvt::BarRequestPayload{"IBM", now - 242 * 86400, now + 86400, 1, 77}));

  // A decoder with the library's limit reads every frame.
  kvt::FrameDecoder decoder;
  std::vector<std::vector<kvt::BarValues>> parts;
  std::vector<bool> complete;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((complete.empty() || !complete.back()) && std::chrono::steady_clock::now() < deadline) {
    const std::string bytes = client.Receive(200);
    decoder.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    kvt::Frame frame;
    kvt::FrameDecoder::Status status;
    while ((status = decoder.Next(frame)) == kvt::FrameDecoder::Status::FrameReady) {
      kvt::MessagePayload message;
      if (frame.type != kvt::FrameType::Message || !kvt::Decode(frame.payload, message) ||
          message.type != kvt::kMsgIntradayBars) {
        continue;
      }
      std::vector<kvt::BarValues> bars;
      std::int32_t key = 0;
      bool last = false;
      ASSERT_TRUE(kvt::DecodeIntradayBars(message.data, bars, key, last));
      EXPECT_EQ(key, 77);
      parts.push_back(std::move(bars));
      complete.push_back(last);
    }
    ASSERT_NE(status, kvt::FrameDecoder::Status::Malformed) << decoder.Error();
  }
  ASSERT_FALSE(complete.empty());
  ASSERT_TRUE(complete.back());
  // 240 days of minutes is 345,600 bars, about 19 MiB: two parts.
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_FALSE(complete.front());
  std::vector<std::int32_t> newestFirst;
  for (const auto& part : parts) {
    for (auto it = part.rbegin(); it != part.rend(); ++it) newestFirst.push_back(it->time);
  }
  EXPECT_GE(newestFirst.size(), 240u * 1440);
  for (std::size_t i = 1; i < newestFirst.size(); ++i) {
    ASSERT_EQ(newestFirst[i - 1] - newestFirst[i], 60) << "bar " << i << ": one minute apart, none twice or missing";
  }
  ExpectStillServing(*server);
}
