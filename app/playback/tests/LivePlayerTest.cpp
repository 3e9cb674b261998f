// The window's render hook on its own: switching pieces, pausing and the sleep timer, buffer by
// buffer, against the pieces rendered alone with the fades applied as documented; and the
// hand-over between the main thread and the filling thread under load (run it under
// ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/piece/tests/PieceRendering.h"
#include "app/playback/LivePlayer.h"
#include "audio/SoundOut.h"
#include "testsupport/Fades.h"

namespace {

constexpr int Frames = TLivePlayer::BufferFrames;
using TBuffer = std::vector<std::int16_t>;

std::unique_ptr<TPiece> Composed(std::int32_t Seed) {
  auto Piece = std::make_unique<TPiece>();
  StartUpWithoutWindow(*Piece, Seed);
  return Piece;
}

// What a buffer should hold: buffer Index of the piece for Seed at a gain, or silence.
struct TExpected {
  std::int32_t Seed = 0;
  int Index = -1;  // -1: silence
  TGain Gain = TGain::Full;
};
TExpected Piece(std::int32_t Seed, int Index, TGain Gain = TGain::Full) { return {Seed, Index, Gain}; }
const TExpected Silent{};
constexpr TGain Out = TGain::Out, In = TGain::In;

TBuffer Expect(const TExpected& E, std::map<std::int32_t, std::vector<std::int16_t>>& Alone) {
  if (E.Index < 0) return TBuffer(2 * Frames, 0);
  auto Found = Alone.find(E.Seed);
  if (Found == Alone.end()) Found = Alone.emplace(E.Seed, RenderPiece(E.Seed, 8 * Frames)).first;
  return WithGain(TBuffer(Found->second.begin() + 2 * Frames * E.Index,
                          Found->second.begin() + 2 * Frames * (E.Index + 1)),
                  E.Gain);
}

// A step of the main thread between buffers: R renders a buffer, O offers the piece for Seed,
// P pauses, U resumes; for the sleep timer, S sets it (to the frames PlaySteps is given), C cancels it,
// and T is what the window's player does at its end (pause, then take over). B is the device
// taking back the last Seed frames it was given: the next buffer starts that much earlier.
struct TStep {
  char Op;
  std::int32_t Seed = 0;
};

// Renders one buffer as the sound service does: cleared, at the stream frame after the last one
// (or where a take-back moved it).
void RenderInto(TLivePlayer& Player, std::int16_t* Buffer, std::uint64_t& NextFrame) {
  std::fill(Buffer, Buffer + 2 * Frames, std::int16_t{0});
  SoundTarget = Buffer;
  SoundTargetFrame = NextFrame;
  Player.RenderAudio();
  NextFrame += Frames;
}

// The buffers rendered by the steps, and the stream frame each started at.
std::vector<TBuffer> PlaySteps(TLivePlayer& Player, const std::vector<TStep>& Steps, std::int64_t TimerFrames = 0,
                               std::vector<std::uint64_t>* Starts = nullptr) {
  std::vector<TBuffer> Got;
  TSleepTimer& Timer = Player.SleepTimer();
  std::uint64_t NextFrame = 1000000;  // the device's count need not start at 0
  for (const TStep& Step : Steps) {
    switch (Step.Op) {
      case 'R':
        Got.emplace_back(2 * Frames, 0);
        if (Starts) Starts->push_back(NextFrame - 1000000);
        RenderInto(Player, Got.back().data(), NextFrame);
        break;
      case 'B': NextFrame -= static_cast<std::uint64_t>(Step.Seed); break;
      case 'O': Player.Offer(Composed(Step.Seed)); break;
      case 'P': Player.Pause(true); break;
      case 'U': Player.Pause(false); break;
      case 'S': Timer.Set(TimerFrames); break;
      case 'C': Timer.Cancel(); break;
      case 'T':
        if (!Timer.RanOut()) ADD_FAILURE() << "taken over before the timer's end";
        Player.Pause(true);
        Timer.TakeOver();
        break;
    }
  }
  return Got;
}

TEST(LivePlayer, SwitchesAndPausesGiveExactlyTheDocumentedStream) {
  const struct {
    const char* Name;
    std::int32_t Loaded;  // 0: nothing loaded
    std::vector<TStep> Steps;
    std::vector<TExpected> Buffers;
    std::int64_t Position;  // frames of the current piece rendered at the end
  } Cases[] = {
      {"another piece: the old one fades over one buffer, the new one starts at its first frame", 11,
       {{'R'}, {'R'}, {'O', 12}, {'R'}, {'R'}, {'R'}},
       {Piece(11, 0), Piece(11, 1), Piece(11, 2, Out), Piece(12, 0), Piece(12, 1)}, 2 * Frames},
      {"pause and resume: fade out, silence, fade in from the next frame", 11,
       {{'R'}, {'P'}, {'R'}, {'R'}, {'R'}, {'U'}, {'R'}, {'R'}},
       {Piece(11, 0), Piece(11, 1, Out), Silent, Silent, Piece(11, 2, In), Piece(11, 3)}, 4 * Frames},
      {"paused before anything is heard: the piece then starts at full level", 11,
       {{'P'}, {'R'}, {'R'}, {'U'}, {'R'}}, {Silent, Silent, Piece(11, 0)}, Frames},
      {"two offers before a buffer: only the later piece plays", 11,
       {{'R'}, {'O', 12}, {'O', 13}, {'R'}, {'R'}}, {Piece(11, 0), Piece(11, 1, Out), Piece(13, 0)}, Frames},
      {"an offer while paused: the new piece waits at its start and resumes at full level", 11,
       {{'R'}, {'P'}, {'R'}, {'R'}, {'O', 12}, {'R'}, {'U'}, {'R'}, {'R'}},
       {Piece(11, 0), Piece(11, 1, Out), Silent, Silent, Piece(12, 0), Piece(12, 1)}, 2 * Frames},
      {"an offer and a pause together: the old piece fades, the new one waits", 11,
       {{'R'}, {'O', 12}, {'P'}, {'R'}, {'R'}, {'U'}, {'R'}},
       {Piece(11, 0), Piece(11, 1, Out), Silent, Piece(12, 0)}, Frames},
      {"the same number again: the piece starts over", 11,
       {{'R'}, {'R'}, {'O', 11}, {'R'}, {'R'}}, {Piece(11, 0), Piece(11, 1), Piece(11, 2, Out), Piece(11, 0)},
       Frames},
      {"nothing loaded: silence until the first offer, which starts at once", 0,
       {{'R'}, {'O', 12}, {'R'}, {'R'}}, {Silent, Piece(12, 0), Piece(12, 1)}, 2 * Frames},
  };
  std::map<std::int32_t, std::vector<std::int16_t>> Alone;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TLivePlayer Player;
    if (Case.Loaded) Player.Load(Composed(Case.Loaded));
    const std::vector<TBuffer> Got = PlaySteps(Player, Case.Steps);
    ASSERT_EQ(Got.size(), Case.Buffers.size());
    for (std::size_t b = 0; b < Got.size(); ++b) EXPECT_TRUE(Got[b] == Expect(Case.Buffers[b], Alone)) << "buffer " << b;
    EXPECT_EQ(Player.PositionFrames(), Case.Position);
  }
  SoundTarget = nullptr;
}

