// A PCM for tests of the ALSA device, loaded by alsa-lib as an external plugin
// (libasound_module_pcm_veltikan_test.so) from a test's own configuration:
//
//   pcm_type.veltikan_test { lib "/path/to/libasound_module_pcm_veltikan_test.so" }
//   pcm.!default { type veltikan_test folder "/tmp/x" failure "xrun" limit 30000 }
//
// It plays S16_LE stereo at 44100 only, paced by CLOCK_MONOTONIC as a sound card is, so a writer
// that sleeps for room gets it when a card would give it. Every frame it takes is appended to
// FOLDER/taken.N, N counting the opens: the test reads exactly what each PCM was given.
//
// With "failure", the first open (taken.0) goes wrong once it has taken "limit" frames; the write
// that crosses the limit takes only the frames up to it. Then:
//   "fail": the device is gone. The pointer reports -ENODEV, which alsa-lib's I/O plugin layer
//     turns into an xrun, and every prepare fails with -ENODEV, so snd_pcm_recover cannot mend it.
//     (A DISCONNECTED state is not used: the plugin layer reads the pointer on every
//     snd_pcm_avail_update and overwrites that state with XRUN, which a prepare would clear.)
//   "xrun": what PipeWire's ALSA plugin does when its server goes away: the pointer and every
//     transfer report -EPIPE, a prepare succeeds and leaves the PCM prepared, and nothing is
//     ever taken again.
// Later opens play normally: the sound server is back.
//
// Each time it stops (a drop, or a close while running) it appends a line "TAKEN PLAYED" to
// FOLDER/stops.N: the frames it took and played since the last prepare. So what a listener
// heard is, for each such run of taken.N in turn, its first PLAYED frames; the rest was dropped.
//
// alsa-lib unloads the library when its configuration is freed (the device does that after every
// close), so nothing is kept in globals: which open this is comes from the files in FOLDER.
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr unsigned Rate = 44100;
constexpr unsigned FrameBytes = 4;  // S16_LE, two channels

enum class TFailure { None, Fail, Xrun };

struct TTestPcm {
  snd_pcm_ioplug_t Io{};
  int File = -1;
  std::string StopsPath;  // FOLDER/stops.N
  TFailure Failure = TFailure::None;
  std::uint64_t Limit = 0;
  std::uint64_t TakenInAll = 0;  // since the open: the limit holds across prepares
  snd_pcm_uframes_t Boundary = 0;

  // Since the last prepare, which sets ALSA's pointers back to 0 as well.
  std::uint64_t Taken = 0;
  std::uint64_t Played = 0;  // never more than Taken: a starved card waits, it does not run ahead
  std::uint64_t PlayedAtNs = 0;
  bool Running = false;

  bool Failing() const { return Failure != TFailure::None && TakenInAll >= Limit; }
  int FailingError() const { return Failure == TFailure::Fail ? -ENODEV : -EPIPE; }
};

TTestPcm& Of(snd_pcm_ioplug_t* Io) { return *static_cast<TTestPcm*>(Io->private_data); }

std::uint64_t NowNs() {
  timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return std::uint64_t(Now.tv_sec) * 1000000000u + std::uint64_t(Now.tv_nsec);
}

// Moves the played position on by the time passed. Having played all it was given, the card
// goes on from the next frame it gets rather than counting the wait as played (no xrun is ever
// reported here: a slow writer under a sanitizer must not look like a failing device).
void Advance(TTestPcm& Pcm) {
  const std::uint64_t Now = NowNs();
  const std::uint64_t Due = (Now - Pcm.PlayedAtNs) * Rate / 1000000000u;
  if (Pcm.Played + Due >= Pcm.Taken) {
    Pcm.Played = Pcm.Taken;
    Pcm.PlayedAtNs = Now;
  } else {
    Pcm.Played += Due;
    Pcm.PlayedAtNs += Due * 1000000000u / Rate;  // the fraction of a frame is kept for next time
  }
}

int Start(snd_pcm_ioplug_t* Io) {
  TTestPcm& Pcm = Of(Io);
  Pcm.PlayedAtNs = NowNs();
  Pcm.Running = true;
  return 0;
}

