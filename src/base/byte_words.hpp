#pragma once
// Bytes looked at eight at a time, for scanning long texts (JSON strings, paths) without a step
// per byte. Each test sets the high bit of every byte it matches; a borrow can only mark a byte
// above one that already matched, so the lowest mark, and whether there is one, are exact.
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orlith::byte_words {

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

// Bytes that a JSON string cannot hold as they are, or that need a closer look: the quote, the
// backslash, control characters and everything outside ASCII.
inline std::uint64_t json_string_specials(std::uint64_t word) {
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

// How many of the sixteen bytes at `at` come before the first one a JSON string cannot hold as
// it is (see json_string_specials), or, with `script_safe`, before the first "<" or DEL as well;
// 16 when there is none. Long strings are read and written a block at a time with this, which
// the processor's vector unit tests in a few instructions where it has one.
inline unsigned json_plain_prefix16(const char* at, bool script_safe) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // Compared as signed, bytes from 0x80 up are negative: one test finds them and the control
  // characters together.
  __m128i marks = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                               _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
  if (script_safe)
    marks = _mm_or_si128(marks, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('<')),
                                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F))));
  const auto mask = static_cast<unsigned>(_mm_movemask_epi8(marks));
  return mask == 0 ? 16 : static_cast<unsigned>(std::countr_zero(mask));
#else
  const auto marks_of = [script_safe](std::uint64_t word) {
    std::uint64_t marks = json_string_specials(word);
    if (script_safe) marks |= bytes_equal(word, '<') | bytes_equal(word, 0x7F);
    return marks;
  };
  const unsigned first = unmarked_prefix(marks_of(load_word(at)));
  return first < 8 ? first : 8 + unmarked_prefix(marks_of(load_word(at + 8)));
#endif
}

// Moves past the bytes json_plain_prefix16 finds plain, a block at a time; stops at the first
// byte that is not, or where fewer than sixteen bytes are left (the caller looks at those).
inline const char* skip_json_plain(const char* at, const char* end, bool script_safe) {
  while (end - at >= 16) {
    const unsigned plain = json_plain_prefix16(at, script_safe);
    at += plain;
    if (plain < 16) break;
  }
  return at;
}

}  // namespace orlith::byte_words
