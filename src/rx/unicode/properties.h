// Unicode classes by name (general categories, scripts, script extensions, binary
// properties) and the Perl classes, over the generated tables.
#pragma once

#include <expected>
#include <span>
#include <string_view>

#include "rx/char_class.h"

namespace rx::unicode {

enum class LookupError { PropertyNotFound, ValueNotFound };

// \pL, \p{Greek}, \p{Lu}, \p{Alphabetic}, \p{Any}: a general category (or group), else a
// script (by its script extensions), else a binary property. Names match loosely: case,
// spaces, underscores, hyphens and a leading "is" do not count.
std::expected<CodepointClass, LookupError> class_by_name(std::string_view name);
// \p{gc=Lu}, \p{sc=Greek}, \p{scx=Greek} and their long forms.
std::expected<CodepointClass, LookupError> class_by_name_value(std::string_view name,
                                                               std::string_view value);

CodepointClass perl_word();
CodepointClass perl_digit();
CodepointClass perl_space();

// Whether c is a word character (\w with Unicode on).
bool is_word_char(char32_t c);
// Whether c has the Uppercase property.
bool is_uppercase(char32_t c);

// Whether c is visible text: not a control, format, unassigned, private-use or surrogate
// code point, and not a separator. The printer writes other characters as escapes.
bool is_graphic(char32_t c);

// Membership in sorted, non-overlapping ranges.
bool ranges_contain(std::span<const CodepointRange> ranges, char32_t c);

}  // namespace rx::unicode
