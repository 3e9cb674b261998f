// A stand-in for the window's player in the tests of the media controls' adaptor (the adaptor is
// what is tested): a status, a number and a position set by the test, the requests that reached
// it in order, and the change signals the window sends.
#pragma once

#include <QStringList>

#include "app/mpris/PlayerControl.h"

class TFakePlayerControl : public TPlayerControl {
  Q_OBJECT

 public:
  TStatus StatusNow = TStatus::Playing;
  std::optional<std::int32_t> SeedNow = 42;
  std::int64_t PositionNow = 0;
  std::int64_t Cycle = 1365 * 44100;  // 22 min 45 s
  std::int32_t NextSeed = 7;          // what Next "draws"
  QStringList Calls;

  TStatus Status() const override { return StatusNow; }
  std::optional<std::int32_t> Seed() const override { return SeedNow; }
  std::int64_t PositionFrames() const override { return PositionNow; }
  std::int64_t CycleFrames() const override { return Cycle; }

  void Play() override { Record("Play", TStatus::Playing); }
  void Pause() override { Record("Pause", TStatus::Paused); }
  void PlayPause() override {
    Record("PlayPause", StatusNow == TStatus::Playing ? TStatus::Paused : TStatus::Playing);
  }
  void Stop() override { Record("Stop", TStatus::Stopped); }
  void Next() override {
    Calls << QStringLiteral("Next");
    SeedNow = NextSeed;
    PositionNow = 0;
    emit PieceChanged();
  }
  void Raise() override { Calls << QStringLiteral("Raise"); }
  void Quit() override {
    Calls << QStringLiteral("Quit");
    emit QuitRequested();
  }

  // The status changes by itself (the device was lost, a dialog paused it), with its signal.
  void SetStatus(TStatus NewStatus) {
    if (NewStatus == StatusNow) return;
    StatusNow = NewStatus;
    emit StatusChanged();
  }

  // The same number started over, as the window does when Play follows Stop.
  void StartOver() {
    PositionNow = 0;
    emit PieceChanged();
  }

 signals:
  void QuitRequested();

 private:
  void Record(const char* Call, TStatus NewStatus) {
    Calls << QString::fromLatin1(Call);
    SetStatus(NewStatus);
  }
};
