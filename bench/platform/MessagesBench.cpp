// Cross-thread SendMessage round trips and PostMessage throughput, each measured in the same
// iterations as the same exchange written directly on std::mutex + std::condition_variable, so the
// printed ratio shows what the message layer costs over the bare hand-off.

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/messages/Window.h"
#include "platform/threads/Event.h"
#include "platform/threads/Thread.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr plat::UINT kRequest = plat::WM_USER + 1;
constexpr plat::UINT kQuote = plat::WM_USER + 2;
constexpr int kBatch = 200;  // small batches, alternating, so both sides see the same machine load

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Where the two sides of an exchange run. A round trip costs mostly the wake-up of a sleeping
// thread, which depends far more on where the scheduler puts the threads than on the code; pinning
// both the layer's pair and the bare pair the same way makes the two comparable.
enum Placement { kUnpinned = 0, kOneCpu = 1, kTwoCpus = 2 };

// The CPUs the process may use, as they were before any pinning (threads inherit a pin).
const cpu_set_t& AllowedCpus() {
  static const cpu_set_t allowed = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return set;
  }();
  return allowed;
}

// Pins the calling thread to the first (side 0) or second (side 1) allowed CPU; with kOneCpu both
// sides share the first. No-op when unpinned.
void Pin(int placement, int side) {
  if (placement == kUnpinned) return;
  const cpu_set_t& allowed = AllowedCpus();
  const int wanted = placement == kOneCpu ? 0 : side;
  int seen = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed) || seen++ != wanted) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    return;
  }
}

// Restores the calling thread's affinity when it goes out of scope.
class PinScope {
 public:
  PinScope(int placement, int side) {
    AllowedCpus();
    pthread_getaffinity_np(pthread_self(), sizeof saved_, &saved_);
    Pin(placement, side);
  }
  ~PinScope() { pthread_setaffinity_np(pthread_self(), sizeof saved_, &saved_); }

 private:
  cpu_set_t saved_;
};

// The receiving side of the layer: a thread with one window and the usual message loop. The window
// answers a request with wParam + 1 and counts quotes, setting an event at every batch end.
class ReceiverThread {
 public:
  explicit ReceiverThread(int placement) {
    current_ = this;  // one receiver at a time; its procedure finds it here, as the engine's does
    thread_.Start([this, placement] {
      Pin(placement, 1);
      plat::RegisterClass("VelmoraBenchReceiver", Proc);
      hwnd_ = plat::CreateWindow("VelmoraBenchReceiver");
      ready_.Set();
      plat::MSG msg;
      while (plat::GetMessage(&msg, nullptr, 0, 0) > 0) plat::DispatchMessage(&msg);
    });
    ready_.Wait();
  }
  ~ReceiverThread() {
    plat::PostThreadMessage(thread_.Id(), plat::WM_QUIT, 0, 0);
    thread_.Join();
  }
  plat::HWND Window() const { return hwnd_; }
  plat::Event& BatchDone() { return batchDone_; }

 private:
  static plat::LRESULT Proc(plat::HWND, plat::UINT message, plat::WPARAM w, plat::LPARAM l) {
    if (message == kRequest) return static_cast<plat::LRESULT>(w) + 1;
    if (message == kQuote && l != 0) current_->batchDone_.Set();  // lParam marks the last of a batch
    return 0;
  }

  static inline ReceiverThread* current_ = nullptr;

  plat::Thread thread_;
  plat::HWND hwnd_ = nullptr;
  plat::Event ready_{true};
  plat::Event batchDone_{false};
};

// The bare ping-pong: one request flag, one reply flag, one condition variable each way.
class BarePingPong {
 public:
  explicit BarePingPong(int placement)
      : server_([this, placement] {
          Pin(placement, 1);
          std::unique_lock lock(mutex_);
          for (;;) {
            requestCv_.wait(lock, [this] { return request_ || stop_; });
            if (stop_) return;
            request_ = false;
            reply_ = value_ + 1;
            replied_ = true;
            replyCv_.notify_one();
          }
        }) {}
  ~BarePingPong() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    requestCv_.notify_one();
    server_.join();
  }
  long RoundTrip(long value) {
    std::unique_lock lock(mutex_);
    value_ = value;
    request_ = true;
    requestCv_.notify_one();
    replyCv_.wait(lock, [this] { return replied_; });
    replied_ = false;
    return reply_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable requestCv_, replyCv_;
  bool request_ = false, replied_ = false, stop_ = false;
  long value_ = 0, reply_ = 0;
  std::thread server_;
};

