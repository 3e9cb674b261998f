// The lane renderer's loop for groups at rest (pulse width and cutoff envelopes standing still,
// no oscillator term on the pulse width, none from oscillator 3 on the cutoff, no clipper
// division) keeps its own copy of the amplitude envelope's two thresholds: an attack hands over
// to decay once the level reaches the double 0.9, a release finishes the voice once the level
// falls below the double 0.00001. The floats nearest those values, 0.9f and 0.00001f, both lie
// just below them, so a comparison with the float instead of the double turns exactly there.
// Voices whose moving amplitude lands exactly on those floats, on chosen frames of a block, must
// leave what RenderVoice leaves, with every instruction set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "synth/EasyAnalogSint.h"
#include "synth/VoiceBlock.h"
#include "synth/tests/LaneSetTest.h"
#include "synth/tests/SameAsReference.h"

namespace {

// A voice whose only moving part is the amplitude envelope: the pulse width and cutoff envelopes
// decay at a rate of 0 (their levels hold from the first frame), the pulse width has no
// oscillator term, the cutoff none from oscillator 3, and Drive 0 leaves the clipper undivided.
TVoice RestingVoice(std::uint8_t AmpStage, float AmpParameter, float AmpLevel) {
  TVoice v;
  std::memset(&v, 0, sizeof v);
  v.Osc1Step = 400000;
  v.Osc2Step = 3000;
  v.Osc3Step = 5000;
  v.Volume = 0.1f;
  v.Pan = 0.3f;
  v.Resonance = 0.6f;
  v.Tone = 0.5f;
  v.PwmEnvDepth = 1.0f;
  v.PwmSustain = 0.5f;
  v.CutoffOsc2Depth = 0.2f;
  v.CutoffEnvDepth = 0.8f;
  v.CutoffSustain = 0.5f;
  v.AmpAttack = AmpParameter;
  v.AmpDecay = 1.0f;  // after a hand-over the level visibly moves on
  v.AmpSustain = 0.7f;
  v.AmpRelease = AmpParameter;
  v.Osc1Phase = 0x12345678u;
  v.Osc2Phase = 0x9ABCDEF0u;
  v.Osc3Phase = 0x0F1E2D3Cu;
  v.AmpStage = AmpStage;
  v.AmpLevel = AmpLevel;
  v.PwmStage = StageDecay;
  v.PwmLevel = 0.4f;
  v.CutoffStage = StageDecay;
  v.CutoffLevel = 0.6f;
  return v;
}

struct TThreshold {
  const char* Name;
  std::uint8_t Stage;
  double Value;  // where the stage turns
  float Level;   // the float to land on: the largest below Value
  float LowParameter, HighParameter;  // attack or release parameters to try: a few floats per frame
};

const TThreshold HandOver{"attack onto 0.9f", StageAttack, 0.9, 0.9f, 0.08f, 0.14f};
const TThreshold Finish{"release onto 0.00001f", StageRelease, 0.00001, 0.00001f, 0.05f, 0.08f};

// The amplitude levels of the reference, frame by frame: Levels[0] is Start, Levels[i] the level
// after i frames. Stops once the level has reached or passed the threshold's float.
std::vector<float> Trajectory(const TThreshold& t, float Parameter, float Start, int Limit) {
  std::vector<float> Levels{Start};
  TVoice v = RestingVoice(t.Stage, Parameter, Start);
  std::int16_t Out[2];
  for (int f = 0; f < Limit; ++f) {
    RenderVoice(Out, 1, v);
    Levels.push_back(v.AmpLevel);
    if (t.Stage == StageAttack ? v.AmpLevel >= t.Level : v.AmpLevel <= t.Level) break;
  }
  return Levels;
}

// A parameter, and a run of levels over more than Frames + 1 frames that ends exactly on the
// threshold's float. Found by trying random rates from a start a little more than Frames frames'
// movement away (further away the level moves faster); a landing is likely when a frame moves
// the level by a few floats.
struct TLanding {
  float Parameter = 0.0f;
  std::vector<float> Levels;
};

TLanding FindLanding(const TThreshold& t, int Frames) {
  std::mt19937 Random(1234u);
  const double Goal = t.Stage == StageAttack ? 1.0 : 0.0;
  for (int Trial = 0; Trial < 2000; ++Trial) {
    const float Parameter = std::uniform_real_distribution<float>(t.LowParameter, t.HighParameter)(Random);
    const double Rate = VoiceCoefficients(RestingVoice(t.Stage, Parameter, 0.0f)).Rates[EnvelopeAmp][t.Stage];
    const double Move = (Goal - t.Level) * Rate;  // per frame, near the threshold
    const float Start = static_cast<float>(t.Level - Move * (Frames + Frames / 16 + static_cast<int>(Random() % 64)));
    std::vector<float> Levels = Trajectory(t, Parameter, Start, 4 * Frames);
    if (Levels.back() == t.Level && static_cast<int>(Levels.size()) > Frames + 1) return {Parameter, Levels};
  }
  return {};
}

struct TCase {
  std::int32_t Frames;
  std::int32_t Landing;  // the frame whose envelope step lands on the float
  const char* What;
};

// The loop for groups at rest takes over from the third frame of a block at the earliest (the
// first frame settles the envelopes, the second the pulse width) and runs in chunks of 32
// frames. A landing on the last frame matters most for the release: on any earlier frame the
// next one finishes the voice anyway.
const TCase Cases[] = {
    {1837, 0, "the first frame"},
    {1837, 1, "the second frame"},
    {1837, 2, "the loop's first frame"},
    {1837, 3, "the loop's second frame"},
    {1837, 33, "the last frame of the loop's first chunk"},
    {1837, 34, "the first frame of its second chunk"},
    {1837, 918, "the middle of a tick"},
    {1837, 1836, "the last frame of a tick"},
    {1, 0, "the only frame of a block"},
    {2, 1, "the last frame of a two-frame block"},
    {3, 2, "the last frame of a block whose loop runs one frame"},
    {4, 3, "the last frame of a block whose loop runs two frames"},
    {34, 33, "the last frame of a block that ends with a chunk"},
    {35, 34, "the last frame of a block one past a chunk"},
    {TAnalogMultiVoiceEngine::MaxTickFrames, TAnalogMultiVoiceEngine::MaxTickFrames - 1,
     "the last frame of the longest block"},
};

using SteadyLoopEdges = TLaneSetTest;

TEST_P(SteadyLoopEdges, AmplitudeLandingOnTheThresholdFloatsMatchesTheReference) {
  for (const TThreshold* t : {&HandOver, &Finish}) {
    ASSERT_LT(t->Level, t->Value) << t->Name;
    ASSERT_GT(std::nextafter(t->Level, 1.0f), t->Value) << t->Name << ": not the largest float below";
    const TLanding Landing = FindLanding(*t, TAnalogMultiVoiceEngine::MaxTickFrames);
    ASSERT_FALSE(Landing.Levels.empty()) << t->Name << ": no landing found";
    std::map<std::int32_t, std::vector<TVoice>> ByFrames;
    for (const TCase& c : Cases) {
      const std::string Where = std::string(t->Name) + " on " + c.What;
      // Landing frames later, after c.Landing + 1 steps, the level is the threshold's float.
      const float Start = Landing.Levels[Landing.Levels.size() - 1 - static_cast<std::size_t>(c.Landing + 1)];
      const TVoice v = RestingVoice(t->Stage, Landing.Parameter, Start);

      // The case is what it says: the reference lands there, and stays in attack or finishes.
      std::vector<std::int16_t> Out(2 * static_cast<std::size_t>(c.Landing + 1));
      TVoice Before = v, After = v;
      RenderVoice(Out.data(), c.Landing, Before);
      RenderVoice(Out.data(), c.Landing + 1, After);
      ASSERT_NE(Before.AmpLevel, t->Level) << Where;
      ASSERT_EQ(After.AmpLevel, t->Level) << Where;
      if (t->Stage == StageAttack) ASSERT_EQ(After.AmpStage, StageAttack) << Where << ": handed over at 0.9f";
      else ASSERT_TRUE(After.Finished && !Before.Finished) << Where << ": did not finish at 0.00001f";

      std::vector<TVoice> Alone{v};
      ExpectSameAsReference(GetParam(), Alone, c.Frames, Where + ", alone");
      ByFrames[c.Frames].push_back(v);
    }
    // The same voices side by side in groups: each block length's cases as one group's lanes.
    for (auto& [Frames, Voices] : ByFrames)
      ExpectSameAsReference(GetParam(), Voices, Frames, std::string(t->Name) + ", side by side");
  }
}

INSTANTIATE_TEST_SUITE_P(EachSet, SteadyLoopEdges, testing::ValuesIn(VectorLaneSets),
                         LaneSetTestName);

}  // namespace
