#include "app/picture/PiecePicture.h"

#include <algorithm>
#include <array>

#include "app/picture/PictureMath.h"
#include "app/picture/SoundingVoices.h"
#include "app/piece/Piece.h"
#include "app/piece/StartUp.h"
#include "runtime/StreamFormat.h"

namespace {

using namespace PictureMath;

// Lengths are in 1/256 of a pixel; the design's figures are for the 512-pixel picture and scale
// with the size.
constexpr std::int64_t Unit = 256;
constexpr std::int64_t DesignSize = 512;
// The grid's rows are spread over one turn.
constexpr std::int64_t AnglePerRow = Turn / TEasySequencer::RowCount;
static_assert(AnglePerRow * TEasySequencer::RowCount == Turn);

struct TRgb {
  std::int32_t R, G, B;
};

// The icon's colours (packaging/icons): its tile runs from violet to night violet, its strokes
// are amber.
constexpr TRgb Violet{0x5b, 0x3f, 0xa6};
constexpr TRgb NightViolet{0x23, 0x18, 0x4d};
constexpr TRgb Amber{0xff, 0xc8, 0x57};
// The light's colour below and above the amber, by pitch.
constexpr TRgb DeepOrange{0xff, 0x7e, 0x3a};
constexpr TRgb PaleGold{0xff, 0xe6, 0xa8};

// a + (b - a) * t / 256, for t in 0..256.
constexpr std::int32_t Mix(std::int32_t A, std::int32_t B, std::int32_t T) { return A + ((B - A) * T + 128) / 256; }
constexpr TRgb Mix(TRgb A, TRgb B, std::int32_t T) { return {Mix(A.R, B.R, T), Mix(A.G, B.G, T), Mix(A.B, B.B, T)}; }

// Phase steps of pitches given in half hertz, as the sequencer's cells hold them (2^24 per period).
constexpr std::uint32_t StepOfHalfHertz(std::int64_t HalfHertz) {
  return static_cast<std::uint32_t>(HalfHertz * (std::int64_t{1} << 23) / TStreamFormat::SampleRate);
}

// The composer's three levels, 32 tracks each: two blocks of a 16-voice note (Composer.h). Their
// pitches are harmonics of 15 Hz, 2-3 times it on top, then 2-4 and 2-7 times the level above,
// each voice within 1.5 Hz of its note: the bands' ranges, so that a pitch lies at the same
// radius in every picture.
constexpr int TracksPerLevel = 32;
constexpr int LevelCount = 3;
struct TBand {
  std::uint32_t LowStep, HighStep;  // the pitches at the band's inner and outer edge
  std::int64_t Inner, Outer;        // the radii of those pitches, design pixels
  std::int64_t HalfWidth;           // half a thread's width, design 1/256 pixel
  std::int64_t Gap;                 // left dark at each end of a note, design 1/256 pixel of arc
  std::int32_t Light;               // a thread's light where it covers a pixel
};
constexpr std::array<TBand, LevelCount> Bands{{
    {StepOfHalfHertz(57), StepOfHalfHertz(93), 40, 84, 300, 200, 110},
    {StepOfHalfHertz(117), StepOfHalfHertz(363), 100, 160, 240, 130, 80},
    {StepOfHalfHertz(237), StepOfHalfHertz(2523), 176, 240, 200, 80, 60},
}};
// The whole range of pitches, for the light's colour.
constexpr std::int32_t LowestPitch = Log2Q(Bands.front().LowStep);
constexpr std::int32_t HighestPitch = Log2Q(Bands.back().HighStep);

// Each thread adds its light where it covers a pixel, and its pitch's height in the palette
// (0 .. 512) weighted by that light, so that overlapping threads mix their colours. Light turns
// the background into the threads' colour by Light / (Light + Knee) of the way, and that colour
// into white by Light / (Light + WhiteKnee): a little light shows its colour, much of it glows.
constexpr std::uint32_t Knee = 600;
constexpr std::uint32_t WhiteKnee = 9000;
constexpr TRgb White{0xff, 0xfb, 0xf0};
// The glow: the light blurred over this radius (design pixels) and added at this share (of 256).
constexpr std::int64_t GlowRadius = 5;
constexpr std::int64_t GlowShare = 240;

// What each pixel's centre is in polar terms: its distance from the centre (1/256 pixel) and its
// angle clockwise from the top. The eight octants mirror one another, so one is computed.
class TPolarGrid {
 public:
  explicit TPolarGrid(int Size) : Size_(Size), Side_(Size / 2 + 1), Radius_(Side_ * Side_), Angle_(Side_ * Side_) {
    for (int j = 0; j < Side_; ++j) {
      for (int i = 0; i <= j; ++i) {
        // Distances from the centre in half pixels: odd for an even size, even for an odd one.
        const std::int64_t Across = 2 * i + 1 - (Size & 1), Along = 2 * j + 1 - (Size & 1);
        const std::size_t At = Index(i, j), Mirror = Index(j, i);
        Radius_[At] = Radius_[Mirror] =
            static_cast<std::int32_t>(ISqrt(static_cast<std::uint64_t>(Across * Across + Along * Along) << 14));
        Angle_[At] = Along == 0 ? 0 : QuarterAngle(Across, Along);  // the centre of an odd size: any angle
        if (i != j) Angle_[Mirror] = QuarterTurn - Angle_[At];
      }
    }
  }

