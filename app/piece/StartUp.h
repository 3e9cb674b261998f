// The start-up shared by the window, the windowless player and the file renderer: it builds a
// piece's synthesizer and sequencer, gives every voice the sound, and composes the piece from a
// seed. Whatever plays the piece then renders it in the sound service's buffers (PieceStream.h).
#pragma once

#include <cstdint>
#include <memory>

#include "app/piece/Piece.h"

// The program's one piece, which the window and the windowless player play; it draws from the
// program's generator (RandomState). Kept for the life of the process. A file render, a test or a
// second piece builds a TPiece of its own.
extern TPiece ProgramPiece;
// Its parts, under the names the rest of the program knows them by.
extern std::unique_ptr<TAnalogMultiVoiceEngine>& Synth;
extern std::unique_ptr<TEasySequencer>& Sequencer;
extern std::int32_t& TrackBase;

// The sound every voice plays; the sequencer sets each note's Osc1Step.
void GiveShippedPatch(TVoice& Voice);

// Creates and links the piece's engine and sequencer (replacing any it had; PieceTempo, master
// volume 0.05), gives voice 0 the patch and copies it to voices 1..127, each with its own pan.
// The pans come from the generator at state 0, where the program's is before any seed is set, so
// they are the same on every run and in every piece.
void CreateSynthAndSequencer(TPiece& Piece);

// Seeds the piece's generator and writes the whole piece into its sequencer's grid.
void ComposeFromSeed(TPiece& Piece, std::int32_t Seed);

// Both of the above: everything a player needs before its first Render.
void StartUpWithoutWindow(TPiece& Piece, std::int32_t Seed);
