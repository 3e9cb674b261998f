// Where the media controls are found on the session bus: the name the program asks for and the
// object that holds both of MPRIS's interfaces.
#pragma once

// When another instance already holds the name, ".instance<process id>" is added, as MPRIS asks
// of players that run more than once.
inline constexpr const char* MediaControlsBusName = "org.mpris.MediaPlayer2.veltikan";
inline constexpr const char* MediaControlsObjectPath = "/org/mpris/MediaPlayer2";