// The sleep timer in the player: it counts the buffers heard, fading ones included and across a
// switch of piece, not the silent ones of a pause; its fade comes after the player's own; from its
// end the sound is silent until the main thread pauses the player and takes over (T).
TEST(LivePlayer, TheSleepTimerCountsWhatIsHeardAndHoldsTheSoundAtItsEnd) {
  struct TTimed {
    TTimed(TExpected Buffer, std::int64_t TimerFrame = -1) : Buffer(Buffer), TimerFrame(TimerFrame) {}
    TExpected Buffer;
    std::int64_t TimerFrame;  // the timer's frame at the buffer's first frame; -1: no timer
  };
  const struct {
    const char* Name;
    std::int64_t Timer;  // the frames set by S
    std::vector<TStep> Steps;
    std::vector<TTimed> Buffers;
    std::int64_t Position;
    bool RanOut;  // at the end, not taken over
  } Cases[] = {
      {"a pause holds the timer; its fade goes on after the resume", 4000,
       {{'S'}, {'R'}, {'R'}, {'P'}, {'R'}, {'R'}, {'R'}, {'U'}, {'R'}, {'R'}, {'R'}},
       {{Piece(11, 0), 0}, {Piece(11, 1), 1024}, {Piece(11, 2, Out), 2048}, Silent, Silent,
        {Piece(11, 3, In), 3072}, Silent, Silent},
       4 * Frames, true},
      {"a switch: the old piece's fading buffer counts, the new piece goes on with the timer", 5000,
       {{'S'}, {'R'}, {'R'}, {'O', 12}, {'R'}, {'R'}, {'R'}, {'R'}, {'R'}},
       {{Piece(11, 0), 0}, {Piece(11, 1), 1024}, {Piece(11, 2, Out), 2048}, {Piece(12, 0), 3072},
        {Piece(12, 1), 4096}, Silent, Silent},
       2 * Frames, true},
      {"held until taken over: a resume before that changes nothing; after it, a fade-in from the next frame",
       2048,
       {{'S'}, {'R'}, {'R'}, {'R'}, {'U'}, {'R'}, {'T'}, {'R'}, {'U'}, {'R'}, {'R'}},
       {{Piece(11, 0), 0}, {Piece(11, 1), 1024}, Silent, Silent, Silent, Piece(11, 2, In), Piece(11, 3)},
       4 * Frames, false},
      {"an end in a switch's fading buffer: the new piece waits at its start, then starts at full level",
       2048,
       {{'S'}, {'R'}, {'O', 12}, {'R'}, {'R'}, {'T'}, {'U'}, {'R'}},
       {{Piece(11, 0), 0}, {Piece(11, 1, Out), 1024}, Silent, Piece(12, 0)}, Frames, false},
      {"cancelled: full level from the next buffer, and no end", 3000,
       {{'S'}, {'R'}, {'C'}, {'R'}, {'R'}, {'R'}, {'R'}},
       {{Piece(11, 0), 0}, Piece(11, 1), Piece(11, 2), Piece(11, 3), Piece(11, 4)}, 5 * Frames, false},
      {"set while paused: it waits for the sound", 2048,
       {{'R'}, {'P'}, {'R'}, {'S'}, {'R'}, {'R'}, {'U'}, {'R'}, {'R'}, {'R'}},
       {Piece(11, 0), Piece(11, 1, Out), Silent, Silent, {Piece(11, 2, In), 0}, {Piece(11, 3), 1024}, Silent},
       4 * Frames, true},
  };
  std::map<std::int32_t, std::vector<std::int16_t>> Alone;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TLivePlayer Player;
    Player.Load(Composed(11));
    TSleepTimer& Timer = Player.SleepTimer();
    const std::vector<TBuffer> Got = PlaySteps(Player, Case.Steps, Case.Timer);
    ASSERT_EQ(Got.size(), Case.Buffers.size());
    for (std::size_t b = 0; b < Got.size(); ++b) {
      const TTimed& Want = Case.Buffers[b];
      TBuffer Expected = Expect(Want.Buffer, Alone);
      if (Want.TimerFrame >= 0) Expected = WithSleepFade(std::move(Expected), Case.Timer, Want.TimerFrame);
      EXPECT_TRUE(Got[b] == Expected) << "buffer " << b;
    }
    EXPECT_EQ(Player.PositionFrames(), Case.Position) << "nothing rendered while held";
    EXPECT_EQ(Timer.RanOut(), Case.RanOut);
  }
  SoundTarget = nullptr;
}

