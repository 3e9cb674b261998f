// ALSA's own error messages ("ALSA lib pcm.c:8573:(snd_pcm_recover) ..."), which the library
// would print straight to standard error, go to our handler instead: it keeps the latest one and
// counts them, so that the program says what happened once, in its own words and on its own
// thread. The handler allocates nothing and takes no lock (it runs on whichever thread called
// ALSA, the device thread included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Installs the handler for the whole process; later calls do nothing. Before any other ALSA call.
void RouteAlsaMessages();

// Messages ALSA reported since the handler was installed.
std::uint64_t AlsaMessageCount();

// The latest message as "function: text", into Out (Size bytes), always terminated; empty when
// there was none.
void LastAlsaMessage(char* Out, std::size_t Size);
std::string LastAlsaMessage();
