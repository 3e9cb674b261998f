// The ALSA device when its PCM is lost part-way through a batch: the default PCM is the test PCM
// (TestPcmPlugin.cpp), which plays by the clock, keeps every frame it takes in a file per open,
// and on its first open goes wrong after a number of frames that ends inside a batch, in one of
// the ways a real PCM does when its sound server goes away. Every frame is numbered, so the
// files say exactly what each PCM was given.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "audio/AlsaWaveDevice.h"
#include "audio/SoundOut.h"
#include "audio/WaveOut.h"
#include "testsupport/AlsaTestSupport.h"

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr std::uintmax_t FrameBytes = 4;
constexpr std::uint32_t BatchFrames = 44100ull * TAlsaWaveDevice::BatchMicroseconds / 1000000;  // 4410

struct TLossCase {
  const char* Name;
  const char* Failure;  // the test PCM's "failure" field
  std::uint32_t Limit;  // frames the first PCM takes before it goes wrong
};

// Limits past the start (three batches fill ALSA's buffer) and part-way through a batch.
const TLossCase LossCases[] = {
    // The device is gone: the PCM cannot be prepared again.
    {"Unrecoverable", "fail", 10 * BatchFrames + 1234},
    // PipeWire's plugin without its server: every prepare works, and the next look is an xrun again.
    {"XrunAfterEveryRecovery", "xrun", 7 * BatchFrames + 2000},
};

void PrintTo(const TLossCase& Case, std::ostream* Out) {
  *Out << Case.Failure << " after " << Case.Limit << " frames";
}

std::string ConfigurationFor(const TLossCase& Case) {
  return "pcm_type.veltikan_test { lib \"" VELTIKAN_TEST_PCM_PLUGIN "\" }\n"
         "pcm.!default { type veltikan_test folder \"@DIR@\" failure \"" +
         std::string(Case.Failure) + "\" limit " + std::to_string(Case.Limit) + " }\n";
}

double ProcessCpuSeconds() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
         static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

double SecondsSince(TClock::time_point Start) {
  return std::chrono::duration<double>(TClock::now() - Start).count();
}

std::uintmax_t FileBytes(const std::filesystem::path& File) {
  std::error_code NotYet;
  const std::uintmax_t Bytes = std::filesystem::file_size(File, NotYet);
  return NotYet ? 0 : Bytes;
}

// Whether Samples are whole frames numbered First, First + 1, ... with nothing else among them.
testing::AssertionResult NumberedFrom(const std::vector<std::int16_t>& Samples, std::uint32_t First) {
  if (Samples.size() % 2 != 0) return testing::AssertionFailure() << "half a frame at the end";
  for (std::size_t Frame = 0; Frame < Samples.size() / 2; ++Frame) {
    const std::uint32_t Number = TFrameCounterRenderer::FrameAt(Samples, Frame);
    if (Number != First + Frame) {
      return testing::AssertionFailure() << "frame " << Frame << " of " << Samples.size() / 2 << " is number "
                                         << Number << ", not " << First + Frame;
    }
  }
  return testing::AssertionSuccess() << Samples.size() / 2 << " frames from " << First;
}

class AlsaLostPcmTest : public ::testing::TestWithParam<TLossCase> {
 protected:
  void SetUp() override {
    SoundResetUnit();
    WaveSetDevice(&Alsa);
    SoundSetRenderHook(&Hook);
    const TWaveResult Started = SoundStart();
    ASSERT_TRUE(Started) << Started.Reason;
  }
  void TearDown() override { SoundResetUnit(); }

  std::filesystem::path Taken(int Open) const { return Configuration.Dir() / ("taken." + std::to_string(Open)); }

  TAlsaConfiguration Configuration{ConfigurationFor(GetParam())};
  TAlsaWaveDevice Alsa;
  TFrameCounterRenderer Renderer;
  const TMethod<> Hook = TMethod<>::Of<&TFrameCounterRenderer::Render>(&Renderer);
};

// The lost PCM took frames 1..Limit, the last write only in part; the PCM opened in its place
// must get Limit + 1, Limit + 2, ...: the rest of that batch, then the following buffers, nothing
// repeated, skipped or reordered. Meanwhile the device must not spin on the failing PCM, and none
// of the PCM's "recoveries" is an underrun that was mended, for no sound flowed after any.
TEST_P(AlsaLostPcmTest, TheNextPcmTakesExactlyWhatTheLostOneDidNot) {
  const TLossCase& Case = GetParam();
  ASSERT_TRUE(WaitUntil([&] { return FileBytes(Taken(0)) >= Case.Limit * FrameBytes; }));

  // From here on the first PCM fails. Look at the loss count now and then while measuring.
  const auto Failing = TClock::now();
  const double CpuBefore = ProcessCpuSeconds();
  double LostAfter = -1;
  while (SecondsSince(Failing) < 1.0) {
    if (LostAfter < 0 && Alsa.Events().Losses > 0) LostAfter = SecondsSince(Failing);
    std::this_thread::sleep_for(10ms);
  }
  const double CpuShare = (ProcessCpuSeconds() - CpuBefore) / SecondsSince(Failing);
  std::printf("%s: the process used %.1f %% of a core in the second after the PCM began to fail\n", Case.Name,
              CpuShare * 100);
  EXPECT_LT(CpuShare, 0.10) << "the device thread spins on the failing PCM";

  if (LostAfter < 0) {
    ASSERT_TRUE(WaitUntil([&] { return Alsa.Events().Losses > 0; }))
        << "the failing PCM was never taken for lost; the device counted " << Alsa.Recoveries()
        << " recoveries from underruns";
    LostAfter = SecondsSince(Failing);
  }
  std::printf("%s: loss noticed %.0f ms after the PCM began to fail\n", Case.Name, LostAfter * 1000);
  EXPECT_LT(LostAfter, 5.0);

  // A second of sound through the PCM opened in its place.
  ASSERT_TRUE(WaitUntil([&] { return FileBytes(Taken(1)) >= 44100 * FrameBytes; }));
  SoundStop();

  const TWaveDeviceEvents Events = Alsa.Events();
  EXPECT_EQ(Events.Losses, 1u);
  EXPECT_EQ(Events.Returns, 1u);
  EXPECT_EQ(Alsa.Recoveries(), 0u) << "no underrun was mended: sound only flowed again on the new PCM";
  EXPECT_FALSE(std::filesystem::exists(Taken(2))) << "opened a third time";
  const std::vector<std::int16_t> First = ReadSamples(Taken(0)), Second = ReadSamples(Taken(1));
  EXPECT_EQ(First.size(), 2u * Case.Limit);
  EXPECT_TRUE(NumberedFrom(First, 1));
  EXPECT_TRUE(NumberedFrom(Second, Case.Limit + 1));
}

INSTANTIATE_TEST_SUITE_P(Losses, AlsaLostPcmTest, ::testing::ValuesIn(LossCases),
                         [](const testing::TestParamInfo<TLossCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
