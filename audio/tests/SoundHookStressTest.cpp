// The render hook is installed and cleared on one thread while another fills buffers, as the main
// thread and the device thread do. Run under ThreadSanitizer: no report, and every fill must call
// a routine with the object it was installed with, or nothing at all.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "audio/SoundOut.h"

namespace {

struct THookObject {
  std::int16_t Tag;
  std::atomic<int> Calls{0};
  std::atomic<int> WrongObject{0};
};

template <std::int16_t Tag>
void RenderTag(void* Self) {
  auto* Object = static_cast<THookObject*>(Self);
  if (Object->Tag != Tag) Object->WrongObject.fetch_add(1, std::memory_order_relaxed);
  for (int i = 0; i < 2048; ++i) SoundTarget[i] = Tag;
  Object->Calls.fetch_add(1, std::memory_order_relaxed);
}

TEST(SoundHookStress, SetAndClearWhileFillsRun) {
  SoundResetUnit();
  THookObject A{11}, B{22};
  const TMethod<> HookA{&RenderTag<11>, &A};
  const TMethod<> HookB{&RenderTag<22>, &B};
  std::atomic<bool> Stop{false};
  std::atomic<int> Silent{0}, Mixed{0};

  std::thread Filler([&] {
    std::vector<std::int16_t> Buffer(2048);
    while (!Stop.load(std::memory_order_relaxed)) {
      SoundFill(Buffer.data(), 4096);
      const std::int16_t First = Buffer[0];
      for (std::int16_t s : Buffer) {
        if (s != First) {
          Mixed.fetch_add(1, std::memory_order_relaxed);
          break;
        }
      }
      if (First == 0) Silent.fetch_add(1, std::memory_order_relaxed);
    }
  });

  // Until each of the three states has been seen by the filler many times, or a generous limit.
  const auto Limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  constexpr int Enough = 500;
  while ((A.Calls.load() < Enough || B.Calls.load() < Enough || Silent.load() < Enough) &&
         std::chrono::steady_clock::now() < Limit) {
    SoundSetRenderHook(&HookA);
    std::this_thread::yield();
    SoundSetRenderHook(&HookB);
    std::this_thread::yield();
    SoundClearRenderHook();
    std::this_thread::yield();
  }
  Stop.store(true);
  Filler.join();

  EXPECT_GE(A.Calls.load(), Enough);
  EXPECT_GE(B.Calls.load(), Enough);
  EXPECT_GE(Silent.load(), Enough);
  EXPECT_EQ(A.WrongObject.load() + B.WrongObject.load(), 0);
  EXPECT_EQ(Mixed.load(), 0);
  SoundResetUnit();
}

}  // namespace
