#include "synth/TickWorkers.h"

#include <chrono>

namespace {

// A thread waiting for the other side first spins briefly, then keeps yielding its core for a
// while, and only then sleeps in the kernel. Ticks come every tenth of a millisecond or so while
// rendering, and waking a sleeping thread costs tens of microseconds, as much as the work itself;
// yielding instead of spinning leaves the core to whoever needs it when the machine is busy.
constexpr int Spins = 200;
constexpr std::chrono::microseconds YieldFor{500};

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Waits until Value no longer holds Old; returns the new value (acquire).
template <typename T>
T WaitForChange(const std::atomic<T>& Value, T Old) {
  for (int Spin = 0; Spin < Spins; ++Spin) {
    const T Now = Value.load(std::memory_order_acquire);
    if (Now != Old) return Now;
    CpuRelax();
  }
  const auto YieldUntil = std::chrono::steady_clock::now() + YieldFor;
  for (;;) {
    const T Now = Value.load(std::memory_order_acquire);
    if (Now != Old) return Now;
    if (std::chrono::steady_clock::now() < YieldUntil) std::this_thread::yield();
    else Value.wait(Old, std::memory_order_acquire);
  }
}

}  // namespace

TTickWorkers::TTickWorkers(int Threads) {
  Workers.reserve(Threads > 1 ? Threads - 1 : 0);
  for (int Index = 1; Index < Threads; ++Index) Workers.emplace_back([this, Index] { WorkerLoop(Index); });
}

TTickWorkers::~TTickWorkers() {
  Stopping.store(true, std::memory_order_relaxed);
  Generation.fetch_add(1, std::memory_order_release);
  Generation.notify_all();
  for (std::thread& Worker : Workers) Worker.join();
}

void TTickWorkers::Run(TMethod<int> Job) {
  CurrentJob = Job;
  Pending.store(static_cast<int>(Workers.size()), std::memory_order_relaxed);
  Generation.fetch_add(1, std::memory_order_release);
  Generation.notify_all();
  Job(0);
  for (int Left = Pending.load(std::memory_order_acquire); Left != 0;) Left = WaitForChange(Pending, Left);
}

void TTickWorkers::WorkerLoop(int Index) {
  std::uint32_t Seen = 0;
  for (;;) {
    Seen = WaitForChange(Generation, Seen);
    if (Stopping.load(std::memory_order_relaxed)) return;
    CurrentJob(Index);
    if (Pending.fetch_sub(1, std::memory_order_acq_rel) == 1) Pending.notify_one();
  }
}
