#include "app/files/BackgroundRender.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Linux keeps the nice value per thread (setpriority on a thread id changes that thread alone),
// and a thread starts with its creator's: lowering this thread first lowers the tick workers too.
void LowerThisThread() {
  const pid_t Thread = gettid();
  errno = 0;
  const int Now = getpriority(PRIO_PROCESS, Thread);
  if (errno != 0) return;  // the render then runs at the usual priority, which is only slower for the sound
  setpriority(PRIO_PROCESS, Thread, std::min(Now + BackgroundNiceIncrement, 19));
}

}  // namespace

int BackgroundRenderThreads() { return std::max(1, int(std::thread::hardware_concurrency()) - 1); }

TBackgroundRender::TBackgroundRender(TRenderRequest Request)
    : Request_(std::move(Request)), Thread_([this] { Run(); }) {}

TBackgroundRender::~TBackgroundRender() {
  Stop();
  Thread_.join();
}

void TBackgroundRender::Run() {
  LowerThisThread();
  TRenderWatch Watch;
  Watch.Progress = [this](std::int64_t Done) { FramesDone_.store(Done, std::memory_order_relaxed); };
  Watch.ShouldStop = [this] { return StopRequested_.load(std::memory_order_relaxed); };
  Outcome_ = RenderPieceToFile(Request_, Watch);
  Finished_.store(true, std::memory_order_release);
}