// A take-back: the next buffer starts at an earlier stream frame, and what the listener hears is
// each buffer from its frame on, in place of what was given before from there. The player goes on
// from the first frame not heard: a command's fade starts there, nothing of the piece is skipped
// or repeated, and a fade already given is never cut.
TEST(LivePlayer, AfterATakeBackTheStreamGoesOnFromTheFrameHeard) {
  struct TStretch {  // Count frames of the piece for Seed from its frame From, or silence (Seed 0)
    std::int32_t Seed;
    int From;
    int Count;
    TGain Gain = TGain::Full;  // Out and In: the player's fade, from the stretch's first frame
  };
  const struct {
    const char* Name;
    std::vector<TStep> Steps;
    std::vector<TStretch> Heard;
    std::int64_t Position;
    std::int64_t Timer = 0;
  } Cases[] = {
      {"nothing asked: the frames taken back come again as they were",
       {{'R'}, {'R'}, {'R'}, {'B', 2000}, {'R'}, {'R'}}, {{11, 0, 3120}}, 3120},
      {"a pause: the fade starts at the first frame not heard",
       {{'R'}, {'R'}, {'R'}, {'P'}, {'B', 1500}, {'R'}, {'R'}},
       {{11, 0, 1572}, {11, 1572, 1024, Out}, {0, 0, 1024}}, 2596},
      {"a resume: the piece fades in from the frame after the fade-out",
       {{'R'}, {'P'}, {'R'}, {'R'}, {'U'}, {'B', 1024}, {'R'}, {'R'}},
       {{11, 0, 1024}, {11, 1024, 1024, Out}, {11, 2048, 1024, In}, {11, 3072, 1024}}, 4096},
      {"another piece: the old one fades from the frame heard, the new one starts at its first frame",
       {{'R'}, {'R'}, {'R'}, {'O', 12}, {'B', 2000}, {'R'}, {'R'}, {'R'}},
       {{11, 0, 1072}, {11, 1072, 1024, Out}, {12, 0, 2048}}, 2048},
      {"a take-back into a fade gives the rest of it again, and the command waits for its end",
       {{'R'}, {'P'}, {'R'}, {'B', 500}, {'U'}, {'R'}, {'R'}},
       {{11, 0, 1024}, {11, 1024, 1024, Out}, {11, 2048, 1024, In}, {11, 3072, 524}}, 4096},
      {"the sleep timer counts the frames taken back again, and ends where it would have",
       {{'S'}, {'R'}, {'R'}, {'R'}, {'B', 1000}, {'R'}, {'R'}, {'R'}, {'R'}},
       {{11, 0, 5120}, {0, 0, 1048}}, 5144, 5000},
  };
  std::map<std::int32_t, std::vector<std::int16_t>> Alone;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TLivePlayer Player;
    Player.Load(Composed(11));
    std::vector<std::uint64_t> Starts;
    const std::vector<TBuffer> Got = PlaySteps(Player, Case.Steps, Case.Timer, &Starts);
    TBuffer Heard;
    for (std::size_t b = 0; b < Got.size(); ++b) {
      Heard.resize(2 * Starts[b]);
      Heard.insert(Heard.end(), Got[b].begin(), Got[b].end());
    }
    TBuffer Expected;
    for (const TStretch& Part : Case.Heard) {
      if (Part.Seed == 0) {
        Expected.resize(Expected.size() + 2 * Part.Count, 0);
        continue;
      }
      auto Found = Alone.find(Part.Seed);
      if (Found == Alone.end()) Found = Alone.emplace(Part.Seed, RenderPiece(Part.Seed, 8 * Frames)).first;
      for (int i = 0; i < Part.Count; ++i) {
        const int Level = Part.Gain == Out ? Frames - i : Part.Gain == In ? i + 1 : Frames;
        for (int c = 0; c < 2; ++c)
          Expected.push_back(static_cast<std::int16_t>(Found->second[2 * (Part.From + i) + c] * Level / Frames));
      }
    }
    if (Case.Timer > 0) Expected = WithSleepFade(std::move(Expected), Case.Timer, 0);
    ASSERT_EQ(Heard.size(), Expected.size());
    for (std::size_t i = 0; i < Heard.size(); ++i) {
      if (Heard[i] != Expected[i]) {
        ADD_FAILURE() << "first difference at frame " << i / 2;
        break;
      }
    }
    EXPECT_EQ(Player.PositionFrames(), Case.Position);
  }
  SoundTarget = nullptr;
}

