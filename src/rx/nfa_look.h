// The test of a zero-width assertion at one position of a haystack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rx/hir.h"

namespace rx {

bool is_word_byte(uint8_t b);
bool is_word_codepoint(uint32_t cp);

// Decodes one UTF-8 character starting at p[0] (forward) or ending at p[n-1] (backward);
// returns false for an invalid or truncated encoding.
bool decode_utf8_at(const uint8_t* p, size_t n, uint32_t& cp);
bool decode_utf8_before(const uint8_t* p, size_t n, uint32_t& cp);

// Whether `look` holds at `at`. Look-behind sees every byte before `at`, look-ahead every
// byte after it: the span of a search does not limit them.
bool look_matches(Look look, std::string_view hay, size_t at, uint8_t line_terminator = '\n');

}  // namespace rx
