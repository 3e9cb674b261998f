// The desktop's media controls: publishes the player on the session bus as an MPRIS 2 media
// player (what panels, lock screens and media keys talk to). Main thread only.
#pragma once

class TPlayerControl;

// The name the program asks for on the session bus. When another instance already holds it,
// ".instance<process id>" is added, as MPRIS asks of players that run more than once.
inline constexpr const char* MediaControlsBusName = "org.mpris.MediaPlayer2.veltikan";
inline constexpr const char* MediaControlsObjectPath = "/org/mpris/MediaPlayer2";

// Puts Player on the session bus for as long as Player lives. Without a session bus (or when no
// name can be had) nothing is published and nothing is said; returns whether it was published.
bool PublishMediaControls(TPlayerControl& Player);