  // Distance from the centre in 1/256 pixel, and angle 0 .. Turn - 1.
  void At(int x, int y, std::int64_t& Radius, std::int64_t& Angle) const {
    const int Across = 2 * x + 1 - Size_, Along = 2 * y + 1 - Size_;  // right and down, half pixels
    const std::size_t At = Index((Across < 0 ? -Across : Across) / 2, (Along < 0 ? -Along : Along) / 2);
    Radius = Radius_[At];
    const std::int64_t Quarter = Angle_[At];
    if (Across >= 0) Angle = Along < 0 ? Quarter : Turn / 2 - Quarter;
    else Angle = Along < 0 ? (Turn - Quarter) & (Turn - 1) : Turn / 2 + Quarter;
  }

 private:
  std::size_t Index(int i, int j) const { return static_cast<std::size_t>(j) * Side_ + i; }

  int Size_, Side_;
  std::vector<std::int32_t> Radius_, Angle_;  // one quarter, by distance across and along
};

// A ring's sector of light: between two radii and two angles, one colour.
struct TArc {
  std::int64_t Radius, HalfWidth;  // its middle and half its width, 1/256 pixel
  std::int64_t Start, End;         // angles, Start < End <= Start + Turn; End may pass Turn
  std::int64_t Gap = 0;            // left dark inside each end, 1/256 pixel of arc
  std::int32_t Height;             // its colour's place in the palette, 0 .. 512
  std::int32_t Light;              // what it adds to a pixel it covers whole
};

class TCanvas {
 public:
  explicit TCanvas(int Size)
      : Size(Size), Polar(Size), Light(static_cast<std::size_t>(Size) * Size), Tint(Light.size()) {}

  // Design lengths (1/256 of a design pixel) in this picture's 1/256 pixel.
  std::int64_t Scaled(std::int64_t Design) const { return Design * Size / DesignSize; }
  // Light for a mark of the design: a smaller picture is a brighter one, or its fine marks would
  // fade into the background as they shrink below a pixel.
  std::int32_t Bright(std::int64_t Design) const {
    return static_cast<std::int32_t>(Design * std::int64_t(ISqrt(std::uint64_t(DesignSize) * 65536 / Size)) / 256);
  }

  void AddArc(const TArc& Arc);
  void Glow();
  TPicture Finish() const;

  const int Size;
  const TPolarGrid Polar;

 private:
  // The angles and radii whose pixels a piece of an arc draws.
  struct TOwned {
    std::int64_t From, To, Bottom, Top;
  };
  void AddPiece(const TArc& Arc, const TOwned& Owned, std::int64_t From, std::int64_t To, std::int64_t Bottom,
                std::int64_t Top);
  void Blur(std::vector<std::int32_t>& Plane, int Radius) const;

