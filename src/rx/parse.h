// The parser: pattern text (UTF-8; other bytes stand for themselves) to an abstract syntax
// tree with spans, and the escape function that makes any text a literal pattern.
//
// Parsing is iterative: open groups and open brackets live on explicit stacks, so no
// pattern can make the parser recurse. A node nested deeper than the limit (groups,
// repetitions, bracketed classes and class operations each count one level) is an error,
// which bounds the depth of every later walk over the tree.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "rx/ast.h"
#include "rx/error.h"

namespace rx {

struct ParseOptions {
  // Deepest nesting accepted; values above kMaxNestLimit are lowered to it.
  uint32_t nest_limit = 250;
  // Start in verbose mode, as if the pattern began with (?x).
  bool ignore_whitespace = false;
  // Capture groups are numbered from this plus one: a pattern parsed as a piece of a
  // longer one numbers its groups as the longer one would.
  uint32_t captures_before = 0;
};

inline constexpr uint32_t kMaxNestLimit = 1000;

std::expected<ast::Ast, Error> parse(std::string_view pattern, const ParseOptions& options = {});

// The characters escape() protects.
inline constexpr std::string_view kMetaCharacters = "#$&()*+-.?[\\]^{|}~";
bool is_meta_character(char32_t c);

// The text with a backslash before each meta character and nothing else changed, so it
// parses to a pattern matching exactly the text.
std::string escape(std::string_view text);

}  // namespace rx
