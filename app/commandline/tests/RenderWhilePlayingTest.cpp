// A piece written to a file while the program's piece plays through the sound service and ALSA
// (into a PulseAudio null sink paced in real time, with ALSA's file plugin keeping every byte
// played): the played stream stays exactly the program's piece, and the file is exactly what
// --render writes alone.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "app/commandline/NoWindowCommand.h"
#include "app/commandline/RenderCommand.h"
#include "app/playback/tests/PlayedPiece.h"
#include "testsupport/AlsaTestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string FileBytes(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

std::uintmax_t SizeOr0(const fs::path& File) {
  std::error_code Error;
  const std::uintmax_t Size = fs::file_size(File, Error);
  return Error ? 0 : Size;
}

TEST(RenderWhilePlaying, TheFileEqualsRendersAndThePlayedStreamStaysExact) {
  constexpr std::int32_t PlayedSeed = 5, WrittenSeed = 11;
  constexpr int Seconds = VELTIKAN_RENDER_SECONDS;  // long enough that the render overlaps many refills
  TPulseSandbox Pulse;
  SKIP_WITHOUT_PULSEAUDIO();
  ASSERT_TRUE(Pulse.Started());
  const fs::path Tee = Pulse.Dir() / "tee.raw";

  // What --render writes for the seed, from the program itself, with nothing else going on.
  const fs::path Expected = Pulse.Dir() / "expected.wav";
  const std::string Command = std::string(VELTIKAN_PROGRAM) + " --seed " + std::to_string(WrittenSeed) +
                              " --render " + Expected.string() + " --seconds " + std::to_string(Seconds) +
                              " --threads 2";
  ASSERT_EQ(std::system(Command.c_str()), 0) << Command;

  // The program's piece plays as --no-window plays it, until its thread is sent SIGTERM (which
  // that thread blocks and waits for; no other thread sees it).
  int PlayerStatus = -1;
  std::thread Player([&] { PlayerStatus = RunWithoutWindow(PlayedSeed); });
  ASSERT_TRUE(WaitUntil([&] { return SizeOr0(Tee) > 0; })) << "the piece did not start playing";

  // Meanwhile another piece is written to a file, through the render command's own path.
  TRenderRequest Request;
  Request.Seed = WrittenSeed;
  Request.Path = (Pulse.Dir() / "written.wav").string();
  Request.Frames = std::int64_t{Seconds} * 44100;
  Request.Threads = 2;
  const int RenderStatus = RunRender(Request);
  // And the program's piece plays on for another second before it is stopped.
  const std::uintmax_t PlayedAtRenderEnd = SizeOr0(Tee);
  const bool PlayedOn = WaitUntil([&] { return SizeOr0(Tee) >= PlayedAtRenderEnd + 4 * 44100; });
  pthread_kill(Player.native_handle(), SIGTERM);
  Player.join();

  EXPECT_EQ(RenderStatus, 0);
  EXPECT_EQ(PlayerStatus, 0);
  EXPECT_TRUE(PlayedOn) << "the piece stopped playing";
  const std::string Written = FileBytes(Request.Path);
  EXPECT_GE(Written.size(), std::size_t(Request.Frames) * 4);
  EXPECT_TRUE(Written == FileBytes(Expected)) << "the file differs from --render's";

  // Played: the piece from its first frame, up to a buffer boundary, then only silence.
  ExpectThePieceThenSilence(ReadSamples(Tee), PlayedSeed, PlayedAtRenderEnd);
}

}  // namespace
