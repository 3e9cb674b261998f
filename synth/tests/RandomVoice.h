// Random voices for differential tests: parameters within the ranges the renderer supports, with
// extra weight on their ends and on the values where its branches turn (clamps of the pulse width
// and cutoff, the pulse edge, stage hand-overs and the end of a release inside a block, odd stage
// bytes, phases just below the wrap, pending requests).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>

#include "synth/EasyAnalogSint.h"

class TRandomVoices {
 public:
  explicit TRandomVoices(std::uint32_t Seed) : Engine(Seed) {}

  // A voice record with every byte defined (padding zero), so records compare with memcmp.
  TVoice Voice() {
    TVoice v;
    std::memset(&v, 0, sizeof v);
    v.Osc1Step = Step(true);
    v.Volume = Pick({0.0f, 0.1f, 1.0f}, Uniform(0.0f, 6.0f));
    v.Pan = Pick({0.0f, 1.0f, 0.5f}, Uniform(0.0f, 1.0f));
    v.Resonance = Pick({0.0f, 1.0f}, Uniform(0.0f, 1.0f));
    v.Drive = Chance(0.5) ? 0.0f : Pick({0.99f, std::nextafter(1.0f, 0.0f)}, Uniform(0.0f, 1.0f));
    v.Tone = Pick({0.0f, 1.0f, 0.08f}, Uniform(0.0f, 1.0f));
    v.Osc2Step = Step(false);
    v.Osc3Step = Step(false);
    v.PwmAttack = EnvelopeParameter();
    v.PwmDecay = EnvelopeParameter();
    v.PwmSustain = Sustain();
    v.PwmRelease = EnvelopeParameter();
    v.PwmOsc2Depth = Depth();
    v.PwmOsc3Depth = Depth();
    v.PwmEnvDepth = Pick({1.0f, 0.0f, -1.0f, 4.0f}, Uniform(-3.0f, 3.0f));
    v.CutoffAttack = EnvelopeParameter();
    v.CutoffDecay = EnvelopeParameter();
    v.CutoffSustain = Sustain();
    v.CutoffRelease = EnvelopeParameter();
    v.CutoffOsc2Depth = Depth();
    v.CutoffOsc3Depth = Depth();
    v.CutoffEnvDepth = Pick({0.9f, 0.0f, -0.0f, 1.0f, 3.0f, -2.0f}, Uniform(-3.0f, 3.0f));
    v.AmpAttack = EnvelopeParameter();
    v.AmpDecay = EnvelopeParameter();
    v.AmpSustain = Sustain();
    v.AmpRelease = EnvelopeParameter();

    const double r = Uniform(0.0f, 1.0f);
    v.NoteOn = r < 0.3 || (r >= 0.8 && r < 0.9);
    v.NoteOff = r >= 0.6 && r < 0.9;

    v.Osc1Phase = Phase();
    v.Osc2Phase = Phase();
    v.Osc3Phase = Phase();
    v.AmpStage = Stage();
    v.AmpLevel = Level();
    v.PwmLevel = Level();
    v.PwmStage = Stage();
    v.CutoffLevel = Level();
    v.CutoffStage = Stage();
    v.FilterPos = Uniform(-4.0f, 4.0f);
    v.FilterVel = Pick({0.0f, -0.0f}, Uniform(-4.0f, 4.0f));
    v.ToneLevel = Pick({0.0f, -0.0f}, Uniform(-4.0f, 4.0f));
    v.Finished = Chance(0.125);
    return v;
  }

  // Mostly one tick or less, sometimes tiny, sometimes up to the largest block.
  std::int32_t Frames() {
    const double r = Uniform(0.0f, 1.0f);
    if (r < 0.25) return Below(4);
    if (r < 0.5) return 4 + Below(61);
    if (r < 0.7) return 1837;
    if (r < 0.8) return 2048 - Below(3);
    return Below(2049);
  }

  std::uint32_t Below(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(Engine); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(Engine); }
  float Uniform(float Low, float High) { return std::uniform_real_distribution<float>(Low, High)(Engine); }

 private:
  // One of Specials a third of the time, otherwise Otherwise.
  float Pick(std::initializer_list<float> Specials, float Otherwise) {
    if (!Chance(1.0 / 3)) return Otherwise;
    return Specials.begin()[Below(static_cast<std::uint32_t>(Specials.size()))];
  }
  // A float a few steps away from x.
  float Near(float x) {
    for (int n = static_cast<int>(Below(7)) - 3; n != 0; n += n > 0 ? -1 : 1)
      x = std::nextafter(x, n > 0 ? 10.0f : -10.0f);
    return x;
  }
  std::int32_t Step(bool Pitch) {
    switch (Below(5)) {
      case 0: return 0;
      case 1: return static_cast<std::int32_t>(Below(2000));
      case 2: return Pitch ? static_cast<std::int32_t>(10000 + Below(500000)) : static_cast<std::int32_t>(Below(40000));
      case 3: return -static_cast<std::int32_t>(Below(300000));
      default: return static_cast<std::int32_t>(Engine());
    }
  }
  std::uint32_t Phase() {
    switch (Below(4)) {
      case 0: return 0xFFFFFFFFu - Below(4096);
      case 1: return (Below(256) << 24) | 0x00800000u | Below(256);  // bits 8..23 = 0x8000
      case 2: return Below(256) << 24;                               // triangle 0
      default: return Engine();
    }
  }
  float EnvelopeParameter() {
    return Pick({0.0f, 0.2f, 1.0f, 2.0f, 2.5f, std::nextafter(2.5f, 0.0f)}, Uniform(0.0f, 2.5f));
  }
  float Sustain() { return Chance(0.8) ? Uniform(0.0f, 1.0f) : Uniform(-0.5f, 1.5f); }
  float Depth() {
    return Pick({0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, std::numeric_limits<float>::denorm_min(), 0.6f},
                Uniform(-2.0f, 2.0f));
  }
  std::uint8_t Stage() {
    if (Chance(0.85)) return static_cast<std::uint8_t>(Below(3));
    const std::uint8_t Odd[] = {3, 4, 7, 128, 255};
    return Odd[Below(5)];
  }
  float Level() {
    switch (Below(7)) {
      case 6: return -0.0f;
      case 0: return Near(0.9f);
      case 1: return Near(0.00001f);
      case 2: return Near(0.0f);
      case 3: return Near(1.0f);
      case 4: return Uniform(-0.2f, 0.0f);
      default: return Uniform(0.0f, 1.0f);
    }
  }

  std::mt19937 Engine;
};
