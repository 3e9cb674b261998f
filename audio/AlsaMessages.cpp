#include "audio/AlsaMessages.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "audio/SharedText.h"

namespace {

constexpr std::size_t MessageBytes = 256;  // longer messages are cut; ALSA's are one line

TSharedText<MessageBytes> Latest;
std::atomic<std::uint64_t> Count{0};

// ALSA's handler type is a C variadic function. vsnprintf into a buffer on the stack: no
// allocation for the integer and string conversions ALSA's messages use.
void OnAlsaMessage(const char* /*File*/, int /*Line*/, const char* Function, int Error, const char* Format, ...) {
  char Text[MessageBytes];
  int Used = std::snprintf(Text, sizeof Text, "%s: ", Function ? Function : "ALSA");
  if (Used < 0 || static_cast<std::size_t>(Used) >= sizeof Text) Used = 0;
  va_list Arguments;
  va_start(Arguments, Format);
  const int Written = std::vsnprintf(Text + Used, sizeof Text - Used, Format, Arguments);
  va_end(Arguments);
  if (Written > 0) Used = std::min<int>(Used + Written, sizeof Text - 1);
  while (Used > 0 && (Text[Used - 1] == '\n' || Text[Used - 1] == ' ')) --Used;  // some end in a newline
  Text[Used] = '\0';
  if (Error != 0) std::snprintf(Text + Used, sizeof Text - Used, ": %s", snd_strerror(Error));
  // A message made while another thread stores one is dropped; the count still says it came.
  Latest.Store(Text);
  Count.fetch_add(1, std::memory_order_release);
}

}  // namespace

void RouteAlsaMessages() {
  static std::once_flag Installed;
  std::call_once(Installed, [] { snd_lib_error_set_handler(&OnAlsaMessage); });
}

std::uint64_t AlsaMessageCount() { return Count.load(std::memory_order_acquire); }

void LastAlsaMessage(char* Out, std::size_t Size) { Latest.Load(Out, Size); }

std::string LastAlsaMessage() { return Latest.Load(); }