  std::vector<std::int32_t> Light;  // per pixel
  std::vector<std::int32_t> Tint;   // per pixel, the sum of light times palette height
};

// How much of the span Low .. High (1/256 pixel) falls on the pixel centred at 0: 0 .. 256.
std::int64_t Overlap(std::int64_t Low, std::int64_t High) {
  const std::int64_t From = std::max<std::int64_t>(Low, -Unit / 2), To = std::min<std::int64_t>(High, Unit / 2);
  return To > From ? To - From : 0;
}

void TCanvas::AddArc(const TArc& Arc) {
  // In pieces of at most a 64th of a turn and 8 pixels across, each over the box around it, or a
  // long arc or a long radial stroke would visit a box mostly empty. Each pixel belongs to the
  // one piece its centre lies in (the outer pieces reach out over the smoothed edges) and is lit
  // by the whole arc, so the pieces draw exactly what the arc would.
  constexpr std::int64_t PieceAngle = Turn / 64, PieceDepth = 8 * Unit;
  constexpr std::int64_t Beyond = std::int64_t{1} << 62;
  const std::int64_t Low = Arc.Radius - Arc.HalfWidth, High = Arc.Radius + Arc.HalfWidth;
  for (std::int64_t From = Arc.Start; From < Arc.End; From += PieceAngle) {
    const std::int64_t To = std::min(From + PieceAngle, Arc.End);
    for (std::int64_t Bottom = Low; Bottom < High; Bottom += PieceDepth) {
      const std::int64_t Top = std::min(Bottom + PieceDepth, High);
      AddPiece(Arc, {From == Arc.Start ? -Beyond : From, To == Arc.End ? Beyond : To, Bottom == Low ? -Beyond : Bottom,
                     Top == High ? Beyond : Top},
               From, To, Bottom, Top);
    }
  }
}

void TCanvas::AddPiece(const TArc& Arc, const TOwned& Owned, std::int64_t From, std::int64_t To, std::int64_t Bottom,
                       std::int64_t Top) {
  // The box around the piece's sector, from its corners and the points of its outer edge that
  // lie straight above, right of, below or left of the centre; a pixel wider for the edges.
  const std::int64_t Inner = std::max<std::int64_t>(Bottom - Unit, 0), Outer = Top + Unit;
  const std::int64_t Centre = std::int64_t{Size} * Unit / 2;
  std::int64_t Left = 0, Right = 0, Upper = 0, Lower = 0;
  bool First = true;
  auto Take = [&](std::int64_t Radius, std::int64_t Angle) {
    const std::int64_t x = Centre + Radius * Sin(static_cast<std::int32_t>(Angle)) / 65536;
    const std::int64_t y = Centre - Radius * Cos(static_cast<std::int32_t>(Angle)) / 65536;
    if (First) Left = Right = x, Upper = Lower = y, First = false;
    Left = std::min(Left, x), Right = std::max(Right, x), Upper = std::min(Upper, y), Lower = std::max(Lower, y);
  };
  Take(Inner, From);
  Take(Outer, From);
  Take(Inner, To);
  Take(Outer, To);
  for (std::int64_t Cardinal = (From / QuarterTurn + 1) * QuarterTurn; Cardinal < To; Cardinal += QuarterTurn) {
    Take(Outer, Cardinal);
  }
  const int x0 = static_cast<int>(std::max<std::int64_t>(Left / Unit - 1, 0));
  const int x1 = static_cast<int>(std::min<std::int64_t>(Right / Unit + 1, Size - 1));
  const int y0 = static_cast<int>(std::max<std::int64_t>(Upper / Unit - 1, 0));
  const int y1 = static_cast<int>(std::min<std::int64_t>(Lower / Unit + 1, Size - 1));

  const std::int64_t Middle = (Arc.Start + Arc.End) / 2;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      std::int64_t Radius, Angle;
      Polar.At(x, y, Radius, Angle);
      if (Radius < Owned.Bottom || Radius >= Owned.Top) continue;
      const std::int64_t Across = Overlap(Arc.Radius - Arc.HalfWidth - Radius, Arc.Radius + Arc.HalfWidth - Radius);
      if (Across == 0) continue;
      // The pixel's angle on the same turn as the arc's middle, then its distances along the
      // circle to the arc's ends, as arc length at the pixel's radius.
      const std::int64_t Unwrapped = Middle + (((Angle - Middle) % Turn + Turn + Turn / 2) % Turn - Turn / 2);
      if (Unwrapped < Owned.From || Unwrapped >= Owned.To) continue;
      const std::int64_t ToStart = (Unwrapped - Arc.Start) * Radius * TwoPi >> 32;
      const std::int64_t ToEnd = (Arc.End - Unwrapped) * Radius * TwoPi >> 32;
      const std::int64_t Along = Overlap(Arc.Gap - ToStart, ToEnd - Arc.Gap);
      if (Along == 0) continue;
      const std::int32_t Covered = static_cast<std::int32_t>(Across * Along * Arc.Light >> 16);
      const std::size_t At = static_cast<std::size_t>(y) * Size + x;
      Light[At] += Covered;
      Tint[At] += Covered * Arc.Height;
    }
  }
}

