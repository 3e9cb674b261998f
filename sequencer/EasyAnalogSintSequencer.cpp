#include "sequencer/EasyAnalogSintSequencer.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

#include "synth/EasyAnalogSint.h"

namespace {

constexpr std::size_t GridBytes = sizeof(TEasySequencer::TTrack) * TEasySequencer::TrackCount;
constexpr std::size_t HugePageBytes = std::size_t{2} << 20;

// Empty cells are zero, as fresh pages from the system are, so the grid is mapped rather than
// allocated and cleared: clearing 8 MiB would touch two thousand pages at start-up, a page fault
// each. Where the system allows, the grid comes as four huge pages, and all of it is mapped in
// here, in one call, so that neither the composer nor the audio thread meets a page fault in it.
TEasySequencer::TTrack* MapEmptyGrid() {
  void* Mapped = mmap(nullptr, GridBytes + HugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Mapped == MAP_FAILED) throw std::bad_alloc();
  // Keep only a stretch that starts on a huge-page boundary.
  const auto Start = reinterpret_cast<std::uintptr_t>(Mapped);
  const std::uintptr_t Aligned = (Start + HugePageBytes - 1) & ~(HugePageBytes - 1);
  if (Aligned > Start) munmap(Mapped, Aligned - Start);
  if (const std::size_t Tail = Start + HugePageBytes - Aligned; Tail > 0)
    munmap(reinterpret_cast<void*>(Aligned + GridBytes), Tail);
  // Both hints: if refused, the pages come one by one on first touch, as from any allocation.
  madvise(reinterpret_cast<void*>(Aligned), GridBytes, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  madvise(reinterpret_cast<void*>(Aligned), GridBytes, MADV_POPULATE_WRITE);
#endif
  return reinterpret_cast<TEasySequencer::TTrack*>(Aligned);
}

}  // namespace

void TEasySequencer::TGridRelease::operator()(TTrack* Tracks) const { munmap(Tracks, GridBytes); }

TEasySequencer::TEasySequencer() : Cells(MapEmptyGrid()) {}

void TEasySequencer::Step() {
  if (Position % 2 == 0) {
    const int Row = Position / 2;
    for (int t = 0; t < TrackCount; ++t) {
      const std::int32_t Cell = Cells[t][Row];
      TVoice& Voice = Engine->Voices[t];
      if (Cell > CellNoteOff) {
        // A pending note-off stays: the voice resets first, then releases.
        Voice.NoteOn = true;
        Voice.Osc1Step = Cell;
      } else if (Cell == CellNoteOff) {
        Voice.NoteOff = true;
      }
    }
  }
  Position = (Position + 1) % CycleTicks;
}
