#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "audio/WaveBufferQueue.h"

namespace {

TEST(WaveBufferQueue, KeepsOrderAndHoldsSixteen) {
  TWaveBufferQueue Queue;
  Queue.Clear();
  TWaveBuffer Buffers[17] = {};
  EXPECT_EQ(Queue.Pop(), nullptr);
  EXPECT_TRUE(Queue.Empty());
  for (int Round = 0; Round < 3; ++Round) {  // wraps around the ring
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(Queue.Push(Buffers[i]));
    EXPECT_FALSE(Queue.Push(Buffers[16]));
    EXPECT_FALSE(Queue.Empty());
    for (int i = 0; i < 16; ++i) ASSERT_EQ(Queue.Pop(), &Buffers[i]);
    EXPECT_TRUE(Queue.Empty());
    EXPECT_EQ(Queue.Pop(), nullptr);
  }
  // Half full, across the end of the ring, then cleared.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Queue.Push(Buffers[i]));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Queue.Pop(), &Buffers[i]);
  for (int i = 10; i < 16; ++i) ASSERT_TRUE(Queue.Push(Buffers[i]));
  for (int i = 5; i < 16; ++i) ASSERT_EQ(Queue.Pop(), &Buffers[i]);
  ASSERT_TRUE(Queue.Push(Buffers[0]));
  Queue.Clear();
  EXPECT_TRUE(Queue.Empty());
  EXPECT_EQ(Queue.Pop(), nullptr);
}

// One producer cycles through sixteen buffers while one consumer pops, as the device's owner and
// the device do: a buffer is pushed again only after the consumer gave it back. Before each push
// the producer writes a running number into the buffer, so the consumer checks both the order
// and that what it pops was published whole. Halfway, the producer's role passes to a second
// thread, as it passes from the control thread to the device thread at Start. Run under
// ThreadSanitizer too: no report.
TEST(WaveBufferQueue, OneProducerAndOneConsumerLoseNothingWhenTheProducerChangesThread) {
  constexpr int Count = 16;
  constexpr std::uint32_t Pushes = 40000;
  TWaveBufferQueue Queue;
  Queue.Clear();
  TWaveBuffer Buffers[Count] = {};
  std::atomic<bool> Free[Count];
  for (auto& f : Free) f.store(true);
  std::atomic<bool> GiveUp{false};
  std::atomic<int> FailedPushes{0};

  // Pushes numbers First .. Last - 1, buffer n % Count for number n.
  auto Produce = [&](std::uint32_t First, std::uint32_t Last) {
    for (std::uint32_t n = First; n < Last; ++n) {
      const int i = static_cast<int>(n % Count);
      while (!Free[i].load(std::memory_order_acquire)) {
        if (GiveUp.load(std::memory_order_relaxed)) return;
        std::this_thread::yield();
      }
      Free[i].store(false, std::memory_order_relaxed);
      Buffers[i].Size = n;  // plain data, published by the push
      if (!Queue.Push(Buffers[i])) FailedPushes.fetch_add(1);
    }
  };
  std::thread Producer([&] {
    std::thread First(Produce, 0u, Pushes / 2);
    First.join();
    std::thread Second(Produce, Pushes / 2, Pushes);
    Second.join();
  });

  std::uint32_t Expected = 0;
  int OutOfOrder = 0, WrongBuffer = 0;
  const auto Limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Expected < Pushes && std::chrono::steady_clock::now() < Limit) {
    TWaveBuffer* Buffer = Queue.Pop();
    if (!Buffer) {
      std::this_thread::yield();
      continue;
    }
    const int i = static_cast<int>(Buffer - Buffers);
    if (Buffer->Size != Expected) ++OutOfOrder;
    if (i != static_cast<int>(Expected % Count)) ++WrongBuffer;
    Expected = Buffer->Size + 1;
    Free[i].store(true, std::memory_order_release);
  }
  GiveUp.store(true);
  Producer.join();
  EXPECT_EQ(Expected, Pushes);
  EXPECT_EQ(OutOfOrder, 0);
  EXPECT_EQ(WrongBuffer, 0);
  EXPECT_EQ(FailedPushes.load(), 0);
  EXPECT_TRUE(Queue.Empty());
}

// The producer pushes as fast as the ring has room, running numbers through a few buffers, so the
// queue runs full and empty over and over: a full queue refuses and the push is tried again, and
// nothing is lost or taken twice.
TEST(WaveBufferQueue, AFullQueueRefusesAndLosesNothing) {
  constexpr std::uint32_t Pushes = 100000;
  TWaveBufferQueue Queue;
  Queue.Clear();
  // The pointer carries the number: buffer n % 64 of a table, checked against the count popped.
  static TWaveBuffer Table[64];
  std::atomic<bool> GiveUp{false};
  std::atomic<std::uint32_t> Refused{0};
  std::thread Producer([&] {
    for (std::uint32_t n = 0; n < Pushes && !GiveUp.load(std::memory_order_relaxed); ++n) {
      while (!Queue.Push(Table[n % 64])) {
        Refused.fetch_add(1, std::memory_order_relaxed);
        if (GiveUp.load(std::memory_order_relaxed)) return;
        std::this_thread::yield();
      }
    }
  });
  std::uint32_t Popped = 0, Wrong = 0;
  const auto Limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Popped < Pushes && std::chrono::steady_clock::now() < Limit) {
    TWaveBuffer* Buffer = Queue.Pop();
    if (!Buffer) {
      std::this_thread::yield();
      continue;
    }
    if (Buffer != &Table[Popped % 64]) ++Wrong;
    ++Popped;
  }
  GiveUp.store(true);
  Producer.join();
  EXPECT_EQ(Popped, Pushes);
  EXPECT_EQ(Wrong, 0u);
  EXPECT_TRUE(Queue.Empty());
  std::printf("the producer found the queue full %u times\n", Refused.load());
}

}  // namespace
