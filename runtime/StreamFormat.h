// The one sound stream the program makes, wherever it goes: the sound device, a .wav or .flac
// file, standard output, the web player. The synthesizer renders at this rate, the sound service
// asks for buffers of this size, and every file and every time shown is counted in these frames.
#pragma once

#include <cstdint>

struct TStreamFormat {
  static constexpr std::int32_t SampleRate = 44100;  // frames per second
  static constexpr std::int32_t Channels = 2;        // left, right, interleaved in each frame
  static constexpr std::int32_t BitsPerSample = 16;  // signed, little-endian in files and pipes
  static constexpr std::int32_t FrameBytes = Channels * BitsPerSample / 8;
  // What the sound service asks the piece for each time, in frames (23 ms). Every player renders
  // in these buffers, so that a file and the device get the very same Render calls.
  static constexpr std::int32_t BufferFrames = 1024;
  static constexpr std::int32_t BufferSamples = BufferFrames * Channels;
};
