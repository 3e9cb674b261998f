/*
 * Provides the fixtures and readers behind the test helpers. TAlsaConfiguration and TPulseSandbox
 * each get a fresh temporary folder from MakeTemporaryFolder and point ALSA_CONFIG_PATH at the
 * asound.conf in that folder. Each destructor unsets the variable and deletes the folder; the
 * sandbox stops its server before deleting. The sandbox server is started by a shell script,
 * identified by the pid the script writes to a file, and controlled only through signals to that
 * pid. The readers decode raw little-endian int16 captures for checks such as
 * ExpectCounterThenSilence.
 */
#include "testsupport/AlsaTestSupport.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// mkdtemp replaces the trailing XXXXXX in place, so Template becomes the created folder's path;
// any failure throws instead of returning.
std::filesystem::path MakeTemporaryFolder() {
  std::string Template = (std::filesystem::temp_directory_path() / "veltikan-alsa-XXXXXX").string();
  if (!mkdtemp(Template.data())) throw std::runtime_error("mkdtemp failed");
  return Template;
}

}  // namespace

TAlsaConfiguration::TAlsaConfiguration(const std::string& Configuration) {
  Folder = MakeTemporaryFolder();
  std::string Text = Configuration;
  // Each pass replaces one "@DIR@" (5 characters) with the folder path, so "@DIR@/captured.raw"
  // becomes the folder followed by "/captured.raw".
  for (std::size_t At; (At = Text.find("@DIR@")) != std::string::npos;) {
    Text.replace(At, 5, Folder.string());
  }
  const auto File = Folder / "asound.conf";
  std::ofstream(File) << Text;
  setenv("ALSA_CONFIG_PATH", File.c_str(), 1);
}

TAlsaConfiguration::~TAlsaConfiguration() {
  unsetenv("ALSA_CONFIG_PATH");
  std::error_code Ignored;
  std::filesystem::remove_all(Folder, Ignored);
}

std::vector<std::int16_t> ReadSamples(const std::filesystem::path& File) {
  std::ifstream In(File, std::ios::binary);
  const std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // An odd trailing byte is dropped, so 4097 bytes give 2048 samples; a missing file gives an
  // empty vector.
  std::vector<std::int16_t> Samples(Bytes.size() / 2);
  for (std::size_t i = 0; i < Samples.size(); ++i) {  // little-endian, whatever the host
    Samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(Bytes[2 * i]) |
                                           (static_cast<std::uint8_t>(Bytes[2 * i + 1]) << 8));
  }
  return Samples;
}

void ExpectCounterThenSilence(const std::vector<std::int16_t>& Samples, int MinBuffers, int MaxBuffers) {
  std::size_t Counter = 0;
  while (Counter < Samples.size() && Samples[Counter] == TCounterRenderer::At(Counter)) ++Counter;
  EXPECT_EQ(Counter % BufferSamples, 0u) << "the counter must end at a buffer boundary";
  EXPECT_GE(Counter, std::size_t(MinBuffers) * BufferSamples);
  EXPECT_LE(Counter, std::size_t(MaxBuffers) * BufferSamples);
  // Three buffers means at least 6144 samples after the counter.
  EXPECT_GE(Samples.size() - Counter, 3u * BufferSamples);
  std::size_t NonZero = 0;
  for (std::size_t i = Counter; i < Samples.size(); ++i) NonZero += Samples[i] != 0;
  EXPECT_EQ(NonZero, 0u) << "after " << Counter << " samples of the counter";
}

std::vector<std::int16_t> ReadJoinedSamples(const std::filesystem::path& File, int* Files) {
  std::vector<std::int16_t> Samples = ReadSamples(File);
  // With File present, the first suffix tried is .0001 and Count ends as the number of files read;
  // the first missing suffix ends the join.
  int Count = std::filesystem::exists(File) ? 1 : 0;
  for (;; ++Count) {
    char Suffix[16];
    std::snprintf(Suffix, sizeof Suffix, ".%04d", Count);
    const std::filesystem::path Next = File.string() + Suffix;
    if (!std::filesystem::exists(Next)) break;
    const std::vector<std::int16_t> More = ReadSamples(Next);
    Samples.insert(Samples.end(), More.begin(), More.end());
  }
  if (Files) *Files = Count;
  return Samples;
}

bool PulseAudioInstalled() { return std::system("command -v pulseaudio >/dev/null 2>&1") == 0; }

TPulseSandbox::TPulseSandbox() {
  Folder = MakeTemporaryFolder();
  Start();
  if (Started()) setenv("ALSA_CONFIG_PATH", (Folder / "asound.conf").c_str(), 1);
}

void TPulseSandbox::Start() {
  ServerPid = 0;
  // The launching shell exits once this command returns, so the server's pid is kept in pulse.pid.
  const std::string Command = "bash -c 'source \"" VELTIKAN_PULSE_SANDBOX "\" && pulse_sandbox_start \"" +
                              Folder.string() + "\" && echo $PULSE_SANDBOX_PID > \"" + Folder.string() +
                              "/pulse.pid\"'";
  // On failure ServerPid stays 0, so Started() reports false.
  if (std::system(Command.c_str()) != 0) return;
  std::ifstream(Folder / "pulse.pid") >> ServerPid;
}

void TPulseSandbox::Stop() {
  if (ServerPid <= 0) return;
  Thaw();  // a frozen server does not end
  // Not our child (the shell that started it has ended): wait until it is gone.
  kill(ServerPid, SIGTERM);
  // Signal 0 only tests that the process exists; 200 tries of 25 ms wait about 5 s.
  for (int Tries = 0; Tries < 200 && kill(ServerPid, 0) == 0; ++Tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // Reset even after a timeout, so later Stop, Freeze and Thaw calls do nothing.
  ServerPid = 0;
}

void TPulseSandbox::Freeze() {
  if (ServerPid > 0) kill(ServerPid, SIGSTOP);
}

void TPulseSandbox::Thaw() {
  if (ServerPid > 0) kill(ServerPid, SIGCONT);
}

bool TPulseSandbox::Restart() {
  Stop();
  Start();
  return Started();
}

TPulseSandbox::~TPulseSandbox() {
  unsetenv("ALSA_CONFIG_PATH");
  Stop();
  std::error_code Ignored;
  std::filesystem::remove_all(Folder, Ignored);
}
