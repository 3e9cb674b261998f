// What the desktop's media controls (MPRIS on D-Bus) see of the window's player and can ask of
// it. The window implements it; the media-controls adaptor knows the player only through this.
// Everything here runs on the main thread.
#pragma once

#include <QObject>
#include <cstdint>
#include <optional>

class TPlayerControl : public QObject {
  Q_OBJECT

 public:
  enum class TStatus { Playing, Paused, Stopped };

  using QObject::QObject;

  virtual TStatus Status() const = 0;
  // The number whose piece is loaded; empty while there is none (a bad number, no device).
  virtual std::optional<std::int32_t> Seed() const = 0;
  // How far into the piece the sound has got, in frames of the stream (what has been
  // handed to the sound device, not counting the last few buffers still queued).
  virtual std::int64_t PositionFrames() const = 0;
  // Frames in one whole cycle of a piece, after which it starts over.
  virtual std::int64_t CycleFrames() const = 0;

  virtual void Play() = 0;       // from Paused: goes on; from Stopped: the piece from its start
  virtual void Pause() = 0;      // fades out, keeps the place
  virtual void PlayPause() = 0;  // Pause when playing, else Play
  virtual void Stop() = 0;       // fades out; the next Play starts the piece over
  virtual void Next() = 0;       // another piece, for a number drawn at random (0..10000000)
  virtual void Raise() = 0;      // brings the window to the front
  virtual void Quit() = 0;       // closes the window as its close box does

 signals:
  void StatusChanged();
  void PieceChanged();  // another number, or the same one started over
};
