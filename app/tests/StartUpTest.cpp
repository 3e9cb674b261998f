/*
 * Checks the global engine and sequencer that StartUpWithoutWindow and CreateSynthAndSequencer set
 * up. The engine is linked to the sequencer at fixed tempo, tick length and volume, and a first
 * buffer of 1024 frames, shorter than one 1837-frame tick, already moves the sequencer to position
 * 1. Every voice starts from the shipped patch except its pan, and the pans are a fixed series
 * that does not change with the seed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "app/StartUp.h"

namespace {

TEST(StartUp, LinksEngineAndSequencerAtTheShippedSettings) {
  StartUpWithoutWindow(5);
  EXPECT_EQ(Sequencer->Engine, Synth.get());
  EXPECT_EQ(Synth->Tempo, 90);
  EXPECT_EQ(Synth->TickFrames(), 1837);
  EXPECT_EQ(Synth->MasterVolume, 0.05f);
  std::int16_t Out[2 * 1024];
  Synth->Render(Out, 1024);
  EXPECT_EQ(Sequencer->Position, 1) << "the engine's tick hook is the sequencer's step";
}

TEST(StartUp, EveryVoiceGetsThePatchAndItsOwnFixedPan) {
  CreateSynthAndSequencer();
  TVoice Patch{};
  GiveShippedPatch(Patch);
  for (int i = 0; i < TAnalogMultiVoiceEngine::VoiceCount; ++i) {
    TVoice v = Synth->Voices[i];
    EXPECT_TRUE(v.Finished);
    v.Pan = Patch.Pan;
    // The pan is copied from the patch first, so only the pan may differ in the bytes compared,
    // which run up to and including NoteOff.
    EXPECT_EQ(std::memcmp(&v, &Patch, offsetof(TVoice, NoteOff) + 1), 0) << "voice " << i;
  }
  const TVoice* Voices = Synth->Voices;
  EXPECT_EQ(Voices[0].Pan, 0.5f);
  EXPECT_EQ(Voices[1].Pan, std::ldexp(1.0f, -32));  // the first draw from state 0 gives state 1
  EXPECT_NEAR(Voices[2].Pan, 0.0313799f, 1e-7);
  EXPECT_NEAR(Voices[3].Pan, 0.8610485f, 1e-7);
  float Largest = 0.0f;
  // Voice 0 is left out: its pan is exactly 0.5.
  for (int i = 1; i < TAnalogMultiVoiceEngine::VoiceCount; ++i) {
    EXPECT_LT(Voices[i].Pan, 1.0f) << "voice " << i;
    Largest = std::max(Largest, Voices[i].Pan);
  }
  EXPECT_NEAR(Largest, 0.99837f, 1e-5);
}

TEST(StartUp, PansDoNotDependOnTheSeed) {
  StartUpWithoutWindow(1);
  float First[TAnalogMultiVoiceEngine::VoiceCount];
  for (int i = 0; i < TAnalogMultiVoiceEngine::VoiceCount; ++i) First[i] = Synth->Voices[i].Pan;
  // A far-off seed must give bit-equal pans.
  StartUpWithoutWindow(-987654);
  for (int i = 0; i < TAnalogMultiVoiceEngine::VoiceCount; ++i) EXPECT_EQ(Synth->Voices[i].Pan, First[i]);
}

}  // namespace
