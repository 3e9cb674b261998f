// SHA-256 for pinning rendered audio in tests: incremental, so a long stream needs no copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class TSha256 {
 public:
  TSha256();
  void Update(const void* Data, std::size_t Size);
  std::string HexDigest();  // finishes the hash; call once

 private:
  void Block(const std::uint8_t* Chunk);
  std::array<std::uint32_t, 8> State_;
  std::array<std::uint8_t, 64> Pending_{};
  std::size_t PendingSize_ = 0;
  std::uint64_t TotalBytes_ = 0;
};

std::string Sha256Hex(const void* Data, std::size_t Size);
