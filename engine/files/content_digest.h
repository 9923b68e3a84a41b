// A digest of a file's content, for the check that a file whose time may not show a write still
// holds what a run read, and the input that takes it as the run reads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "file_system.h"

namespace tervane {

// A 64-bit digest of everything read, for the content check where the file's time may not show a
// write. Bytes go in as 64-bit words, four lanes at a time so that their multiplications overlap:
// a check of a large save just written costs little beside reading it again. The same bytes give
// the same digest however they are cut into calls.
class ContentDigest {
 public:
  // Adds the next size bytes.
  void Add(const char* data, std::size_t size) {
    while (size != 0) {
      if (pending_size_ != 0 || size < kGroup) {
        const std::size_t take = std::min(size, kGroup - pending_size_);
        std::memcpy(pending_ + pending_size_, data, take);
        pending_size_ += take;
        data += take;
        size -= take;
        if (pending_size_ == kGroup) {
          AddGroup(pending_);
          pending_size_ = 0;
        }
        continue;
      }
      for (; size >= kGroup; data += kGroup, size -= kGroup) AddGroup(data);
    }
  }
  // The digest of every byte added so far.
  std::uint64_t value() const {
    std::uint64_t value = 0xcbf29ce484222325ull;
    for (const std::uint64_t lane : lanes_) value = (value ^ lane) * kPrime;
    for (std::size_t i = 0; i < pending_size_; ++i) {
      value = (value ^ static_cast<unsigned char>(pending_[i])) * kPrime;
    }
    return (value ^ total_) * kPrime;
  }

 private:
  static constexpr std::size_t kGroup = 32;
  static constexpr std::uint64_t kPrime = 0x100000001b3ull;

  void AddGroup(const char* group) {
    for (std::size_t lane = 0; lane < 4; ++lane) {
      std::uint64_t word = 0;
      std::memcpy(&word, group + lane * 8, 8);
      lanes_[lane] = ((lanes_[lane] ^ word) * 0x9e3779b97f4a7c15ull) + (lanes_[lane] >> 29);
    }
    total_ += kGroup;
  }

  std::uint64_t lanes_[4] = {1, 2, 3, 4};
  char pending_[kGroup] = {};
  std::size_t pending_size_ = 0;
  std::uint64_t total_ = 0;  // bytes taken in whole groups
};

// An input file that adds what it reads to a digest.
class DigestingInput final : public InputFile {
 public:
  DigestingInput(std::unique_ptr<InputFile> file, ContentDigest& digest)
      : file_(std::move(file)), digest_(digest) {}
  FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override {
    FsStatus status = file_->Read(buffer, capacity, got);
    if (status.ok()) digest_.Add(buffer, got);
    return status;
  }
  FsStatus Describe(FileInfo& info) override { return file_->Describe(info); }

 private:
  std::unique_ptr<InputFile> file_;
  ContentDigest& digest_;
};

}  // namespace tervane
