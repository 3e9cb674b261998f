// The start-up shared by the window, the windowless player and the file renderer: it builds the
// synthesizer and the sequencer, gives every voice the sound, and composes the piece from a seed.
// Whatever plays the piece then calls Synth->Render(Out, 1024) repeatedly.
#pragma once

#include <cstdint>
#include <memory>

#include "sequencer/EasyAnalogSintSequencer.h"
#include "synth/EasyAnalogSint.h"

// The program's one engine and one sequencer, kept for the life of the process.
// CreateSynthAndSequencer replaces them, so tests can start over.
extern std::unique_ptr<TAnalogMultiVoiceEngine> Synth;
extern std::unique_ptr<TEasySequencer> Sequencer;

// The sound every voice plays; the sequencer sets each note's Osc1Step.
void GiveShippedPatch(TVoice& Voice);

// Creates and links engine and sequencer (tempo 90, master volume 0.05), gives voice 0 the
// patch and copies it to voices 1..127, each with its own pan. The pans come from the random
// generator before any seed is set, so they are the same on every run.
void CreateSynthAndSequencer();

// Seeds the random generator and writes the whole piece into the sequencer's grid.
void ComposeFromSeed(std::int32_t Seed);

// Both of the above: everything a player needs before its first Render.
void StartUpWithoutWindow(std::int32_t Seed);
