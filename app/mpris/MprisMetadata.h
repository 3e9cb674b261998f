// What the desktop's media controls are told about the piece, in MPRIS's terms: the playback
// status's name and the track's metadata (id, title, length, picture). Pure functions.
#pragma once

#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>

#include "app/mpris/PlayerControl.h"

// "/org/veltikan/Veltikan/piece/42". Object paths hold only letters, digits and '_', so a
// negative number is written "minus42".
QDBusObjectPath PieceTrackId(std::int32_t Seed);

// Frames of the stream as whole microseconds, rounded down; does not overflow below
// about 290 000 years of frames.
std::int64_t FramesToMicroseconds(std::int64_t Frames);

// "Playing", "Paused" or "Stopped".
QString PlaybackStatusName(TPlayerControl::TStatus Status);

// mpris:trackid, xesam:title, mpris:length (the cycle, in microseconds) and, when ArtUrl is not
// empty, mpris:artUrl. Without a piece (Seed empty) the map is empty: there is no track.
QVariantMap PieceMetadata(std::optional<std::int32_t> Seed, std::int64_t CycleFrames, const QString& ArtUrl);
