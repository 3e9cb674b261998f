// The composer: writes the whole piece into the sequencer's grid by recursive subdivision.
//
// Each call lays a run of notes on two blocks of 16 tracks (one block takes the first half of each
// span, the other the second half) and, for every note, calls itself one level deeper on the span
// of that note with the note's frequency as the base of the harmonics chosen there. Three levels
// fill tracks 0..95; every note is sounded by 16 voices detuned by up to +-1.5 Hz.
#pragma once

#include <cstdint>

class TPiece;

// Phase step of a note of F - 1.5 + 3r hertz in the stream (r in [0, 1)).
std::int32_t NoteStep(double r, std::int32_t F);

// Writes into Piece's sequencer grid, drawing from Piece's random generator; the first layer it
// writes starts at track Piece.TrackBase, which it moves as it goes.
// Start: first row; Span: rows per half; Count: twice the iterations; Base: hertz; Level: 1 on top.
void Compose(TPiece& Piece, std::int32_t Start, std::int32_t Span, std::int32_t Count, std::int32_t Base,
             std::int32_t Level);