// The bare queue: the producer pushes and notifies; the consumer pops one item at a time and handles
// it outside the lock, as any consumer that runs a handler must.
class BareQueue {
 public:
  struct Item {
    long w;
    long last;
  };
  explicit BareQueue(int placement)
      : consumer_([this, placement] {
          Pin(placement, 1);
          for (;;) {
            Item item;
            {
              std::unique_lock lock(mutex_);
              cv_.wait(lock, [this] { return !items_.empty() || stop_; });
              if (items_.empty()) return;
              item = items_.front();
              items_.pop_front();
            }
            if (item.last != 0) {
              std::lock_guard lock(mutex_);
              batchDone_ = true;
              doneCv_.notify_one();
            }
          }
        }) {}
  ~BareQueue() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cv_.notify_one();
    consumer_.join();
  }
  void Push(Item item) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(item);
    }
    cv_.notify_one();
  }
  void WaitBatch() {
    std::unique_lock lock(mutex_);
    doneCv_.wait(lock, [this] { return batchDone_; });
    batchDone_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_, doneCv_;
  std::deque<Item> items_;
  bool stop_ = false, batchDone_ = false;
  std::thread consumer_;
};

void ReportRatio(benchmark::State& state, double layerSeconds, double bareSeconds, double operations) {
  state.counters["layer_ns"] = layerSeconds * 1e9 / operations;
  state.counters["bare_ns"] = bareSeconds * 1e9 / operations;
  state.counters["ratio"] = layerSeconds / bareSeconds;
  state.SetItemsProcessed(static_cast<int64_t>(operations));
}

void BM_SendMessageRoundTrip(benchmark::State& state) {
  const int placement = static_cast<int>(state.range(0));
  PinScope pin(placement, 0);
  ReceiverThread receiver(placement);
  BarePingPong bare(placement);
  double layer = 0, baseline = 0;
  long sum = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) sum += plat::SendMessage(receiver.Window(), kRequest, i, 0);
    const auto layerTime = Clock::now() - start;
    start = Clock::now();
    for (int i = 0; i < kBatch; ++i) sum += bare.RoundTrip(i);
    baseline += Seconds(Clock::now() - start);
    layer += Seconds(layerTime);
    state.SetIterationTime(Seconds(layerTime));
  }
  benchmark::DoNotOptimize(sum);
  ReportRatio(state, layer, baseline, static_cast<double>(state.iterations()) * kBatch);
}
BENCHMARK(BM_SendMessageRoundTrip)
    ->ArgName("placement")
    ->Arg(kUnpinned)
    ->Arg(kOneCpu)
    ->Arg(kTwoCpus)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_PostMessageThroughput(benchmark::State& state) {
  const int placement = static_cast<int>(state.range(0));
  const int batch = static_cast<int>(state.range(1));
  PinScope pin(placement, 0);
  ReceiverThread receiver(placement);
  BareQueue bare(placement);
  double layer = 0, baseline = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < batch; ++i) plat::PostMessage(receiver.Window(), kQuote, i, i == batch - 1);
    receiver.BatchDone().Wait();
    const auto layerTime = Clock::now() - start;
    start = Clock::now();
    for (int i = 0; i < batch; ++i) bare.Push({i, i == batch - 1});
    bare.WaitBatch();
    baseline += Seconds(Clock::now() - start);
    layer += Seconds(layerTime);
    state.SetIterationTime(Seconds(layerTime));
  }
  ReportRatio(state, layer, baseline, static_cast<double>(state.iterations()) * batch);
}
BENCHMARK(BM_PostMessageThroughput)
    ->ArgNames({"placement", "batch"})
    ->Args({kUnpinned, 10000})
    ->Args({kOneCpu, 10000})
    ->Args({kTwoCpus, 10000})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
