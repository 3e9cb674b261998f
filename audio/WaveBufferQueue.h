// A bounded queue of buffers for the wave device: one producer, one consumer, no locks and no
// allocation (a ring of pointers between two running counters).
//
// One producer and one consumer at a time, that is; each role may pass from one thread to another
// when something else orders the two threads, as starting and joining the device thread does (see
// TWaveDevice). Each side writes only its own counter and reads the other's: the producer stores
// the slot, then publishes Tail (release); the consumer reads the slot after seeing Tail
// (acquire), and frees it by publishing Head. Counters are 32-bit and wrap; only differences are
// compared.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/WaveDevice.h"

class TWaveBufferQueue {
 public:
  static constexpr std::uint32_t Capacity = WaveMaxBuffers;

  // Only while no other thread uses the queue.
  void Clear() {
    for (TWaveBuffer*& Slot : Slots) Slot = nullptr;
    Head.store(0, std::memory_order_relaxed);
    Tail.store(0, std::memory_order_relaxed);
  }

  // False when full. Producer only.
  bool Push(TWaveBuffer& Buffer) {
    const std::uint32_t Pos = Tail.load(std::memory_order_relaxed);
    if (Pos - Head.load(std::memory_order_acquire) == Capacity) return false;
    Slots[Pos % Capacity] = &Buffer;
    Tail.store(Pos + 1, std::memory_order_release);
    return true;
  }

  // The oldest buffer, or nullptr when empty. Consumer only.
  TWaveBuffer* Pop() {
    const std::uint32_t Pos = Head.load(std::memory_order_relaxed);
    if (Pos == Tail.load(std::memory_order_acquire)) return nullptr;
    TWaveBuffer* Buffer = Slots[Pos % Capacity];
    Head.store(Pos + 1, std::memory_order_release);
    return Buffer;
  }

  // The buffers queued, oldest first, without taking them; consumer only (the producer never
  // touches a slot between Head and Tail).
  std::uint32_t Count() const { return Tail.load(std::memory_order_acquire) - Head.load(std::memory_order_relaxed); }
  TWaveBuffer* At(std::uint32_t Index) const { return Slots[(Head.load(std::memory_order_relaxed) + Index) % Capacity]; }

  // Consumer only.
  bool Empty() const { return Head.load(std::memory_order_relaxed) == Tail.load(std::memory_order_acquire); }

 private:
  TWaveBuffer* Slots[Capacity] = {};
  std::atomic<std::uint32_t> Head{0};  // next position to consume; written by the consumer
  std::atomic<std::uint32_t> Tail{0};  // next position to produce; written by the producer
};
