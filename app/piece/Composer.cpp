#include "app/piece/Composer.h"

#include "app/piece/Piece.h"
#include "runtime/StreamFormat.h"

std::int32_t NoteStep(double r, std::int32_t F) {
  // The divisor is the stream's fixed rate, not one read from an engine; 2^24 phase units are
  // one period.
  constexpr double FramesPerSecond = TStreamFormat::SampleRate;
  return static_cast<std::int32_t>(((r * 3.0 + F) - 1.5) / FramesPerSecond * 65536.0 * 256.0);
}

namespace {

constexpr int VoicesPerNote = 16;

// How many harmonics each level chooses from: 2..3 times the base at the top, then 2..4, then 2..7.
std::uint32_t HarmonicRange(std::int32_t Level) { return Level == 1 ? 2 : Level == 2 ? 3 : 6; }

void WriteNote(TPiece& Piece, std::int32_t FirstTrack, std::int32_t Row, std::int32_t Span, std::int32_t Freq) {
  for (int i = 0; i < VoicesPerNote; ++i) {
    TEasySequencer::TTrack& Track = Piece.Sequencer->Cells[FirstTrack + i];
    Track[Row] = NoteStep(Piece.Random.Fraction(), Freq);
    Track[Row + Span - 1] = TEasySequencer::CellNoteOff;
  }
}

}  // namespace

void Compose(TPiece& Piece, std::int32_t Start, std::int32_t Span, std::int32_t Count, std::int32_t Base,
             std::int32_t Level) {
  if (Level == 4) return;
  std::int32_t& TrackBase = Piece.TrackBase;
  const std::int32_t Saved = TrackBase;
  // The order of the draws below is the piece: frequencies, block A, block B, then depth first.
  for (std::int32_t d = 0; d < Count / 2; ++d) {
    TrackBase = Saved;
    const std::uint32_t k = HarmonicRange(Level);
    const std::int32_t FreqA = static_cast<std::int32_t>(Piece.Random.Below(k) + 2) * Base;
    const std::int32_t FreqB = static_cast<std::int32_t>(Piece.Random.Below(k) + 2) * Base;
    const std::int32_t RowA = Start + 2 * d * Span;
    const std::int32_t RowB = RowA + Span;
    WriteNote(Piece, TrackBase, RowA, Span, FreqA);
    WriteNote(Piece, TrackBase + VoicesPerNote, RowB, Span, FreqB);
    TrackBase = TrackBase + 2 * VoicesPerNote;
    Compose(Piece, RowA, Span / 4, 4, FreqA, Level + 1);
    TrackBase = Saved + 2 * VoicesPerNote;  // the deeper call may have moved it
    Compose(Piece, RowB, Span / 4, 4, FreqB, Level + 1);
  }
}
