// The digest of a file's content: the same bytes give the same digest however they are cut into
// reads, and a change of one byte anywhere, or one byte more or less, gives another.
#include "content_digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tervane {
namespace {

std::uint64_t DigestInPieces(const std::string& bytes, std::size_t piece) {
  ContentDigest digest;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    digest.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
  }
  return digest.value();
}

std::string Sample(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>('A' + (i * 7) % 26);
  return bytes;
}

TEST(ContentDigestTest, SameBytesInAnyPiecesGiveTheSameDigest) {
  for (const std::size_t size : {0u, 1u, 31u, 32u, 33u, 100u, 1000u}) {
    const std::string bytes = Sample(size);
    const std::uint64_t whole = DigestInPieces(bytes, bytes.size() + 1);
    for (const std::size_t piece : {1u, 3u, 8u, 31u, 32u, 33u, 64u, 500u}) {
      EXPECT_EQ(DigestInPieces(bytes, piece), whole) << size << " bytes in pieces of " << piece;
    }
  }
}

TEST(ContentDigestTest, AnyOneChangeGivesAnotherDigest) {
  const std::string bytes = Sample(100);
  const std::uint64_t original = DigestInPieces(bytes, 7);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 1);
    EXPECT_NE(DigestInPieces(changed, 7), original) << "byte " << at;
  }
  EXPECT_NE(DigestInPieces(bytes + "A", 7), original);
  EXPECT_NE(DigestInPieces(bytes.substr(1), 7), original);
  EXPECT_NE(DigestInPieces(bytes.substr(0, 99), 7), original);
  EXPECT_NE(DigestInPieces(std::string(64, '\0'), 7), DigestInPieces(std::string(65, '\0'), 7));
}

}  // namespace
}  // namespace tervane
