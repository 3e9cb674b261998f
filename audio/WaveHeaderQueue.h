// A bounded queue of buffer headers for the device thread: any number of producers, one consumer,
// no locks and no allocation (a ring of sequenced cells).
//
// Each cell carries a sequence number that says whose turn it is: Pos when free for the producer
// of position Pos, Pos + 1 once that producer has stored its header, Pos + Capacity after the
// consumer took it. Positions are 32-bit and wrap; only differences are compared.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/WaveDevice.h"

class TWaveHeaderQueue {
 public:
  static constexpr std::uint32_t Capacity = WaveMaxBuffers;

  TWaveHeaderQueue() { Clear(); }

  // Only while no other thread uses the queue.
  void Clear() {
    for (std::uint32_t i = 0; i < Capacity; ++i) {
      Cells[i].Sequence.store(i, std::memory_order_relaxed);
      Cells[i].Header = nullptr;
    }
    Tail.store(0, std::memory_order_relaxed);
    Head = 0;
  }

  // False when full. Safe from any thread.
  bool Push(TWaveHeader* Header) {
    std::uint32_t Pos = Tail.load(std::memory_order_relaxed);
    for (;;) {
      TCell& Cell = Cells[Pos % Capacity];
      const std::uint32_t Sequence = Cell.Sequence.load(std::memory_order_acquire);
      const auto Lead = static_cast<std::int32_t>(Sequence - Pos);
      if (Lead == 0) {
        if (Tail.compare_exchange_weak(Pos, Pos + 1, std::memory_order_relaxed)) {
          Cell.Header = Header;
          Cell.Sequence.store(Pos + 1, std::memory_order_release);
          return true;
        }
      } else if (Lead < 0) {
        return false;  // the consumer has not taken this cell's previous header yet
      } else {
        Pos = Tail.load(std::memory_order_relaxed);  // another producer took Pos
      }
    }
  }

  // The oldest header, or nullptr when empty. Consumer only.
  TWaveHeader* Pop() {
    TCell& Cell = Cells[Head % Capacity];
    if (Cell.Sequence.load(std::memory_order_acquire) != Head + 1) return nullptr;
    TWaveHeader* Header = Cell.Header;
    Cell.Sequence.store(Head + Capacity, std::memory_order_release);
    ++Head;
    return Header;
  }

  // Consumer only.
  bool Empty() const {
    return Cells[Head % Capacity].Sequence.load(std::memory_order_acquire) != Head + 1;
  }

 private:
  struct TCell {
    std::atomic<std::uint32_t> Sequence;
    TWaveHeader* Header;  // published by the release store of Sequence
  };

  TCell Cells[Capacity];
  std::atomic<std::uint32_t> Tail{0};  // next position to produce
  std::uint32_t Head = 0;              // next position to consume; the consumer's own
};
