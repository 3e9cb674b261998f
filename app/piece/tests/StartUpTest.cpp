/*
 * Checks what windowless start-up sets up: the engine linked to the sequencer at the shipped
 * tempo, tick length and volume, and every voice given the shipped patch with a pan of its own
 * that does not depend on the seed. It also checks that the program's piece sits under the
 * program's global names and generator, while a separate piece leaves both alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "app/piece/StartUp.h"

namespace {

TEST(StartUp, LinksEngineAndSequencerAtTheShippedSettings) {
  TPiece Piece;
  StartUpWithoutWindow(Piece, 5);
  EXPECT_EQ(Piece.Sequencer->Engine, Piece.Synth.get());
  EXPECT_EQ(Piece.Synth->Tempo, 90);
  EXPECT_EQ(Piece.Synth->TickFrames(), 1837);
  EXPECT_EQ(Piece.Synth->MasterVolume, 0.05f);
  std::int16_t Out[2 * 1024];
  // One 1024-frame buffer, shorter than an 1837-frame tick, leaves the sequencer at position 1, so
  // a tick falls within the first buffer.
  Piece.Synth->Render(Out, 1024);
  EXPECT_EQ(Piece.Sequencer->Position, 1) << "the engine's tick hook is the sequencer's step";
}

TEST(StartUp, EveryVoiceGetsThePatchAndItsOwnFixedPan) {
  TPiece Piece;
  CreateSynthAndSequencer(Piece);
  TVoice Patch{};
  GiveShippedPatch(Patch);
  for (int i = 0; i < TAnalogMultiVoiceEngine::VoiceCount; ++i) {
    TVoice v = Piece.Synth->Voices[i];
    EXPECT_TRUE(v.Finished);
    // Pan is copied from the patch, so the byte compare, up to and including NoteOff's first byte,
    // checks every other field.
    v.Pan = Patch.Pan;
    EXPECT_EQ(std::memcmp(&v, &Patch, offsetof(TVoice, NoteOff) + 1), 0) << "voice " << i;
  }
  const TVoice* Voices = Piece.Synth->Voices;
  // Voice 0 is centred; the other voices' pans are drawn, and all of them stay below 1.
  EXPECT_EQ(Voices[0].Pan, 0.5f);
  EXPECT_EQ(Voices[1].Pan, std::ldexp(1.0f, -32));  // the first draw from state 0 gives state 1
  EXPECT_NEAR(Voices[2].Pan, 0.0313799f, 1e-7);
  EXPECT_NEAR(Voices[3].Pan, 0.8610485f, 1e-7);
  float Largest = 0.0f;
  for (int i = 1; i < TAnalogMultiVoiceEngine::VoiceCount; ++i) {
    EXPECT_LT(Voices[i].Pan, 1.0f) << "voice " << i;
    Largest = std::max(Largest, Voices[i].Pan);
  }
  EXPECT_NEAR(Largest, 0.99837f, 1e-5);
}

// Also when the piece's generator has been used before: the pans start from state 0 again.
TEST(StartUp, PansDoNotDependOnTheSeed) {
  TPiece First, Second;
  StartUpWithoutWindow(First, 1);
  StartUpWithoutWindow(Second, -987654);
  // Second is started twice, the second time after its generator has already drawn for seed
  // -987654.
  StartUpWithoutWindow(Second, 3);
  for (int i = 0; i < TAnalogMultiVoiceEngine::VoiceCount; ++i)
    EXPECT_EQ(Second.Synth->Voices[i].Pan, First.Synth->Voices[i].Pan) << "voice " << i;
}

// The program's piece is the one under the program's names, and it draws from the program's
// generator; a piece of its own leaves both alone.
TEST(StartUp, TheProgramsPieceIsTheOneUnderTheProgramsNames) {
  StartUpWithoutWindow(ProgramPiece, 7);
  EXPECT_EQ(Synth.get(), ProgramPiece.Synth.get());
  EXPECT_EQ(Sequencer.get(), ProgramPiece.Sequencer.get());
  EXPECT_EQ(&TrackBase, &ProgramPiece.TrackBase);
  EXPECT_EQ(&ProgramPiece.Random, &ProgramRandom);

  TPiece Own;
  StartUpWithoutWindow(Own, 7);
  EXPECT_NE(&Own.Random, &ProgramRandom);
  // Own is seeded 7 like the program's piece, so its generator ends in the same state.
  EXPECT_EQ(RandomState, Own.Random.State) << "the same seed takes the same draws";
  const std::uint32_t ProgramState = RandomState;
  const std::int32_t ProgramNote = Sequencer->Cells[0][0];
  StartUpWithoutWindow(Own, 8);
  EXPECT_EQ(RandomState, ProgramState);
  EXPECT_EQ(Sequencer->Cells[0][0], ProgramNote);
  EXPECT_NE(Own.Sequencer->Cells[0][0], ProgramNote);
}

}  // namespace
