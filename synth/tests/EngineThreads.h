// The engine's thread counts the tests render with. The WebAssembly test programs (run under
// Node, built without threads, as the web player's core is) have only the calling thread, so
// there the tests render with one thread and skip what needs more.
#pragma once

#include <initializer_list>
#include <vector>

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool EngineCanStartThreads = false;
#else
inline constexpr bool EngineCanStartThreads = true;
#endif

// Counts as given, or only 1 where the engine cannot start threads.
inline std::vector<int> TestedThreadCounts(std::initializer_list<int> Counts) {
  if (!EngineCanStartThreads) return {1};
  return Counts;
}
