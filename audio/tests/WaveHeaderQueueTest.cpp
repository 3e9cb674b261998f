#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/WaveHeaderQueue.h"

namespace {

TEST(WaveHeaderQueue, KeepsOrderAndHoldsSixteen) {
  TWaveHeaderQueue Queue;
  TWaveHeader Headers[17] = {};
  EXPECT_EQ(Queue.Pop(), nullptr);
  for (int Round = 0; Round < 3; ++Round) {  // wraps around the ring
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(Queue.Push(&Headers[i]));
    EXPECT_FALSE(Queue.Push(&Headers[16]));
    EXPECT_FALSE(Queue.Empty());
    for (int i = 0; i < 16; ++i) ASSERT_EQ(Queue.Pop(), &Headers[i]);
    EXPECT_TRUE(Queue.Empty());
    EXPECT_EQ(Queue.Pop(), nullptr);
  }
}

// Two producers, each cycling through its own eight headers, push while one consumer pops; a
// header is pushed again only after the consumer gave it back, as the device does. Every header
// must arrive once per push, and each producer's headers in its own order.
TEST(WaveHeaderQueue, TwoProducersAndOneConsumerLoseNothing) {
  constexpr int PerProducer = 8;
  constexpr int Pops = 40000;
  TWaveHeaderQueue Queue;
  TWaveHeader Headers[2][PerProducer] = {};
  std::atomic<bool> Free[2][PerProducer];
  for (auto& Row : Free) {
    for (auto& f : Row) f.store(true);
  }
  std::atomic<bool> Done{false};
  std::atomic<int> FailedPushes{0};

  auto Produce = [&](int p) {
    for (int n = 0; !Done.load(std::memory_order_relaxed); n = (n + 1) % PerProducer) {
      while (!Free[p][n].load(std::memory_order_acquire)) {
        if (Done.load(std::memory_order_relaxed)) return;
        std::this_thread::yield();
      }
      Free[p][n].store(false, std::memory_order_relaxed);
      if (!Queue.Push(&Headers[p][n])) FailedPushes.fetch_add(1);
    }
  };
  std::thread A(Produce, 0), B(Produce, 1);

  int Expected[2] = {0, 0};
  int OutOfOrder = 0;
  for (int Popped = 0; Popped < Pops;) {
    TWaveHeader* Header = Queue.Pop();
    if (!Header) {
      std::this_thread::yield();
      continue;
    }
    const int p = Header >= &Headers[1][0] ? 1 : 0;
    const int n = static_cast<int>(Header - &Headers[p][0]);
    if (n != Expected[p]) ++OutOfOrder;
    Expected[p] = (n + 1) % PerProducer;
    Free[p][n].store(true, std::memory_order_release);
    ++Popped;
  }
  Done.store(true);
  A.join();
  B.join();
  EXPECT_EQ(OutOfOrder, 0);
  EXPECT_EQ(FailedPushes.load(), 0);
}

}  // namespace