// Where a buffer carries both, the pause's fade is applied first and the timer's on what it gives.
TEST(LivePlayer, ThePlayersOwnFadeComesBeforeTheSleepTimers) {
  TLivePlayer Player;
  Player.Load(Composed(11));
  Player.SleepTimer().Set(5000);  // its fade from frame 120 on, over the pause's fading buffer
  TBuffer Played(2 * Frames);
  std::uint64_t At = 0;
  for (int b = 0; b < 2; ++b) RenderInto(Player, Played.data(), At);
  Player.Pause(true);
  RenderInto(Player, Played.data(), At);
  SoundTarget = nullptr;
  const std::vector<std::int16_t> Alone = RenderPiece(11, 3 * Frames);
  const TBuffer Heard(Alone.begin() + 4 * Frames, Alone.end());
  const TBuffer PauseThenTimer = WithSleepFade(WithGain(Heard, Out), 5000, 2048);
  const TBuffer TimerThenPause = WithGain(WithSleepFade(Heard, 5000, 2048), Out);
  EXPECT_TRUE(Played == PauseThenTimer);
  EXPECT_FALSE(PauseThenTimer == TimerThenPause) << "this buffer tells the two orders apart";
}

TEST(LivePlayer, TheFadesReachNearSilenceAndFullLevel) {
  TLivePlayer Player;
  Player.Load(Composed(5));
  TBuffer Heard(2 * Frames), Faded(2 * Frames);
  std::uint64_t At = 0;
  RenderInto(Player, Heard.data(), At);
  Player.Pause(true);
  RenderInto(Player, Faded.data(), At);
  SoundTarget = nullptr;
  const TBuffer Alone(RenderPiece(5, 2 * Frames));
  EXPECT_TRUE(std::equal(Heard.begin(), Heard.end(), Alone.begin()));
  // Frame 0 keeps its level, the last frame is at 1/1024 of it.
  EXPECT_EQ(Faded[0], Alone[2 * Frames]);
  EXPECT_EQ(Faded[2 * Frames - 1], Alone[4 * Frames - 1] / Frames);
  EXPECT_NE(Alone[4 * Frames - 1], 0);
}