// A box blur Radius pixels each way, along the rows and then down the columns, the picture's
// edges continued by darkness.
void TCanvas::Blur(std::vector<std::int32_t>& Plane, int Radius) const {
  const std::int64_t Reciprocal = (std::int64_t{1} << 24) / (2 * Radius + 1);
  const std::size_t Width = static_cast<std::size_t>(Size);
  std::vector<std::int32_t> Line(Width);
  for (std::size_t y = 0; y < Width; ++y) {
    std::int32_t* Row = &Plane[y * Width];
    std::copy_n(Row, Width, Line.begin());
    std::int64_t Sum = 0;
    for (int i = 0; i < Radius && i < Size; ++i) Sum += Line[static_cast<std::size_t>(i)];
    for (int i = 0; i < Size; ++i) {
      if (i + Radius < Size) Sum += Line[static_cast<std::size_t>(i + Radius)];
      if (i - Radius - 1 >= 0) Sum -= Line[static_cast<std::size_t>(i - Radius - 1)];
      Row[i] = static_cast<std::int32_t>(Sum * Reciprocal >> 24);
    }
  }
  // The columns side by side: each row's sums are the row above's, plus the row that enters the
  // window and less the one that leaves it.
  const std::vector<std::int32_t> Source = Plane;
  std::vector<std::int64_t> Sums(Width);
  auto AddRow = [&](int y, std::int64_t Sign) {
    const std::int32_t* Row = &Source[static_cast<std::size_t>(y) * Width];
    for (std::size_t x = 0; x < Width; ++x) Sums[x] += Sign * Row[x];
  };
  for (int y = 0; y < Radius && y < Size; ++y) AddRow(y, 1);
  for (int y = 0; y < Size; ++y) {
    if (y + Radius < Size) AddRow(y + Radius, 1);
    if (y - Radius - 1 >= 0) AddRow(y - Radius - 1, -1);
    std::int32_t* Row = &Plane[static_cast<std::size_t>(y) * Width];
    for (std::size_t x = 0; x < Width; ++x) Row[x] = static_cast<std::int32_t>(Sums[x] * Reciprocal >> 24);
  }
}

void TCanvas::Glow() {
  const int Radius = static_cast<int>(std::max<std::int64_t>(Scaled(GlowRadius * Unit) / Unit, 1));
  for (std::vector<std::int32_t>* Plane : {&Light, &Tint}) {
    std::vector<std::int32_t> Blurred = *Plane;
    // Twice: nearly a Gaussian.
    Blur(Blurred, Radius);
    Blur(Blurred, Radius);
    for (std::size_t i = 0; i < Blurred.size(); ++i) {
      (*Plane)[i] += static_cast<std::int32_t>(std::int64_t{Blurred[i]} * GlowShare >> 8);
    }
  }
}

// The night sky behind the light, by distance from the centre in 1/16 pixel: the icon's violet
// at the centre darkening to night violet towards the corners, and each band a lane of faintly
// lighter violet.
constexpr int SkyShift = 4;
std::vector<TRgb> Sky(const TCanvas& Canvas) {
  const std::int64_t Corner = Canvas.Size * Unit * 181 / 256;  // half the diagonal
  std::vector<TRgb> Colours(static_cast<std::size_t>((Corner >> SkyShift) + 2));
  for (std::size_t i = 0; i < Colours.size(); ++i) {
    const std::int64_t Radius = (static_cast<std::int64_t>(i) << SkyShift) + (1 << (SkyShift - 1));
    const std::int32_t Depth = static_cast<std::int32_t>(std::min<std::int64_t>(Radius * 256 / Corner, 256));
    TRgb Colour = Mix(Mix(Violet, NightViolet, 190), Mix(NightViolet, {0, 0, 0}, 150), Depth);
    for (const TBand& Band : Bands) {
      const std::int64_t Inner = Canvas.Scaled((Band.Inner - 4) * Unit), Outer = Canvas.Scaled((Band.Outer + 4) * Unit);
      const std::int64_t Inside = Overlap(Inner - Radius, Outer - Radius);
      if (Inside > 0) Colour = Mix(Colour, Violet, static_cast<std::int32_t>(Inside * 14 / 256));
    }
    Colours[i] = Colour;
  }
  return Colours;
}

// The light's colour for a height in the palette: deep orange at the lowest pitch, the icon's
// amber half way (in octaves), pale gold at the highest.
TRgb PaletteColour(std::int64_t Height) {
  const std::int32_t h = static_cast<std::int32_t>(std::clamp<std::int64_t>(Height, 0, 512));
  return h <= 256 ? Mix(DeepOrange, Amber, h) : Mix(Amber, PaleGold, h - 256);
}