void RecordStop(TTestPcm& Pcm) {
  Advance(Pcm);
  const std::string Line = std::to_string(Pcm.Taken) + " " + std::to_string(Pcm.Played) + "\n";
  const int File = open(Pcm.StopsPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (File < 0) return;
  [[maybe_unused]] const ssize_t Written = write(File, Line.data(), Line.size());
  close(File);
}

int Stop(snd_pcm_ioplug_t* Io) {
  TTestPcm& Pcm = Of(Io);
  if (Pcm.Running) RecordStop(Pcm);
  Pcm.Running = false;
  return 0;
}

snd_pcm_sframes_t Pointer(snd_pcm_ioplug_t* Io) {
  TTestPcm& Pcm = Of(Io);
  if (Pcm.Failing()) return Pcm.FailingError();
  if (Pcm.Running) Advance(Pcm);
  // Up to the boundary, not the buffer size: a writer that slept through a whole buffer would
  // otherwise see the pointer where it was and no room made.
  return static_cast<snd_pcm_sframes_t>(Pcm.Played % Pcm.Boundary);
}

snd_pcm_sframes_t Transfer(snd_pcm_ioplug_t* Io, const snd_pcm_channel_area_t* Areas, snd_pcm_uframes_t Offset,
                           snd_pcm_uframes_t Size) {
  TTestPcm& Pcm = Of(Io);
  if (Pcm.Failing()) return Pcm.FailingError();
  std::uint64_t Take = Size;
  if (Pcm.Failure != TFailure::None && Pcm.TakenInAll + Take > Pcm.Limit) Take = Pcm.Limit - Pcm.TakenInAll;
  // Interleaved access only (see Open), so the frames lie one after another from the first area.
  const char* Bytes = static_cast<const char*>(Areas[0].addr) + (Areas[0].first + Offset * Areas[0].step) / 8;
  for (std::size_t Left = Take * FrameBytes; Left > 0;) {
    const ssize_t Written = write(Pcm.File, Bytes, Left);
    if (Written < 0 && errno == EINTR) continue;
    if (Written <= 0) return -EIO;  // the test could not trust the file any more
    Bytes += Written;
    Left -= static_cast<std::size_t>(Written);
  }
  Pcm.Taken += Take;
  Pcm.TakenInAll += Take;
  return static_cast<snd_pcm_sframes_t>(Take);
}

int Prepare(snd_pcm_ioplug_t* Io) {
  TTestPcm& Pcm = Of(Io);
  if (Pcm.Failing() && Pcm.Failure == TFailure::Fail) return -ENODEV;
  Pcm.Taken = Pcm.Played = 0;
  Pcm.Running = false;
  return 0;
}

int SwParams(snd_pcm_ioplug_t* Io, snd_pcm_sw_params_t* Params) {
  return snd_pcm_sw_params_get_boundary(Params, &Of(Io).Boundary);
}

int HwParams(snd_pcm_ioplug_t* Io, snd_pcm_hw_params_t*) {
  Of(Io).Boundary = Io->buffer_size;  // until the software parameters tell the real one
  return 0;
}

int Close(snd_pcm_ioplug_t* Io) {
  TTestPcm* Pcm = &Of(Io);
  if (Pcm->Running) RecordStop(*Pcm);
  if (Pcm->File >= 0) close(Pcm->File);
  delete Pcm;
  return 0;
}

const snd_pcm_ioplug_callback_t Callbacks = [] {
  snd_pcm_ioplug_callback_t C{};
  C.start = Start;
  C.stop = Stop;
  C.pointer = Pointer;
  C.transfer = Transfer;
  C.close = Close;
  C.hw_params = HwParams;
  C.sw_params = SwParams;
  C.prepare = Prepare;
  return C;
}();

// Opens FOLDER/taken.N for the first N not taken yet; O_EXCL makes the number this open's own.
int OpenTakenFile(const std::string& Folder, int& Number) {
  for (Number = 0;; ++Number) {
    const std::string Path = Folder + "/taken." + std::to_string(Number);
    const int File = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (File >= 0 || errno != EEXIST) return File < 0 ? -errno : File;
  }
}

int SetConstraints(snd_pcm_ioplug_t* Io) {
  static const unsigned Access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
  static const unsigned Formats[] = {SND_PCM_FORMAT_S16_LE};
  int Error = snd_pcm_ioplug_set_param_list(Io, SND_PCM_IOPLUG_HW_ACCESS, 1, Access);
  if (Error >= 0) Error = snd_pcm_ioplug_set_param_list(Io, SND_PCM_IOPLUG_HW_FORMAT, 1, Formats);
  if (Error >= 0) Error = snd_pcm_ioplug_set_param_minmax(Io, SND_PCM_IOPLUG_HW_CHANNELS, 2, 2);
  if (Error >= 0) Error = snd_pcm_ioplug_set_param_minmax(Io, SND_PCM_IOPLUG_HW_RATE, Rate, Rate);
  if (Error >= 0) Error = snd_pcm_ioplug_set_param_minmax(Io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 1 << 20);
  if (Error >= 0) Error = snd_pcm_ioplug_set_param_minmax(Io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 256, 4 << 20);
  if (Error >= 0) Error = snd_pcm_ioplug_set_param_minmax(Io, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024);
  return Error;
}

}  // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(veltikan_test) {
  (void)root;
  std::string Folder;
  TFailure Failure = TFailure::None;
  long Limit = 0;
  snd_config_iterator_t I, Next;
  snd_config_for_each(I, Next, conf) {
    snd_config_t* Field = snd_config_iterator_entry(I);
    const char* Id;
    const char* Text;
    if (snd_config_get_id(Field, &Id) < 0) continue;
    if (std::strcmp(Id, "comment") == 0 || std::strcmp(Id, "type") == 0 || std::strcmp(Id, "hint") == 0) continue;
    bool Good = false;
    if (std::strcmp(Id, "folder") == 0) {
      Good = snd_config_get_string(Field, &Text) >= 0;
      if (Good) Folder = Text;
    } else if (std::strcmp(Id, "failure") == 0) {
      Good = snd_config_get_string(Field, &Text) >= 0 &&
             (std::strcmp(Text, "fail") == 0 || std::strcmp(Text, "xrun") == 0);
      if (Good) Failure = Text[0] == 'f' ? TFailure::Fail : TFailure::Xrun;
    } else if (std::strcmp(Id, "limit") == 0) {
      Good = snd_config_get_integer(Field, &Limit) >= 0 && Limit > 0;
    }
    if (!Good) {
      SNDERR("veltikan_test: bad or unknown field %s", Id);
      return -EINVAL;
    }
  }
  if (Folder.empty() || stream != SND_PCM_STREAM_PLAYBACK || (Failure != TFailure::None && Limit <= 0)) {
    SNDERR("veltikan_test: playback only, with a folder, and a limit for a failure");
    return -EINVAL;
  }

  auto* Pcm = new TTestPcm;
  int Number = 0;
  int Error = Pcm->File = OpenTakenFile(Folder, Number);
  if (Error < 0) {
    delete Pcm;
    return Error;
  }
  Pcm->StopsPath = Folder + "/stops." + std::to_string(Number);
  if (Number == 0) {  // the sound server goes away once only
    Pcm->Failure = Failure;
    Pcm->Limit = static_cast<std::uint64_t>(Limit);
  }
  Pcm->Io.version = SND_PCM_IOPLUG_VERSION;
  Pcm->Io.name = "Veltikan test PCM";
  Pcm->Io.flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA | SND_PCM_IOPLUG_FLAG_MONOTONIC;
  Pcm->Io.poll_fd = -1;  // made for writers that sleep for room by the clock, not for poll(2)
  Pcm->Io.callback = &Callbacks;
  Pcm->Io.private_data = Pcm;
  Error = snd_pcm_ioplug_create(&Pcm->Io, name, stream, mode);
  if (Error < 0) {
    close(Pcm->File);
    delete Pcm;
    return Error;
  }
  Error = SetConstraints(&Pcm->Io);
  if (Error < 0) {
    snd_pcm_ioplug_delete(&Pcm->Io);  // calls Close, which frees Pcm
    return Error;
  }
  *pcmp = Pcm->Io.pcm;
  return 0;
}

SND_PCM_PLUGIN_SYMBOL(veltikan_test)

}  // extern "C"
