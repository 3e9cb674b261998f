/*
 * Builds a piece file's tags: the title with the seed put in, and a comment holding the command
 * that writes the same file, which adds --seconds only when Frames is not one whole cycle.
 */
#include "app/piece/PieceTags.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/piece/PieceNames.h"
#include "app/piece/PieceStream.h"
#include "runtime/StreamFormat.h"

std::string PieceTitle(std::int32_t Seed) {
  std::string Title = PieceTitleFormat;
  // Puts the seed's decimal digits, sign included, where %1 stands.
  Title.replace(Title.find("%1"), 2, std::to_string(Seed));
  return Title;
}

std::string SecondsText(std::int64_t Frames) {
  const double Seconds = double(Frames) / TStreamFormat::SampleRate;
  char Text[40];
  // Five decimals always pin the frame (steps of 10 µs against frames 23 µs apart); fewer when
  // they do.
  for (int Decimals = 0; Decimals <= 17; ++Decimals) {
    // Tries 0, 1, 2… decimals and keeps the first text that reads back to exactly Frames.
    std::snprintf(Text, sizeof Text, "%.*f", Decimals, Seconds);
    if (std::llround(std::strtod(Text, nullptr) * TStreamFormat::SampleRate) == Frames) break;
  }
  return Text;
}

TPieceTags PieceTags(std::int32_t Seed, std::int64_t Frames, const std::string& Extension) {
  std::string Command = "veltikan --seed " + std::to_string(Seed) + " --render FILE." + Extension;
  if (Frames != PieceCycleFrames) Command += " --seconds " + SecondsText(Frames);
  // The cover is left empty here.
  return {PieceTitle(Seed), ProgramName, Command + " (veltikan " VELTIKAN_VERSION ")", {}};
}
