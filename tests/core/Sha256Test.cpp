// SHA-256 against the standard's vectors, and fed in pieces that cross the 64-byte blocks and
// the padding's boundaries as one piece would.
// SPDX-License-Identifier: MIT
#include "image/Sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarn {
namespace {

std::span<const std::uint8_t> Of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Sha256, KnownVectors) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Sha256Hex(Of(c.message)), c.digest) << c.message.size() << " bytes";
}

TEST(Sha256, EmptyPiecesAddNothing) {
  Sha256 sha;
  sha.Add({});
  sha.Add(Of("abc"));
  sha.Add(std::span<const std::uint8_t>());
  EXPECT_EQ(HexDigest(sha.Finish()), Sha256Hex(Of("abc")));
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  // Lengths around the padding's edges (55 bytes leave room for the length, 56 do not) and the
  // block's, each cut at every place.
  for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 200u}) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::string whole = Sha256Hex(bytes);
    for (std::size_t cut = 0; cut <= length; ++cut) {
      Sha256 sha;
      sha.Add(std::span(bytes).first(cut));
      sha.Add(std::span(bytes).subspan(cut));
      ASSERT_EQ(HexDigest(sha.Finish()), whole) << length << " cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace zarn
