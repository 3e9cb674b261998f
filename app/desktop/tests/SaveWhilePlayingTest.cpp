// A save from the window while the window's piece plays through the sound service and real ALSA
// (into a PulseAudio null sink paced in real time, ALSA's file plugin keeping every byte played):
// the sound stays exactly the piece with no underrun, the window's event loop keeps running, and
// the saved file is exactly what --render writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/desktop/tests/SaveDialogDriving.h"
#include "app/desktop/Unit1.h"
#include "app/piece/PieceStream.h"
#include "app/playback/tests/PlayedPiece.h"
#include "audio/SoundOut.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::uintmax_t SizeOr0(const fs::path& File) {
  std::error_code Error;
  const std::uintmax_t Size = fs::file_size(File, Error);
  return Error ? 0 : Size;
}

// Counts the event loop's turns through a 10 ms timer, and the longest wait between two.
struct TLoopWatch {
  TLoopWatch() {
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      const auto Now = std::chrono::steady_clock::now();
      if (Ticks++ > 0) Longest = std::max(Longest, Now - Last);
      Last = Now;
    });
    Timer.start(10);
  }
  QTimer Timer;
  int Ticks = 0;
  std::chrono::steady_clock::time_point Last;
  std::chrono::steady_clock::duration Longest{};
};

TEST(SaveWhilePlaying, TheSoundStaysExactWithoutUnderruns_AndTheFileEqualsRenders) {
  constexpr std::int32_t PlayedSeed = 5, SavedSeed = 11;
  constexpr int Minutes = VELTIKAN_SAVE_MINUTES;  // 0: the whole cycle, as the dialog offers
  TPulseSandbox Pulse;
  SKIP_WITHOUT_PULSEAUDIO();
  ASSERT_TRUE(Pulse.Started());
  const fs::path Tee = Pulse.Dir() / "tee.raw", Saved = Pulse.Dir() / "saved.flac",
                 Expected = Pulse.Dir() / "expected.flac";

  // What --render writes for the seed, from the program itself, with nothing else going on.
  ASSERT_TRUE(ProgramRender(VELTIKAN_PROGRAM, SavedSeed, Expected, Minutes * 60));

  TForm1 Form(std::to_string(PlayedSeed));
  ASSERT_TRUE(Form.SoundStarted());
  Form.show();
  ASSERT_TRUE(WaitUntil([&] { return SizeOr0(Tee) > 0; })) << "the piece did not start playing";
  const std::uint64_t RecoveriesBefore = SoundRecoveries();

  AnswerFileDialog(Pulse.Dir(), "saved.flac", 0, [] { AnswerLengthDialog(Minutes); });
  TLoopWatch Loop;
  const auto Start = std::chrono::steady_clock::now();
  TSaveProgress* Save = SavePieceWithDialogs(&Form, SavedSeed);
  ASSERT_NE(Save, nullptr);
  const int TicksAtStart = Loop.Ticks;
  const auto Ending = WaitForEnd(Save, 1200s);
  const double Took = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  const int TicksDuring = Loop.Ticks - TicksAtStart;
  const std::uint64_t Underruns = SoundRecoveries() - RecoveriesBefore;
  const TWaveDeviceEvents Events = SoundDeviceEvents();

  // The piece plays on for another second, then the window closes as its close box does.
  const std::uintmax_t PlayedAtSaveEnd = SizeOr0(Tee);
  const auto PlayedOnUntil = std::chrono::steady_clock::now() + 30s;
  while (SizeOr0(Tee) < PlayedAtSaveEnd + 4 * 44100 && std::chrono::steady_clock::now() < PlayedOnUntil) QTest::qWait(20);
  const bool PlayedOn = SizeOr0(Tee) >= PlayedAtSaveEnd + 4 * 44100;
  Form.close();

  const double Length = (Minutes > 0 ? Minutes * 60.0 : double(PieceCycleFrames)) / (Minutes > 0 ? 1 : 44100);
  std::printf("saved %.0f s of the piece in %.1f s while it played: %llu underruns, event loop turned %d times, "
              "longest pause %.0f ms\n",
              Length, Took, static_cast<unsigned long long>(Underruns), TicksDuring,
              std::chrono::duration<double, std::milli>(Loop.Longest).count());
  RecordProperty("SaveSeconds", std::to_string(Took));
  RecordProperty("Underruns", std::to_string(Underruns));

  ASSERT_EQ(Ending, TRenderEnding::Written);
#if VELTIKAN_EXPECT_NO_UNDERRUNS
  EXPECT_EQ(Underruns, 0u) << "the save took the sound's share of the processors";
#endif
  EXPECT_EQ(Events.Losses, 0u);
  EXPECT_GE(TicksDuring, 2) << "the window's event loop stood still during the save";
  EXPECT_TRUE(PlayedOn) << "the piece stopped playing";
  EXPECT_TRUE(SameFileContents(Saved, Expected)) << "the file differs from --render's";
  ExpectThePieceThenSilence(ReadSamples(Tee), PlayedSeed, PlayedAtSaveEnd);
}

}  // namespace
