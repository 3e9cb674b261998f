// The sleep timer on its own, on made-up buffers: the exact gains of its fade against the formula
// of its header (testsupport/Fades.h), where its end falls, the hold at the end, cancel and set
// again; and the main thread and the filling thread meeting under load (run it under
// ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "app/playback/SleepTimer.h"
#include "testsupport/Fades.h"

namespace {

constexpr int Frames = 1024;
using TBuffer = std::vector<std::int16_t>;

// Buffer Index of a made-up stream that covers the whole range of samples, both signs (so that
// truncation toward zero and rounding down differ), and is never silent.
TBuffer Made(std::int64_t Index) {
  std::mt19937 Random(static_cast<std::uint32_t>(Index));
  TBuffer Samples(2 * Frames);
  for (std::int16_t& Sample : Samples) Sample = static_cast<std::int16_t>(Random() % 65535 - 32767);
  return Samples;
}

// The filling thread's part for one buffer in which the piece is heard: the buffer as heard, and
// whether it was the timer's last.
struct THeard {
  TBuffer Samples;
  bool Last;
};
THeard Hear(TSleepTimer& Timer, std::int64_t Index) {
  THeard Result{Made(Index), false};
  Timer.TakeRequest();
  Result.Last = Timer.Heard(Result.Samples.data());
  return Result;
}

TEST(SleepTimer, FadesTheLastFramesBeforeItsEndRoundedUpToABuffer) {
  const struct {
    const char* Name;
    std::int64_t Set;
    int Buffers;              // heard until the end: E / 1024
    std::int64_t FadeFrames;  // L
  } Cases[] = {
      {"shorter than 30 s: the fade is all of it, over three buffers", 2500, 3, 2500},
      {"a whole buffer: the fade is the pause's", 1024, 1, 1024},
      {"a frame more than a buffer: a second buffer, fading from the first's last frame", 1025, 2, 1025},
      {"one frame: a buffer at full level, its last frame at 1/1", 1, 1, 1},
      {"longer than 30 s: the last 30 s fade", 1323000 + 3000, 1295, 1323000},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(TSleepTimer::EndFrames(Case.Set), std::int64_t{Case.Buffers} * Frames);
    EXPECT_EQ(TSleepTimer::FadeFrames(Case.Set), Case.FadeFrames);
    TSleepTimer Timer;
    Timer.Set(Case.Set);
    EXPECT_EQ(Timer.RemainingFrames(), std::int64_t{Case.Buffers} * Frames) << "set, not yet taken";
    const std::int64_t FadeStart = std::int64_t{Case.Buffers} * Frames - Case.FadeFrames;
    TBuffer Final;
    for (int b = 0; b < Case.Buffers; ++b) {
      const THeard Heard = Hear(Timer, b);
      ASSERT_EQ(Heard.Last, b == Case.Buffers - 1) << "buffer " << b;
      const std::int64_t First = std::int64_t{b} * Frames;
      if (First + Frames <= FadeStart) {
        ASSERT_TRUE(Heard.Samples == Made(b)) << "buffer " << b << " is before the fade";
      } else {
        ASSERT_TRUE(Heard.Samples == WithSleepFade(Made(b), Case.Set, First)) << "buffer " << b;
      }
      if (b < Case.Buffers - 1) {
        EXPECT_EQ(Timer.RemainingFrames(), std::int64_t{Case.Buffers - 1 - b} * Frames);
      }
      Final = Heard.Samples;
    }
    // The last frame is at 1/L.
    const TBuffer Input = Made(Case.Buffers - 1);
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(Final[2 * (Frames - 1) + c], std::int16_t(Input[2 * (Frames - 1) + c] / Case.FadeFrames));
    }
    EXPECT_TRUE(Hear(Timer, 0).Samples == Made(0)) << "after the end the timer leaves buffers alone";
  }
}

TEST(SleepTimer, TheFadesFirstFrameIsAtFullLevelAndNegativeSamplesTruncateTowardZero) {
  // 2500 frames: E = 3072, the fade from frame 572 of the first buffer.
  TSleepTimer Timer;
  Timer.Set(2500);
  TBuffer Ones(2 * Frames, -1);
  Ones[2 * 572] = 32767;
  Timer.TakeRequest();
  ASSERT_FALSE(Timer.Heard(Ones.data()));
  EXPECT_EQ(Ones[2 * 572], 32767) << "k = 0: (L - 0) / L";
  EXPECT_EQ(Ones[2 * 571 + 1], -1) << "before the fade";
  // -1 * (L - k) / L is -0.x: 0 when truncated, -1 when rounded down.
  EXPECT_EQ(Ones[2 * 573 + 1], 0);
  EXPECT_EQ(Ones[2 * 1023], 0);
}

