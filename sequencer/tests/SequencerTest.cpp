/*
 * Tests TEasySequencer against an engine it owns: an empty grid at position zero, rows read only
 * on even ticks, what each cell value requests, the wrap after a full cycle, and a retrigger
 * driven by the engine's tick hook.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sequencer/EasyAnalogSintSequencer.h"
#include "synth/EasyAnalogSint.h"

namespace {

struct TSequencerFixture : ::testing::Test {
  std::unique_ptr<TAnalogMultiVoiceEngine> Engine = std::make_unique<TAnalogMultiVoiceEngine>();
  std::unique_ptr<TEasySequencer> Sequencer = std::make_unique<TEasySequencer>();
  TSequencerFixture() { Sequencer->Engine = Engine.get(); }

  void ClearRequests() {
    // Step only ever sets these flags, so they are cleared before each step to tell a new request
    // from an old one.
    for (TVoice& v : Engine->Voices) v.NoteOn = v.NoteOff = false;
  }
};

TEST_F(TSequencerFixture, StartsEmptyAtPositionZero) {
  EXPECT_EQ(Sequencer->Position, 0);
  EXPECT_EQ(Sequencer->SampleRate, 44100);
  for (int t = 0; t < TEasySequencer::TrackCount; ++t)
    for (int r = 0; r < TEasySequencer::RowCount; ++r) ASSERT_EQ(Sequencer->Cells[t][r], 0);
}

TEST_F(TSequencerFixture, ReadsRowHalfThePositionOnEvenTicksOnly) {
  Sequencer->Cells[4][0] = 5000;  // row 0 at position 0
  Sequencer->Cells[5][1] = 6000;  // row 1 at position 2
  const struct {
    bool Voice4On, Voice5On;
  } AfterTick[] = {{true, false}, {false, false}, {false, true}, {false, false}};
  for (const auto& Expected : AfterTick) {
    ClearRequests();
    const int Position = Sequencer->Position;
    Sequencer->Step();
    EXPECT_EQ(Engine->Voices[4].NoteOn, Expected.Voice4On) << "position " << Position;
    EXPECT_EQ(Engine->Voices[5].NoteOn, Expected.Voice5On) << "position " << Position;
  }
  EXPECT_EQ(Engine->Voices[5].Osc1Step, 6000);
}

TEST_F(TSequencerFixture, CellValuesBecomeRequests) {
  const struct {
    std::int32_t Cell;
    bool NoteOn, NoteOff;
    std::int32_t Step;
  } Cases[] = {{2, true, false, 2}, {479919, true, false, 479919}, {1, false, true, 77},
               {0, false, false, 77}, {-5, false, false, 77}};
  for (int t = 0; t < 5; ++t) {
    Sequencer->Cells[t][0] = Cases[t].Cell;
    Engine->Voices[t].Osc1Step = 77;
  }
  Sequencer->Step();
  for (int t = 0; t < 5; ++t) {
    const TVoice& v = Engine->Voices[t];
    EXPECT_EQ(v.NoteOn, Cases[t].NoteOn) << "cell " << Cases[t].Cell;
    EXPECT_EQ(v.NoteOff, Cases[t].NoteOff) << "cell " << Cases[t].Cell;
    EXPECT_EQ(v.Osc1Step, Cases[t].Step) << "cell " << Cases[t].Cell;
  }
}

TEST_F(TSequencerFixture, NoteOnKeepsAPendingNoteOff) {
  Engine->Voices[9].NoteOff = true;
  Sequencer->Cells[9][0] = 30000;
  Sequencer->Step();
  EXPECT_TRUE(Engine->Voices[9].NoteOn);
  // The note-on branch never clears NoteOff, so both requests are pending.
  EXPECT_TRUE(Engine->Voices[9].NoteOff);
}

TEST_F(TSequencerFixture, PlaysEveryRowAndStartsOverAfter32768Ticks) {
  Sequencer->Cells[0][8192] = 1000;   // second half of the grid
  Sequencer->Cells[0][16383] = 2000;  // last row, read at position 32766
  Sequencer->Cells[0][0] = 3000;
  std::vector<std::int32_t> Heard;
  // 32769 ticks: row 8192 is read at position 16384, row 16383 at 32766, and the last tick is
  // position 0 again, so 3000 is heard twice and Position ends at 1.
  for (int Tick = 0; Tick < TEasySequencer::CycleTicks + 1; ++Tick) {
    ClearRequests();
    Sequencer->Step();
    if (Engine->Voices[0].NoteOn) Heard.push_back(Engine->Voices[0].Osc1Step);
  }
  EXPECT_EQ(Heard, (std::vector<std::int32_t>{3000, 1000, 2000, 3000}));
  EXPECT_EQ(Sequencer->Position, 1);
}

TEST_F(TSequencerFixture, RetriggeredVoiceRestartsFromItsAttack) {
  TVoice& v = Engine->Voices[0];
  v.Volume = 0.1f;
  v.AmpAttack = v.AmpDecay = v.AmpSustain = 1.0f;
  v.Tone = 1.0f;
  Sequencer->Cells[0][0] = 200000;
  Sequencer->Cells[0][1] = 300000;
  // Binding Step as the engine's tick hook lets each Render below advance the sequencer by one
  // tick.
  Engine->OnTick = TMethod<>::Of<&TEasySequencer::Step>(Sequencer.get());
  Engine->Tempo = 90;
  std::int16_t Out[2 * 1837];
  Engine->Render(Out, 1837);  // tick 0: the first note
  Engine->Render(Out, 1837);  // tick 1: sounding, nothing read
  ASSERT_EQ(v.AmpStage, StageDecay);
  Engine->Render(Out, 1837);  // tick 2: row 1 retriggers
  EXPECT_EQ(Out[0], 0);        // reset: the first frame is silent again
  EXPECT_EQ(Out[1], 0);
  // The phase starts over at the retrigger and then advances 300000 per frame over the 1837
  // frames.
  EXPECT_EQ(v.Osc1Phase, 1837u * 300000u);
}

}  // namespace