// The palette height of a pitch (log2 of a phase step, Log2Q).
std::int32_t PitchHeight(std::int32_t Pitch) {
  return std::clamp<std::int32_t>((Pitch - LowestPitch) * 512 / (HighestPitch - LowestPitch), 0, 512);
}

// x / (x + Knee), 0 .. 256, for x of up to 2^22.
std::int32_t Share(std::uint32_t x, std::uint32_t Knee) {
  return static_cast<std::int32_t>((x * 256 + (x + Knee) / 2) / (x + Knee));
}

TPicture TCanvas::Finish() const {
  TPicture Picture;
  Picture.Size = Size;
  Picture.Rgba.resize(4 * static_cast<std::size_t>(Size) * Size);
  const std::vector<TRgb> Behind = Sky(*this);
  for (int y = 0; y < Size; ++y) {
    for (int x = 0; x < Size; ++x) {
      std::int64_t Radius, Angle;
      Polar.At(x, y, Radius, Angle);
      TRgb Colour = Behind[static_cast<std::size_t>(Radius >> SkyShift)];
      const std::size_t At = static_cast<std::size_t>(y) * Size + x;
      if (const std::uint32_t Lit = static_cast<std::uint32_t>(std::min(Light[At], 1 << 22)); Lit > 0) {
        const std::int32_t Height = static_cast<std::int32_t>(static_cast<std::uint32_t>(Tint[At]) / Lit);
        const TRgb Glowing = Mix(PaletteColour(Height), White, Share(Lit, WhiteKnee));
        Colour = Mix(Colour, Glowing, Share(Lit, Knee));
      }
      std::uint8_t* Pixel = &Picture.Rgba[4 * At];
      Pixel[0] = static_cast<std::uint8_t>(Colour.R);
      Pixel[1] = static_cast<std::uint8_t>(Colour.G);
      Pixel[2] = static_cast<std::uint8_t>(Colour.B);
      Pixel[3] = 255;
    }
  }
  return Picture;
}

// Where in its band a pitch lies, as a radius in 1/256 pixel.
std::int64_t PitchRadius(const TCanvas& Canvas, const TBand& Band, std::int32_t Pitch) {
  const std::int32_t Low = Log2Q(Band.LowStep), High = Log2Q(Band.HighStep);
  const std::int64_t Above = std::clamp(Pitch, Low, High) - Low;
  return Canvas.Scaled(Band.Inner * Unit + Above * (Band.Outer - Band.Inner) * Unit / (High - Low));
}

// A thread as the melody's line sees it.
struct TThreadPlace {
  std::int32_t Level, FirstRow, EndRow;
  std::int64_t Radius;
};

// Each level's melody as a line: where a note (the level's threads that begin on one row, at
// their mean radius) follows another on the row the other ends or the next, a faint stroke at
// the boundary joins the two pitches, so that each band reads as one stepped ring.
void DrawSteps(TCanvas& Canvas, std::vector<TThreadPlace>& Threads) {
  constexpr std::int32_t Rows = TEasySequencer::RowCount;
  std::sort(Threads.begin(), Threads.end(), [](const TThreadPlace& a, const TThreadPlace& b) {
    return a.Level != b.Level ? a.Level < b.Level : a.FirstRow < b.FirstRow;
  });
  struct TNote {
    std::int32_t FirstRow, EndRow;
    std::int64_t Radius;
  };
  std::vector<TNote> Notes;
  for (std::size_t First = 0; First < Threads.size();) {
    const std::int32_t Level = Threads[First].Level;
    Notes.clear();
    std::size_t End = First;
    while (End < Threads.size() && Threads[End].Level == Level) {
      std::size_t Next = End;
      std::int64_t Sum = 0;
      std::int32_t EndRow = 0;
      for (; Next < Threads.size() && Threads[Next].Level == Level && Threads[Next].FirstRow == Threads[End].FirstRow;
           ++Next) {
        Sum += Threads[Next].Radius;
        EndRow = std::max(EndRow, Threads[Next].EndRow);
      }
      Notes.push_back({Threads[End].FirstRow, EndRow, Sum / static_cast<std::int64_t>(Next - End)});
      End = Next;
    }
    First = End;
    if (Notes.size() < 2) continue;
    for (std::size_t i = 0; i < Notes.size(); ++i) {
      const TNote& Before = Notes[i];
      const TNote& After = Notes[(i + 1) % Notes.size()];
      const std::int32_t Start = After.FirstRow + (i + 1 == Notes.size() ? Rows : 0);
      if (Start < Before.EndRow || Start > Before.EndRow + 1) continue;
      TArc Step;
      Step.Radius = (Before.Radius + After.Radius) / 2;
      Step.HalfWidth = std::max(Before.Radius - After.Radius, After.Radius - Before.Radius) / 2 + Unit / 2;
      // A pixel wide at 512, at least two thirds of one on a small picture, its light spread.
      const std::int64_t Width = std::max(Canvas.Scaled(Unit), Unit * 2 / 3);
      const std::int64_t Half = Width / 2 * Turn / std::max<std::int64_t>(Step.Radius * TwoPi >> 16, 1);
      Step.Start = Start * AnglePerRow - Half;
      Step.End = Start * AnglePerRow + Half;
      Step.Height = 256;  // amber
      Step.Light = static_cast<std::int32_t>(60 * Canvas.Scaled(Unit) / Width);
      Canvas.AddArc(Step);
    }
  }
}

