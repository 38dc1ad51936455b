#pragma once
// What the quick JSON reader and writer ask of a string's bytes, eight at a time. Each test sets
// the high bit of every byte it matches; a borrow can only mark a byte above one that already
// matched, so the answer for the word as a whole ("does any byte match?") is exact.
#include <bit>
#include <cstdint>
#include <cstring>

namespace orlith::json_bytes {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

inline std::uint64_t load_word(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Bytes equal to `c`.
inline std::uint64_t bytes_equal(std::uint64_t word, unsigned char c) {
  const std::uint64_t diff = word ^ (kOnes * c);
  return (diff - kOnes) & ~diff;
}

// Bytes that must be looked at in any JSON string: the quote, the backslash, control characters
// and everything outside ASCII.
inline std::uint64_t special_bytes(std::uint64_t word) {
  return bytes_equal(word, '"') | bytes_equal(word, '\\') | (word - kOnes * 0x20) | word;
}

// How many bytes of the word come before the first marked one (8 when none is marked): the
// lowest mark is always a true one.
inline unsigned unmarked_prefix(std::uint64_t marks) {
  return static_cast<unsigned>(std::countr_zero(marks & kHighBits)) / 8;
}

// Moves past the bytes that `marks_of(word)` leaves unmarked, eight at a time; stops at the
// first marked byte, or where fewer than eight bytes are left (the caller looks at those).
template <class MarksOf>
const char* skip_unmarked(const char* at, const char* end, MarksOf&& marks_of) {
  while (end - at >= 8) {
    const unsigned plain = unmarked_prefix(marks_of(load_word(at)));
    at += plain;
    if (plain < 8) break;
  }
  return at;
}

}  // namespace orlith::json_bytes
