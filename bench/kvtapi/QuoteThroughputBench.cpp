// Quotes per second from the data manager through the data library to a reader thread: one
// underlying and 400 of its options, all subscribed one by one as the engine does, every instrument
// ticking every millisecond.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "DalmuxProcess.h"
#include "KvtClient.h"
#include "platform/kvtapi/wire/MessageLayout.h"
#include "platform/kvtapi/wire/RecordCodec.h"
#include "platform/threads/Wait.h"

namespace {

namespace kvt = plat::kvt;
using dalmux_test::DalmuxOptions;
using dalmux_test::DalmuxProcess;
using dalmux_test::KvtClient;
using dalmux_test::KvtLibrary;

// 20 strikes x 10 monthly expirations x call and put = 400 options.
constexpr char kUniverse[] =
    "underlying BNC equity 100 0.30 Bench Corp\n"
    "root BNC 1 20 1-10\n";

// Holds the data manager process and client for every run. A non-empty error means setup stopped
// at that step, and options counts the subscribed contracts.
struct Feed {
  std::unique_ptr<DalmuxProcess> server;
  std::unique_ptr<KvtClient> client;
  std::string error;
  int options = 0;
};

// The static is built on the first call only, so the tickMs of any later call is ignored.
Feed& SharedFeed(int tickMs) {
  static Feed feed = [tickMs] {
    Feed f;
    DalmuxOptions options;
    options.universe = kUniverse;
    options.tickMs = tickMs;
    options.activity = 1.0;
    f.server = std::make_unique<DalmuxProcess>(options);
    if (!f.server->Start()) {
      f.error = "dalmux did not start: " + f.server->Output();
      return f;
    }
    f.client = std::make_unique<KvtClient>(f.server->LocalHost(), options.user, options.password, KVT_CONN_DATA_MANAGER);
    // This waits up to 10,000 ms for the client to report the connected status.
    if (!f.client->WaitStatus(KVT_STATUS_CONNECTED, 10000)) {
      f.error = "no connection";
      return f;
    }
    // Subscribe the underlying and every option of the strike list, one by one.
    f.client->Send("BNC", KVT_KIND_SUBSCRIPTION);
    f.client->Send("LIST_BNC *", KVT_KIND_LIST);
    // Messages are collected until the last one is the status for the list request, or until
    // 10,000 ms pass.
    const auto answer = f.client->ReadUntil(
        [](const std::vector<dalmux_test::Message>& all) {
          return !all.empty() && all.back().type == kvt::kMsgStatus && all.back().symbol == "LIST_BNC *";
        },
        10000);
    for (const auto& message : answer) {
      kvt::ParsedRecord record;
      std::string error;
      // Non-record messages and records that fail to parse are skipped.
      if (message.type != kvt::kMsgRecord || !kvt::ParseRecord(message.data, record, error)) continue;
      for (const auto& field : record.fields) {
        std::vector<kvt::OptionContract> contracts;
        // Only option block fields are decoded, and each contract in them gets its own
        // subscription.
        if (field.id != kvt::field::kOptionBlock || !kvt::DecodeOptionBlock(field.value, contracts)) continue;
        for (const auto& contract : contracts) {
          f.client->Send(contract.symbol, KVT_KIND_SUBSCRIPTION);
          ++f.options;
        }
      }
    }
    return f;
  }();
  return feed;
}

void BM_QuotesToReader(benchmark::State& state) {
  Feed& feed = SharedFeed(1);
  if (!feed.error.empty()) {
    state.SkipWithError(feed.error.c_str());
    return;
  }
  state.counters["options"] = feed.options;
  const auto& lib = KvtLibrary::Get();
  // The read buffer starts at 4096 bytes and grows whenever a message needs more.
  std::vector<std::uint8_t> data(4096);
  char symbol[256];
  std::int64_t quotes = 0;
  std::int64_t batches = 0;
  for (auto _ : state) {
    // Each iteration lasts until 10,000 quotes have been read.
    std::int64_t wanted = 10000;
    while (wanted > 0) {
      // A wake is counted after every wait, whether the event fired or the 100 ms ran out.
      plat::WaitForSingleObject(feed.client->Event(), 100);
      ++batches;
      for (;;) {
        std::int32_t type = 0, subtype = 0;
        std::int32_t size = static_cast<std::int32_t>(data.size());
        const int result = lib.ReadMessage(feed.client->Handle(), &type, &subtype, symbol, sizeof symbol, data.data(), &size);
        // On a buffer error the call reports the needed size in size, so the buffer is resized and
        // the same read is retried.
        if (result == KVT_ERR_BUFFER) {
          data.resize(static_cast<std::size_t>(size));
          continue;
        }
        // Any other result ends the drain until the next wake.
        if (result != KVT_OK) break;
        // Only the two long quote message types count as quotes; other messages are read and
        // dropped.
        if (type == kvt::kMsgGeneralLong || type == kvt::kMsgInternationalLong) {
          ++quotes;
          --wanted;
        }
      }
    }
  }
  state.SetItemsProcessed(quotes);
  state.counters["quotes/s"] = benchmark::Counter(static_cast<double>(quotes), benchmark::Counter::kIsRate);
  // This is the average number of quotes read per wake.
  state.counters["reads per wake"] = benchmark::Counter(static_cast<double>(quotes) / static_cast<double>(batches));
}

// Running for at least three seconds of real time evens out the tick timing.
BENCHMARK(BM_QuotesToReader)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
