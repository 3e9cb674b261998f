// What the program and its pieces are called wherever a person reads it: the window's title and
// tooltip, the desktop's media controls, the save dialog, the command line's help.
#pragma once

inline constexpr const char* ProgramName = "Вельтикан";
// %1: the piece's number ("Пьеса 42").
inline constexpr const char* PieceTitleFormat = "Пьеса %1";

// The context under which a program with a window looks up these names, and every text it
// shows, in the user's language (Qt's translations; the sources above are the Russian).
inline constexpr const char* TextsContext = "Veltikan";
