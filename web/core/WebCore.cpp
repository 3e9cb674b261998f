// The core as a WebAssembly module: a small C interface over the start-up and a piece's engine,
// which the page's workers and the Node check call. One piece per module instance (one per
// worker), for the reason given at veltikan_open.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/StartUp.h"
#include "runtime/IntegerText.h"
#include "synth/LaneSet.h"

#define VELTIKAN_EXPORT(Name) extern "C" __attribute__((export_name(#Name), used))

namespace {

// The sound service asks for 1024 frames at a time; the stream does not depend on it, but the
// players keep to it so that they make exactly the native program's calls.
constexpr int BufferFrames = 1024;

TPiece Piece;  // the instance's one piece, empty until veltikan_open

std::string_view TextAt(const char* Text, std::int32_t Length) {
  return Length > 0 ? std::string_view(Text, static_cast<std::size_t>(Length)) : std::string_view();
}

}  // namespace

// Scratch memory for what JavaScript hands over (texts) or takes (samples).
VELTIKAN_EXPORT(veltikan_alloc) void* VeltikanAlloc(std::int32_t Bytes) {
  return std::malloc(static_cast<std::size_t>(Bytes > 0 ? Bytes : 1));
}
VELTIKAN_EXPORT(veltikan_free) void VeltikanFree(void* Memory) { std::free(Memory); }

VELTIKAN_EXPORT(veltikan_buffer_frames) std::int32_t VeltikanBufferFrames() { return BufferFrames; }

// Composes the piece for Seed; the next render starts it from its first frame. Returns 1, or 0
// when this instance already has a piece: one piece per instance, because the sequencer's grid
// is mapped memory that Emscripten's mmap cannot give back (it ignores the partial unmaps that
// align the grid), so a second piece would leak 10 MiB. A new piece takes a new instance of the
// compiled module, which is cheap.
VELTIKAN_EXPORT(veltikan_open) std::int32_t VeltikanOpen(std::int32_t Seed) {
  if (Piece.Synth) return 0;
  StartUpWithoutWindow(Piece, Seed);
  return 1;
}

// Writes the next Frames (1..1024) stereo frames of the open piece to Out as int16 left/right;
// returns 0 and writes nothing when there is no piece or Frames is out of range.
VELTIKAN_EXPORT(veltikan_render) std::int32_t VeltikanRender(std::int16_t* Out, std::int32_t Frames) {
  if (!Piece.Synth || Frames < 1 || Frames > BufferFrames) return 0;
  Piece.Synth->Render(Out, Frames);
  return 1;
}

// The name of the voice renderer's instruction set (synth/LaneSet.cpp), NUL-terminated, or an
// empty text when there is no piece: the checks make sure the wasm core renders with SIMD.
VELTIKAN_EXPORT(veltikan_lane_set) const char* VeltikanLaneSet() {
  return Piece.Synth ? LaneSetName(Piece.Synth->LaneSet) : "";
}

// The number in Length bytes of UTF-8 at Text, by the program's own rules: 1 with the value in
// *Value, or 0 when the text is not an integer.
VELTIKAN_EXPORT(veltikan_parse_number)
std::int32_t VeltikanParseNumber(const char* Text, std::int32_t Length, std::int32_t* Value) {
  const auto Parsed = TryStrToInt(TextAt(Text, Length));
  if (!Parsed) return 0;
  *Value = *Parsed;
  return 1;
}

// The program's message for a text that is not an integer, NUL-terminated UTF-8; valid until
// the next call.
VELTIKAN_EXPORT(veltikan_number_error) const char* VeltikanNumberError(const char* Text, std::int32_t Length) {
  static std::string Message;
  Message = IntegerErrorMessage(TextAt(Text, Length));
  return Message.c_str();
}