// The rim: sixteen short ticks, one every sixteenth of the cycle, the top one brighter.
void DrawTicks(TCanvas& Canvas) {
  constexpr int Ticks = 16;
  for (int i = 0; i < Ticks; ++i) {
    const bool Top = i == 0;
    TArc Tick;
    Tick.Radius = Canvas.Scaled(250 * Unit);
    Tick.HalfWidth = Canvas.Scaled((Top ? 5 : 3) * Unit);
    // A pixel and a half wide at the rim, at least a pixel on a small picture.
    const std::int64_t Half = std::max(Canvas.Scaled(Unit * 3 / 4), Unit / 2) * Turn / (Tick.Radius * TwoPi >> 16);
    Tick.Start = i * (Turn / Ticks) - Half + Turn;
    Tick.End = i * (Turn / Ticks) + Half + Turn;
    Tick.Height = 256;  // amber
    Tick.Light = Top ? 600 : 140;
    Canvas.AddArc(Tick);
  }
}

}  // namespace

TPicture DrawPiecePicture(const TPiece& Piece, int Size) {
  if (Size < MinPictureSize || Size > MaxPictureSize || !Piece.Sequencer) return {};
  TCanvas Canvas(Size);
  // Thin threads on a small picture are made at least this wide, with their light spread over it.
  const std::int64_t NarrowestHalf = Unit * 45 / 100;
  std::vector<TThreadPlace> Threads;
  for (const TSoundingVoice& Voice : SoundingVoices(*Piece.Sequencer, 0, LevelCount * TracksPerLevel)) {
    const std::int32_t Level = Voice.Track / TracksPerLevel;
    const TBand& Band = Bands[static_cast<std::size_t>(Level)];
    const std::int32_t Pitch = Log2Q(static_cast<std::uint32_t>(Voice.Step));
    TArc Thread;
    Thread.Radius = PitchRadius(Canvas, Band, Pitch);
    const std::int64_t Half = Canvas.Scaled(Band.HalfWidth);
    Thread.HalfWidth = std::max(Half, NarrowestHalf);
    Thread.Light = static_cast<std::int32_t>(Canvas.Bright(Band.Light) * Half / Thread.HalfWidth);
    Thread.Start = Voice.FirstRow * AnglePerRow;
    Thread.End = (std::int64_t{Voice.FirstRow} + Voice.Rows) * AnglePerRow;
    Thread.Gap = Canvas.Scaled(Band.Gap);
    Thread.Height = PitchHeight(Pitch);
    Canvas.AddArc(Thread);
    Threads.push_back({Level, Voice.FirstRow, Voice.FirstRow + Voice.Rows, Thread.Radius});
  }
  DrawSteps(Canvas, Threads);
  DrawTicks(Canvas);
  Canvas.Glow();
  return Canvas.Finish();
}

TBandPitches BandPitches(int Track) {
  if (Track < 0 || Track >= LevelCount * TracksPerLevel) return {};
  const TBand& Band = Bands[static_cast<std::size_t>(Track / TracksPerLevel)];
  return {Band.LowStep, Band.HighStep};
}

TPicture DrawPictureOfSeed(std::int32_t Seed, int Size) {
  TPiece Piece;
  StartUpWithoutWindow(Piece, Seed);
  return DrawPiecePicture(Piece, Size);
}
