// A short text one thread writes and others read, without locks or allocation: a fixed array of
// atomic characters guarded by a sequence number (odd while a write is under way). Readers copy
// the text and retry when a write overlapped the copy; a writer that finds another writer busy
// drops its text instead of waiting, so neither side ever blocks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

template <std::size_t Capacity>
class TSharedText {
 public:
  // Stores up to Capacity - 1 characters of Text. False when another writer was busy.
  bool Store(const char* Text) {
    if (Writing.exchange(true, std::memory_order_acquire)) return false;
    const std::uint32_t Start = Sequence.load(std::memory_order_relaxed);
    Sequence.store(Start + 1, std::memory_order_relaxed);
    // Each character is a release: a reader that sees one also sees the odd number before it.
    // (Per-character orderings rather than fences, which ThreadSanitizer cannot follow; on x86
    // they cost nothing.)
    std::size_t i = 0;
    for (; i + 1 < Capacity && Text[i] != '\0'; ++i) Chars[i].store(Text[i], std::memory_order_release);
    Chars[i].store('\0', std::memory_order_release);
    Sequence.store(Start + 2, std::memory_order_release);
    Writing.store(false, std::memory_order_release);
    return true;
  }

  // Copies the text into Out (Size bytes, at least 1), always terminated. False when writes kept
  // overlapping the copy; Out is then empty.
  bool Load(char* Out, std::size_t Size) const {
    for (int Tries = 0; Tries < 8; ++Tries) {
      const std::uint32_t Before = Sequence.load(std::memory_order_acquire);
      if (Before % 2 != 0) continue;
      const std::size_t Limit = (Size < Capacity ? Size : Capacity) - 1;
      std::size_t i = 0;
      // Each character is an acquire, so the check below cannot be read before them.
      while (i < Limit && (Out[i] = Chars[i].load(std::memory_order_acquire)) != '\0') ++i;
      Out[i] = '\0';
      if (Sequence.load(std::memory_order_relaxed) == Before) return true;
    }
    Out[0] = '\0';
    return false;
  }

  std::string Load() const {
    char Copy[Capacity];
    Load(Copy, Capacity);
    return Copy;
  }

 private:
  std::atomic<char> Chars[Capacity] = {};
  std::atomic<std::uint32_t> Sequence{0};
  std::atomic<bool> Writing{false};
};
