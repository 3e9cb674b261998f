// The core as a WebAssembly module: a small C interface over the start-up and a piece's engine,
// which the page's workers and the Node check call. One piece per module instance (one per
// worker), for the reason given at veltikan_open.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/picture/PiecePicture.h"
#include "app/piece/PieceTags.h"
#include "app/piece/StartUp.h"
#include "runtime/IntegerText.h"
#include "runtime/StreamFormat.h"
#include "synth/LaneSet.h"

#define VELTIKAN_EXPORT(Name) extern "C" __attribute__((export_name(#Name), used))

namespace {

// The sound service's buffer; the stream does not depend on it, but the players keep to it so
// that they make exactly the native program's calls.
constexpr std::int32_t BufferFrames = TStreamFormat::BufferFrames;

TPiece Piece;  // the instance's one piece, empty until veltikan_open
std::int32_t PieceSeed = 0;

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
  PieceSeed = Seed;
  return 1;
}

// The tags of a .wav file of the first Frames frames of the open piece, as `veltikan --render`
// writes them: title, artist and comment, each UTF-8 and NUL-terminated, one after the other;
// valid until the next call. Empty (a lone NUL) when there is no piece.
VELTIKAN_EXPORT(veltikan_wav_tags) const char* VeltikanWavTags(std::int32_t Frames) {
  static std::string Tags;
  Tags.clear();
  if (Piece.Synth) {
    const TPieceTags Texts = PieceTags(PieceSeed, Frames, "wav");
    for (const std::string* Text : {&Texts.Title, &Texts.Artist, &Texts.Comment}) Tags.append(*Text).push_back('\0');
  }
  Tags.push_back('\0');
  return Tags.c_str();
}

// Writes the next Frames (1..BufferFrames) stereo frames of the open piece to Out as int16 left/right;
// returns 0 and writes nothing when there is no piece or Frames is out of range.
VELTIKAN_EXPORT(veltikan_render) std::int32_t VeltikanRender(std::int16_t* Out, std::int32_t Frames) {
  if (!Piece.Synth || Frames < 1 || Frames > BufferFrames) return 0;
  Piece.Synth->Render(Out, Frames);
  return 1;
}

// The picture of the piece (app/picture), Size pixels square: Size * Size * 4 bytes of red, green,
// blue and alpha, row by row from the top, the very bytes the native program draws; valid until
// the next call. With no piece yet it composes Seed's, as veltikan_open does (the grid does not
// change as the piece plays, so the picture is the same before and after rendering). Null for a
// Size outside 16..2048 or when this instance holds another number's piece.
VELTIKAN_EXPORT(veltikan_picture) const std::uint8_t* VeltikanPicture(std::int32_t Seed, std::int32_t Size) {
  static TPicture Picture;
  if (Size < MinPictureSize || Size > MaxPictureSize) return nullptr;
  if (!Piece.Synth) VeltikanOpen(Seed);
  if (PieceSeed != Seed) return nullptr;
  Picture = DrawPiecePicture(Piece, Size);
  return Picture.Rgba.data();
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
