// The picture of a piece, drawn from its composed grid: a square of RGBA pixels that shows which
// voices sound, at which pitches, when and how densely, so that two numbers that sound different
// look different and the piece's cycle can be read at a glance.
//
// The cycle is a ring read clockwise from the top, a whole turn for the grid's 16384 rows (22 min
// 45 s), with sixteen faint ticks round the rim (one every 85 s) and a brighter one at the top
// where the cycle begins. The composer's three levels are concentric bands, the longest notes
// innermost: tracks 0-31, 32-63 and 64-95, lanes of lighter violet on the icon's night violet.
// In its band every voice is a thread of amber light across the rows it sounds, at a radius for
// its pitch in octaves; each band spans the pitches its level can have, so that a pitch lies at
// the same radius in every picture. A note's 16 voices are detuned by up to 3 Hz, which is a
// seventh of an octave at 30 Hz and almost nothing at 1000 Hz: the inner notes show as bundles of
// threads, the outer ones as single bright strokes. Where a note follows another on the next
// row a faint stroke joins their pitches, so each band reads as a melody's stepped line. The
// light adds up where threads overlap and whitens as it does, with a soft glow around it; its
// colour runs with the pitch from a deep orange through the icon's amber to pale gold. A small
// picture is drawn brighter, so that its sub-pixel threads still show.
//
// Everything is integer arithmetic (PictureMath.h), with edges smoothed by coverage computed
// here, so that the same piece gives the same bytes on every machine.
#pragma once

#include <cstdint>
#include <vector>

class TPiece;

// Square pictures of these sizes in pixels: the full picture, and a small one for lists.
inline constexpr int PictureSize = 512;
inline constexpr int ListPictureSize = 64;
inline constexpr int MinPictureSize = 16;
inline constexpr int MaxPictureSize = 2048;

struct TPicture {
  int Size = 0;  // width and height in pixels; 0 when there is no picture
  // Size * Size pixels, row by row from the top, each red, green, blue, alpha (always 255).
  std::vector<std::uint8_t> Rgba;
};

// The picture of a composed piece (its sequencer's grid), Size pixels square; no picture (Size 0)
// for a Size outside MinPictureSize .. MaxPictureSize or a piece without a sequencer.
TPicture DrawPiecePicture(const TPiece& Piece, int Size);

// The same for the piece of Seed, composed here into a piece of its own.
TPicture DrawPictureOfSeed(std::int32_t Seed, int Size);

// The pitches the band of track Track spans, as phase steps (the grid's values) at its inner and
// outer edge; a thread outside them is drawn at the nearer edge. Tracks 96 and up have no band
// (the composer leaves them empty): {0, 0}.
struct TBandPitches {
  std::uint32_t LowStep = 0, HighStep = 0;
};
TBandPitches BandPitches(int Track);
