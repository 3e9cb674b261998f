// Persistent helper threads for offline rendering: once per tick the caller hands the same job to
// every thread (itself included) and waits until all are done. No thread is created and nothing
// is allocated per tick.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "runtime/Method.h"

class TTickWorkers {
 public:
  // Starts Threads - 1 workers; the caller of Run is the remaining thread. Threads >= 1.
  explicit TTickWorkers(int Threads);
  ~TTickWorkers();  // stops and joins the workers
  TTickWorkers(const TTickWorkers&) = delete;
  TTickWorkers& operator=(const TTickWorkers&) = delete;

  int Threads() const { return static_cast<int>(Workers.size()) + 1; }

  // Calls Job(Index) for every Index in 0..Threads()-1, Index 0 on the calling thread, and
  // returns when all calls have returned; everything they wrote is then visible to the caller.
  // One Run at a time.
  void Run(TMethod<int> Job);

 private:
  void WorkerLoop(int Index);

  std::vector<std::thread> Workers;
  TMethod<int> CurrentJob;  // written by Run before it publishes a generation
  // Bumped (release) by Run to start a job, and by the destructor to stop; workers acquire it.
  std::atomic<std::uint32_t> Generation{0};
  std::atomic<int> Pending{0};  // workers still running the current job
  std::atomic<bool> Stopping{false};
};
