// The shared text and ALSA's messages routed through it. The stress case is for ThreadSanitizer
// as well: a reader never sees half of one text and half of another.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "audio/AlsaMessages.h"
#include "audio/SharedText.h"
#include "testsupport/AlsaTestSupport.h"

namespace {

TEST(SharedTextTest, KeepsTheLatestTextCutToItsCapacity) {
  TSharedText<8> Text;
  EXPECT_EQ(Text.Load(), "");
  const struct {
    const char* Stored;
    const char* Loaded;
  } Cases[] = {{"abc", "abc"}, {"", ""}, {"1234567", "1234567"}, {"123456789", "1234567"}, {"x", "x"}};
  for (const auto& Case : Cases) {
    EXPECT_TRUE(Text.Store(Case.Stored));
    EXPECT_EQ(Text.Load(), Case.Loaded) << Case.Stored;
  }
  char Small[4];
  Text.Store("abcdef");
  EXPECT_TRUE(Text.Load(Small, sizeof Small));
  EXPECT_STREQ(Small, "abc") << "cut to the reader's buffer";
}

TEST(SharedTextStress, AReaderSeesWholeTextsOnly) {
  TSharedText<64> Text;
  const std::string Texts[] = {std::string(40, 'a'), std::string(63, 'b'), std::string(10, 'c')};
  Text.Store(Texts[0].c_str());
  // The two threads overlap for as long as the reader needs, however the scheduler shares the
  // cores out: the writer goes on until the reader has read enough while writes were under way.
  std::atomic<bool> Done{false};
  std::atomic<int> Writes{0};
  std::thread Writer([&] {
    for (int i = 0; !Done.load(std::memory_order_relaxed); ++i) {
      Text.Store(Texts[i % 3].c_str());
      Writes.fetch_add(1, std::memory_order_relaxed);
    }
  });
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int Reads = 0, Torn = 0, Missed = 0;
  while ((Reads < 20000 || Writes.load() < 20000) && std::chrono::steady_clock::now() < Deadline) {
    char Copy[64];
    if (!Text.Load(Copy, sizeof Copy)) {
      ++Missed;  // writes kept overlapping: the reader gets nothing rather than a mix
      continue;
    }
    ++Reads;
    const std::string Seen = Copy;
    Torn += Seen != Texts[0] && Seen != Texts[1] && Seen != Texts[2];
  }
  Done.store(true);
  Writer.join();
  EXPECT_EQ(Torn, 0) << "of " << Reads << " reads (" << Missed << " gave up)";
  EXPECT_GE(Reads, 20000);
  EXPECT_GE(Writes.load(), 20000);
}

TEST(AlsaMessagesTest, AlsasOwnMessagesAreKeptNotPrinted) {
  RouteAlsaMessages();
  // A default PCM in front of one that does not exist: ALSA says so in a message of its own.
  TAlsaConfiguration Configuration("pcm.!default { type plug slave.pcm \"nosuchpcm\" }\n");
  const std::uint64_t Before = AlsaMessageCount();
  testing::internal::CaptureStderr();
  snd_pcm_t* Pcm = nullptr;
  const int Error = snd_pcm_open(&Pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  snd_config_update_free_global();
  const std::string Printed = testing::internal::GetCapturedStderr();
  ASSERT_LT(Error, 0);
  EXPECT_EQ(Printed, "");
  EXPECT_GT(AlsaMessageCount(), Before);
  const std::string Latest = LastAlsaMessage();
  EXPECT_EQ(Latest, "snd_pcm_open_noupdate: Unknown PCM nosuchpcm");
}

}  // namespace
