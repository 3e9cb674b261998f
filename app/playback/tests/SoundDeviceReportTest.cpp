// The lines said about the sound device: one per loss and per return, in order, however the
// events fall between two looks at the device's counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/playback/SoundDeviceReport.h"

namespace {

const std::string Lost = "lost the sound device (server gone); trying again";
const std::string Back = "the sound device is back after 2.4 s";

TEST(SoundDeviceReportTest, OneLinePerEventInOrder) {
  const struct {
    const char* What;
    std::vector<TWaveDeviceEvents> Looks;  // what the device says at each look
    std::vector<std::vector<std::string>> Said;
  } Cases[] = {
      {"nothing happens", {{0, 0, "", 0}, {0, 0, "", 0}}, {{}, {}}},
      {"lost, then back",
       {{1, 0, "server gone", 0}, {1, 0, "server gone", 0}, {1, 1, "server gone", 2.4}},
       {{Lost}, {}, {Back}}},
      {"lost and back between two looks", {{0, 0, "", 0}, {1, 1, "server gone", 2.44}}, {{}, {Lost, Back}}},
      {"back and lost again between two looks",
       {{1, 0, "server gone", 0}, {2, 1, "server gone", 2.35}},
       {{Lost}, {Back, Lost}}},
      {"two losses and returns between two looks", {{2, 2, "server gone", 2.4}}, {{Lost, Back, Lost, Back}}},
      {"the device opened again: its counts start afresh",
       {{1, 1, "server gone", 2.4}, {0, 0, "", 0}, {1, 0, "server gone", 0}},
       {{Lost, Back}, {}, {Lost}}},
  };
  for (const auto& Case : Cases) {
    TSoundDeviceReport Report;
    for (std::size_t i = 0; i < Case.Looks.size(); ++i) {
      EXPECT_EQ(Report.Update(Case.Looks[i]), Case.Said[i]) << Case.What << ", look " << i;
    }
  }
}

}  // namespace