// The filling thread takes an offered piece only when the one it put aside before has been
// collected; an offer collects first, so switches in a row each take effect.
TEST(LivePlayer, ThePieceReplacedIsHandedBackAndCollectedBeforeTheNextSwitch) {
  TPiece Program;  // not owned: deleting it would be a bad free
  StartUpWithoutWindow(Program, 9);
  TLivePlayer Player;
  Player.Load(Program);
  TBuffer Out(2 * Frames);
  std::uint64_t At = 0;
  const auto Render = [&] { RenderInto(Player, Out.data(), At); };
  EXPECT_FALSE(Player.CollectRetired()) << "no switch under way";
  Render();
  Player.Offer(Composed(10));
  EXPECT_TRUE(Player.CollectRetired()) << "offered, not taken";
  Render();  // takes it and puts the program's piece aside
  EXPECT_FALSE(Player.CollectRetired()) << "taken and collected";
  Render();
  Player.Offer(Composed(11));
  Render();  // puts the piece for 10 aside: deleted by the next collection
  Player.Offer(Composed(12));  // collects it first, so the slot is free for the next switch
  Render();  // nothing of 11 was heard, so 12 starts in this very buffer
  EXPECT_TRUE(Out == TBuffer(RenderPiece(12, Frames))) << "the third switch took effect";
  SoundTarget = nullptr;
}

// The main thread offers, pauses and collects at random while another thread renders buffers as
// fast as it can. Every piece offered is either superseded or taken, and every one taken has
// its predecessor handed back: at the end nothing is under way and nothing leaks.
TEST(LivePlayer, HandOverBetweenThreadsUnderLoad) {
  std::vector<std::unique_ptr<TPiece>> Spare;
  for (int i = 0; i < 24; ++i) {  // composing takes longer than rendering: made in advance
    Spare.push_back(std::make_unique<TPiece>());
    CreateSynthAndSequencer(*Spare.back());
  }
  TLivePlayer Player;
  Player.Load(std::move(Spare.back()));
  Spare.pop_back();
  std::atomic<bool> Done{false};
  std::atomic<std::int64_t> Buffers{0};
  std::thread Filling([&] {
    TBuffer Out(2 * Frames);
    std::uint64_t At = 0;
    while (!Done.load()) {
      RenderInto(Player, Out.data(), At);
      // Now and then the device takes back what it holds, as it does after a command.
      if (Buffers.fetch_add(1) % 5 == 4) At -= 1500;
    }
  });
  std::mt19937 Random(1);
  for (auto& Piece : Spare) {
    const std::int64_t Seen = Buffers.load();
    switch (Random() % 4) {
      case 0: Player.Pause(Random() % 2 == 0); break;
      case 1: Player.CollectRetired(); break;
      default: Player.Offer(std::move(Piece)); break;
    }
    while (Buffers.load() < Seen + std::int64_t(Random() % 3)) std::this_thread::yield();
  }
  // Let the last offer be taken and its predecessor collected.
  while (Player.CollectRetired()) std::this_thread::yield();
  Done = true;
  Filling.join();
  EXPECT_FALSE(Player.CollectRetired());
  EXPECT_GT(Buffers.load(), 0);
}

}  // namespace