TEST(SleepTimer, IsOffUntilSetAndAfterCancelAndASecondSetStartsAfresh) {
  TSleepTimer Timer;
  EXPECT_EQ(Timer.RemainingFrames(), std::nullopt);
  for (int b = 0; b < 3; ++b) {
    const THeard Heard = Hear(Timer, b);
    EXPECT_FALSE(Heard.Last);
    EXPECT_TRUE(Heard.Samples == Made(b)) << "no timer: nothing changes";
  }
  Timer.Set(3000);  // E = 3072: the fade from frame 72
  EXPECT_FALSE(Hear(Timer, 0).Last);
  EXPECT_EQ(Timer.RemainingFrames(), 2048);
  Timer.Set(3000);  // again: counts from its start
  EXPECT_EQ(Timer.RemainingFrames(), 3072);
  EXPECT_TRUE(Hear(Timer, 1).Samples == WithSleepFade(Made(1), 3000, 0));
  EXPECT_FALSE(Hear(Timer, 2).Last);
  Timer.Cancel();
  EXPECT_EQ(Timer.RemainingFrames(), std::nullopt);
  for (int b = 3; b < 8; ++b) {
    const THeard Heard = Hear(Timer, b);
    EXPECT_FALSE(Heard.Last) << "cancelled: no end";
    EXPECT_TRUE(Heard.Samples == Made(b)) << "cancelled: full level";
  }
  EXPECT_FALSE(Timer.RanOut());
  EXPECT_FALSE(Timer.Holding());
}

TEST(SleepTimer, HoldsTheSoundFromItsEndUntilTheMainThreadTakesOver) {
  TSleepTimer Timer;
  Timer.Set(1500);
  EXPECT_FALSE(Hear(Timer, 0).Last);
  EXPECT_FALSE(Timer.Holding());
  EXPECT_FALSE(Timer.RanOut());
  EXPECT_TRUE(Hear(Timer, 1).Last);
  EXPECT_TRUE(Timer.Holding());
  EXPECT_TRUE(Timer.RanOut());
  EXPECT_EQ(Timer.RemainingFrames(), std::nullopt) << "off at its end";
  Timer.TakeRequest();
  EXPECT_TRUE(Timer.Holding()) << "until the main thread takes over, whatever the buffers";
  Timer.TakeOver();
  EXPECT_FALSE(Timer.Holding());
  EXPECT_FALSE(Timer.RanOut());
  // Set again after an end: a new timer that ends and holds in its turn.
  Timer.Set(1024);
  EXPECT_TRUE(Hear(Timer, 2).Last);
  EXPECT_TRUE(Timer.RanOut());
  EXPECT_TRUE(Timer.Holding());
}

// The main thread sets, cancels and reads the timer while another thread fills buffers as fast as
// it can. Every timer left to run ends, is seen off at its end and stays ended until taken over;
// a cancelled one never ends; the time left never exceeds the timer's.
TEST(SleepTimer, MainAndFillingThreadsUnderLoad) {
  TSleepTimer Timer;
  std::atomic<bool> Done{false};
  std::atomic<std::int64_t> Buffers{0};
  std::thread Filling([&] {
    TBuffer Samples(2 * Frames, 1000);
    while (!Done.load()) {
      Timer.TakeRequest();
      if (!Timer.Holding()) Timer.Heard(Samples.data());
      Buffers.fetch_add(1);
    }
  });
  const auto WaitBuffers = [&](std::int64_t Count) {
    const std::int64_t Until = Buffers.load() + Count;
    while (Buffers.load() < Until) std::this_thread::yield();
  };
  std::mt19937 Random(3);
  // The rounds, in a function of their own so that a failed assertion still lets the filling
  // thread be joined.
  const auto Rounds = [&] {
    for (int Round = 0; Round < 300; ++Round) {
      if (Random() % 4 == 0) {
        // Too long to end within any pause of this thread (a day of frames), then cancelled.
        Timer.Set(std::int64_t{86400} * 44100);
        WaitBuffers(Random() % 3);
        const std::optional<std::int64_t> Left = Timer.RemainingFrames();
        ASSERT_TRUE(Left.has_value());
        EXPECT_LE(*Left, TSleepTimer::EndFrames(std::int64_t{86400} * 44100));
        Timer.Cancel();
        WaitBuffers(3);
        EXPECT_FALSE(Timer.RanOut());
        EXPECT_EQ(Timer.RemainingFrames(), std::nullopt);
        continue;
      }
      const std::int64_t Set = 1 + Random() % 4000;
      Timer.Set(Set);
      // E / 1024 buffers heard once the request is taken, which is soon: a thousand buffers is
      // far more than a request takes to reach the other thread, even while it spins through
      // buffers that hold no sound. Counted after the set: this thread may be held up between
      // any two steps.
      const std::int64_t Start = Buffers.load();
      const std::int64_t Latest = Start + 1000 + TSleepTimer::EndFrames(Set) / Frames;
      for (;;) {
        const std::int64_t Filled = Buffers.load();  // before the look at the end: counted after it
        if (Timer.RanOut()) break;
        ASSERT_LE(Filled, Latest) << "no end after " << Set << " frames";
        const std::optional<std::int64_t> Left = Timer.RemainingFrames();
        if (Left) {
          EXPECT_LE(*Left, TSleepTimer::EndFrames(Set));
        }
        std::this_thread::yield();
      }
      EXPECT_EQ(Timer.RemainingFrames(), std::nullopt) << "seen ended, and off";
      WaitBuffers(2);
      EXPECT_TRUE(Timer.RanOut()) << "the end stays until taken over";
      Timer.TakeOver();
    }
  };
  Rounds();
  Done = true;
  Filling.join();
}

}  // namespace
