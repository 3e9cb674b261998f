/*
 * Checks the wave-output unit against a fake device: how the buffer count is clamped, the format
 * and buffers WaveInit sets up, the order of device calls in WaveStart, how returned buffers are
 * refilled and queued again, and what stopping, finishing and failing leave behind. Every test
 * starts from WaveResetUnit with the fake device installed. Fills go through TFillLog, which
 * stamps each buffer with a running number, so the bytes a device write holds show which fill made
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/WaveOut.h"
#include "audio/tests/FakeWaveDevice.h"

namespace {

// Records which fill routine ran and stamps each buffer with a running number (all its bytes).
struct TFillLog {
  std::vector<std::string> Calls;
  // Starts at 1, so the first fill writes bytes of 1, the second bytes of 2, and so on; the tests
  // below expect exactly this numbering.
  char Next = 1;
  void Stamp(const char* Who, void* Buffer, std::int32_t Size) {
    Calls.push_back(std::string(Who) + " " + std::to_string(Size));
    std::fill_n(static_cast<char*>(Buffer), Size, Next++);
  }
  void Method(void* Buffer, std::int32_t Size) { Stamp("method", Buffer, Size); }
};
// A plain function pointer can't carry an object, so LoggedProc reaches the fixture's log through
// this; SetUp sets it and TearDown clears it.
TFillLog* Log = nullptr;
void LoggedProc(void* Buffer, std::int32_t Size) { Log->Stamp("proc", Buffer, Size); }

class WaveOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WaveResetUnit();
    WaveSetDevice(&Device);
    Log = &Fills;
  }
  void TearDown() override {
    WaveResetUnit();
    Log = nullptr;
  }
  // 1024 frames of 2 channels at 16 bits are 1024 × 4 = 4096 bytes per buffer, which is why the
  // fills log "proc 4096". Only the plain routine is set, so every fill is logged as proc.
  void InitStereo(int Count) {
    WaveSetBufferCount(Count);
    WaveSetFillRoutines(LoggedProc, {});
    WaveInit(44100, 2, 16, 1024);
  }

  TFakeWaveDevice Device;
  TFillLog Fills;
};

TEST_F(WaveOutTest, BufferCountIsLimitedToTwoThroughSixteen) {
  // Anything under 2, zero and negatives included, becomes 2; anything over 16 becomes 16; 2
  // through 16 stay as asked.
  const std::pair<std::int32_t, std::int32_t> Cases[] = {
      {1, 2}, {40, 16}, {2, 2}, {16, 16}, {7, 7}, {0, 2}, {-5, 2}, {17, 16}};
  for (auto [Asked, Expected] : Cases) {
    WaveSetBufferCount(Asked);
    EXPECT_EQ(WaveBufferCount, Expected) << "asked " << Asked;
  }
}

TEST_F(WaveOutTest, BufferCountIsIgnoredWhileInitialised) {
  // The count set before WaveInit is kept; a change while initialised is dropped, and one after
  // WaveDone takes effect again.
  WaveSetBufferCount(5);
  WaveInit(44100, 2, 16, 1024);
  WaveSetBufferCount(9);
  EXPECT_EQ(WaveBufferCount, 5);
  WaveDone();
  WaveSetBufferCount(9);
  EXPECT_EQ(WaveBufferCount, 9);
}

TEST_F(WaveOutTest, InitSetsTheFormatAndAllocatesTheBuffers) {
  struct TCase {
    std::int32_t Rate, Channels, Bits, Frames;
    std::uint16_t BlockAlign;
    std::uint32_t BytesPerSecond;
    std::int32_t BufferBytes;
  };
  // Each row's last three numbers follow from the first four: block align is channels × bits / 8,
  // bytes per second is rate × block align, buffer bytes is frames × block align; for 48000 Hz, 6
  // channels, 16 bits and 10 frames that is 12, 576000 and 120.
  const TCase Cases[] = {{44100, 2, 16, 1024, 4, 176400, 4096},
                         {8000, 1, 8, 100, 1, 8000, 100},
                         {48000, 6, 16, 10, 12, 576000, 120}};
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Rate);
    WaveSetBufferCount(3);
    WaveInit(c.Rate, c.Channels, c.Bits, c.Frames);
    ASSERT_TRUE(WaveInitialised);
    EXPECT_EQ(WaveFormat.wFormatTag, 1);
    EXPECT_EQ(WaveFormat.nChannels, c.Channels);
    EXPECT_EQ(WaveFormat.nSamplesPerSec, std::uint32_t(c.Rate));
    EXPECT_EQ(WaveFormat.wBitsPerSample, c.Bits);
    EXPECT_EQ(WaveFormat.cbSize, 0);
    EXPECT_EQ(WaveFormat.nBlockAlign, c.BlockAlign);
    EXPECT_EQ(WaveFormat.nAvgBytesPerSec, c.BytesPerSecond);
    EXPECT_EQ(WaveBufferBytes, c.BufferBytes);
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(WaveHeaders[i].lpData, nullptr);
      EXPECT_EQ(WaveHeaders[i].dwBufferLength, std::uint32_t(c.BufferBytes));
      EXPECT_EQ(WaveHeaders[i].dwLoops, 1u);
      if (i > 0) {
        // Distinct data pointers show that each header has a buffer of its own.
        EXPECT_NE(WaveHeaders[i].lpData, WaveHeaders[i - 1].lpData);
      }
    }
    EXPECT_EQ(WaveHeaders[3].lpData, nullptr);  // only WaveBufferCount headers are used
    WaveDone();
    EXPECT_FALSE(WaveInitialised);
    EXPECT_EQ(WaveHeaders[0].lpData, nullptr);
  }
}

TEST_F(WaveOutTest, StartFillsEveryBufferBeforeQueuingAnyAndPlaysAfterwards) {
  InitStereo(4);
  ASSERT_TRUE(WaveStart());
  // All four buffers are written after Open and before Start, so the device starts with every
  // buffer queued.
  EXPECT_EQ(Device.Calls, (std::vector<std::string>{"Open", "Write 0", "Write 1", "Write 2",
                                                     "Write 3", "Start"}));
  EXPECT_EQ(Fills.Calls, std::vector<std::string>(4, "proc 4096"));
  ASSERT_EQ(Device.Writes.size(), 4u);
  for (int i = 0; i < 4; ++i) {  // the device's buffer i is header i's, and holds fill i
    EXPECT_EQ(Device.Writes[i].Buffer->Bytes, WaveHeaders[i].lpData);
    EXPECT_EQ(Device.Writes[i].Buffer->Size, WaveHeaders[i].dwBufferLength);
    EXPECT_EQ(Device.Writes[i].Bytes, std::vector<char>(4096, char(i + 1)));
  }
  // The device gets the unit's format in its own terms.
  EXPECT_EQ(Device.Format.SampleRate, 44100u);
  EXPECT_EQ(Device.Format.Channels, 2);
  EXPECT_EQ(Device.Format.BitsPerSample, 16);
  // The fake's bytes per frame must equal nBlockAlign, here 2 × 16 / 8 = 4.
  EXPECT_EQ(Device.Format.BytesPerFrame(), WaveFormat.nBlockAlign);
  EXPECT_TRUE(WaveDeviceOpen);
  EXPECT_EQ(WaveHandle, &Device);
}

TEST_F(WaveOutTest, TheFillProcWinsOverTheMethodAndNeitherLeavesTheBytes) {
  struct TCase {
    bool Proc, Method;
    std::vector<std::string> Expected;
  };
  // With both set, the proc is the one called; the method is called only when it stands alone;
  // with neither, no fill runs. Two frames of stereo 16-bit give the 8-byte buffers logged.
  const TCase Cases[] = {{true, true, {"proc 8", "proc 8"}},
                         {false, true, {"method 8", "method 8"}},
                         {false, false, {}}};
  for (const TCase& c : Cases) {
    // SetUp runs once per test, so each case resets the unit, reinstalls the device and clears
    // both logs itself.
    WaveResetUnit();
    WaveSetDevice(&Device);
    Device.Writes.clear();
    Fills.Calls.clear();
    Fills.Next = 1;
    WaveSetFillRoutines(c.Proc ? LoggedProc : nullptr,
                        c.Method ? TWaveFillMethod::Of<&TFillLog::Method>(&Fills) : TWaveFillMethod{});
    WaveInit(44100, 2, 16, 2);
    // Distinct patterns written before the start let the case without routines show that the
    // queued bytes were left as they were.
    std::fill_n(WaveHeaders[0].lpData, 8, char(0x5A));
    std::fill_n(WaveHeaders[1].lpData, 8, char(0x33));
    ASSERT_TRUE(WaveStart());
    EXPECT_EQ(Fills.Calls, c.Expected);
    ASSERT_EQ(Device.Writes.size(), 2u);
    if (c.Expected.empty()) {  // queued with whatever bytes they hold
      EXPECT_EQ(Device.Writes[0].Bytes, std::vector<char>(8, 0x5A));
      EXPECT_EQ(Device.Writes[1].Bytes, std::vector<char>(8, 0x33));
    }
  }
}

TEST_F(WaveOutTest, AReturnedBufferIsRefilledAndQueuedAgain) {
  InitStereo(3);
  ASSERT_TRUE(WaveStart());
  Device.Calls.clear();
  // Each PlayOne returns one queued buffer; the expected order shows it is the oldest, so headers
  // come back 0, 1, 2, 0, 1 and each is written again.
  for (int Round = 0; Round < 5; ++Round) Device.PlayOne();
  EXPECT_EQ(Device.Calls, (std::vector<std::string>{"Write 0", "Write 1", "Write 2", "Write 0",
                                                     "Write 1"}));
  ASSERT_EQ(Device.Writes.size(), 8u);
  // Three writes from the start plus five refills make eight; write 5, for example, is header 2
  // and carries fill 6.
  for (std::size_t i = 0; i < 8; ++i) {  // the stream goes on in fill order
    EXPECT_EQ(Device.Writes[i].Buffer->Bytes, WaveHeaders[i % 3].lpData) << i;
    EXPECT_EQ(Device.Writes[i].Bytes, std::vector<char>(4096, char(i + 1))) << i;
  }
}

TEST_F(WaveOutTest, ABufferReturnedWhileStoppingIsNotRefilledOrQueued) {
  InitStereo(4);
  ASSERT_TRUE(WaveStart());
  // With WaveStopping set, the buffer PlayOne returns is neither refilled nor written: fills and
  // writes stay at 4 and only 3 buffers remain queued.
  WaveStopping = true;
  Device.PlayOne();
  EXPECT_EQ(Fills.Calls.size(), 4u);
  EXPECT_EQ(Device.Writes.size(), 4u);
  EXPECT_EQ(Device.Queued.size(), 3u);
}

TEST_F(WaveOutTest, AnEmptyReturnedHeaderIsIgnored) {
  InitStereo(2);
  ASSERT_TRUE(WaveStart());
  // A zero header parameter means no header: no fill and no write follow.
  WaveOutProc(&Device, WOM_DONE, 0, 0, 0);
  EXPECT_EQ(Fills.Calls.size(), 2u);
  EXPECT_EQ(Device.Writes.size(), 2u);
}

// WaveOutProc queues the header it is given on the device it is given, as the device's buffer
// for that header; other messages only mark the device open or closed.
TEST_F(WaveOutTest, TheMessageRoutineRequeuesTheHeaderItIsGivenOnTheDeviceItIsGiven) {
  InitStereo(3);
  ASSERT_TRUE(WaveStart());
  TFakeWaveDevice Other;
  // The header goes in as an integer parameter, and the device argument is Other, not the
  // installed one.
  WaveOutProc(&Other, WOM_DONE, 0, reinterpret_cast<std::uintptr_t>(&WaveHeaders[2]), 0);
  EXPECT_EQ(Device.Writes.size(), 3u);
  ASSERT_EQ(Other.Writes.size(), 1u);
  EXPECT_EQ(Other.Writes[0].Buffer->Bytes, WaveHeaders[2].lpData);
  EXPECT_EQ(Other.Writes[0].Bytes, std::vector<char>(4096, char(4)));  // the fourth fill
  // Both devices see the same buffer object for header 2, so that buffer goes with the header, not
  // with the device.
  EXPECT_EQ(Device.Writes[2].Buffer, Other.Writes[0].Buffer);
  WaveOutProc(&Other, WOM_CLOSE, 0, 0, 0);
  EXPECT_FALSE(WaveDeviceOpen);
  WaveOutProc(&Other, WOM_OPEN, 0, 0, 0);
  EXPECT_TRUE(WaveDeviceOpen);
  // The close and open messages add no calls on Other, which logged only the one write.
  EXPECT_EQ(Other.Calls, std::vector<std::string>{"Write 0"});
}

TEST_F(WaveOutTest, StopResetsWithoutRequeuingAndCloses) {
  InitStereo(4);
  ASSERT_TRUE(WaveStart());
  Device.Calls.clear();
  // WaveStop resets the device before closing it, and nothing is refilled in between: the fill
  // count stays at the four from the start.
  WaveStop();
  EXPECT_EQ(Device.Calls, (std::vector<std::string>{"Reset", "Close"}));
  EXPECT_TRUE(Device.Queued.empty());
  EXPECT_EQ(Fills.Calls.size(), 4u);
  EXPECT_FALSE(WaveDeviceOpen);
  EXPECT_EQ(WaveHandle, nullptr);
  EXPECT_TRUE(WaveInitialised);  // the buffers stay until WaveDone
}

TEST_F(WaveOutTest, DoneStopsAnOpenDeviceFirst) {
  InitStereo(2);
  ASSERT_TRUE(WaveStart());
  Device.Calls.clear();
  // With the device still open, WaveDone stops it first, so the same Reset and Close appear.
  WaveDone();
  EXPECT_EQ(Device.Calls, (std::vector<std::string>{"Reset", "Close"}));
  EXPECT_FALSE(WaveInitialised);
  EXPECT_FALSE(WaveDeviceOpen);
}

TEST_F(WaveOutTest, AnUnopenableDeviceIsReportedAndNothingIsFilled) {
  // The fake refuses Open with this text, and WaveStart hands it back as the reason.
  Device.OpenFailure = "No such file or directory";
  InitStereo(4);
  const TWaveResult Result = WaveStart();
  EXPECT_FALSE(Result.Ok);
  EXPECT_EQ(Result.Reason, "No such file or directory");
  EXPECT_EQ(Device.Calls, std::vector<std::string>{"Open"});
  EXPECT_TRUE(Fills.Calls.empty());
  EXPECT_FALSE(WaveDeviceOpen);
  EXPECT_EQ(WaveHandle, nullptr);
  // With no device open, WaveDone makes no device call.
  WaveDone();
  EXPECT_EQ(Device.Calls, std::vector<std::string>{"Open"});
  EXPECT_FALSE(WaveInitialised);
}

TEST_F(WaveOutTest, ASecondStartIsRefusedAndPlayingGoesOn) {
  InitStereo(2);
  ASSERT_TRUE(WaveStart());
  // The refused second start leaves the device log and handle as they were, and the next returned
  // buffer is still refilled, making a third write.
  EXPECT_FALSE(WaveStart().Ok);
  EXPECT_EQ(Device.Calls, (std::vector<std::string>{"Open", "Write 0", "Write 1", "Start"}));
  EXPECT_EQ(WaveHandle, &Device);
  Device.PlayOne();
  EXPECT_EQ(Device.Writes.size(), 3u);
}

TEST_F(WaveOutTest, NothingHappensWhenNotInitialised) {
  EXPECT_FALSE(WaveStart().Ok);
  // Without WaveInit, start fails and stop and done do nothing on the device.
  WaveStop();
  WaveDone();
  EXPECT_TRUE(Device.Calls.empty());
}

TEST_F(WaveOutTest, RecoveriesAndLossesComeFromTheDeviceLayer) {
  Device.RecoveryCount = 3;
  // Both values are read from the fake device; Lost() is true for these numbers.
  EXPECT_EQ(WaveRecoveries(), 3u);
  Device.EventsToReport = {2, 1, "gone", 0.5};
  const TWaveDeviceEvents Events = WaveDeviceEvents();
  EXPECT_EQ(Events.Losses, 2u);
  EXPECT_EQ(Events.Returns, 1u);
  EXPECT_EQ(Events.LossReason, "gone");
  EXPECT_TRUE(Events.Lost());
}

}  // namespace
