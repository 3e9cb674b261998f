#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "synth/EasyAnalogSint.h"
#include "synth/VoiceBlock.h"

namespace {

// A plain sounding voice: fast envelopes, open filter, no modulation.
TVoice SimpleVoice() {
  TVoice v{};
  v.Osc1Step = 200000;
  v.Volume = 0.1f;
  v.Pan = 0.5f;
  v.Tone = 1.0f;
  v.PwmEnvDepth = 1.0f;
  v.PwmAttack = v.PwmDecay = 1.0f;
  v.PwmSustain = 0.5f;
  v.CutoffAttack = v.CutoffDecay = 1.0f;
  v.CutoffSustain = 0.5f;
  v.CutoffEnvDepth = 1.0f;
  v.AmpAttack = v.AmpDecay = v.AmpRelease = 1.0f;
  v.AmpSustain = 1.0f;
  v.Finished = true;
  return v;
}

std::vector<std::int16_t> Render(TVoice& v, int Frames) {
  std::vector<std::int16_t> Out(2 * Frames, std::int16_t(0x7777));
  RenderVoice(Out.data(), Frames, v);
  return Out;
}

bool AllZero(const std::vector<std::int16_t>& Samples) {
  for (std::int16_t s : Samples)
    if (s != 0) return false;
  return true;
}

TEST(Voice, FinishedVoiceRendersZerosAndKeepsItsStateAndRequests) {
  TVoice v = SimpleVoice();
  v.Osc1Phase = 12345;
  v.AmpLevel = 0.25f;
  v.NoteOff = true;  // pending: not cleared while finished
  const TVoice Before = v;
  EXPECT_TRUE(AllZero(Render(v, 300)));
  EXPECT_EQ(std::memcmp(&Before, &v, sizeof v), 0);
}

TEST(Voice, NoteOnStartsSilentThenRises) {
  TVoice v = SimpleVoice();
  v.NoteOn = true;
  v.Osc1Phase = 999;
  const auto Out = Render(v, 1837);
  EXPECT_EQ(Out[0], 0);  // all three envelopes are still at 0 in the first frame
  EXPECT_EQ(Out[1], 0);
  EXPECT_FALSE(v.NoteOn);
  EXPECT_FALSE(v.Finished);
  EXPECT_EQ(v.AmpStage, StageDecay);  // the rate 0.0256 reaches 0.9 within the tick
  EXPECT_EQ(v.Osc1Phase, 1837u * 200000u);  // reset to 0, then advanced every frame
  int Loud = 0;
  for (std::int16_t s : Out) Loud += std::abs(s) > 1000;
  EXPECT_GT(Loud, 1000);
}

TEST(Voice, NoteOffDuringAttackReleasesAllThreeEnvelopes) {
  TVoice v = SimpleVoice();
  v.AmpAttack = 0.3f;  // slow: still in attack after the first block
  v.NoteOn = true;
  Render(v, 100);
  ASSERT_EQ(v.AmpStage, StageAttack);
  const float Level = v.AmpLevel;
  v.NoteOff = true;
  Render(v, 1);
  EXPECT_EQ(v.AmpStage, StageRelease);
  EXPECT_EQ(v.PwmStage, StageRelease);
  EXPECT_EQ(v.CutoffStage, StageRelease);
  EXPECT_LT(v.AmpLevel, Level);
  EXPECT_GT(v.AmpLevel, 0.0f);
}

TEST(Voice, PendingNoteOffSendsTheNextNoteStraightIntoRelease) {
  TVoice v = SimpleVoice();
  v.NoteOff = true;
  Render(v, 50);  // finished: the NoteOff stays
  ASSERT_TRUE(v.NoteOff);
  v.NoteOn = true;
  const auto Out = Render(v, 1837);
  EXPECT_TRUE(AllZero(Out));  // the level never leaves 0
  EXPECT_TRUE(v.Finished);
  EXPECT_EQ(v.AmpLevel, 0.0f);
  EXPECT_EQ(v.Osc1Phase, 1837u * 200000u);  // the rest of the block is still computed
}

TEST(Voice, PanSendsTheVoiceToOneSide) {
  const struct {
    float Pan;
    bool LeftSilent, RightSilent;
  } Cases[] = {{1.0f, false, true}, {0.0f, true, false}};
  for (const auto& c : Cases) {
    TVoice v = SimpleVoice();
    v.Pan = c.Pan;
    v.NoteOn = true;
    const auto Out = Render(v, 1000);
    bool LeftSilent = true, RightSilent = true;
    for (int i = 0; i < 1000; ++i) {
      LeftSilent = LeftSilent && Out[2 * i] == 0;
      RightSilent = RightSilent && Out[2 * i + 1] == 0;
    }
    EXPECT_EQ(LeftSilent, c.LeftSilent) << "pan " << c.Pan;
    EXPECT_EQ(RightSilent, c.RightSilent) << "pan " << c.Pan;
  }
}

// With a rate of 0 a level stays where it is, so one frame shows how it is compared.
TEST(Voice, ThresholdsAreComparedAtFullPrecision) {
  const float Near09 = 0.9f;      // just below 0.9
  const float Near1e5 = 0.00001f;  // just below 0.00001
  const struct {
    std::uint8_t Stage;
    float Level;
    std::uint8_t StageAfter;
    bool Finished;
  } Cases[] = {
      {StageAttack, Near09, StageAttack, false},
      {StageAttack, std::nextafter(Near09, 1.0f), StageDecay, false},
      {StageRelease, Near1e5, StageRelease, true},
      {StageRelease, std::nextafter(Near1e5, 1.0f), StageRelease, false},
      {StageRelease, 0.0f, StageRelease, true},  // an attack of 0 never rises; release ends it
  };
  for (const auto& c : Cases) {
    TVoice v = SimpleVoice();
    v.Finished = false;
    v.AmpAttack = v.AmpRelease = 0.0f;
    v.AmpStage = c.Stage;
    v.AmpLevel = c.Level;
    Render(v, 1);
    EXPECT_EQ(v.AmpStage, c.StageAfter) << c.Level;
    EXPECT_EQ(v.AmpLevel, c.Level);
    EXPECT_EQ(v.Finished, c.Finished) << c.Level;
  }
}

TEST(Voice, AttackOfZeroIsSilentButNotFinished) {
  TVoice v = SimpleVoice();
  v.AmpAttack = 0.0f;
  v.NoteOn = true;
  EXPECT_TRUE(AllZero(Render(v, 1837)));
  EXPECT_FALSE(v.Finished);
  v.NoteOff = true;
  Render(v, 1);
  EXPECT_TRUE(v.Finished);
}

TEST(Voice, PowerOrZeroGivesTheFilterDamping) {
  const struct {
    float Base, Exponent, Expected, Tolerance;
  } Cases[] = {
      {0.1f, 0.1f, 0.79433f, 1e-5f},         // resonance 0
      {0.89f, 0.1f, 0.98841f, 1e-5f},        // resonance 1
      {0.4f, 4.0f, 0.0256f, 1e-7f},          // envelope parameter 1.0
      {1.0f, 4.0f, 1.0f, 0.0f},              // envelope parameter 2.5
      {0.0f, 4.0f, 0.0f, 0.0f},              // a parameter of 0 never moves
      {-0.5f, 4.0f, 0.0f, 0.0f},
  };
  for (const auto& c : Cases)
    EXPECT_NEAR(PowerOrZero(c.Base, c.Exponent), c.Expected, c.Tolerance) << c.Base << "^" << c.Exponent;
}

}  // namespace
