// The window's render hook on its own: switching pieces and pausing, buffer by buffer, against the
// pieces rendered alone with the fades applied as documented; and the hand-over between the main
// thread and the filling thread under load (run it under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/LivePlayer.h"
#include "testsupport/Fades.h"
#include "app/tests/PieceRendering.h"
#include "audio/SoundOut.h"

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
// P pauses, U resumes.
struct TStep {
  char Op;
  std::int32_t Seed = 0;
};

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
    std::vector<TBuffer> Got;
    for (const TStep& Step : Case.Steps) {
      switch (Step.Op) {
        case 'R':
          Got.emplace_back(2 * Frames, 0);  // cleared, as the sound service does
          SoundTarget = Got.back().data();
          Player.RenderAudio();
          break;
        case 'O': Player.Offer(Composed(Step.Seed)); break;
        case 'P': Player.Pause(true); break;
        case 'U': Player.Pause(false); break;
      }
    }
    ASSERT_EQ(Got.size(), Case.Buffers.size());
    for (std::size_t b = 0; b < Got.size(); ++b) EXPECT_TRUE(Got[b] == Expect(Case.Buffers[b], Alone)) << "buffer " << b;
    EXPECT_EQ(Player.PositionFrames(), Case.Position);
  }
  SoundTarget = nullptr;
}

TEST(LivePlayer, TheFadesReachNearSilenceAndFullLevel) {
  TLivePlayer Player;
  Player.Load(Composed(5));
  TBuffer Heard(2 * Frames), Faded(2 * Frames);
  SoundTarget = Heard.data();
  Player.RenderAudio();
  Player.Pause(true);
  SoundTarget = Faded.data();
  Player.RenderAudio();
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
  SoundTarget = Out.data();
  const auto Render = [&] {
    std::fill(Out.begin(), Out.end(), 0);  // as the sound service clears each buffer
    Player.RenderAudio();
  };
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
    SoundTarget = Out.data();
    while (!Done.load()) {
      Player.RenderAudio();
      Buffers.fetch_add(1);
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
